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

// What the refresh hands the thread that downloads a slot, and what that thread tells it.
struct Job {
  int32_t slot;
  const char16_t* address;
  DWORD limitMs;
  LONG ticket;
  ItemSlot kept;          // the slot as it was: a failed download puts it back
  volatile bool settled;  // the slot's outcome is written; only the handles' closing is left
};

// Downloads and scans one slot's page, on a thread of its own under the refresh's
// watchdog (or on the refresh's thread when none could be started). Once the watchdog
// has given it up, it touches neither the slot, nor the page buffer, nor the job: it
// closes its handles and ends.
// Out of line: called both as the thread's routine and straight, it stands once.
__attribute__((noinline)) DWORD WINAPI DownloadSlot(void* parameter) {
  Job& job = *static_cast<Job*>(parameter);
  const int32_t slot = job.slot;
  Download download = {job.limitMs, kReceiveTimeoutMs, job.ticket};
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
  } else if (OpenAddress(download, internet, Wide(job.address), &connection, &request)) {
    // The scanner writes into the slot chunk by chunk: a download that fails later
    // takes back what it wrote.
    BeginPage(slot);
    for (;;) {
      DWORD received = 0;
      if (!ReadChunk(download, request, g.PageBuffer, &received)) {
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
      if (!download.givenUp) g.slots[slot] = job.kept;
    } else {
      g.slotStale[slot] = g.unrenewed != 0;
      outcome = PageOutcome(slot);
    }
  } else {
    failure = GetLastError();
  }
  if (!download.givenUp) {
    g.slotOutcome[slot] = outcome;
    g.slotError[slot] = failure;
    job.settled = true;
  }

  // A handle that was never opened is null, and closing it does nothing.
  CloseRequest(download, request);
  CloseWaiting(download, connection);
  CloseWaiting(download, internet);
  return 0;
}

// A thread given up runs the module's code again when its call returns: from then on
// the module stays loaded, whatever the host unloads.
void PinModule() {
  HMODULE module;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<const wchar_t*>(&PinModule), &module);
}

// How often the watchdog looks at its download.
constexpr DWORD kWatchStepMs = 100;

}  // namespace

void RefreshItem(int32_t slot, uint32_t limitMs) {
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
  static LONG lastTicket;
  Job job = {slot, address, limitMs, lastTicket += 2, g.slots[slot], false};
  downloadCall = job.ticket;
  downloadRequest = nullptr;
  const DWORD started = GetTickCount();
  const HANDLE thread = CreateThread(nullptr, 0, DownloadSlot, &job, 0, nullptr);
  if (!thread) {
    job.ticket = 0;
    DownloadSlot(&job);
    return;
  }
  // The download ends by its own time-outs, but a WinINet call may wait longer than they
  // say (Wine's reads an answer's head line by line for as long as lines come, and the
  // rest of an unfinished body when its request closes): past its time the watchdog
  // gives it up, and once its outcome is written it does not wait for its closing.
  while (WaitForSingleObject(thread, kWatchStepMs) == WAIT_TIMEOUT) {
    if ((job.settled || GetTickCount() - started >= limitMs) && GiveUpDownload(job.ticket)) {
      PinModule();
      // Closing the request ends the call on Windows. On a thread of its own: where the
      // call has just returned, this close is the last and Wine's reads the body's rest.
      if (downloadRequest)
        if (const HANDLE closing = CreateThread(
                nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(&InternetCloseHandle), downloadRequest, 0, nullptr))
          CloseHandle(closing);
      downloadRequest = nullptr;
      if (!job.settled) {
        g.slots[slot] = job.kept;
        g.slotOutcome[slot] = DownloadFailed;
        g.slotError[slot] = ERROR_TIMEOUT;
      }
      break;
    }
  }
  CloseHandle(thread);
}
