// fetch over WinINet (the Windows build): the plug-in's own request
// (retrieval/http_request.h) over the connection its own discovery finds
// (retrieval/connection.h), its answer read as the plug-in reads it.
#include <windows.h>
#include <wininet.h>

#include <string>

#include "fetch.h"
#include "model/decimal.h"
#include "model/state.h"
#include "recipe.h"
#include "retrieval/connection.h"
#include "retrieval/http_request.h"

namespace recipe {

namespace {

// An internet handle closed when it goes.
struct Handle {
  HINTERNET h = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) InternetCloseHandle(h);
  }
};

std::wstring WideOf(const std::string& text) {
  const std::u16string units = Utf16Of(text);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8OfWide(const wchar_t* text) { return Utf8Of(reinterpret_cast<const char16_t*>(text)); }

// WinINet's own text for an error, when it has one, and its number.
std::string ErrorText(DWORD code) {
  wchar_t text[512] = L"";
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"wininet.dll"), code, 0, text, 512, nullptr);
  std::string message = Utf8OfWide(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  const std::string number = "WinINet error " + std::to_string(code);
  return n && !message.empty() ? message + " (" + number + ")" : number;
}

// Why a download failed, in the words the curl build uses for the same kind of failure.
// waitedOut: the step failed after waiting the receive time-out for data, which Wine
// reports as an aborted connection.
std::string FailureText(DWORD code, bool waitedOut) {
  const std::string why = ErrorText(code);
  if (code == ERROR_INTERNET_TIMEOUT) return "timed out: " + why;
  if (code == ERROR_TIMEOUT)
    return "timed out: the download took more than " + std::to_string(kDownloadTimeMs / 1000) + " s, its bound";
  if (code == ERROR_HTTP_REDIRECT_FAILED) return "more than " + std::to_string(kMostRedirects) + " redirects: " + why;
  if (waitedOut && code == ERROR_INTERNET_CONNECTION_ABORTED) return "timed out: no data came within the time-out: " + why;
  switch (code) {
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
      return "no connection: " + why;
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
      return "the server's certificate failed the check: it names another host name: " + why;
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
      return "the server's certificate failed the check: it is out of its validity dates: " + why;
    case ERROR_INTERNET_INVALID_CA:
      return "the server's certificate failed the check: its issuer is not trusted by the system's certificate store: " +
             why;
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
      // Wine reports an issuer missing from the store this way too.
      return "the server's certificate failed the check: its issuer is not trusted, or its revocation could not be "
             "checked: " + why;
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
      return "the server's certificate failed the check: " + why;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return "the TLS handshake failed: " + why;
    default:
      return why;
  }
}

// A header of the answer as text, "" when it has none.
std::string Header(HINTERNET request, DWORD which) {
  wchar_t text[2048];
  DWORD size = sizeof text;
  if (!HttpQueryInfoW(request, which, text, &size, nullptr)) return "";
  return Utf8OfWide(text);
}

// "scheme://host[:port]", the port only when it is not the scheme's own.
std::string Origin(const AddressParts& parts) {
  const bool own = parts.port == (parts.scheme == "https" ? 443 : 80);
  return parts.scheme + "://" + parts.host + (own ? "" : ":" + std::to_string(parts.port));
}

}  // namespace

const char* UnavailableOption(const std::string& name) {
  if (name == "--connect-to")
    return "--connect-to is not available on Windows: WinINet connects to the address's own host. Name the host's "
           "address in the hosts file (%SystemRoot%\\System32\\drivers\\etc\\hosts) instead, or give --address with "
           "the other server's host";
  if (name == "--cacert")
    return "--cacert is not available on Windows: WinINet checks a server's certificate against the system's "
           "certificate store. Add the CA there instead (certutil -user -addstore Root CA-FILE, or certutil "
           "-addstore Root CA-FILE in an administrator's Command Prompt) and leave --cacert out";
  return nullptr;
}

Connection ChooseConnection(const FetchOptions& options) {
  if (options.proxy) return {"--proxy", options.proxy, false, "through the proxy " + *options.proxy + " (--proxy)"};
  if (options.systemProxy) {
    // What WinINet makes of the settings: the handle's proxy, as a download would take it.
    Connection c{"system_settings", std::nullopt, false, ""};
    Handle internet(InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    alignas(INTERNET_PROXY_INFO) BYTE info[4096];
    DWORD size = sizeof info;
    const auto* proxy = reinterpret_cast<const INTERNET_PROXY_INFO*>(info);
    if (!internet.h || !InternetQueryOptionW(internet.h, INTERNET_OPTION_PROXY, info, &size)) {
      c.automatic = true;
      c.text = "as the system's Internet settings say (--system-proxy); WinINet does not tell which proxy they name";
    } else if (proxy->dwAccessType == INTERNET_OPEN_TYPE_PROXY && proxy->lpszProxy && *proxy->lpszProxy) {
      c.proxy = Utf8OfWide(proxy->lpszProxy);
      c.text = "through the proxy " + *c.proxy + " of the system's Internet settings (--system-proxy)";
      if (proxy->lpszProxyBypass && *proxy->lpszProxyBypass)
        c.text += ", which bypass it for " + Utf8OfWide(proxy->lpszProxyBypass);
    } else if (proxy->dwAccessType == INTERNET_OPEN_TYPE_DIRECT) {
      c.text = "direct: the system's Internet settings name no proxy (--system-proxy)";
    } else {
      c.automatic = true;
      c.text = "as the system's Internet settings say (--system-proxy): by their automatic configuration";
    }
    return c;
  }
  // The plug-in's own discovery, as a refresh runs it first.
  const int32_t found = ReadConnectionProxy();
  if (g.settings.proxyType != 0) {
    const std::string proxy = Utf8Of(g.settings.proxyText);
    return {"connection_manager", proxy, false,
            "through the proxy " + proxy + ", as the plug-in: this machine's Connection Manager entries"};
  }
  return {"connection_manager", std::nullopt, false,
          found == ERROR_SUCCESS
              ? "direct, as the plug-in: this machine's Connection Manager proxy entry names no proxy (its Type is 0)"
              : "direct, as the plug-in: this machine has no Connection Manager proxy entries (todayhost --proxy "
                "HOST:PORT writes them; --system-proxy takes the system's Internet settings instead)"};
}

FetchResult Fetch(const std::string& address, const FetchOptions& options, const Connection& route) {
  FetchResult result;
  result.addresses.push_back(address);
  const std::optional<AddressParts> parts = FetchableAddress(address, &result.error);
  if (!parts) return result;
  const bool secure = parts->scheme == "https";
  // Through a proxy an http:// request carries the absolute address; an https:// one goes
  // through a CONNECT tunnel and carries the path and query, as it would straight.
  result.targets.push_back(route.proxy && !secure ? ProxyTarget(*parts) : parts->target);
  const std::wstring wide = WideOf(address);
  if (wide.size() >= static_cast<size_t>(kLongTextCapacity)) {
    result.error = "the address is longer than the plug-in's request takes (" + std::to_string(kLongTextCapacity - 1) +
                   " characters): " + address;
    return result;
  }

  // The handle as the plug-in opens it (direct, or through the proxy), or with the
  // system's settings.
  const std::wstring proxy = route.proxy ? WideOf(*route.proxy) : std::wstring();
  Handle internet(route.from == "system_settings"
                      ? InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)
                  : route.proxy ? InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), nullptr, 0)
                                     : InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!internet.h) {
    result.error = "WinINet could not start: " + ErrorText(GetLastError());
    return result;
  }
  Handle connection, request;
  const DWORD receiveMs = static_cast<DWORD>(options.stallSeconds) * 1000;
  ULONGLONG waitFrom = GetTickCount64();
  Download download = {kDownloadTimeMs, receiveMs};
  if (!OpenAddress(download, internet.h, wide.c_str(), &connection.h, &request.h)) {
    const DWORD error = GetLastError();
    result.error = FailureText(error, GetTickCount64() - waitFrom >= receiveMs);
    return result;
  }

  DWORD status = 0, size = sizeof status;
  if (HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    result.status = static_cast<long>(status);
  if (const std::optional<int64_t> length = ParseDecimal(Header(request.h, HTTP_QUERY_CONTENT_LENGTH), 0, INT64_MAX))
    result.announced = *length;
  // The plug-in's request follows the redirects itself: of the requests only the first
  // and the last are known here, the last by its address.
  wchar_t url[4096];
  DWORD urlSize = sizeof url;
  if (InternetQueryOptionW(request.h, INTERNET_OPTION_URL, url, &urlSize)) {
    const std::string last = Utf8OfWide(url);
    const std::optional<AddressParts> lastParts = SplitAddress(last);
    if (lastParts && last != Origin(*parts) + parts->target) {
      result.addresses.push_back(last);
      result.targets.push_back(route.proxy && lastParts->scheme == "http" ? ProxyTarget(*lastParts) : lastParts->target);
    }
  }

  static char buffer[kPageChunkMax];
  for (;;) {
    DWORD received = 0;
    waitFrom = GetTickCount64();
    if (!InternetReadFile(request.h, buffer, sizeof buffer, &received)) {
      const DWORD error = GetLastError();
      result.error = FailureText(error, GetTickCount64() - waitFrom >= receiveMs);
      return result;
    }
    if (received == 0) break;
    if (result.body.size() + received > options.mostBytes) {
      result.error = "the page is longer than " + std::to_string(options.mostBytes) + " bytes";
      return result;
    }
    result.body.append(buffer, received);
  }
  // A body that ends early: the download has failed, as the plug-in's does.
  result.cut = result.announced >= 0 && static_cast<int64_t>(result.body.size()) < result.announced;
  result.ok = true;
  MarkCutBodyFailed(result);
  return result;
}

}  // namespace recipe
