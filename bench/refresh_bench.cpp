// RefreshItem against quote-server on loopback, beside bare WinINet GETs of the same
// addresses through the same proxy, in one run: the median time per slot of each and
// their ratio (the refresh's own overhead: discovery, time-outs, scanning).
//
//   refresh_bench.exe PORT [ROUNDS]
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_clock.h"
#include "model/catalogue.h"
#include "model/text.h"
#include "retrieval/refresh.h"

namespace {

const int kRows[10] = {4, 10, 13, 15, 16, 17, 18, 23, 28, 44};

void WriteProxyEntries(int port) {
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                  L"Software\\Microsoft\\ConnMgr\\Providers\\{f792e23c-dc19-4668-9be4-f8688b4c18d6}"
                  L"\\CurrentWirelessNetwork",
                  0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExW(key, L"DestId", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Bench"), 12);
  RegCloseKey(key);
  RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                  L"Software\\Microsoft\\ConnMgr\\Providers\\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}\\HTTP-Bench",
                  0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  wchar_t proxy[32];
  swprintf(proxy, 32, L"127.0.0.1:%d", port);
  RegSetValueExW(key, L"Proxy", 0, REG_SZ, reinterpret_cast<const BYTE*>(proxy),
                 static_cast<DWORD>((wcslen(proxy) + 1) * 2));
  DWORD type = 1;
  RegSetValueExW(key, L"Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), 4);
  RegCloseKey(key);
}

// The same GET without the plug-in: one Internet handle and InternetOpenUrlW, the body
// read to its end into the same buffer.
void BareGet(const wchar_t* proxy, const char16_t* url) {
  HINTERNET internet = InternetOpenW(L"tickerlet", INTERNET_OPEN_TYPE_PROXY, proxy, nullptr, 0);
  HINTERNET request = InternetOpenUrlW(internet, Wide(url), nullptr, 0, 0, 0);
  DWORD n = 0;
  while (request && InternetReadFile(request, g.PageBuffer, kPageChunkMax, &n) && n > 0) {
  }
  if (request) InternetCloseHandle(request);
  InternetCloseHandle(internet);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: refresh_bench PORT [ROUNDS]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  WriteProxyEntries(port);
  wchar_t proxy[32];
  swprintf(proxy, 32, L"127.0.0.1:%d", port);
  for (int slot = 0; slot < 10; ++slot) g.sourceIndex[slot] = kRows[slot];

  std::vector<double> refresh, bare;
  double refreshTotal = 0, bareTotal = 0;
  for (int round = 0; round < rounds + 1; ++round) {
    for (int slot = 0; slot < 10; ++slot) {
      // Each goes first every other time: the one that runs second finds the proxy's
      // connection that the first left in WinINet's pool.
      const bool refreshFirst = (round + slot) % 2 == 0;
      double took[2];  // refresh, bare
      for (int k = 0; k < 2; ++k) {
        const bool doRefresh = (k == 0) == refreshFirst;
        const double t0 = Now();
        if (doRefresh)
          RefreshItem(slot);
        else
          BareGet(proxy, g.SourceCatalogue[kRows[slot]].url);
        took[doRefresh ? 0 : 1] = Now() - t0;
      }
      if (round == 0) continue;  // warm-up
      refresh.push_back(took[0]);
      bare.push_back(took[1]);
      refreshTotal += took[0];
      bareTotal += took[1];
    }
  }
  std::printf("slots: %zu (%d rounds of 10 rows)\n", refresh.size(), rounds);
  std::printf("RefreshItem  median %.3f ms per slot\n", Median(refresh) * 1e3);
  std::printf("bare GET     median %.3f ms per slot\n", Median(bare) * 1e3);
  std::printf("ratio of medians %.3f, of totals %.3f\n", Median(refresh) / Median(bare),
              refreshTotal / bareTotal);
  return 0;
}
