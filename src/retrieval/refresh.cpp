// Item refresh over WinINet.
#include "retrieval/refresh.h"

#include <windows.h>
#include <wininet.h>

#include "model/catalogue.h"
#include "model/text.h"
#include "retrieval/address.h"
#include "retrieval/connection.h"
#include "retrieval/scanner.h"

namespace {

constexpr wchar_t kUserAgent[] = L"tickerlet";

void SetTimeouts(HINTERNET handle) {
  DWORD connect = kConnectTimeoutMs, send = kSendTimeoutMs, receive = kReceiveTimeoutMs;
  InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &send, sizeof send);
  InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

// Opens an HTTP GET of address with no extra headers and flags 0: what InternetOpenUrlW
// does, but through a connection and a request handle, because Wine's WinINet applies
// time-outs only when they are set on those before the request is sent. On success the
// two handles are returned; on failure whatever was opened is closed again.
bool OpenAddress(HINTERNET internet, const wchar_t* address, HINTERNET* connection,
                 HINTERNET* request) {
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
  SetTimeouts(*connection);
  static const wchar_t* kAcceptTypes[] = {L"*/*", nullptr};
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  *request = HttpOpenRequestW(*connection, L"GET", target, nullptr, nullptr, kAcceptTypes,
                              secure, 0);
  if (*request) {
    SetTimeouts(*request);
    if (HttpSendRequestW(*request, nullptr, 0, nullptr, 0)) return true;
    InternetCloseHandle(*request);
  }
  InternetCloseHandle(*connection);
  return false;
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
  ReadConnectionProxy();
  const char16_t* address = row.url;
  if (rowClass == RowClass::Stock) {
    row.digitCap = DigitCapForColumn(g.slots[slot].columnChoice);
    if (!ComposeStockAddress(g.UrlBuffer, kUrlBufferCapacity, row.url, g.slots[slot].code))
      return;
    address = g.UrlBuffer;
  }

  HINTERNET internet =
      g.settings.proxyType == 0
          ? InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
          : InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PROXY, Wide(g.settings.proxyText),
                          nullptr, 0);
  if (!internet) return;
  HINTERNET connection = nullptr, request = nullptr;
  if (!OpenAddress(internet, Wide(address), &connection, &request)) {
    InternetCloseHandle(internet);
    return;
  }

  BeginPage(slot);
  for (;;) {
    DWORD received = 0;
    if (!InternetReadFile(request, g.PageBuffer, kPageChunkMax, &received)) break;
    g.bytesRead = received;
    g.PageBuffer[received] = 0;
    if (received == 0) {
      EndPage(slot);
      break;
    }
    if (!ScanPage(slot, g.PageBuffer, received)) break;
  }
  g.slotStale[slot] = g.unrenewed != 0;

  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
}
