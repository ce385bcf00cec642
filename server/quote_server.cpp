// quote-server's HTTP side on cpp-httplib: one catch-all handler, shared by the plain and
// the TLS listener, that takes the fault prefixes off the target, finds the page and
// streams it with the fault's delivery (or redirects a plain request to the TLS listener).
#include "quote_server.h"

#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <httplib.h>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <thread>

#include "model/decimal.h"

namespace quote_server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRepeatBlock = 100000;     // one read of the plug-in
constexpr size_t kStreamPiece = 64 * 1024;  // most bytes written at once
constexpr size_t kChunkPiece = 384;         // a chunk of the chunked mode
constexpr int64_t kMaxDelayMs = 600000;
constexpr uint64_t kMaxBigBytes = 1ull << 30;
constexpr int64_t kMaxRepeat = 10000;
constexpr auto kHoldLimit = std::chrono::seconds(300);

// ---- Bodies ------------------------------------------------------------------------

class Body {
 public:
  virtual ~Body() = default;
  virtual size_t Size() const = 0;
  // Appends bytes [offset, offset + n) to out.
  virtual void Read(size_t offset, size_t n, std::string& out) = 0;
};

class TextBody : public Body {
 public:
  explicit TextBody(std::string text) : text_(std::move(text)) {}
  size_t Size() const override { return text_.size(); }
  void Read(size_t offset, size_t n, std::string& out) override { out.append(text_, offset, n); }

 private:
  std::string text_;
};

// The page, then furniture up to size bytes (or the page's first size bytes).
class BigBody : public Body {
 public:
  BigBody(std::string page, size_t size) : page_(std::move(page)), size_(size), padding_(Padding(kStreamPiece)) {}
  size_t Size() const override { return size_; }
  void Read(size_t offset, size_t n, std::string& out) override {
    while (n > 0) {
      size_t taken;
      if (offset < page_.size()) {
        taken = std::min(n, page_.size() - offset);
        out.append(page_, offset, taken);
      } else {
        const size_t at = (offset - page_.size()) % padding_.size();
        taken = std::min(n, padding_.size() - at);
        out.append(padding_, at, taken);
      }
      offset += taken;
      n -= taken;
    }
  }

 private:
  std::string page_;
  size_t size_;
  std::string padding_;
};

// count blocks of 100000 bytes: block k is the page of minute + k, padded.
class RepeatBody : public Body {
 public:
  RepeatBody(Route route, int64_t minute, int64_t count, bool cut, SiteConfig config)
      : route_(std::move(route)), minute_(minute), count_(count), cut_(cut), config_(std::move(config)) {}
  size_t Size() const override { return static_cast<size_t>(count_) * kRepeatBlock; }
  void Read(size_t offset, size_t n, std::string& out) override {
    while (n > 0) {
      const int64_t k = static_cast<int64_t>(offset / kRepeatBlock);
      if (k != blockIndex_) {
        Page page = BuildPage(route_, minute_ + k, config_);
        if (cut_) CutBeforeFirstNumber(page);
        block_ = std::move(page.html);
        if (block_.size() > kRepeatBlock) block_.resize(kRepeatBlock);
        block_ += Padding(kRepeatBlock - block_.size(), static_cast<uint64_t>(k));
        blockIndex_ = k;
      }
      const size_t at = offset % kRepeatBlock;
      const size_t taken = std::min(n, kRepeatBlock - at);
      out.append(block_, at, taken);
      offset += taken;
      n -= taken;
    }
  }

 private:
  Route route_;
  int64_t minute_, count_;
  bool cut_;
  SiteConfig config_;
  int64_t blockIndex_ = -1;
  std::string block_;
};

// ---- Small helpers -----------------------------------------------------------------

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

// The accepted socket of a request, found by its two ports: httplib does not hand it
// to handlers, and a held request must notice its client going. -1 when not found.
int ConnectionSocket(int localPort, int remotePort) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0 || fd == dirfd(dir)) continue;
    struct stat info{};
    if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
      continue;
    if (local.sin_family == AF_INET && ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(dir);
  return found;
}

// Whether the peer has closed its side (or the socket failed).
bool PeerGone(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) return true;
  char byte;
  const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// ---- TLS files ---------------------------------------------------------------------

// Asks for no pass phrase: an encrypted key is refused rather than prompted for.
int NoPassPhrase(char*, int, int, void*) { return -1; }

std::string OpenSslReason() {
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = error ? ERR_reason_error_string(error) : nullptr;
  return reason ? std::string(" (") + reason + ")" : "";
}

// Why files cannot serve TLS: unreadable, not PEM, an encrypted key, or a key that is not
// the certificate's. Nothing when they can.
std::optional<std::string> CheckTlsFiles(const TlsFiles& files) {
  ERR_clear_error();
  std::FILE* certFile = std::fopen(files.certFile.c_str(), "r");
  if (!certFile) return "cannot read the certificate " + files.certFile + ": " + std::strerror(errno);
  X509* cert = PEM_read_X509(certFile, nullptr, NoPassPhrase, nullptr);
  std::fclose(certFile);
  if (!cert) return files.certFile + " holds no PEM certificate" + OpenSslReason();
  std::FILE* keyFile = std::fopen(files.keyFile.c_str(), "r");
  if (!keyFile) {
    const int error = errno;
    X509_free(cert);
    return "cannot read the private key " + files.keyFile + ": " + std::strerror(error);
  }
  EVP_PKEY* key = PEM_read_PrivateKey(keyFile, nullptr, NoPassPhrase, nullptr);
  std::fclose(keyFile);
  std::optional<std::string> problem;
  if (!key)
    problem = files.keyFile + " holds no unencrypted PEM private key" + OpenSslReason();
  else if (X509_check_private_key(cert, key) != 1)
    problem = "the private key " + files.keyFile + " does not belong to the certificate " + files.certFile;
  ERR_clear_error();
  EVP_PKEY_free(key);
  X509_free(cert);
  return problem;
}

}  // namespace

// ---- Free functions ----------------------------------------------------------------

int64_t CurrentMinute() {
  return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string OriginForm(std::string_view target) {
  const size_t scheme = target.find("://");
  const size_t query = target.find('?');
  if (scheme != std::string_view::npos && (query == std::string_view::npos || scheme < query) &&
      target.front() != '/') {
    const size_t path = target.find_first_of("/?", scheme + 3);
    if (path == std::string_view::npos) return "/";
    target = target.substr(path);
    if (target.front() == '?') return "/" + std::string(target.substr(0, target.find('#')));
  }
  return std::string(target.substr(0, target.find('#')));
}

std::string HostName(std::string_view hostHeader) {
  if (hostHeader.empty()) return "";
  if (hostHeader.front() == '[') {
    const size_t close = hostHeader.find(']');
    return close == std::string_view::npos ? "" : std::string(hostHeader.substr(0, close + 1));
  }
  return std::string(hostHeader.substr(0, hostHeader.find(':')));
}

std::optional<std::string> TakeFaults(std::string& target, Faults& faults) {
  static constexpr std::string_view kPrefix = "/_fault/";
  std::string names;
  while (target.compare(0, kPrefix.size(), kPrefix) == 0) {
    const size_t nameEnd = target.find('/', kPrefix.size());
    if (nameEnd == std::string::npos) return "a fault prefix must be followed by the page's path";
    const std::string name = target.substr(kPrefix.size(), nameEnd - kPrefix.size());
    size_t rest = nameEnd;
    auto argument = [&](int64_t max) -> std::optional<int64_t> {
      const size_t argEnd = target.find('/', nameEnd + 1);
      if (argEnd == std::string::npos) return std::nullopt;
      const std::optional<int64_t> value = ParseDecimal(std::string_view(target).substr(nameEnd + 1, argEnd - nameEnd - 1), 0, max);
      rest = argEnd;
      return value;
    };
    if (name == "delay") {
      const auto ms = argument(kMaxDelayMs);
      if (!ms) return "delay takes milliseconds, 0 to " + std::to_string(kMaxDelayMs) + ": /_fault/delay/MS/<path>";
      faults.delayMs = *ms;
    } else if (name == "status") {
      const auto code = argument(599);
      if (!code || *code < 200) return "status takes a code from 200 to 599: /_fault/status/404/<path>";
      faults.status = static_cast<int>(*code);
    } else if (name == "big") {
      const auto bytes = argument(static_cast<int64_t>(kMaxBigBytes));
      if (!bytes) return "big takes a byte count up to " + std::to_string(kMaxBigBytes) + ": /_fault/big/BYTES/<path>";
      faults.bigBytes = static_cast<uint64_t>(*bytes);
    } else if (name == "repeat") {
      const auto count = argument(kMaxRepeat);
      if (!count || *count < 1) return "repeat takes a count from 1 to " + std::to_string(kMaxRepeat) + ": /_fault/repeat/COUNT/<path>";
      faults.repeatCount = *count;
    } else if (name == "never-answer") {
      faults.neverAnswer = true;
    } else if (name == "close-mid-body") {
      faults.closeMidBody = true;
    } else if (name == "chunked") {
      faults.chunked = true;
    } else if (name == "incomplete") {
      faults.incomplete = true;
    } else if (name == "redesign") {
      faults.redesign = true;
    } else if (name == "modern") {
      faults.modern = true;
      // An optional release: /_fault/modern/v3/<path>.
      const size_t argEnd = target.find('/', nameEnd + 1);
      if (target.compare(nameEnd, 2, "/v") == 0 && argEnd != std::string::npos && nameEnd + 2 < argEnd &&
          std::isdigit(static_cast<unsigned char>(target[nameEnd + 2]))) {
        const std::optional<int64_t> version =
            ParseDecimal(std::string_view(target).substr(nameEnd + 2, argEnd - nameEnd - 2), 1, kModernVersions);
        if (!version)
          return "modern takes a release from v1 to v" + std::to_string(kModernVersions) + ": /_fault/modern/v2/<path>";
        faults.modernVersion = static_cast<int>(*version);
        rest = argEnd;
      }
    } else if (name == "to-https") {
      faults.toHttps = true;
    } else if (name == "redirect") {
      const auto count = argument(kMaxRepeat);
      if (!count) return "redirect takes a count of redirects, 0 to " + std::to_string(kMaxRepeat) + ": /_fault/redirect/N/<path>";
      faults.redirects = *count;
    } else if (name == "redirect-self") {
      faults.redirectSelf = true;
    } else if (name == "redirect-loop") {
      ++faults.redirectLoop;
    } else if (name == "endless") {
      faults.endless = true;
    } else if (name == "drip") {
      const auto ms = argument(kMaxDelayMs);
      if (!ms || *ms < 1) return "drip takes milliseconds per byte, 1 to " + std::to_string(kMaxDelayMs) + ": /_fault/drip/MS/<path>";
      faults.dripMs = *ms;
    } else if (name == "endless-headers") {
      faults.endlessHeaders = true;
    } else if (name == "reset") {
      faults.reset = true;
    } else {
      return "unknown fault \"" + name + "\"";
    }
    names += (names.empty() ? "" : "+") + name;
    if (name == "modern" && rest != nameEnd) names += target.substr(nameEnd, rest - nameEnd);
    if (name != "to-https" && name != "redirect" && name != "redirect-loop") faults.kept.append(target, 0, rest);
    target.erase(0, rest);
  }
  faults.names = names.empty() ? "-" : names;
  return std::nullopt;
}

// ---- The server --------------------------------------------------------------------

struct QuoteServer::Impl {
  explicit Impl(ServerOptions o) : options(std::move(o)) {}

  ServerOptions options;
  httplib::Server http;
  std::unique_ptr<httplib::SSLServer> https;  // with options.tls
  std::optional<std::string> tlsProblem;
  std::atomic<int> tlsPort{-1};
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};
  std::atomic<int> waiting{0};  // requests being held or delayed now
  std::mutex waitMutex;
  std::condition_variable waitSignal;
  std::mutex logMutex;

  // One request's line in the log, written when its answer is done.
  struct Exchange {
    std::string method, target, mode;
    bool tls = false;
    int status = 0;
    std::atomic<size_t> bytes{0};
  };

  // Both listeners alike: the same routes, limits and log. Lines of the TLS listener end
  // in "https".
  void Configure(httplib::Server& server, bool tls) {
    const size_t threads = std::max<size_t>(options.threads, 4);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // One request per connection, said with "Connection: close": a client that reuses a
    // connection the server has dropped would see its next request fail.
    server.set_keep_alive_max_count(1);
    // httplib's default adds SO_REUSEPORT, which lets a second server bind the same port
    // and take part of its connections; a stale server must make the new one fail instead.
    server.set_socket_options([](socket_t sock) {
      int on = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    server.set_read_timeout(10, 0);
    server.set_write_timeout(30, 0);
    // Bodies go out byte for byte as built, whatever encodings the client accepts.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
      const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(".*", [this, tls](const httplib::Request& req, httplib::Response& res) { Handle(req, res, tls); });
    // Answers httplib makes itself (a malformed request, another method).
    server.set_logger([this, tls](const httplib::Request& req, const httplib::Response& res) {
      if (req.method != "GET" && req.method != "HEAD")
        Log(req.method.empty() ? "?" : req.method, req.target, std::to_string(res.status), res.body.size(), "-", tls);
    });
  }

  void Log(const std::string& method, const std::string& target, const std::string& status, size_t bytes,
           const std::string& mode, bool tls) {
    if (options.quiet) return;
    std::lock_guard<std::mutex> lock(logMutex);
    std::fprintf(stderr, "%s %s %s %s %zu %s%s\n", Timestamp().c_str(), method.c_str(), target.c_str(),
                 status.c_str(), bytes, mode.c_str(), tls ? " https" : "");
  }

  // Sleeps up to ms; false when the server is stopping.
  bool Wait(std::chrono::milliseconds ms) {
    std::unique_lock<std::mutex> lock(waitMutex);
    return !waitSignal.wait_for(lock, ms, [&] { return stopping.load(); });
  }

  int64_t Minute() const { return options.minute ? *options.minute : CurrentMinute(); }

  // Answers with body: the status, the headers every answer carries, and the delivery
  // the faults ask for. The log line is written once the body has gone (or failed).
  void Send(const httplib::Request& req, httplib::Response& res, std::shared_ptr<Body> body, int status,
            const Faults& faults, const std::string& contentType, bool tls) {
    res.status = status;
    res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
    res.set_header("Pragma", "no-cache");
    res.set_header("Expires", "0");
    auto exchange = std::make_shared<Exchange>();
    exchange->method = req.method;
    exchange->target = req.target;
    exchange->mode = faults.names;
    exchange->tls = tls;
    exchange->status = status;
    const size_t size = body->Size();
    const size_t limit = faults.closeMidBody || faults.reset ? size / 2 : size;
    const bool reset = faults.reset;
    const int64_t dripMs = faults.dripMs;
    const int localPort = req.local_port, remotePort = req.remote_port;
    auto release = [this, exchange](bool) {
      Log(exchange->method, exchange->target, std::to_string(exchange->status), exchange->bytes,
          exchange->mode, exchange->tls);
    };
    if (faults.chunked || faults.endless) {
      res.set_chunked_content_provider(
          contentType,
          [body, exchange, size, limit](size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
              sink.done();
              return true;
            }
            if (offset >= limit) return false;  // close mid-body: the terminating chunk never comes
            std::string piece;
            body->Read(offset, std::min({kChunkPiece, size - offset, limit - offset}), piece);
            exchange->bytes += piece.size();
            return sink.write(piece.data(), piece.size());
          },
          release);
      return;
    }
    res.set_content_provider(
        size, contentType,
        [this, body, exchange, limit, reset, dripMs, localPort, remotePort](size_t offset, size_t length,
                                                                            httplib::DataSink& sink) {
          if (offset >= limit) {
            // close mid-body: the rest of Content-Length never comes; reset: nor does a
            // close, the socket is dropped with an RST (no linger).
            if (reset) {
              const int fd = ConnectionSocket(localPort, remotePort);
              const linger drop{1, 0};
              if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
            }
            return false;
          }
          if (dripMs > 0 && offset > 0 && !Wait(std::chrono::milliseconds(dripMs))) return false;
          std::string piece;
          body->Read(offset, dripMs > 0 ? 1 : std::min({length, kStreamPiece, limit - offset}), piece);
          exchange->bytes += piece.size();
          return sink.write(piece.data(), piece.size());
        },
        release);
  }

  // Reads nothing more and answers nothing: waits for the client to go, the time limit
  // or the server's stop, then shuts the socket so that no answer can follow.
  void Hold(const httplib::Request& req, const Faults& faults, bool tls) {
    ++waiting;
    const auto start = Clock::now();
    const int fd = ConnectionSocket(req.local_port, req.remote_port);
    const char* end = "time limit";
    while (Clock::now() - start < kHoldLimit) {
      if (fd >= 0 && PeerGone(fd)) {
        end = "client left";
        break;
      }
      if (!Wait(std::chrono::milliseconds(100))) {
        end = "server stopping";
        break;
      }
    }
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    --waiting;
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    Log(req.method, req.target, "-", 0, faults.names + " (held " + std::to_string(held) + " ms, " + end + ")", tls);
  }

  // A plain request sent on to the TLS listener: 301 to the same target there, less the
  // to-https prefix, at the request's host (or the one the options name).
  void Redirect(const httplib::Request& req, httplib::Response& res, const std::string& target,
                const Faults& faults) {
    Faults answer;
    answer.names = faults.names + " (redirected)";
    if (tlsPort < 0) {
      Send(req, res,
           std::make_shared<TextBody>("No TLS listener to redirect to: quote-server runs one with --tls-cert "
                                      "and --tls-key.\n"),
           500, answer, "text/plain", false);
      return;
    }
    std::string host = options.redirectHost;
    if (host.empty()) host = HostName(req.get_header_value("Host"));
    if (host.empty()) host = "localhost";
    const std::string location = "https://" + host + ":" + std::to_string(tlsPort) + target;
    Send(req, res,
         std::make_shared<TextBody>("<html><head><title>301 Moved Permanently</title></head><body>"
                                    "<h1>Moved Permanently</h1><p>The page is at <a href=\"" +
                                    EscapeHtml(location) + "\">" + EscapeHtml(location) + "</a>.</p></body></html>\n"),
         301, answer, "text/html", false);
    res.set_header("Location", location);
  }

  // The hostile redirects: 302 to the same target with one redirect fewer (relative), to
  // the request's own target (relative), or between the target with one and with two
  // redirect-loop prefixes (absolute, at the request's Host). With endless, the 302's
  // body never ends.
  void HostileRedirect(const httplib::Request& req, httplib::Response& res, const std::string& target,
                       const Faults& faults, bool tls) {
    std::string location;
    if (faults.redirectSelf) {
      location = OriginForm(req.target);
    } else if (faults.redirectLoop > 0) {
      const std::string host = req.get_header_value("Host");
      location = std::string(tls ? "https://" : "http://") + (host.empty() ? "localhost" : host) +
                 (faults.redirectLoop == 1 ? "/_fault/redirect-loop/_fault/redirect-loop" : "/_fault/redirect-loop") +
                 faults.kept + target;
    } else {
      location = (*faults.redirects > 1 ? "/_fault/redirect/" + std::to_string(*faults.redirects - 1) : "") +
                 faults.kept + target;
    }
    std::string text = "<html><body><p>Moved to <a href=\"" + EscapeHtml(location) + "\">" + EscapeHtml(location) +
                       "</a>.</p></body></html>\n";
    // endless: the redirect's own body never ends either.
    std::shared_ptr<Body> body = faults.endless ? std::shared_ptr<Body>(std::make_shared<BigBody>(std::move(text), SIZE_MAX / 2))
                                                : std::make_shared<TextBody>(std::move(text));
    Send(req, res, body, 302, faults, "text/html", tls);
    res.set_header("Location", location);
  }

  // A status line and header lines without end: written straight to the socket, since
  // httplib sends a whole head at once. Ends when the client goes, at the time limit or
  // the server's stop, then shuts the socket.
  void EndlessHeaders(const httplib::Request& req, const Faults& faults, bool tls) {
    ++waiting;
    const auto start = Clock::now();
    const int fd = ConnectionSocket(req.local_port, req.remote_port);
    size_t sent = 0, lines = 0;
    std::string text = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    while (fd >= 0 && !stopping && Clock::now() - start < kHoldLimit) {
      for (int i = 0; i < 100; ++i) text += "X-Filler-" + std::to_string(++lines) + ": " + std::string(40, 'x') + "\r\n";
      const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      if (n < 0) break;
      sent += static_cast<size_t>(n);
      text.clear();
    }
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    --waiting;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    Log(req.method, req.target, "200", sent,
        faults.names + " (" + std::to_string(lines) + " header lines in " + std::to_string(took) + " ms)", tls);
  }

  void Handle(const httplib::Request& req, httplib::Response& res, bool tls) {
    std::string target = OriginForm(req.target);
    Faults faults;
    if (const auto error = TakeFaults(target, faults)) {
      Send(req, res, std::make_shared<TextBody>("<html><body><h1>Bad fault</h1><p>" + EscapeHtml(*error) +
                                                "</p></body></html>\n"),
           400, faults, "text/html", tls);
      return;
    }
    SiteConfig site = options.site;
    site.redesign = site.redesign || faults.redesign;
    site.modern = site.modern || faults.modern;
    if (faults.modernVersion > 0) site.modernVersion = faults.modernVersion;
    const std::string path = target.substr(0, target.find('?'));
    if (path == "/_planted") {
      Planted(req, res, target, faults, site, tls);
      return;
    }
    if (!tls && (faults.toHttps || options.redirectHttps)) {
      Redirect(req, res, faults.kept + target, faults);
      return;
    }
    if (faults.redirectSelf || faults.redirectLoop > 0 || (faults.redirects && *faults.redirects > 0)) {
      HostileRedirect(req, res, target, faults, tls);
      return;
    }
    const std::optional<Route> route = RouteTarget(target);
    if (!route) {
      Send(req, res, std::make_shared<TextBody>("<html><head><title>404 Not Found</title></head><body>"
                                                "<h1>Not Found</h1><p>No quote page at " +
                                                EscapeHtml(target) + ".</p></body></html>\n"),
           404, faults, "text/html", tls);
      return;
    }
    if (faults.neverAnswer) {
      Hold(req, faults, tls);
      return;
    }
    if (faults.endlessHeaders) {
      EndlessHeaders(req, faults, tls);
      return;
    }
    if (faults.delayMs > 0) {
      ++waiting;
      Wait(std::chrono::milliseconds(faults.delayMs));
      --waiting;
    }
    const int64_t minute = Minute();
    std::shared_ptr<Body> body;
    if (faults.repeatCount) {
      body = std::make_shared<RepeatBody>(*route, minute, *faults.repeatCount, faults.incomplete, site);
    } else {
      Page page = BuildPage(*route, minute, site);
      if (faults.incomplete) CutBeforeFirstNumber(page);
      if (faults.endless)
        body = std::make_shared<BigBody>(std::move(page.html), SIZE_MAX / 2);
      else if (faults.bigBytes)
        body = std::make_shared<BigBody>(std::move(page.html), static_cast<size_t>(*faults.bigBytes));
      else
        body = std::make_shared<TextBody>(std::move(page.html));
    }
    Send(req, res, body, faults.status, faults, "text/html", tls);
  }

  void Planted(const httplib::Request& req, httplib::Response& res, const std::string& target,
               const Faults& faults, SiteConfig site, bool tls) {
    httplib::Params params;
    const size_t query = target.find('?');
    if (query != std::string::npos) httplib::detail::parse_query_text(target.substr(query + 1), params);
    auto param = [&](const char* key) -> std::optional<std::string> {
      const auto it = params.find(key);
      if (it == params.end()) return std::nullopt;
      return it->second;
    };
    auto fail = [&](const std::string& message) {
      Send(req, res, std::make_shared<TextBody>("{\"error\":\"" + message + "\"}\n"), 400, faults,
           "application/json", tls);
    };
    const std::optional<std::string> rowText = param("row");
    const std::optional<int64_t> row = rowText ? ParseDecimal(*rowText, 1, 45) : std::nullopt;
    if (!row) return fail("row must be a catalogue row from 1 to 45");
    int64_t minute = Minute();
    if (const auto minuteText = param("minute")) {
      const std::optional<int64_t> m = ParseDecimal(*minuteText, 0, INT64_MAX / 2);
      if (!m) return fail("minute must be a non-negative whole number");
      minute = *m;
    }
    if (const auto redesign = param("redesign")) {
      if (*redesign != "1") return fail("redesign, when given, must be 1");
      site.redesign = true;
    }
    if (const auto modern = param("modern")) {
      const std::optional<int64_t> version = ParseDecimal(*modern, 1, kModernVersions);
      if (!version) return fail("modern, when given, must be a release from 1 to " + std::to_string(kModernVersions));
      site.modern = true;
      site.modernVersion = static_cast<int>(*version);
    }
    const std::string code = param("code").value_or("");
    Send(req, res, std::make_shared<TextBody>(PlantedJson(static_cast<int>(*row), code, minute, site) + "\n"), 200,
         faults, "application/json", tls);
  }
};

QuoteServer::QuoteServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& s = *impl_;
  s.Configure(s.http, false);
  if (s.options.tls) {
    s.tlsProblem = CheckTlsFiles(*s.options.tls);
    if (!s.tlsProblem) {
      s.https = std::make_unique<httplib::SSLServer>(s.options.tls->certFile.c_str(), s.options.tls->keyFile.c_str());
      if (!s.https->is_valid()) {
        s.tlsProblem = "cannot set up TLS with " + s.options.tls->certFile + " and " + s.options.tls->keyFile +
                       OpenSslReason();
        s.https.reset();
      } else {
        s.Configure(*s.https, true);
      }
    }
  }
}

QuoteServer::~QuoteServer() { Stop(); }

std::optional<std::string> QuoteServer::TlsProblem() const { return impl_->tlsProblem; }

int QuoteServer::Bind(int port) {
  if (port == 0) return impl_->http.bind_to_any_port("127.0.0.1");
  return impl_->http.bind_to_port("127.0.0.1", port) ? port : -1;
}

int QuoteServer::BindTls(int port) {
  Impl& s = *impl_;
  if (!s.https) return -1;
  const int bound = port == 0 ? s.https->bind_to_any_port("127.0.0.1")
                              : (s.https->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound > 0) s.tlsPort = bound;
  return bound;
}

void QuoteServer::Run() {
  std::signal(SIGPIPE, SIG_IGN);
  Impl& s = *impl_;
  s.running = true;
  // The TLS listener on a thread of its own; it ends with the plain one.
  std::atomic<bool> tlsDone{s.tlsPort < 0};
  std::thread tls;
  if (s.tlsPort >= 0)
    tls = std::thread([&s, &tlsDone] {
      if (!s.stopping) s.https->listen_after_bind();
      tlsDone = true;
    });
  if (!s.stopping) s.http.listen_after_bind();
  // It may be between its check and the start of its loop: stop it until it is out.
  while (!tlsDone) {
    s.https->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (tls.joinable()) tls.join();
  s.running = false;
}

int QuoteServer::Waiting() const { return impl_->waiting; }

void QuoteServer::Stop() {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.waitMutex);
    s.stopping = true;
  }
  s.waitSignal.notify_all();
  // Run may be between its check and the start of the listen loop: stop until it is out.
  while (s.running) {
    s.http.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace quote_server
