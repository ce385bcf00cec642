// The plug-in's HTTP GET over WinINet.
#include "retrieval/http_request.h"

#include "model/state.h"
#include "retrieval/refresh.h"

volatile LONG downloadCall;
void* volatile downloadRequest;

namespace {

// A time-out of at most what is left of the download's time: 0 once it is spent.
DWORD Within(const Download& download, DWORD ms) {
  const DWORD spent = GetTickCount() - download.started;
  const DWORD left = spent < download.limitMs ? download.limitMs - spent : 0;
  return ms < left ? ms : left;
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// The device's connect and send time-outs and the download's receive time-out, each cut
// to what is left of its time; fails once that is spent.
bool SetTimeouts(const Download& download, HINTERNET handle) {
  static const DWORD kOptions[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                   INTERNET_OPTION_RECEIVE_TIMEOUT};
  const DWORD limits[] = {kConnectTimeoutMs, kSendTimeoutMs, download.receiveMs};
  DWORD ms = 0;
  for (int i = 0; i < 3; ++i) {
    ms = Within(download, limits[i]);
    InternetSetOptionW(handle, kOptions[i], &ms, sizeof ms);
  }
  return ms || Fail(ERROR_TIMEOUT);
}

// Around a call that may wait on the server: marks the download as waiting, and after
// the call whether the watchdog gave it up meanwhile (then the call fails, whatever it
// returned, and the download is marked no more).
void BeginWait(const Download& download) {
  if (download.ticket) InterlockedExchange(&downloadCall, download.ticket + 1);
}
bool EndWait(Download& download, bool ok) {
  if (!download.ticket || InterlockedCompareExchange(&downloadCall, download.ticket, download.ticket + 1) ==
                              download.ticket + 1)
    return ok;
  download.ticket = 0;
  download.givenUp = true;
  return Fail(ERROR_TIMEOUT);
}

// Opens and sends one request; false with the failed step's error.
bool OpenOne(Download& download, HINTERNET internet, const wchar_t* address, HINTERNET* connection,
             HINTERNET* request) {
  *connection = nullptr;
  *request = nullptr;
  // Every address is at most a catalogue url (200 units with its terminator).
  wchar_t host[kLongTextCapacity];
  wchar_t path[kLongTextCapacity];
  wchar_t extra[kLongTextCapacity];
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = kLongTextCapacity;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = kLongTextCapacity;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = kLongTextCapacity;
  if (!InternetCrackUrlW(address, 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;

  // The request target is the path and the query; a fragment is never sent.
  wchar_t target[2 * kLongTextCapacity];
  DWORD length = 0;
  for (const wchar_t* p = path; *p; ++p) target[length++] = *p;
  if (length == 0) target[length++] = L'/';
  for (const wchar_t* p = extra; *p && *p != L'#'; ++p) target[length++] = *p;
  target[length] = 0;

  *connection = InternetConnectW(internet, host, parts.nPort, nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, 0);
  if (!*connection) return false;
  static const wchar_t* kAcceptTypes[] = {L"*/*", nullptr};
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  *request = HttpOpenRequestW(*connection, L"GET", target, nullptr, nullptr, kAcceptTypes,
                              secure | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
  if (!*request) return false;
  if (download.ticket) downloadRequest = *request;
  if (!SetTimeouts(download, *request)) return false;
  BeginWait(download);
  return EndWait(download, HttpSendRequestW(*request, nullptr, 0, nullptr, 0));
}

}  // namespace

bool OpenAddress(Download& download, HINTERNET internet, const wchar_t* address, HINTERNET* connection,
                 HINTERNET* request) {
  download.started = GetTickCount();
  download.bytesSoFar = 0;
  wchar_t addresses[2][kLongTextCapacity];
  for (int redirects = 0;; ++redirects) {
    if (!OpenOne(download, internet, address, connection, request)) return false;
    DWORD status = 0, size = sizeof status;
    HttpQueryInfoW(*request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    // Redirects (a 301 to 308 with a Location) are followed here, not by WinINet, which
    // would follow a loop for ever. One without a Location (or with one longer than an
    // address may be) is an answer like any other.
    wchar_t location[kLongTextCapacity];
    size = sizeof location;
    const bool redirect = status - 301 < 8;
    if (!redirect || !HttpQueryInfoW(*request, HTTP_QUERY_LOCATION, location, &size, nullptr)) {
      // Without a Content-Length the query leaves announced as it is.
      download.announced = 0;
      size = sizeof download.announced;
      HttpQueryInfoW(*request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &download.announced, &size,
                     nullptr);
      return true;
    }
    if (redirects == kMostRedirects) return Fail(ERROR_HTTP_REDIRECT_FAILED);
    // A relative Location is taken against the address that answered with it.
    wchar_t* next = addresses[redirects & 1];
    size = kLongTextCapacity;
    if (!InternetCombineUrlW(address, location, next, &size, ICU_NO_ENCODE)) return false;
    address = next;
    // The redirect's body may not end: closing waits as the reads do.
    CloseRequest(download, *request);
    CloseWaiting(download, *connection);
    *request = *connection = nullptr;
    if (download.givenUp) return Fail(ERROR_TIMEOUT);
  }
}

bool ReadChunk(Download& download, HINTERNET request, void* buffer, DWORD* received) {
  // One InternetReadFile of the whole chunk would wait in Wine's WinINet until the chunk
  // is full, however slowly the bytes come: each read takes only what has arrived.
  DWORD got = 0;
  for (;;) {
    DWORD available = 0;
    if (!SetTimeouts(download, request)) return false;
    BeginWait(download);
    if (!EndWait(download, InternetQueryDataAvailable(request, &available, 0, 0))) {
      // Wine's passes the socket's error on as it stands: given in WinINet's words.
      static const DWORD kSocketErrors[][2] = {{WSAETIMEDOUT, ERROR_INTERNET_TIMEOUT},
                                               {WSAECONNRESET, ERROR_INTERNET_CONNECTION_RESET},
                                               {WSAECONNABORTED, ERROR_INTERNET_CONNECTION_ABORTED}};
      const DWORD error = GetLastError();
      for (const auto& e : kSocketErrors)
        if (error == e[0]) SetLastError(e[1]);
      return false;
    }
    if (!available) break;
    if (available > kPageChunkMax - got) available = kPageChunkMax - got;
    DWORD read = 0;
    if (!InternetReadFile(request, static_cast<char*>(buffer) + got, available, &read)) return false;
    got += read;
    download.bytesSoFar += read;
    if (download.bytesSoFar > kMostPageBytes) return Fail(ERROR_FILE_TOO_LARGE);
    if (!read || got == kPageChunkMax) break;
  }
  *received = got;
  // A body that ends before the length its answer announced was cut short.
  if (!got && download.bytesSoFar < download.announced) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  return true;
}

void CloseWaiting(Download& download, HINTERNET handle) {
  BeginWait(download);
  EndWait(download, InternetCloseHandle(handle));
}

void CloseRequest(Download& download, HINTERNET request) {
  if (download.givenUp) return;
  if (download.ticket) downloadRequest = nullptr;
  CloseWaiting(download, request);
}
