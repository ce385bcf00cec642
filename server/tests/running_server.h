// Test support for quote-server: a server running in-process on free ports (the TLS
// listener too, when the options name a certificate), and clients for both listeners.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>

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

}  // namespace quote_server_test
