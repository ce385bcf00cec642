// quote-server's TLS listener in-process, with the certificates of make-test-certs: the
// same answers as the plain listener, the redirects to it, clients that refuse what they
// cannot verify, the certificate problems it names; and the certificates themselves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "pages.h"
#include "quote_server.h"
#include "running_server.h"
#include "scan_support.h"
#include "support/run_program.h"
#include "test_certs.h"

namespace {

using namespace quote_server;
using namespace quote_server_test;

// Starts quote-server in-process with generated certificates and checks that its TLS and plain
// listeners agree, redirect and refuse as they should. WithTls turns a base name into the pair of
// files a listener loads, so "localhost" means localhost.pem and localhost.key. The TlsTest cases
// share one server, while the redirect and certificate tests start their own because each needs
// other options. Expected bodies are built by PageOfRow and PlantedJson at kMinute, not stored as
// text. The last tests run the certificate script itself and judge its files with the openssl
// program.
ServerOptions WithTls(const std::string& name, ServerOptions options = QuietOptions()) {
  options.tls = TlsFiles{TestCerts::File(name + ".pem"), TestCerts::File(name + ".key")};
  return options;
}


// The leading line break in the search makes the name match only at the start of a line, with its
// case as given. The 4 added to the name's length covers that CR LF and the colon and space, so
// for "Location" the value starts 12 characters after the match. A missing header and an empty one
// both give "". With no line break after the value, substr runs to the end of the reply.
std::string HeaderOf(const std::string& reply, const std::string& name) {
  const size_t at = reply.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 4;
  return reply.substr(start, reply.find("\r\n", start) - start);
}

// Goes through env so that openssl is found on PATH. The arguments are taken by value because the
// two leading words are inserted into them.
Outcome OpenSsl(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/env", "openssl"});
  return RunProgram(args);
}

class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new RunningServer(WithTls("localhost")); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so a listener that did not come up is
  // reported once, with its certificate problem, and not as a string of failed requests.
  void SetUp() override {
    ASSERT_EQ(server_->tlsProblem(), std::nullopt);
    ASSERT_GT(server_->tlsPort(), 0);
  }
  static int port() { return server_->port(); }
  static int tlsPort() { return server_->tlsPort(); }
  static std::string Https(const std::string& target) {
    return "https://localhost:" + std::to_string(tlsPort()) + target;
  }
  static RunningServer* server_;
};
RunningServer* TlsTest::server_ = nullptr;

TEST_F(TlsTest, AnswersAsThePlainListenerDoes) {
  const std::vector<std::string> kTargets = {
      RowTarget(4, ""), RowTarget(1, "$GB:FTSE"), RowTarget(2, "A&B C"), RowTarget(44, ""),
      "/_fault/status/404/_fault/chunked/index.htm", "/_fault/redesign" + RowTarget(13, ""),
      "/_fault/to-https/index.htm",  // never redirected on the TLS listener: the page
      "/_planted?row=2&code=MSFT", "/_planted?row=0", "/nowhere", "/_fault/bogus/index.htm"};
  for (const std::string& target : kTargets) {
    SCOPED_TRACE(target);
    const auto tls = TlsClientOf(tlsPort(), TestCerts::File("ca.pem"))->Get(target);
    ASSERT_TRUE(tls) << httplib::to_string(tls.error());
    // The plain listener would answer the to-https fault with a redirect, so that target is
    // compared with the bare page. The other targets go to both listeners unchanged, error answers
    // included.
    const auto plain = ClientOf(port())->Get(target == "/_fault/to-https/index.htm" ? "/index.htm" : target);
    ASSERT_TRUE(plain);
    EXPECT_EQ(tls->status, plain->status);
    EXPECT_EQ(tls->body, plain->body);
    // An absent header reads as an empty string, so this also catches a header that only one
    // listener sends, such as Location.
    for (const char* header : {"Content-Type", "Cache-Control", "Connection", "Transfer-Encoding", "Location"})
      EXPECT_EQ(tls->get_header_value(header), plain->get_header_value(header)) << header;
  }
}

TEST_F(TlsTest, ToHttpsRedirectsAPlainRequestWithItsOtherFaults) {
  // The Location takes its host from the Host header, not from an absolute target, and its port
  // from the TLS listener: localhost:8080 becomes localhost with the TLS port. Each to-https step
  // is dropped, even when doubled, while the other faults and the query stay in order.
  const struct {
    std::string request;  // request line target and Host header
    std::string location;
  } kCases[] = {
      {"/_fault/to-https/index.htm HTTP/1.1\r\nHost: localhost:8080", Https("/index.htm")},
      {"/_fault/status/404/_fault/to-https/_fault/chunked" + RowTarget(2, "A&B") + " HTTP/1.1\r\nHost: localhost",
       Https("/_fault/status/404/_fault/chunked/q?s=A%26B")},
      {"http://money.msn.co.jp/_fault/to-https/investor/market/leading.asp? HTTP/1.1\r\nHost: localhost",
       Https("/investor/market/leading.asp?")},
      {"/_fault/to-https/_fault/to-https/index.htm HTTP/1.1\r\nHost: [::1]:80",
       "https://[::1]:" + std::to_string(tlsPort()) + "/index.htm"},
      {"/_fault/to-https/index.htm HTTP/1.0", Https("/index.htm")},  // no Host: localhost
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.request);
    // The request is written out raw so that a case can leave out Host or send an absolute target.
    // The added blank line ends the headers.
    const std::string reply = Exchange(port(), "GET " + c.request + "\r\n\r\n").bytes;
    EXPECT_EQ(reply.substr(0, 13), "HTTP/1.1 301 ") << reply.substr(0, 200);
    EXPECT_EQ(HeaderOf(reply, "Location"), c.location);
    EXPECT_EQ(HeaderOf(reply, "Cache-Control"), "no-cache, no-store, must-revalidate");
  }
  // Followed, the redirect gets the page with the faults that were passed on.
  const auto followed =
      TlsClientOf(tlsPort(), TestCerts::File("ca.pem"))->Get("/_fault/status/404/_fault/chunked/q?s=A%26B");
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 404);
  EXPECT_EQ(followed->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_EQ(followed->body, PageOfRow(2, "A&B", kMinute).html);
  // The record of what was planted is never redirected.
  const auto planted = ClientOf(port())->Get("/_fault/to-https/_planted?row=4");
  ASSERT_TRUE(planted);
  EXPECT_EQ(planted->status, 200);
  EXPECT_EQ(planted->body, PlantedJson(4, "", kMinute, {}) + "\n");
}

TEST(RedirectTest, RedirectHttpsSendsEveryPlainRequestButPlantedToTheTlsListener) {
  ServerOptions options = WithTls("localhost");
  options.redirectHttps = true;
  options.redirectHost = "quotes.test";
  RunningServer server(options);
  ASSERT_GT(server.tlsPort(), 0);
  const std::string origin = "https://quotes.test:" + std::to_string(server.tlsPort());
  // The delay fault has to be redirected before it is carried out, or the reply would be held up.
  // It stays in the Location, as the comparison with the whole target shows.
  std::vector<std::string> targets = {"/nowhere", "/_fault/delay/600000/index.htm"};
  // Rows 1 to 3 are the stock rows, whose address is completed by a code; the others have a whole
  // address already.
  for (int row = 1; row < kCatalogueRows; ++row) targets.push_back(RowTarget(row, row <= 3 ? "7203" : ""));
  for (const std::string& target : targets) {
    const std::string reply = Exchange(server.port(), "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n").bytes;
    EXPECT_EQ(reply.substr(0, 13), "HTTP/1.1 301 ") << target;
    EXPECT_EQ(HeaderOf(reply, "Location"), origin + target);
  }
  const auto planted = ClientOf(server.port())->Get("/_planted?row=18");
  ASSERT_TRUE(planted);
  EXPECT_EQ(planted->status, 200);
  // Asks the TLS port directly instead of following a Location, since the certificate names
  // localhost and not quotes.test.
  const auto page = TlsClientOf(server.tlsPort(), TestCerts::File("ca.pem"))->Get(RowTarget(18, ""));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, PageOfRow(18, "", kMinute).html);
}

TEST(RedirectTest, ToHttpsWithoutATlsListenerSaysSo) {
  RunningServer plain;
  const auto res = ClientOf(plain.port())->Get("/_fault/to-https/index.htm");
  ASSERT_TRUE(res);
  // With no TLS port there is nothing to redirect to, so the fault is answered with an error that
  // names the option to set.
  EXPECT_EQ(res->status, 500);
  EXPECT_FALSE(res->has_header("Location"));
  EXPECT_NE(res->body.find("--tls-cert"), std::string::npos) << res->body;
}

TEST(CertificateTest, ClientsAcceptOnlyACertificateForLocalhostFromTheCaTheyTrust) {
  const struct {
    const char* server;  // the listener's certificate and key
    const char* ca;      // what the client trusts; "" the system's store
    bool accepted;
  } kCases[] = {
      {"localhost", "ca.pem", true},
      {"untrusted", "untrusted-ca.pem", true},  // whole, from its own CA
      {"localhost", "untrusted-ca.pem", false},
      {"localhost", "", false},
      {"untrusted", "ca.pem", false},
      {"wrong-host", "ca.pem", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.server) + " certificate, client trusting " + (*c.ca ? c.ca : "the system"));
    RunningServer server(WithTls(c.server));
    ASSERT_GT(server.tlsPort(), 0);
    const auto res = TlsClientOf(server.tlsPort(), *c.ca ? TestCerts::File(c.ca) : "")->Get("/index.htm");
    EXPECT_EQ(static_cast<bool>(res), c.accepted);
    // The path /index.htm is row 17's, hence that row's page. The test on res guards the
    // dereference, because a failed EXPECT above does not stop the loop.
    if (c.accepted && res) EXPECT_EQ(res->body, PageOfRow(17, "", kMinute).html);
    // Pins the reason for the refusal, so that a connection failing for some other cause does not
    // count as a rejected certificate.
    if (!c.accepted) EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
  }
}

TEST(CertificateTest, UnusableFilesAreNamed) {
  const std::string cert = TestCerts::File("localhost.pem"), key = TestCerts::File("localhost.key");
  const std::string encrypted = ::testing::TempDir() + "qs-encrypted-" + std::to_string(getpid()) + ".key";
  ASSERT_EQ(OpenSsl({"pkey", "-in", key, "-aes128", "-passout", "pass:secret", "-out", encrypted}).status, 0);
  const struct {
    std::string cert, key, says;
  } kCases[] = {
      {"/nonexistent.pem", key, "cannot read the certificate /nonexistent.pem: No such file"},
      {cert, "/nonexistent.key", "cannot read the private key /nonexistent.key"},
      {key, key, key + " holds no PEM certificate"},
      {cert, cert, cert + " holds no unencrypted PEM private key"},
      {cert, encrypted, encrypted + " holds no unencrypted PEM private key"},  // and asks for no pass phrase
      {cert, TestCerts::File("wrong-host.key"), "does not belong to the certificate " + cert},
  };
  for (const auto& c : kCases) {
    ServerOptions options = QuietOptions();
    options.tls = TlsFiles{c.cert, c.key};
    // The server is only constructed, not started: the problem is already known from loading the
    // files.
    const QuoteServer server(options);
    ASSERT_TRUE(server.TlsProblem()) << c.says;
    EXPECT_NE(server.TlsProblem()->find(c.says), std::string::npos) << *server.TlsProblem();
  }
  std::remove(encrypted.c_str());
  // The counterpart to the cases above: a matching pair reports no problem.
  EXPECT_EQ(QuoteServer(WithTls("localhost")).TlsProblem(), std::nullopt);
}

// ---- make-test-certs -----------------------------------------------------------------

TEST(MakeTestCertsTest, MakesACaAndTheCertificatesItSigns) {
  const std::string d = TestCerts::Dir() + "/";
  // Dir() is empty when the script failed, which would leave d as "/" and point every path below
  // at the root directory.
  ASSERT_NE(d, "/");
  // The -attime option takes seconds since the epoch. Certificates made just now pass only if
  // their validity starts at least 3600 seconds before they were made.
  const std::string anHourAgo = std::to_string(std::time(nullptr) - 3600);
  // Checked as a client would: purpose, host name, and valid an hour ago already.
  auto verify = [&](const std::string& ca, const std::string& cert, const std::string& host) {
    return OpenSsl({"verify", "-CAfile", d + ca, "-purpose", "sslserver", "-verify_hostname", host, "-attime",
                    anHourAgo, d + cert})
               .status == 0;
  };
  EXPECT_TRUE(verify("ca.pem", "localhost.pem", "localhost"));
  EXPECT_TRUE(verify("ca.pem", "wrong-host.pem", "wrong-host.invalid"));
  // The same certificate passed for its own name just above, so only the host name can fail here.
  // The next check keeps the name right and changes the CA.
  EXPECT_FALSE(verify("ca.pem", "wrong-host.pem", "localhost"));
  EXPECT_FALSE(verify("ca.pem", "untrusted.pem", "localhost"));
  EXPECT_TRUE(verify("untrusted-ca.pem", "untrusted.pem", "localhost"));
  EXPECT_FALSE(verify("ca.pem", "localhost.pem", "127.0.0.1"));  // DNS:localhost and nothing else
  const Outcome ca = OpenSsl({"x509", "-in", d + "ca.pem", "-noout", "-ext", "basicConstraints,keyUsage"});
  EXPECT_NE(ca.out.find("CA:TRUE"), std::string::npos) << ca.out;
  EXPECT_NE(ca.out.find("Certificate Sign"), std::string::npos) << ca.out;
  const Outcome server = OpenSsl({"x509", "-in", d + "localhost.pem", "-noout", "-text"});
  // The line break after DNS:localhost requires it to be the last name on its line, so a further
  // name listed after it would fail.
  for (const char* says : {"sha256WithRSAEncryption", "Public-Key: (2048 bit)", "DNS:localhost\n",
                           "TLS Web Server Authentication"})
    EXPECT_NE(server.out.find(says), std::string::npos) << says;
  // The DER file is the CA.
  EXPECT_EQ(OpenSsl({"x509", "-inform", "DER", "-in", d + "ca.der"}).out, ReadWholeFile(d + "ca.pem"));
}

TEST(MakeTestCertsTest, KeepsAWholeSetAndRemakesABrokenOne) {
  // Uses a directory of its own, because the test deletes a key and the set in TestCerts is shared
  // by the other tests.
  const std::string d = ::testing::TempDir() + "qs-certs-again-" + std::to_string(getpid());
  const Outcome first = RunProgram({QUOTE_SERVER_TEST_CERTS, d});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out + first.err, "");  // quiet
  const std::string ca = ReadWholeFile(d + "/ca.pem");
  ASSERT_EQ(RunProgram({QUOTE_SERVER_TEST_CERTS, d}).status, 0);
  EXPECT_EQ(ReadWholeFile(d + "/ca.pem"), ca);
  std::remove((d + "/wrong-host.key").c_str());
  ASSERT_EQ(RunProgram({QUOTE_SERVER_TEST_CERTS, d}).status, 0);
  // One missing key makes the script replace the whole set, CA included. The verification that
  // follows shows that the new certificate belongs to the new CA and is not a leftover signed by
  // the old one.
  EXPECT_NE(ReadWholeFile(d + "/ca.pem"), ca);
  EXPECT_EQ(OpenSsl({"verify", "-CAfile", d + "/ca.pem", d + "/wrong-host.pem"}).status, 0);
  const Outcome usage = RunProgram({QUOTE_SERVER_TEST_CERTS});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("make-test-certs DIR"), std::string::npos) << usage.err;
  std::error_code ignored;
  std::filesystem::remove_all(d, ignored);
}

}  // namespace
