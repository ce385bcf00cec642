// fetch: downloads a page as the plug-in does: with libcurl sending the GET the plug-in
// sends (fetch.cpp), on Windows with the plug-in's own WinINet request (fetch_wininet.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace recipe {

struct FetchOptions {
  std::optional<std::string> proxy;      // "host:port" of an HTTP proxy
  bool systemProxy = false;              // Windows: the system's Internet settings
  std::optional<std::string> connectTo;  // "host:port" to connect to instead of any address's host
  long connectTimeoutSeconds = 60;
  long stallSeconds = 30;                // a download that receives nothing this long fails
  size_t mostBytes = size_t{64} << 20;   // a longer page fails
  int mostRedirects = 5;
  std::optional<std::string> caFile;     // https: trust this CA file (PEM) instead of the system's
};

struct FetchResult {
  bool ok = false;                   // an answer came: its body is the page, whatever its status
  std::string error;                 // why none came: the connection, a time-out, TLS, ...
  long status = 0;                   // the last HTTP status, 0 when none came
  std::string body;                  // the page (ok)
  // The connection closed before the announced length: the body holds what came, and
  // the download has failed, as the plug-in fails it (MarkCutBodyFailed).
  bool cut = false;
  int64_t announced = -1;            // the announced length (Content-Length), -1 without one
  std::vector<std::string> targets;  // what each request sent after GET
  std::vector<std::string> addresses;  // the address of each request: the first, then redirects
};

// A body shorter than its Content-Length fails the download, as in the plug-in: no cut
// from it stands, the slot keeps its texts. ok becomes false, error says so.
inline void MarkCutBodyFailed(FetchResult& result) {
  if (!result.ok || !result.cut) return;
  result.ok = false;
  result.error = "the connection closed after " + std::to_string(result.body.size()) +
                 (result.announced >= 0 ? " of " + std::to_string(result.announced) + " announced bytes"
                                        : " bytes, before the body's end") +
                 ": the plug-in counts such a download as failed, and the slot keeps its texts";
}

// How the downloads of one command reach the sites: straight or through an HTTP proxy,
// and what chose that.
struct Connection {
  // "--proxy"; on Windows "connection_manager" (the plug-in's way) or "system_settings"
  // (--system-proxy); natively "none" without --proxy.
  std::string from;
  std::optional<std::string> proxy;  // the proxy as its source names it; none: direct
  bool automatic = false;            // the system's settings leave it to automatic configuration
  std::string text;                  // for the terminal: "direct (no --proxy)", ...
};

// The connection of this build's downloads with these options. On Windows without
// --proxy: the plug-in's discovery over this machine's Connection Manager entries, or
// with --system-proxy what the system's Internet settings name, read now.
Connection ChooseConnection(const FetchOptions& options);

// One GET per address as the plug-in's request makes it: user agent "tickerlet",
// Accept */*, the request target exactly as the plug-in sends it (path and query, an empty
// "?" kept, no fragment; for http:// through a proxy the absolute form, for https:// a
// CONNECT tunnel), http:// or https:// with the certificate and its host name checked.
// Redirects are followed, as the plug-in's HTTP stack follows them, up to mostRedirects.
// Any status is an answer: the plug-in walks the body of a 404 as of a 200. It goes as
// route says: straight, through its proxy, or as the system's settings say.
FetchResult Fetch(const std::string& address, const FetchOptions& options, const Connection& route);

// Whether text is "host:port" with a port from 1 to 65535.
bool IsHostPort(const std::string& text);

// Why this build takes no such download option (--connect-to, --cacert on Windows;
// --system-proxy natively), or null when it takes it.
const char* UnavailableOption(const std::string& name);

}  // namespace recipe
