// Test support for quote-server: a server running in-process on free ports (the TLS
// listener too, when the options name a certificate), and clients for both listeners.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "pages.h"
#include "quote_server.h"

namespace quote_server_test {

constexpr int64_t kMinute = 29000000;

// Options for a quiet server with a frozen minute.
inline quote_server::ServerOptions QuietOptions(quote_server::SiteConfig site = {}, size_t threads = 64) {
  quote_server::ServerOptions options;
  options.site = std::move(site);
  options.minute = kMinute;
  options.quiet = true;
  options.threads = threads;
  return options;
}

class RunningServer {
 public:
  explicit RunningServer(quote_server::ServerOptions options) : server_(std::move(options)), tls_(server_.TlsProblem()) {
    port_ = server_.Bind(0);
    if (!tls_) tlsPort_ = server_.BindTls(0);
    thread_ = std::thread([this] { server_.Run(); });
  }
  explicit RunningServer(quote_server::SiteConfig site = {}, size_t threads = 64)
      : RunningServer(QuietOptions(std::move(site), threads)) {}
  ~RunningServer() {
    server_.Stop();
    thread_.join();
  }
  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }  // -1 without a TLS listener
  // Waits up to 10 s until n requests are held or delayed; whether they are.
  bool AwaitWaiting(int n) const {
    for (int i = 0; i < 1000 && server_.Waiting() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server_.Waiting() >= n;
  }
  const std::optional<std::string>& tlsProblem() const { return tls_; }
  void Stop() { server_.Stop(); }

 private:
  quote_server::QuoteServer server_;
  std::optional<std::string> tls_;
  int port_;
  int tlsPort_ = -1;
  std::thread thread_;
};

inline std::unique_ptr<httplib::Client> ClientOf(int port, time_t readTimeout = 10) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_read_timeout(readTimeout, 0);
  client->set_connection_timeout(5, 0);
  return client;
}

// A client of the TLS listener as "localhost" that verifies the server's certificate
// against caFile alone (empty: the system's trust store).
inline std::unique_ptr<httplib::SSLClient> TlsClientOf(int port, const std::string& caFile) {
  auto client = std::make_unique<httplib::SSLClient>("localhost", port);
  client->set_address_family(AF_INET);
  if (!caFile.empty()) client->set_ca_cert_path(caFile);
  client->enable_server_certificate_verification(true);
  client->set_read_timeout(10, 0);
  client->set_connection_timeout(5, 0);
  return client;
}

// Sends request as is and reads until the server closes (or 10 s pass).
struct RawReply {
  std::string bytes;
  bool closedByServer = false;
  std::string body() const { return bytes.substr(std::min(bytes.size(), bytes.find("\r\n\r\n") + 4)); }
};

inline RawReply Exchange(int port, const std::string& request) {
  RawReply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) reply.bytes.append(buffer, static_cast<size_t>(n));
      reply.closedByServer = n == 0;
      if (n <= 0) break;
    }
  }
  close(fd);
  return reply;
}

}  // namespace quote_server_test
