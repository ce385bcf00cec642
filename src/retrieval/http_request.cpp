// The plug-in's HTTP GET over WinINet.
#include "retrieval/http_request.h"

#include "model/state.h"
#include "retrieval/refresh.h"

namespace {

// Connect and send limits are fixed; only the receive limit varies by caller. The results are
// ignored, so a refused option does not stop the request.
void SetTimeouts(HINTERNET handle, DWORD receive) {
  DWORD connect = kConnectTimeoutMs, send = kSendTimeoutMs;
  InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &send, sizeof send);
  InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

}  // namespace

// Both handles pass to the caller, also on false: a failure after connecting leaves the
// connection, and perhaps the request, open for the caller to close.
bool OpenAddress(HINTERNET internet, const wchar_t* address, DWORD receiveTimeoutMs, HINTERNET* connection,
                 HINTERNET* request) {
  *connection = nullptr;
  *request = nullptr;
  // Every address is at most a catalogue url (200 units with its terminator).
  wchar_t host[kLongTextCapacity];
  wchar_t path[kLongTextCapacity];
  wchar_t extra[kLongTextCapacity];
  // Each part with a buffer and a nonzero length is copied out as terminated text; the parts left
  // at zero are skipped.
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
  // Path "/q" with extra "?s=A#top" gives "/q?s=A". The slash is added only to an empty path, so
  // the buffer's 400 units hold the longest case, 199 + 199 and the terminator.
  DWORD length = 0;
  for (const wchar_t* p = path; *p; ++p) target[length++] = *p;
  if (length == 0) target[length++] = L'/';
  for (const wchar_t* p = extra; *p && *p != L'#'; ++p) target[length++] = *p;
  target[length] = 0;

  *connection = InternetConnectW(internet, host, parts.nPort, nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, 0);
  if (!*connection) return false;
  SetTimeouts(*connection, receiveTimeoutMs);
  static const wchar_t* kAcceptTypes[] = {L"*/*", nullptr};
  // The port alone does not turn on encryption; https needs this flag.
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  *request = HttpOpenRequestW(*connection, L"GET", target, nullptr, nullptr, kAcceptTypes,
                              secure, 0);
  if (!*request) return false;
  SetTimeouts(*request, receiveTimeoutMs);
  // True means that the exchange took place, not that the page was found: an HTTP error status
  // such as 404 also gives true.
  return HttpSendRequestW(*request, nullptr, 0, nullptr, 0);
}
