// The quote-server program and its background helpers, run as child processes: bad
// arguments, --help, --version, --planted, --page, ports taken by another program, and a
// start, use and stop through the helpers, with the TLS listener too.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "pages.h"
#include "running_server.h"
#include "support/run_program.h"
#include "test_certs.h"
#include "version.h"

namespace {

using namespace quote_server;

// Both paths come from macros that the build has to define. The program and scripts run as child
// processes, so a test can judge a child only by its exit status, its two output streams, the
// files a helper leaves in its directory, and answers over a socket. Expected pages and records
// are computed in this process with BuildPage and PlantedJson, from the same minute and seed as
// the child was given.
const std::string kProgram = QUOTE_SERVER_PROGRAM;
const std::string kScripts = QUOTE_SERVER_SCRIPTS;


// Puts the program's path in front, so callers list only its options. The result carries an exit
// status, so this suits only arguments with which the program ends by itself; a server meant to
// keep running is started through the helper script instead.
Outcome Server(std::vector<std::string> args) {
  args.insert(args.begin(), kProgram);
  return RunProgram(args);
}

TEST(CommandLineTest, BadArgumentsExitWith2AndSayWhy) {
  // The numbers sit just outside their limits: 65536 is one past the last port, 0 and 46 flank
  // rows 1 to 45, and 18 is one past 17. "--port" with nothing after it lacks a value, while
  // "--minute" with an empty string has one that is not a number. In "4,46" the good first entry
  // must not hide the bad second one.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"8080"}, "unknown argument \"8080\""},
      {{"--port"}, "--port needs a value"},
      {{"--port", "http"}, "--port takes a whole number"},
      {{"--port", "-1"}, "--port takes a whole number"},
      {{"--port", "65536"}, "--port must lie in 0 to 65535"},
      {{"--seed", "1.5"}, "--seed takes a whole number"},
      {{"--minute", ""}, "--minute takes a whole number"},
      {{"--planted", "0"}, "--planted must lie in 1 to 45"},
      {{"--planted", "46"}, "--planted must lie in 1 to 45"},
      {{"--incomplete", "4,x"}, "--incomplete takes a whole number"},
      {{"--incomplete", "4,46"}, "--incomplete must lie in 1 to 45"},
      {{"--empty-change", "18"}, "--empty-change must lie in 1 to 17"},
      {{"--code", "MSFT"}, "--code goes with --planted"},
      {{"--port-file", ""}, "--port-file needs a file name"},
      {{"--page", "/nowhere"}, "no page at \"/nowhere\""},
      {{"--tls-cert", "a.pem"}, "--tls-cert and --tls-key go together"},
      {{"--tls-key", "a.key", "--port", "0"}, "--tls-cert and --tls-key go together"},
      {{"--tls-cert", ""}, "--tls-cert needs a file name"},
      {{"--tls-port", "443"}, "--tls-port needs the TLS listener: give --tls-cert and --tls-key"},
      {{"--tls-port-file", "p", "--redirect-https"}, "--tls-port-file needs the TLS listener"},
      {{"--redirect-https"}, "--redirect-https needs the TLS listener"},
      {{"--redirect-host", "a/b"}, "--redirect-host takes a host name, not \"a/b\""},
      {{"--tls-cert", "/nonexistent.pem", "--tls-key", "/nonexistent.key"},
       "cannot read the certificate /nonexistent.pem"},
  };
  for (const auto& c : kCases) {
    const Outcome o = Server(c.args);
    EXPECT_EQ(o.status, 2) << c.says;
    // A substring search, so a case may give only the start of a longer message.
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage: quote-server"), std::string::npos);
    // Standard output stays empty on an error, so a caller capturing it cannot take the message
    // for a page or a record.
    EXPECT_EQ(o.out, "");
  }
}

TEST(CommandLineTest, HelpDescribesTheOptionsAndEndpoints) {
  const Outcome o = Server({"--help"});
  EXPECT_EQ(o.status, 0);
  // The two leading spaces in "  redesign " and "  modern " make these match the bare fault names;
  // "--redesign" or "&redesign=1" elsewhere in the text would not satisfy them.
  for (const char* word : {"usage: quote-server", "--port N", "--port-file FILE", "--seed S", "--minute M",
                           "--incomplete ROWS", "--quiet", "--planted ROW", "/_planted?row=N",
                           "never-answer", "close-mid-body", "repeat/COUNT", "Exit status", "--redesign",
                           "--tls-cert FILE", "--tls-key FILE", "--tls-port N", "--tls-port-file FILE",
                           "--redirect-https", "--redirect-host NAME", "&redesign=1", "  redesign ", "to-https",
                           "--modern", "&modern=1", "  modern ", "\"modern\":true",
                           "--version"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
}

TEST(CommandLineTest, VersionPrintsTheReleaseAndExits) {
  // In the second case --version comes after a valid --port: the program must still print and
  // exit, not start serving on that port.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               std::vector<std::string>{"--port", "1", "--version"}}) {
    const Outcome o = Server(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string("quote-server ") + TICKERLET_VERSION + "\n");
    EXPECT_EQ(o.err, "");
  }
  // regex_match must cover the whole string, so "1.2.3" passes while "1.2" or "1.2.3-rc" fails.
  EXPECT_TRUE(std::regex_match(TICKERLET_VERSION, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)"))) << TICKERLET_VERSION;
}

TEST(CommandLineTest, PlantedAndPagePrintAndExit) {
  Outcome o = Server({"--planted", "1", "--code", "$GB:FTSE", "--minute", "5", "--seed", "3"});
  EXPECT_EQ(o.status, 0);
  // The braces fill a SiteConfig in order, with the seed first and the incomplete rows second. A
  // record is printed with a newline after it.
  EXPECT_EQ(o.out, PlantedJson(1, "$GB:FTSE", 5, {3, {}, {}}) + "\n");
  o = Server({"--planted", "19", "--minute", "5", "--incomplete", "18,44"});
  // No --seed is given, so this also pins the default seed, 1. Row 19 is not in the list 18,44,
  // yet its record must say it is incomplete: listing a row cuts the whole page that serves it,
  // and row 19 shares the page of row 18.
  EXPECT_EQ(o.out, PlantedJson(19, "", 5, {1, {18, 44}, {}}) + "\n");
  EXPECT_NE(o.out.find("\"complete\":false"), std::string::npos);
  o = Server({"--page", "/index.htm", "--minute", "5"});
  EXPECT_EQ(o.status, 0);
  // Unlike a record, a page is printed without an added newline, so the output equals the built
  // HTML byte for byte.
  EXPECT_EQ(o.out, BuildPage(*RouteTarget("/index.htm"), 5, {}).html);
  SiteConfig redesigned;
  redesigned.redesign = true;
  o = Server({"--page", "/index.htm", "--minute", "5", "--redesign"});
  EXPECT_EQ(o.out, BuildPage(*RouteTarget("/index.htm"), 5, redesigned).html);
  o = Server({"--redesign", "--planted", "2", "--code", "MSFT", "--minute", "5"});
  EXPECT_EQ(o.out, PlantedJson(2, "MSFT", 5, redesigned) + "\n");
  SiteConfig modern;
  modern.modern = true;
  o = Server({"--page", "/investor/market/rates.asp?Region=4&Compare=7", "--minute", "5", "--modern"});
  EXPECT_EQ(o.out, BuildPage(*RouteTarget("/investor/market/rates.asp?Region=4&Compare=7"), 5, modern).html);
  o = Server({"--planted", "15", "--minute", "5", "--modern", "--redesign"});
  // With both flags given, the expected configuration has modern alone: --modern wins, and
  // --redesign must leave no trace in the record.
  EXPECT_EQ(o.out, PlantedJson(15, "", 5, modern) + "\n");
}

TEST(CommandLineTest, UnusableCertificatesExitWith2) {
  const std::string cert = TestCerts::File("localhost.pem"), key = TestCerts::File("localhost.key");
  // Each file is a proper PEM file by itself; only the pairing is wrong, so reading both is not
  // enough to find the error.
  Outcome o = Server({"--tls-cert", cert, "--tls-key", TestCerts::File("untrusted.key")});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("does not belong to the certificate"), std::string::npos) << o.err;
  // The key file stands in the certificate's place: it can be read, but there is no certificate in
  // it.
  o = Server({"--tls-cert", key, "--tls-key", key});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("holds no PEM certificate"), std::string::npos) << o.err;
}

// A port of 127.0.0.1 that this process binds and listens on, as another program would.
class HeldPort {
 public:
  // The zeroed address leaves the port at 0, which lets the system choose a free one; getsockname
  // then reads back which it was. That avoids a fixed number that might be taken on the test
  // machine. The checks are EXPECT because the ASSERT macros return from the function, which a
  // constructor does not allow.
  HeldPort() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(socket_, 1), 0);
    EXPECT_EQ(getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
  }
  // The port is taken only as long as the object lives, so it must outlast each run that expects a
  // conflict.
  ~HeldPort() { close(socket_); }
  std::string port() const { return std::to_string(port_); }

 private:
  int socket_;
  int port_ = 0;
};

// Status 1 means the arguments were fine but the port was not to be had, in contrast to 2 for bad
// arguments. A plain socket and another quote-server are both tried as holders, because on Linux
// two sockets that both ask for port reuse can share a port, so a conflict between two servers may
// go unnoticed where one with a plain socket does not.
TEST(CommandLineTest, TakenPortsExitWith1AndSaySo) {
  const std::string cert = TestCerts::File("localhost.pem"), key = TestCerts::File("localhost.key");
  const HeldPort held;
  const quote_server_test::RunningServer server;  // another quote-server's port
  const std::string serverPort = std::to_string(server.port());
  const struct {
    std::vector<std::string> args;
    std::string says;
  } kCases[] = {
      {{"--port", held.port()}, "quote-server: port " + held.port() + " on 127.0.0.1 is already in use\n"},
      {{"--port", serverPort}, "quote-server: port " + serverPort + " on 127.0.0.1 is already in use\n"},
      {{"--tls-cert", cert, "--tls-key", key, "--tls-port", held.port()},
       "quote-server: port " + held.port() + " on 127.0.0.1 is already in use (https)\n"},
      {{"--tls-cert", cert, "--tls-key", key, "--tls-port", serverPort},
       "quote-server: port " + serverPort + " on 127.0.0.1 is already in use (https)\n"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    // The message is compared whole below, not searched for, so standard error must hold nothing
    // else.
    args.push_back("--quiet");
    const Outcome o = Server(args);
    EXPECT_EQ(o.status, 1) << c.says;
    EXPECT_EQ(o.err, c.says);
    EXPECT_EQ(o.out, "");
  }
}

class HelperTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so no background server outlives its test. Tests that have
  // already stopped theirs are no problem, since stopping again succeeds.
  void TearDown() override { RunProgram({kScripts + "/stop-background", dir_}); }
  // Builds the call "run-in-background --server PROGRAM DIR args...": what follows the directory
  // is meant for the server. Returns the helper's standard output, which on success is the port
  // with a newline, followed by the TLS port if there is one. Pass outcome to see the status and
  // the error text as well.
  std::string Start(std::vector<std::string> args, Outcome* outcome = nullptr) {
    args.insert(args.begin(), {kScripts + "/run-in-background", "--server", kProgram, dir_});
    const Outcome o = RunProgram(args);
    if (outcome) *outcome = o;
    return o.out;
  }
  // The process id keeps test processes that run side by side apart. Tests within one process
  // share the directory, so each has to leave it without a running server.
  const std::string dir_ = ::testing::TempDir() + "qs-helper-" + std::to_string(getpid());
};

// Reads the process state from Linux's /proc. The state letter follows the command name in
// parentheses, as in "1234 (name) Z 1", and Z marks a process that has ended but that its parent
// has not collected yet. That counts as gone, as does a stat file that cannot be read.
bool Alive(const std::string& pid) {
  const std::string stat = ReadWholeFile("/proc/" + pid + "/stat");
  return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

TEST_F(HelperTest, StartServeAndStopBySigterm) {
  Outcome started;
  const std::string port = Start({"--minute", "123", "--seed", "2"}, &started);
  ASSERT_EQ(started.status, 0) << started.err;
  ASSERT_FALSE(port.empty());
  EXPECT_EQ(ReadWholeFile(dir_ + "/port"), port);
  // Read before the stop, because afterwards the file no longer gives the process id.
  const std::string pid = ReadWholeFile(dir_ + "/pid");
  // The port text still ends in a newline; std::stoi stops at it, while the searches in the log
  // below have to cut it off.
  const auto res = httplib::Client("127.0.0.1", std::stoi(port)).Get("/_planted?row=4");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, PlantedJson(4, "", 123, {2, {}, {}}) + "\n");

  const Outcome stopped = RunProgram({kScripts + "/stop-background", dir_});
  EXPECT_EQ(stopped.status, 0) << stopped.err;  // 1 would mean it needed SIGKILL
  EXPECT_FALSE(Alive(pid.substr(0, pid.find('\n'))));
  EXPECT_EQ(ReadWholeFile(dir_ + "/pid"), "");
  const std::string log = ReadWholeFile(dir_ + "/log");
  EXPECT_NE(log.find("listening on 127.0.0.1:" + port.substr(0, port.find('\n'))), std::string::npos) << log;
  EXPECT_NE(log.find(" GET /_planted?row=4 200 "), std::string::npos) << log;
  // The server writes this line itself at its end, which a process killed by SIGKILL could not do.
  EXPECT_NE(log.find("quote-server: stopped"), std::string::npos) << log;
  // Stopping a directory whose server is already stopped counts as success.
  EXPECT_EQ(RunProgram({kScripts + "/stop-background", dir_}).status, 0);
}

TEST_F(HelperTest, WithACertificateItWaitsForBothPortsAndPrintsThem) {
  Outcome started;
  const std::string ports = Start({"--minute", "123", "--tls-cert", TestCerts::File("localhost.pem"), "--tls-key",
                                   TestCerts::File("localhost.key")},
                                  &started);
  ASSERT_EQ(started.status, 0) << started.err;
  const std::string port = ReadWholeFile(dir_ + "/port"), tlsPort = ReadWholeFile(dir_ + "/tls-port");
  // Each file ends in a newline, so the helper's output is simply the two joined, the plain port
  // first.
  EXPECT_EQ(ports, port + tlsPort);
  ASSERT_FALSE(tlsPort.empty());
  // The client is given the test CA's certificate to check the server's against.
  const auto res = quote_server_test::TlsClientOf(std::stoi(tlsPort), TestCerts::File("ca.pem"))->Get("/_planted?row=4");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, PlantedJson(4, "", 123, {}) + "\n");

  EXPECT_EQ(RunProgram({kScripts + "/stop-background", dir_}).status, 0);
  EXPECT_EQ(ReadWholeFile(dir_ + "/tls-port"), "");
  const std::string log = ReadWholeFile(dir_ + "/log");
  EXPECT_NE(log.find("listening on 127.0.0.1:" + tlsPort.substr(0, tlsPort.find('\n')) + " (https)"),
            std::string::npos) << log;
  EXPECT_NE(log.find(" GET /_planted?row=4 200 "), std::string::npos) << log;
  EXPECT_NE(log.find(" - https\n"), std::string::npos) << log;

  // The helper names the TLS port file itself.
  Outcome refused;
  Start({"--tls-port-file", dir_ + "/mine"}, &refused);
  // The helper refuses this itself with its usage status 2; an argument that only the server
  // rejects gives 1.
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--tls-port-file"), std::string::npos) << refused.err;
}

TEST_F(HelperTest, HelpGoesToStandardOutputAndUsageErrorsExitWith2) {
  const Outcome help = RunProgram({kScripts + "/run-in-background", "--help"});
  EXPECT_EQ(help.status, 0);
  // Position 0: the usage line must come first, not just somewhere in the text.
  EXPECT_EQ(help.out.find("usage: run-in-background [--server PROGRAM] [--wait SECONDS] DIR"), 0u) << help.out;
  for (const char* part : {"--tls-cert", "stop-background DIR", "exit status"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  EXPECT_EQ(help.err, "");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{}, "usage: run-in-background"},
      {{"--server"}, "usage: run-in-background"},
      {{"--wait", "x", dir_}, "--wait takes whole seconds"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), kScripts + "/run-in-background");
    const Outcome o = RunProgram(args);
    EXPECT_EQ(o.status, 2) << c.says;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(HelperTest, AFailedStartExitsNonZeroWithTheLog) {
  Outcome o;
  Start({"--port", "abc"}, &o);
  // The server exits with 2 for this argument, but the helper reports 1 for a start that failed
  // and passes on the server's message.
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("--port takes a whole number"), std::string::npos) << o.err;
  // No process id may remain, or a later stop could signal a number that by then belongs to
  // another process.
  EXPECT_EQ(ReadWholeFile(dir_ + "/pid"), "");

  // No server program (the native build not built): the command that builds it.
  const Outcome missing = RunProgram({kScripts + "/run-in-background", "--server", dir_ + "/no-server", dir_});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cmake --build --preset native --target quote-server"), std::string::npos) << missing.err;

  // A port in use: the second server cannot listen.
  const std::string port = Start({"--quiet"});
  ASSERT_FALSE(port.empty());
  // The second start needs its own directory, since the first server's port and process id are
  // still kept in dir_.
  const std::string otherDir = dir_ + "-second";
  const Outcome second = RunProgram({kScripts + "/run-in-background", "--server", kProgram, otherDir, "--port",
                              port.substr(0, port.find('\n'))});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("port " + port.substr(0, port.find('\n')) + " on 127.0.0.1 is already in use"),
            std::string::npos) << second.err;
  // TearDown knows only dir_, so the second directory is stopped here.
  RunProgram({kScripts + "/stop-background", otherDir});
}

}  // namespace
