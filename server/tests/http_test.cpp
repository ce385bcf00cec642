// quote-server over real HTTP, in-process on a free port: origin- and absolute-form
// targets, the headers of every answer, each fault mode as a client sees it, /_planted
// and the server-wide incomplete pages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pages.h"
#include "quote_server.h"
#include "running_server.h"
#include "scan_support.h"

namespace {

using namespace quote_server;

using namespace quote_server_test;

// Shares one server among the tests of this suite, so a test must not stop it or rely on being its
// only client. What a request asks for through a fault prefix or a parameter has to end with that
// request, or later tests would see it. Tests that need other server-wide settings, few workers or
// a stop create a RunningServer of their own.
class ServerTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one. The pointer is owned here
  // and deleted in TearDownTestSuite, so the server's end does not wait for static destruction.
  static void SetUpTestSuite() { server_ = new RunningServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static int port() { return server_->port(); }
  static RunningServer* server_;
};
RunningServer* ServerTest::server_ = nullptr;

// The target of row 4's page, as the comparisons with PageOfRow(4, ...) below show. It is a
// std::string so that a fault prefix written as a literal can be joined to it with +.
const std::string kLeading = "/investor/market/leading.asp?";

TEST_F(ServerTest, OriginAndAbsoluteFormServeTheSamePage) {
  // The code "A&B C" holds an ampersand and a space, which would split the query or the request
  // line unless they are encoded in the target and decoded by the server.
  const std::pair<int, std::string> kRows[] = {{4, ""}, {13, ""}, {16, ""}, {1, "$GB:FTSE"},
                                               {2, "A&B C"}, {15, ""}, {44, ""}};
  for (const auto& [row, code] : kRows) {
    const std::string target = RowTarget(row, code);
    SCOPED_TRACE(target);
    // Built in this process for the minute at which the test server is frozen, so whole bodies can
    // be compared without the clock changing a number in between.
    const std::string page = PageOfRow(row, code, kMinute).html;
    const auto origin = ClientOf(port())->Get(target);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->body, page);
    // As an HTTP proxy: the request line names the site.
    httplib::Client proxied("money.msn.co.jp", 80);
    proxied.set_proxy("127.0.0.1", port());
    const auto absolute = proxied.Get(target);
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->body, page);
    // Written by hand to put another host and a port into the URL: neither may have a say in which
    // page is served.
    const RawReply raw = Exchange(port(), "GET http://uk.moneycentral.msn.com:8080" + target +
                                              " HTTP/1.1\r\nHost: uk.moneycentral.msn.com:8080\r\n\r\n");
    EXPECT_EQ(raw.body(), page);
  }
}

TEST_F(ServerTest, EveryAnswerForbidsCachingAndClosesTheConnection) {
  // One target for each kind of answer: a page, a record, an unknown address, a forced status and
  // a chunked body. The headers must not depend on which path through the server made the answer.
  for (const std::string& target : {kLeading, std::string("/_planted?row=4"), std::string("/nowhere"),
                                   "/_fault/status/404" + kLeading, "/_fault/chunked" + kLeading}) {
    SCOPED_TRACE(target);
    const auto res = ClientOf(port())->Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache, no-store, must-revalidate");
    EXPECT_EQ(res->get_header_value("Pragma"), "no-cache");
    EXPECT_EQ(res->get_header_value("Expires"), "0");
    EXPECT_EQ(res->get_header_value("Connection"), "close");
    // The value check above would pass with two such headers; the count rules out a second one
    // beside it.
    EXPECT_EQ(res->get_header_value_count("Connection"), 1u);
    // A client asking to keep the connection sees one answer, then the server closes.
    const RawReply raw =
        Exchange(port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_TRUE(raw.closedByServer);
    // The search starts at 1 to step over the status line at 0, so a hit would be the start of a
    // second answer on the same connection.
    EXPECT_EQ(raw.bytes.find("HTTP/1.1 ", 1), std::string::npos);
  }
  const auto page = ClientOf(port())->Get(kLeading);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(page->get_header_value("Content-Length"), std::to_string(page->body.size()));
  // Bodies go out as built, even to a client that accepts compression.
  const auto compressed = ClientOf(port())->Get(kLeading, {{"Accept-Encoding", "gzip, deflate"}});
  ASSERT_TRUE(compressed);
  EXPECT_FALSE(compressed->has_header("Content-Encoding"));
}

TEST_F(ServerTest, UnknownAddressesGetAShortNotFoundPage) {
  // The second target has a known path but a region for which there is no page, so the query
  // decides too, not the path alone.
  for (const char* target : {"/nowhere", "/investor/market/rates.asp?Region=9&Compare=7", "/q"}) {
    const auto res = ClientOf(port())->Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << target;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");
    EXPECT_NE(res->body.find("Not Found"), std::string::npos);
    EXPECT_LT(res->body.size(), 500u);
  }
}

// Without a minute the record is for the server's frozen one; with it, for the minute asked. The
// parameters may come in either order, and %24GB%3AFTSE must be decoded to $GB:FTSE before use.
TEST_F(ServerTest, PlantedAnswersTheRecordOfAnyRow) {
  const struct {
    const char* target;
    std::string json;
  } kCases[] = {
      {"/_planted?row=1&code=%24GB%3AFTSE&minute=5", PlantedJson(1, "$GB:FTSE", 5, {})},
      {"/_planted?row=2&code=MSFT", PlantedJson(2, "MSFT", kMinute, {})},
      {"/_planted?row=18", PlantedJson(18, "", kMinute, {})},
      {"/_planted?minute=7&row=45", PlantedJson(45, "", 7, {})},
  };
  for (const auto& c : kCases) {
    const auto res = ClientOf(port())->Get(c.target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->body, c.json + "\n");
  }
  // HTTP/1.0 does not require a Host header, so the server must manage without one.
  const RawReply absolute = Exchange(port(), "GET http://money.msn.co.jp/_planted?row=4 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(absolute.body(), PlantedJson(4, "", kMinute, {}) + "\n");
  // A missing row, the numbers on either side of 1 to 45, a row that is not a number, and a
  // negative minute.
  for (const char* bad : {"/_planted", "/_planted?row=0", "/_planted?row=46", "/_planted?row=x",
                          "/_planted?row=4&minute=-1"}) {
    const auto res = ClientOf(port())->Get(bad);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
    EXPECT_NE(res->body.find("\"error\""), std::string::npos) << bad;
  }
}

// ---- Fault modes -------------------------------------------------------------------

TEST_F(ServerTest, Status404StillServesThePage) {
  const auto res = ClientOf(port())->Get("/_fault/status/404" + RowTarget(2, "MSFT"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  // The full page tells this 404 from the short one that an unknown address gets.
  EXPECT_EQ(res->body, PageOfRow(2, "MSFT", kMinute).html);
}

TEST_F(ServerTest, DelayAnswersAfterTheDelay) {
  // steady_clock does not jump when the system time is set, so the measured span can be trusted.
  const auto start = std::chrono::steady_clock::now();
  const auto res = ClientOf(port())->Get("/_fault/delay/300" + kLeading);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, PageOfRow(4, "", kMinute).html);
  // Ten milliseconds less than the 300 asked for, to allow for timer granularity. The upper bound
  // is wide on purpose, so that a loaded machine does not fail the test.
  EXPECT_GE(elapsed, std::chrono::milliseconds(290));
  EXPECT_LT(elapsed, std::chrono::seconds(30));
}

TEST_F(ServerTest, CloseMidBodyPromisesTheWholePageAndSendsHalf) {
  const std::string page = PageOfRow(17, "", kMinute).html;
  std::string declared, received;
  // The request fails as a whole, so no response is returned to look at. The two callbacks save
  // the declared length and the bytes that did arrive before the connection broke.
  const auto res = ClientOf(port())->Get(
      "/_fault/close-mid-body/index.htm",
      [&](const httplib::Response& r) {
        declared = r.get_header_value("Content-Length");
        return true;
      },
      [&](const char* data, size_t n) {
        received.append(data, n);
        return true;
      });
  EXPECT_FALSE(res);
  EXPECT_EQ(declared, std::to_string(page.size()));
  // The division rounds down: of a page of 1001 bytes, 500 would be sent.
  EXPECT_EQ(received, page.substr(0, page.size() / 2));
}

TEST_F(ServerTest, BigBodyIsThePageThenFurnitureWithoutAnchors) {
  const Page page = PageOfRow(4, "", kMinute);
  const auto res = ClientOf(port())->Get("/_fault/big/250000" + kLeading);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Length"), "250000");
  ASSERT_EQ(res->body.size(), 250000u);
  EXPECT_EQ(res->body.substr(0, page.html.size()), page.html);
  // A reader that scans the whole big body must still find each row's number, because the page
  // stands at its front. Scanned from kPageChunkMax on, the body is filler alone: nothing matches,
  // and the scan keeps the "old" value it started with.
  for (int row : RowsServedBy(PageKind::JpLeading)) {
    EXPECT_EQ(ScanAsPlugin(row, res->body), Expected(row, page.planted.at(row))) << "row " << row;
    EXPECT_EQ(ScanAsPlugin(row, res->body.substr(kPageChunkMax)).value, "old") << "row " << row;
  }
  const auto small = ClientOf(port())->Get("/_fault/big/100" + kLeading);
  ASSERT_TRUE(small);
  // A size below the page's own cuts the page instead of padding it, here to its first 100 bytes.
  EXPECT_EQ(small->body, page.html.substr(0, 100));
}

// The body is COUNT copies of the page, each filling exactly kPageChunkMax bytes and each built
// for one minute later than the one before. With a count of 3 the copies begin at 0, 1 and 2 times
// kPageChunkMax and carry kMinute, kMinute + 1 and kMinute + 2.
TEST_F(ServerTest, RepeatGivesEveryChunkItsMinuteAndEndsWithTheLast) {
  for (const auto& [row, code] : {std::pair<int, std::string>{4, ""}, {1, "6758"}, {44, ""}}) {
    SCOPED_TRACE("row " + std::to_string(row));
    const auto res = ClientOf(port())->Get("/_fault/repeat/3" + RowTarget(row, code));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->body.size(), 3 * size_t{kPageChunkMax});
    for (int64_t k = 0; k < 3; ++k) {
      const std::string chunk = res->body.substr(static_cast<size_t>(k) * kPageChunkMax, kPageChunkMax);
      EXPECT_EQ(ScanAsPlugin(row, chunk), Expected(row, PlantedFor(row, code, kMinute + k, {}).numbers));
    }
    // A client that reads to the end is left with the last copy's numbers, so the matching record
    // is that of kMinute + 3 - 1. The code is percent-encoded because it goes into a query.
    const auto last = ClientOf(port())->Get("/_planted?row=" + std::to_string(row) + "&code=" +
                                            PercentEncode(code) + "&minute=" + std::to_string(kMinute + 2));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->body, PlantedJson(row, code, kMinute + 2, {}) + "\n");
    EXPECT_EQ(ScanAsPlugin(row, res->body), Expected(row, PlantedFor(row, code, kMinute + 2, {}).numbers));
  }
}

TEST_F(ServerTest, ChunkedSendsThePageInSmallChunks) {
  std::string encoding, length, body;
  size_t pieces = 0, largest = 0;
  const auto res = ClientOf(port())->Get(
      "/_fault/chunked/QuoteOverview.asp?width=450&height=&css=msn",
      [&](const httplib::Response& r) {
        encoding = r.get_header_value("Transfer-Encoding");
        length = r.get_header_value("Content-Length");
        return true;
      },
      [&](const char* data, size_t n) {
        body.append(data, n);
        ++pieces;
        largest = std::max(largest, n);
        return true;
      });
  ASSERT_TRUE(res);
  EXPECT_EQ(encoding, "chunked");
  // A chunked body carries its lengths in the chunks, so there must be no Content-Length beside
  // it.
  EXPECT_EQ(length, "");
  EXPECT_EQ(body, PageOfRow(28, "", kMinute).html);
  // More than five pieces, none above 512 bytes, shows that the body was really split and not sent
  // as one large chunk. The client has to put it together across those borders.
  EXPECT_GT(pieces, 5u);
  EXPECT_LE(largest, 512u);
}

TEST_F(ServerTest, IncompleteFaultCutsThePageBeforeItsFirstNumber) {
  const std::string page = PageOfRow(22, "", kMinute).html;
  const auto res = ClientOf(port())->Get("/_fault/incomplete/investor/market/rates.asp?Region=4&Compare=7");
  ASSERT_TRUE(res);
  EXPECT_LT(res->body.size(), page.size());
  // rfind with position 0 tries only the start, so this says the body is a prefix of the full
  // page: it was cut, not changed.
  EXPECT_EQ(page.rfind(res->body, 0), 0u);
  for (int row : RowsServedBy(PageKind::JpRatesAsia)) EXPECT_EQ(ScanAsPlugin(row, res->body).value, "old");
}

TEST_F(ServerTest, FaultsChain) {
  // Three prefixes in a row, each with its own effect on the one answer: the status, the framing
  // and the time. The body stays the usual page.
  const auto res = ClientOf(port())->Get("/_fault/status/404/_fault/chunked/_fault/delay/10" + kLeading);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_EQ(res->body, PageOfRow(4, "", kMinute).html);
}

SiteConfig Redesigned() {
  SiteConfig config;
  config.redesign = true;
  return config;
}

// Asks for each page with the prefix and then without it on the same server. If the prefix changed
// the server's own configuration instead of a copy for the request, the second answer would come
// out redesigned as well.
TEST_F(ServerTest, RedesignPrefixRedesignsThatRequestOnly) {
  const std::pair<int, std::string> kRows[] = {{1, "7203"}, {2, "MSFT"}, {10, ""}, {13, ""}, {22, ""}, {44, ""}};
  for (const auto& [row, code] : kRows) {
    SCOPED_TRACE("row " + std::to_string(row));
    const auto redesigned = ClientOf(port())->Get("/_fault/redesign" + RowTarget(row, code));
    ASSERT_TRUE(redesigned);
    EXPECT_EQ(redesigned->status, 200);
    EXPECT_EQ(redesigned->body, PageOfRow(row, code, kMinute, Redesigned()).html);
    const auto usual = ClientOf(port())->Get(RowTarget(row, code));
    ASSERT_TRUE(usual);
    EXPECT_EQ(usual->body, PageOfRow(row, code, kMinute).html);
  }
  // Chained: the redesigned page, chunked, with the status; cut; repeated minute by minute.
  const auto chained = ClientOf(port())->Get("/_fault/chunked/_fault/redesign/_fault/status/503" + kLeading);
  ASSERT_TRUE(chained);
  EXPECT_EQ(chained->status, 503);
  EXPECT_EQ(chained->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_EQ(chained->body, PageOfRow(4, "", kMinute, Redesigned()).html);
  // The expected page is redesigned first and cut second, although the request below names
  // incomplete before redesign: the order of the prefixes does not set the order of the steps.
  Page cut = PageOfRow(4, "", kMinute, Redesigned());
  CutBeforeFirstNumber(cut);
  const auto incomplete = ClientOf(port())->Get("/_fault/incomplete/_fault/redesign" + kLeading);
  ASSERT_TRUE(incomplete);
  EXPECT_EQ(incomplete->body, cut.html);
  const auto repeated = ClientOf(port())->Get("/_fault/redesign/_fault/repeat/2" + kLeading);
  ASSERT_TRUE(repeated);
  const std::string second = PageOfRow(4, "", kMinute + 1, Redesigned()).html;
  // The second copy starts at kPageChunkMax and is one minute later. Only the page's own length is
  // compared, because the rest of the copy is padding.
  EXPECT_EQ(repeated->body.substr(kPageChunkMax, second.size()), second);
}

TEST_F(ServerTest, PlantedSaysWhenItIsForARedesignedPage) {
  const std::string json = PlantedJson(4, "", kMinute, Redesigned()) + "\n";
  // Looks at the expected text itself. Comparing the answer with it would prove little if
  // PlantedJson left the flag out on both sides.
  EXPECT_NE(json.find(",\"redesign\":true}"), std::string::npos);
  for (const char* target : {"/_planted?row=4&redesign=1", "/_fault/redesign/_planted?row=4"}) {
    const auto res = ClientOf(port())->Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, json) << target;
  }
  // The parameter is refused unless its value is understood; ignoring "yes" would return the usual
  // page's record to someone who asked for the redesigned one.
  const auto bad = ClientOf(port())->Get("/_planted?row=4&redesign=yes");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST(RedesignServerTest, ServesEveryPageRedesignedAndSaysSo) {
  RunningServer server(Redesigned());
  for (int row : {1, 2, 12, 17, 30, 45}) {
    // Rows 1 to 3 are asked for with a code; the others have a fixed target that needs none.
    const std::string code = row <= 3 ? "6758" : "";
    const auto page = ClientOf(server.port())->Get(RowTarget(row, code));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, PageOfRow(row, code, kMinute, Redesigned()).html) << "row " << row;
  }
  // No redesign parameter here: the record has to follow the server's own configuration.
  const auto planted = ClientOf(server.port())->Get("/_planted?row=2&code=6758");
  ASSERT_TRUE(planted);
  EXPECT_EQ(planted->body, PlantedJson(2, "6758", kMinute, Redesigned()) + "\n");
}

SiteConfig Modern() {
  SiteConfig config;
  config.modern = true;
  return config;
}

// The modern prefix and modern=1 answer what the server-wide --modern serves: pages of
// one chunk and of three, whole through the chunked and the cut faults.
TEST_F(ServerTest, ModernPrefixAndParameterServeWhatModernServes) {
  // Runs beside the suite's shared server, which stays in its usual form, so the server-wide
  // setting and the per-request ways can be compared for the same row.
  RunningServer modern(Modern());
  const std::pair<int, std::string> kRows[] = {{1, "7203"}, {2, "MSFT"}, {10, ""}, {15, ""}, {22, ""}, {44, ""}};
  for (const auto& [row, code] : kRows) {
    SCOPED_TRACE("row " + std::to_string(row));
    const Page expected = PageOfRow(row, code, kMinute, Modern());
    const auto served = ClientOf(modern.port())->Get(RowTarget(row, code));
    const auto prefixed = ClientOf(port())->Get("/_fault/modern" + RowTarget(row, code));
    ASSERT_TRUE(served && prefixed);
    EXPECT_EQ(served->body, expected.html);
    EXPECT_EQ(prefixed->status, 200);
    EXPECT_EQ(prefixed->body, expected.html);
    // The code goes in unencoded, which works only because the codes above are plain letters and
    // digits.
    const std::string query = "/_planted?row=" + std::to_string(row) + "&code=" + code;
    const std::string json = PlantedJson(row, code, kMinute, Modern()) + "\n";
    // Three ways to the same record: the server-wide setting, the parameter and the fault prefix.
    // The last two go to the shared server.
    for (const auto& [server, target] : {std::pair<int, std::string>{modern.port(), query},
                                         {port(), query + "&modern=1"}, {port(), "/_fault/modern" + query}}) {
      const auto planted = ClientOf(server)->Get(target);
      ASSERT_TRUE(planted);
      EXPECT_EQ(planted->body, json) << target;
    }
  }
  // After all the modern requests above, a plain one to the shared server must still get the usual
  // page.
  const auto usual = ClientOf(port())->Get(kLeading);
  ASSERT_TRUE(usual);
  EXPECT_EQ(usual->body, PageOfRow(4, "", kMinute).html);
  const auto chunked = ClientOf(port())->Get("/_fault/chunked/_fault/modern" + RowTarget(22, ""));
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->body, PageOfRow(22, "", kMinute, Modern()).html);
  // As with redesign, the cut is made on the finished modern page, whichever prefix comes first.
  Page cut = PageOfRow(22, "", kMinute, Modern());
  CutBeforeFirstNumber(cut);
  const auto incomplete = ClientOf(port())->Get("/_fault/incomplete/_fault/modern" + RowTarget(22, ""));
  ASSERT_TRUE(incomplete);
  EXPECT_EQ(incomplete->body, cut.html);
  const auto bad = ClientOf(port())->Get("/_planted?row=4&modern=yes");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(ServerTest, MalformedFaultsAreRefused) {
  // An unknown name, an argument that is not a number or is missing, a count and a status below
  // their ranges, a negative size, and a prefix with no path after it. Each gets an answer, 400,
  // and not a dropped connection.
  for (const char* target : {"/_fault/bogus/", "/_fault/delay/abc/", "/_fault/delay/", "/_fault/repeat/0/",
                             "/_fault/status/99/", "/_fault/big/-5/", "/_fault/chunked"}) {
    const auto res = ClientOf(port())->Get(target);
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, 400) << target;
  }
}

TEST_F(ServerTest, NeverAnswerHoldsConnectionsWhileOthersAreServed) {
  // Atomic because the eight client threads add to it at the same time.
  std::atomic<int> unanswered{0};
  std::vector<std::thread> held;
  for (int i = 0; i < 8; ++i)
    held.emplace_back([&] {
      const auto res = ClientOf(port(), 2)->Get("/_fault/never-answer" + kLeading);
      // Only a read error counts: it means that the connection was made and the request went out,
      // but no answer came. A client that could not connect would fail with another error and
      // leave the total below eight.
      if (!res && res.error() == httplib::Error::Read) ++unanswered;
    });
  // Without this wait the requests below might be served before the eight are held, and the test
  // would pass without proving anything.
  EXPECT_TRUE(server_->AwaitWaiting(8)) << "the eight clients are not all held";
  for (int i = 0; i < 3; ++i) {
    const auto res = ClientOf(port())->Get(kLeading);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  for (std::thread& t : held) t.join();
  EXPECT_EQ(unanswered, 8);
}

// With every worker holding a connection, the next request is served only because each
// hold ends when its client goes.
TEST(HoldTest, AHeldConnectionIsReleasedWhenItsClientGoes) {
  // Four workers for four held clients, so none is left over for the fifth request.
  RunningServer small({}, 4);
  std::vector<std::thread> held;
  for (int i = 0; i < 4; ++i)
    held.emplace_back([&] { EXPECT_FALSE(ClientOf(small.port(), 1)->Get("/_fault/never-answer/index.htm")); });
  // Once the threads are joined, all four clients have given up and closed their connections. The
  // next client gets a longer limit, since a worker may need a moment to notice that and become
  // free.
  for (std::thread& t : held) t.join();
  const auto res = ClientOf(small.port(), 20)->Get("/index.htm");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST(HoldTest, StopEndsHeldAndDelayedRequests) {
  // Held by pointer so that the test can destroy the server at a chosen moment, while both clients
  // are still waiting.
  auto server = std::make_unique<RunningServer>();
  std::vector<std::thread> clients;
  // The port and the fault are captured by value, because the threads run on after the loop
  // variable has gone and while the server is being destroyed. The delay of 600000 ms is ten
  // minutes.
  for (const char* fault : {"/_fault/never-answer", "/_fault/delay/600000"})
    clients.emplace_back([port = server->port(), fault] { ClientOf(port, 60)->Get(fault + kLeading); });
  // EXPECT, not ASSERT: returning from here with threads still joinable would end the whole test
  // program through std::terminate.
  EXPECT_TRUE(server->AwaitWaiting(2)) << "the two clients are not both waiting";
  const auto start = std::chrono::steady_clock::now();
  server.reset();
  // Far below the ten-minute delay, so this passes only if the stop ends the delayed request early
  // instead of waiting it out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  for (std::thread& t : clients) t.join();
}

TEST(IncompleteServerTest, CutsThePagesOfTheListedRowsAndSaysSo) {
  // Lists row 18 only, while the requests below ask for row 19, which is on the same page: the cut
  // applies to a page and so to each row it serves.
  RunningServer server(SiteConfig{1, {18}, {}});
  const auto cut = ClientOf(server.port())->Get(RowTarget(19, ""));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->status, 200);
  for (int row : RowsServedBy(PageKind::JpRatesMajor)) EXPECT_EQ(ScanAsPlugin(row, cut->body).value, "old");
  // Row 23 comes from another page, which must stay whole, and its record must say so.
  const auto whole = ClientOf(server.port())->Get(RowTarget(23, ""));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body, PageOfRow(23, "", kMinute).html);
  // The record has to admit the cut, so that a test reading it does not expect numbers that the
  // page no longer holds.
  const auto report = ClientOf(server.port())->Get("/_planted?row=19");
  ASSERT_TRUE(report);
  EXPECT_NE(report->body.find("\"complete\":false"), std::string::npos) << report->body;
  const auto other = ClientOf(server.port())->Get("/_planted?row=23");
  ASSERT_TRUE(other);
  EXPECT_NE(other->body.find("\"complete\":true"), std::string::npos) << other->body;
}

}  // namespace
