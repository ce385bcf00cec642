// Item refresh over WinINet.
#include "retrieval/refresh.h"

#include "model/catalogue.h"
#include "model/text.h"
#include "retrieval/address.h"
#include "retrieval/connection.h"
#include "retrieval/http_request.h"
#include "retrieval/scanner.h"

namespace {

// Whether WinINet loads. The plug-in imports it through a delay-load table, whose
// helper raises an exception that ends the host when the DLL cannot be loaded; asked
// first, a missing WinINet fails the download instead. The one reference taken stays, as
// the helper's own does. LoadLibraryA, which the delay-load helper imports anyway: each
// import costs the DLL's footprint.
bool WinInetLoads() {
  static bool loaded = false;
  if (!loaded) loaded = LoadLibraryA("wininet.dll") != nullptr;
  return loaded;
}

}  // namespace

void RefreshItem(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  const RowClass rowClass = RowClassOf(sourceIndex);
  if (rowClass == RowClass::None) return;
  QuoteSource& row = CatalogueRow(sourceIndex);
  if (row.scanKind != TableAnchor && row.scanKind != TradeLabelAnchor && row.scanKind != TextAnchor) return;

  // Stale until a number the recipe seeks is cut and written, whatever fails first.
  g.slotStale[slot] = true;
  g.slotOutcome[slot] = AddressUnusable;
  g.slotError[slot] = 0;
  ReadConnectionProxy();
  const char16_t* address = row.url;
  if (rowClass == RowClass::Stock) {
    row.digitCap = DigitCapForColumn(g.slots[slot].columnChoice);
    if (!ComposeStockAddress(g.UrlBuffer, kUrlBufferCapacity, row.url, g.slots[slot].code))
      return;
    address = g.UrlBuffer;
  }

  if (!WinInetLoads()) {
    g.slotOutcome[slot] = DownloadFailed;
    g.slotError[slot] = ERROR_MOD_NOT_FOUND;
    return;
  }
  HINTERNET internet =
      g.settings.proxyType == 0
          ? InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
          : InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PROXY, Wide(g.settings.proxyText),
                          nullptr, 0);
  // What the attempt comes to, and the error of a failed download.
  RefreshOutcome outcome = DownloadFailed;
  DWORD failure = 0;
  HINTERNET connection = nullptr, request = nullptr;
  if (!internet) {
    failure = GetLastError();
  } else if (OpenAddress(internet, Wide(address), kReceiveTimeoutMs, &connection, &request)) {
    // The scanner writes into the slot chunk by chunk: a download that fails later
    // takes back what it wrote.
    const ItemSlot kept = g.slots[slot];
    BeginPage(slot);
    for (;;) {
      DWORD received = 0;
      if (!ReadChunk(request, g.PageBuffer, &received)) {
        failure = GetLastError();
        break;
      }
      g.bytesRead = received;
      g.PageBuffer[received] = 0;
      if (received == 0) {
        EndPage(slot);
        break;
      }
      if (!ScanPage(slot, g.PageBuffer, received)) break;
    }
    if (failure) {
      g.slots[slot] = kept;
    } else {
      g.slotStale[slot] = g.unrenewed != 0;
      outcome = PageOutcome(slot);
    }
  } else {
    failure = GetLastError();
  }
  g.slotOutcome[slot] = outcome;
  g.slotError[slot] = failure;

  // A handle that was never opened is null, and closing it does nothing.
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
}
