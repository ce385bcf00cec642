// Figures of the Today item under Wine: one PaintGrid of ten slots into a DIB, and the
// host's start-up (to its snapshot, which follows the first painted item) and peak
// working set with the plug-in loaded, beside a bare Win32 window program.
//
//   today_bench.exe paint [CALLS]
//   today_bench.exe start HOST.exe BARE.exe SNAPSHOT.png [RUNS]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/state.h"
#include "model/text.h"
#include "today/layout.h"
#include "today/paint.h"
#include "today/today_host.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_GETCOLOR) return RGB(0, 0, 0);
  return DefWindowProcW(window, message, wParam, lParam);
}

int Paint(int calls) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BenchHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"BenchHost", L"", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr,
                              wc.hInstance, nullptr);
  const int rows[10] = {1, 2, 3, 5, 10, 13, 16, 18, 29, 44};
  for (int slot = 0; slot < 10; ++slot) {
    g.sourceIndex[slot] = rows[slot];
    CopyText(g.slots[slot].title, kShortTextCapacity, u"Name");
    CopyText(g.slots[slot].value, kShortTextCapacity, u"12,345.67");
    CopyText(g.slots[slot].change, kShortTextCapacity, u"-84.42");
  }
  g.settings.fontSizeIndex = 4;
  g.screenWidth = 240;
  ComputeLayout();

  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 240;
  bi.bmiHeader.biHeight = -100;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, bitmap);
  for (int i = 0; i < 50; ++i) PaintGrid(dc, host);  // warm the font cache
  std::vector<double> each;
  for (int i = 0; i < calls; ++i) {
    const double t0 = Now();
    PaintGrid(dc, host);
    each.push_back(Now() - t0);
  }
  std::printf("PaintGrid, ten slots (%d calls): median %.1f us, min %.1f us\n", calls,
              Median(each) * 1e6, *std::min_element(each.begin(), each.end()) * 1e6);
  return 0;
}

struct RunFigures {
  double seconds;
  SIZE_T peakWorkingSet;
};

bool RunOnce(const std::wstring& commandLine, RunFigures* figures) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double t0 = Now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Wine reports no memory counters for a process that has ended: sample them while
  // it runs.
  figures->peakWorkingSet = 0;
  while (WaitForSingleObject(pi.hProcess, 2) == WAIT_TIMEOUT) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
      figures->peakWorkingSet = std::max({figures->peakWorkingSet, counters.PeakWorkingSetSize,
                                          counters.WorkingSetSize});
  }
  figures->seconds = Now() - t0;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code == 0;
}

int Start(const wchar_t* host, const wchar_t* bare, const wchar_t* snapshot, int runs) {
  const std::wstring hostLine = L"\"" + std::wstring(host) + L"\" --snapshot \"" + snapshot + L"\"";
  const std::wstring bareLine = L"\"" + std::wstring(bare) + L"\"";
  std::vector<double> hostTimes, bareTimes;
  SIZE_T hostPeak = 0, barePeak = 0;
  for (int i = 0; i < runs + 1; ++i) {
    RunFigures h{}, b{};
    if (!RunOnce(hostLine, &h) || !RunOnce(bareLine, &b)) {
      std::fprintf(stderr, "today_bench: a run failed\n");
      return 1;
    }
    if (i == 0) continue;  // warm-up
    hostTimes.push_back(h.seconds);
    bareTimes.push_back(b.seconds);
    hostPeak = std::max(hostPeak, h.peakWorkingSet);
    barePeak = std::max(barePeak, b.peakWorkingSet);
  }
  std::printf("start to first painted item (host --snapshot): median %.1f ms\n", Median(hostTimes) * 1e3);
  std::printf("bare window program, start to first paint:     median %.1f ms\n", Median(bareTimes) * 1e3);
  std::printf("ratio %.2f over %d runs each\n", Median(hostTimes) / Median(bareTimes), runs);
  std::printf("peak working set: host with the plug-in %.1f MiB, bare program %.1f MiB\n",
              static_cast<double>(hostPeak) / 1048576.0, static_cast<double>(barePeak) / 1048576.0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"paint") return Paint(argc > 2 ? _wtoi(argv[2]) : 2000);
  if (mode == L"start" && argc >= 5) return Start(argv[2], argv[3], argv[4], argc > 5 ? _wtoi(argv[5]) : 10);
  std::fprintf(stderr, "usage: today_bench paint [CALLS] | start HOST.exe BARE.exe SNAPSHOT.png [RUNS]\n");
  return 2;
}
