// The plug-in's HTTP GET over WinINet.
#include "retrieval/http_request.h"

#include "model/state.h"
#include "retrieval/refresh.h"

namespace {

// The download's clock and count, from the first request to its last byte.
DWORD started, receiveMs, bytesSoFar, announced;

// A time-out of at most what is left of the download's time: 0 once it is spent.
DWORD Within(DWORD ms) {
  const DWORD spent = GetTickCount() - started;
  const DWORD left = spent < kDownloadTimeMs ? kDownloadTimeMs - spent : 0;
  return ms < left ? ms : left;
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// The device's connect and send time-outs and the caller's receive time-out, each cut to
// what is left of the download's time; fails once that is spent.
bool SetTimeouts(HINTERNET handle) {
  static const DWORD kOptions[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                   INTERNET_OPTION_RECEIVE_TIMEOUT};
  const DWORD limits[] = {kConnectTimeoutMs, kSendTimeoutMs, receiveMs};
  DWORD ms = 0;
  for (int i = 0; i < 3; ++i) {
    ms = Within(limits[i]);
    InternetSetOptionW(handle, kOptions[i], &ms, sizeof ms);
  }
  return ms || Fail(ERROR_INTERNET_TIMEOUT);
}

// Opens and sends one request; false with the failed step's error.
bool OpenOne(HINTERNET internet, const wchar_t* address, HINTERNET* connection, HINTERNET* request) {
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
  return *request && SetTimeouts(*request) && HttpSendRequestW(*request, nullptr, 0, nullptr, 0);
}

}  // namespace

bool OpenAddress(HINTERNET internet, const wchar_t* address, DWORD receiveTimeoutMs, HINTERNET* connection,
                 HINTERNET* request) {
  started = GetTickCount();
  receiveMs = receiveTimeoutMs;
  bytesSoFar = 0;
  wchar_t addresses[2][kLongTextCapacity];
  for (int redirects = 0;; ++redirects) {
    if (!OpenOne(internet, address, connection, request)) return false;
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
      announced = 0;
      size = sizeof announced;
      HttpQueryInfoW(*request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced, &size, nullptr);
      return true;
    }
    if (redirects == kMostRedirects) return Fail(ERROR_HTTP_REDIRECT_FAILED);
    // A relative Location is taken against the address that answered with it.
    wchar_t* next = addresses[redirects & 1];
    size = kLongTextCapacity;
    if (!InternetCombineUrlW(address, location, next, &size, ICU_NO_ENCODE)) return false;
    address = next;
    InternetCloseHandle(*request);
    InternetCloseHandle(*connection);
  }
}

bool ReadChunk(HINTERNET request, void* buffer, DWORD* received) {
  if (!SetTimeouts(request) || !InternetReadFile(request, buffer, kPageChunkMax, received)) return false;
  bytesSoFar += *received;
  if (bytesSoFar > kMostPageBytes) return Fail(ERROR_FILE_TOO_LARGE);
  // A body that ends before the length its answer announced was cut short.
  if (!*received && bytesSoFar < announced) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  return true;
}
