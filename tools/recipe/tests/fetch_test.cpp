// fetch and check against the servers ctest starts (quote-server whole, and with some
// rows' pages cut), and the request itself against a recording server in this process.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "cli.h"
#include "model/catalogue.h"
#include "tool_support.h"

namespace {

using namespace recipe;

// The port a fixture's quote-server listens on, 0 when it is not running.
int FixturePort(const char* name) {
  std::ifstream in(std::string(RECIPE_FIXTURES) + "/" + name + "/port");
  int port = 0;
  in >> port;
  return port;
}

std::string HostPort(int port) { return "127.0.0.1:" + std::to_string(port); }

// What the server planted for a row at its frozen minute.
Json Planted(int port, int row) {
  httplib::Client client("127.0.0.1", port);
  httplib::Params params{{"row", std::to_string(row)}, {"code", CodeOf(row)}};
  const auto res = client.Get("/_planted", params, httplib::Headers{}, httplib::Progress{});
  EXPECT_TRUE(res && res->status == 200);
  return res ? Json::Parse(res->body) : Json();
}

class QuoteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    whole_ = FixturePort("quotes");
    cut_ = FixturePort("cut-quotes");
    if (whole_ == 0 || cut_ == 0) GTEST_FAIL() << "the quote-server fixtures are not running (run through ctest)";
  }
  int whole_ = 0, cut_ = 0;
};

TEST_F(QuoteServerTest, CheckFindsEveryRowWhole) {
  const Outcome o = Tool({"check", "--proxy", HostPort(whole_), "--json"});
  EXPECT_EQ(o.status, kExitDone) << o.out << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  ASSERT_EQ(doc["rows"].size(), 45u);
  for (size_t i = 0; i < 45; ++i) {
    const Json& r = doc["rows"][i];
    const int row = static_cast<int>(i) + 1;
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(r["row"].number(), row);
    EXPECT_EQ(r["state"].str(), "whole");
    const Json planted = Planted(whole_, row);
    const auto cap = static_cast<size_t>(RowRecipe(row).cap);
    EXPECT_EQ(r["value"].Bytes(), planted["value"].Bytes().substr(0, cap));
    if (RowSeeksChange(row)) EXPECT_EQ(r["change"].Bytes(), planted["change"].Bytes().substr(0, cap));
  }
  EXPECT_EQ(doc["summary"]["whole"].number(), 45);
  EXPECT_EQ(doc["summary"]["broken"].number(), 0);

  const Outcome text = Tool({"check", "--proxy", HostPort(whole_)});
  EXPECT_EQ(text.status, kExitDone);
  EXPECT_NE(text.out.find("\n45 rows: 45 whole, 0 broken\n"), std::string::npos) << text.out;
}

TEST_F(QuoteServerTest, CheckNamesExactlyTheRowsWhosePagesAreCut) {
  std::set<int> cut;
  for (int row = 1; row < kCatalogueRows; ++row)
    if (!Planted(cut_, row)["complete"].boolean()) cut.insert(row);
  ASSERT_FALSE(cut.empty());
  ASSERT_LT(cut.size(), 45u);

  const Outcome o = Tool({"check", "--proxy", HostPort(cut_), "--json"});
  EXPECT_EQ(o.status, kExitNegative) << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  std::set<int> broken;
  for (size_t i = 0; i < doc["rows"].size(); ++i) {
    const Json& r = doc["rows"][i];
    if (r["state"].str() == "broken") {
      broken.insert(static_cast<int>(r["row"].number()));
      // The walk stops before the value: the page ends before its first number.
      EXPECT_TRUE(r["value"].isNull());
      EXPECT_FALSE(r["stopped"]["reason"].str().empty());
    } else {
      EXPECT_EQ(r["state"].str(), "whole");
    }
  }
  EXPECT_EQ(broken, cut);

  const Outcome text = Tool({"check", "--proxy", HostPort(cut_)});
  EXPECT_EQ(text.status, kExitNegative);
  const std::string summary = "45 rows: " + std::to_string(45 - cut.size()) + " whole, " + std::to_string(cut.size()) + " broken\n";
  EXPECT_NE(text.out.find(summary), std::string::npos) << text.out;
  for (int row : cut) {
    const size_t at = text.out.find("row " + std::string(row < 10 ? " " : "") + std::to_string(row) + " ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.out.substr(at, text.out.find('\n', at) - at).find("broken"), std::string::npos);
  }
}

TEST_F(QuoteServerTest, FetchExplainsThePlantedNumbers) {
  for (const int row : {2, 16, 44}) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::vector<std::string> args{"fetch", "--json", "--row", std::to_string(row), "--proxy", HostPort(whole_)};
    if (row <= 3) args.insert(args.end(), {"--code", CodeOf(row)});
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, kExitDone) << o.err;
    const Json doc = Json::Parse(o.out);
    const Json planted = Planted(whole_, row);
    const auto cap = static_cast<size_t>(RowRecipe(row).cap);
    EXPECT_EQ(doc["request"]["http_status"].number(), 200);
    EXPECT_TRUE(doc["complete"].boolean());
    EXPECT_EQ(doc["value"].Bytes(), planted["value"].Bytes().substr(0, cap));
  }
}

TEST_F(QuoteServerTest, FetchOfACutPageSaysWhereTheWalkStopped) {
  const Outcome o = Tool({"fetch", "--row", "18", "--proxy", HostPort(cut_)});
  EXPECT_EQ(o.status, kExitNegative) << o.err;
  EXPECT_NE(o.out.find("stopped: the chunk ended"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("the recipe completes in no chunk"), std::string::npos) << o.out;
}

TEST_F(QuoteServerTest, FailedDownloadsExitWith6) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"--address", "http://quotes.test/_fault/status/404/index.htm"}, "HTTP status 404"},
      {{"--address", "http://quotes.test/_fault/status/500/index.htm"}, "HTTP status 500"},
      {{"--address", "http://quotes.test/_fault/never-answer/index.htm", "--timeout", "1"}, "timed out"},
      {{"--address", "http://quotes.test/_fault/close-mid-body/index.htm"}, "download failed"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args{"fetch", "--row", "17", "--proxy", HostPort(whole_)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[1]);
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, kExitDownload) << o.out;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// A server in this process that records each request and answers from a table.
class RecordingServer {
 public:
  struct Seen {
    std::string target, host, userAgent, accept;
  };
  RecordingServer() {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back({req.target, req.get_header_value("Host"), req.get_header_value("User-Agent"),
                       req.get_header_value("Accept")});
      if (req.target.find("/moved") != std::string::npos) {
        res.status = 302;
        res.set_header("Location", "http://elsewhere.test/final?x=1");
      } else {
        res.set_content("<table><td>4.25</td><td>+0.5</td></table>", "text/html");
      }
      return httplib::Server::HandlerResponse::Handled;
    });
    // Bound means listening: connections wait in the backlog until the thread accepts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~RecordingServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// The host of a catalogue row's url, and the url without its fragment, read off the
// catalogue itself.
std::string CatalogueUrl(int row) {
  std::string url = Utf8Of(g.SourceCatalogue[row].url);
  return url.substr(0, url.find('#'));
}

std::string CatalogueHost(int row) {
  const std::string url = CatalogueUrl(row);
  return url.substr(7, url.find('/', 7) - 7);  // after "http://"
}

TEST(FetchRequestTest, SendsTheTargetAndHeadersThePluginSends) {
  RecordingServer server;
  const std::string at = HostPort(server.port());
  const struct {
    std::vector<std::string> args;
    int row;
    std::string target;  // "+" stands for the row's url without its fragment
  } kCases[] = {
      // The empty "?" stays, straight and through a proxy (the absolute form).
      {{"--row", "4", "--connect-to", at}, 4, "/investor/market/leading.asp?"},
      {{"--row", "4", "--proxy", at}, 4, "+"},
      // The "#" fragment goes.
      {{"--row", "44", "--connect-to", at}, 44,
       "/DK?gsProdukt=INF&gsNextObj=Valuta&gsNextAkt=VFList0S&gsSprog=DA&gsBrand=DB&FixingListegsCurItem=Init"
       "&FixingListegsCurItem2=DADKK"},
      {{"--row", "44", "--proxy", at}, 44, "+"},
      // The code, percent-encoded; the row's own '$' and ':' are sent as they are.
      {{"--row", "2", "--code", "A&B #1/\xC3\xBC", "--proxy", at}, 2, "+A%26B%20%231%2F%C3%BC"},
      {{"--row", "16", "--connect-to", at}, 16, "/investor/quotes/quotes.asp?Symbol=$GB:FTSE"},
      {{"--row", "15", "--connect-to", at}, 15, "/"},
  };
  for (const auto& c : kCases) {
    const std::string target = c.target[0] == '+' ? CatalogueUrl(c.row) + c.target.substr(1) : c.target;
    SCOPED_TRACE(target);
    const size_t before = server.seen().size();
    std::vector<std::string> args{"fetch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Tool(args);
    EXPECT_TRUE(o.status == kExitDone || o.status == kExitNegative) << o.err;
    const std::vector<RecordingServer::Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().target, target);
    EXPECT_EQ(seen.back().host, CatalogueHost(c.row));
    EXPECT_EQ(seen.back().userAgent, "tickerlet");
    EXPECT_EQ(seen.back().accept, "*/*");
  }
}

TEST(FetchRequestTest, FollowsARedirect) {
  RecordingServer server;
  const Outcome o = Tool({"fetch", "--json", "--row", "18", "--ordinals", "1,1,1,0,0", "--address",
                          "http://quotes.test/moved?a=", "--connect-to", HostPort(server.port())});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  const std::vector<RecordingServer::Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/moved?a=");
  EXPECT_EQ(seen[1].target, "/final?x=1");
  EXPECT_EQ(seen[1].host, "elsewhere.test");
  const Json doc = Json::Parse(o.out);
  EXPECT_EQ(doc["request"]["addresses"][1].str(), "http://elsewhere.test/final?x=1");
  EXPECT_EQ(doc["value"].Bytes(), "4.25");  // row 18's cap is 6
}

}  // namespace
