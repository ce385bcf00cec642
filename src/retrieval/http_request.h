// The plug-in's HTTP GET over WinINet, shared with tickerlet-recipe's Windows build so
// that both send the same request: user agent, accepted types, flags and time-outs.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "retrieval/refresh.h"

// The user agent of every request.
constexpr wchar_t kUserAgent[] = L"tickerlet";

// Bounds of one download, from its first request to the last byte of its answer, beside
// its time (kDownloadTimeMs): the redirects followed and the body's bytes. Past any of
// them the download fails.
constexpr int kMostRedirects = 5;
constexpr DWORD kMostPageBytes = 8u << 20;

// One download's clock and counts, kept by the thread that runs it.
struct Download {
  DWORD limitMs;    // its time (kDownloadTimeMs, or less)
  DWORD receiveMs;  // the receive time-out of each wait for data
  // Its watchdog's ticket (an even number; 0: none). While the download waits in a
  // WinINet call that may wait on the server, downloadCall holds ticket + 1, and the
  // watchdog may give the download up (GiveUpDownload); the call then fails, once it
  // returns, and the thread is to touch nothing but its own handles from then on.
  LONG ticket = 0;
  bool givenUp = false;  // the watchdog gave it up
  DWORD started = 0, bytesSoFar = 0, announced = 0;
};

// The ticket of the download a watchdog is in charge of, + 1 while it waits in a call,
// and its request handle while the request is open (null otherwise): a watchdog that
// gives the download up closes it, which ends a call that waits on Windows (not in
// Wine), and the thread given up does not close it again.
extern volatile LONG downloadCall;
extern void* volatile downloadRequest;

// Gives up the download of ticket if it waits in a call now; false while it runs its
// own code (which reaches its next call or its end soon).
inline bool GiveUpDownload(LONG ticket) {
  return InterlockedCompareExchange(&downloadCall, 0, ticket + 1) == ticket + 1;
}

// Opens a GET of address (http:// or https://, its host, path and query each within
// kLongTextCapacity units) through internet, with no extra headers and the flags
// INTERNET_FLAG_SECURE for https and 0 otherwise, and sends it: what InternetOpenUrlW
// does, but through a connection and a request handle, because Wine's WinINet applies
// time-outs only when they are set on those before the request is sent. The connect and
// send time-outs are the device's defaults (refresh.h); download.receiveMs bounds each
// wait for data; none reaches past download.limitMs from this call. Follows up to
// kMostRedirects redirects (ERROR_HTTP_REDIRECT_FAILED after that). Returns whether the
// request was sent and its answer's head came; the handles opened are returned either
// way (null where none was), for the caller to close, and on failure GetLastError()
// holds the failed step's error.
bool OpenAddress(Download& download, HINTERNET internet, const wchar_t* address, HINTERNET* connection,
                 HINTERNET* request);

// Reads the next chunk (up to kPageChunkMax bytes; fewer only at the body's end) of the
// answer OpenAddress opened, taking what has arrived as it arrives, so that the clock is
// looked at between arrivals. Fails with ERROR_TIMEOUT once the download's time
// is spent (or its watchdog gave it up), ERROR_FILE_TOO_LARGE past kMostPageBytes, and
// ERROR_HTTP_INVALID_SERVER_RESPONSE when the body ends short of its Content-Length;
// else as InternetQueryDataAvailable and InternetReadFile.
bool ReadChunk(Download& download, HINTERNET request, void* buffer, DWORD* received);

// Closes handle (null: nothing), as a call that may wait: Wine's WinINet reads the rest
// of an unfinished body when its request closes. CloseRequest first takes the request
// back from the watchdog; once the download was given up it leaves the request alone.
void CloseWaiting(Download& download, HINTERNET handle);
void CloseRequest(Download& download, HINTERNET request);
