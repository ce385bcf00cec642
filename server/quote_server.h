// quote-server's HTTP side: serves the stand-in pages on 127.0.0.1 in origin-form and
// absolute-form (as a proxy), with per-request fault modes and the /_planted record, over
// plain HTTP and, with a certificate, over TLS on a second port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pages.h"

namespace quote_server {

// The TLS listener's certificate (chain) and private key, PEM files.
struct TlsFiles {
  std::string certFile, keyFile;
};

struct ServerOptions {
  SiteConfig site;
  std::optional<int64_t> minute;  // frozen; none: the current Unix time / 60, per request
  bool quiet = false;             // no request log on stderr
  size_t threads = 64;            // connections served at once (held ones included), per listener
  std::optional<TlsFiles> tls;    // a TLS listener beside the plain one
  bool redirectHttps = false;     // every plain request but /_planted: 301 to the TLS listener
  std::string redirectHost;       // the host of redirects; empty: the request's Host, port dropped
};

// The Unix minute now.
int64_t CurrentMinute();

// Fault modes of one request, from the /_fault/... prefixes of its target. They combine:
// to-https (on the plain listener) answers a redirect and nothing else; never-answer
// overrides the rest; the body is repeat's, else big's, else the page (redesigned by
// redesign, in today's shapes by modern, of the release modern/vV names, cut by incomplete); it goes out chunked or with Content-Length, cut after half
// by close-mid-body, with the status, after the delay.
struct Faults {
  int64_t delayMs = 0;
  bool neverAnswer = false;
  bool closeMidBody = false;
  int status = 200;
  std::optional<uint64_t> bigBytes;
  std::optional<int64_t> repeatCount;
  bool chunked = false;
  bool incomplete = false;
  bool redesign = false;
  bool modern = false;
  int modernVersion = 0;  // with modern: the release modern/vV named; 0: the server's
  bool toHttps = false;
  // Hostile answers: a 302 to the same target with one redirect fewer (redirect/N), to
  // itself (redirect-self), between two targets (redirect-loop, its count of prefixes
  // going 1, 2, 1, ...); a body that never ends; one byte every dripMs; head lines that
  // never end; the connection reset after half the body.
  std::optional<int64_t> redirects;
  bool redirectSelf = false;
  int redirectLoop = 0;
  bool endless = false;
  int64_t dripMs = 0;
  bool endlessHeaders = false;
  bool reset = false;
  std::string names;  // "delay+chunked", or "-" for none
  std::string kept;   // the prefixes but to-https, as written: what a redirect passes on
};

// Strips every leading /_fault/NAME[/ARG] prefix from target (path and query, origin-form)
// into faults; modern takes an optional release, /_fault/modern/vV/. Returns an error text
// for an unknown or malformed prefix, else nothing.
std::optional<std::string> TakeFaults(std::string& target, Faults& faults);

// The origin-form target of a request target: "http://host:port/p?q" gives "/p?q"; the
// fragment, if a client sent one, is dropped.
std::string OriginForm(std::string_view target);

// The host name of a Host header: "localhost:8080" gives "localhost", "[::1]:80" "[::1]".
std::string HostName(std::string_view hostHeader);

class QuoteServer {
 public:
  explicit QuoteServer(ServerOptions options);
  ~QuoteServer();
  QuoteServer(const QuoteServer&) = delete;
  QuoteServer& operator=(const QuoteServer&) = delete;

  // Why the TLS listener cannot be made from options.tls (unreadable or unusable
  // certificate or key), or nothing.
  std::optional<std::string> TlsProblem() const;

  // Binds 127.0.0.1:port (0: a free port) and starts listening. Returns the port, or -1.
  int Bind(int port);
  // Likewise for the TLS listener, when options.tls gave one without a problem.
  int BindTls(int port);
  // Serves both listeners until Stop. Ignores SIGPIPE: a client may go while its answer
  // is written.
  void Run();
  // How many requests are being held (never-answer) or delayed now.
  int Waiting() const;
  // From any thread: stops accepting, ends delayed and held requests early, and makes
  // Run return once the requests in progress are done.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quote_server
