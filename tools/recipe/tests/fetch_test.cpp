// fetch and check against the servers ctest starts (quote-server whole, with some rows'
// pages cut, and over TLS with good and bad certificates), with and without source
// overrides, and the request itself against a recording server in this process.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <stdlib.h>

#include "cli.h"
#include "explain.h"
#include "model/catalogue.h"
#include "tool_support.h"

namespace {

using namespace recipe;

// The port a fixture's quote-server listens on (file "tls-port": its TLS listener's), 0
// when it is not running.
int FixturePort(const char* name, const char* file = "port") {
  // Each fixture has a directory under RECIPE_FIXTURES that holds its port as text in a file. The
  // file is read anew on each call, so nothing is remembered between tests.
  std::ifstream in(std::string(RECIPE_FIXTURES) + "/" + name + "/" + file);
  int port = 0;
  in >> port;
  // If the file is missing or holds no number, the extraction fails and port is still 0. The SetUp
  // methods below test for that value.
  return port;
}

// The header line and the settings key that an overrides file begins with. Value lines put after
// it belong to that key, and a test can append a further key in brackets to leave it. Lines end in
// CR LF.
const std::string kKey = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n";

// An overrides file with these value lines.
std::string OverridesFile(const std::string& name, const std::string& lines) { return TempFile(name, kKey + lines); }

// Writes a recipe's five ordinals in the form that --ordinals takes, with a comma before each but
// the first, so that a built-in recipe can be handed to mend unchanged.
std::string Ordinals(const Recipe& r) {
  std::string text;
  for (size_t k = 0; k < 5; ++k) text += (k ? "," : "") + std::to_string(r.ordinals[k]);
  return text;
}

std::string HostPort(int port) { return "127.0.0.1:" + std::to_string(port); }

// What the server planted for a row at its frozen minute.
Json Planted(int port, int row) {
  // Asks the server directly, without the tool, so the expected numbers do not depend on the code
  // under test.
  httplib::Client client("127.0.0.1", port);
  httplib::Params params{{"row", std::to_string(row)}, {"code", CodeOf(row)}};
  const auto res = client.Get("/_planted", params, httplib::Headers{}, httplib::Progress{});
  // An EXPECT and not an ASSERT: the fatal form returns from the function without a value and does
  // not compile in one that returns a Json. A failed request is recorded and the code goes on.
  EXPECT_TRUE(res && res->status == 200);
  // Without a response there is no body to parse; the empty Json keeps the null result from being
  // dereferenced, and the failure is already on record.
  return res ? Json::Parse(res->body) : Json();
}

// Holds the ports of two servers that ctest starts: one serves the pages whole, the other cuts
// some rows' pages short. The tests use them as a proxy or address them directly, and ask the same
// servers for what was planted.
class QuoteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    whole_ = FixturePort("quotes");
    cut_ = FixturePort("cut-quotes");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the ports
    // without checking them again.
    if (whole_ == 0 || cut_ == 0) GTEST_FAIL() << "the quote-server fixtures are not running (run through ctest)";
  }
  int whole_ = 0, cut_ = 0;
};

// The expected numbers come from the server's own record, row by row, cut to the cap of that row's
// recipe. A recipe that finished on the wrong cell would therefore fail here, even though its row
// was called whole.
TEST_F(QuoteServerTest, CheckFindsEveryRowWhole) {
  const Outcome o = Tool({"check", "--proxy", HostPort(whole_), "--json"});
  EXPECT_EQ(o.status, kExitDone) << o.out << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  // Rows 1 to 45. Row 0 displays nothing and has no page, so it is not in the list, and index i
  // holds row i + 1.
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
    // Some recipes seek no change. For those rows the server's record is not compared with the
    // tool's output.
    if (RowSeeksChange(row)) EXPECT_EQ(r["change"].Bytes(), planted["change"].Bytes().substr(0, cap));
  }
  EXPECT_EQ(doc["summary"]["whole"].number(), 45);
  EXPECT_EQ(doc["summary"]["broken"].number(), 0);

  const Outcome text = Tool({"check", "--proxy", HostPort(whole_)});
  EXPECT_EQ(text.status, kExitDone);
  // The line break in front makes sure that the summary stands on a line of its own and is not the
  // tail of a longer one.
  EXPECT_NE(text.out.find("\n45 rows: 45 whole, 0 broken, 0 failed\n"), std::string::npos) << text.out;
}

TEST_F(QuoteServerTest, CheckNamesExactlyTheRowsWhosePagesAreCut) {
  // Which pages are cut is asked of the server rather than written down here, so the fixture can
  // cut other rows without a change to this test.
  std::set<int> cut;
  for (int row = 1; row < kCatalogueRows; ++row)
    if (!Planted(cut_, row)["complete"].boolean()) cut.insert(row);
  // Together with the next line this requires a mixture. With no page cut, or with every page cut,
  // the comparison below could not show that check tells the two kinds apart.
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
      // A broken row has to say why its walk stopped; an empty reason would leave the user with
      // nothing but the state.
      EXPECT_FALSE(r["stopped"]["reason"].str().empty());
    } else {
      EXPECT_EQ(r["state"].str(), "whole");
    }
  }
  // Comparing the sets catches both mistakes: a cut page that passed as whole, and a whole page
  // called broken.
  EXPECT_EQ(broken, cut);

  const Outcome text = Tool({"check", "--proxy", HostPort(cut_)});
  EXPECT_EQ(text.status, kExitNegative);
  // Built from the number of cut rows: with 5 of them it reads "45 rows: 40 whole, 5 broken, 0
  // failed".
  const std::string summary =
      "45 rows: " + std::to_string(45 - cut.size()) + " whole, " + std::to_string(cut.size()) + " broken, 0 failed\n";
  EXPECT_NE(text.out.find(summary), std::string::npos) << text.out;
  for (int row : cut) {
    // Row numbers are padded to two places, so row 7 is printed with two spaces before it. The
    // space after the number keeps a search from matching a longer one.
    const size_t at = text.out.find("row " + std::string(row < 10 ? " " : "") + std::to_string(row) + " ");
    ASSERT_NE(at, std::string::npos);
    // Looks at the text from the row's start to the end of that line, so the word cannot come from
    // a neighbouring row.
    EXPECT_NE(text.out.substr(at, text.out.find('\n', at) - at).find("broken"), std::string::npos);
  }
}

TEST_F(QuoteServerTest, FetchExplainsThePlantedNumbers) {
  // A small sample with one stock row, whose address needs a code, and two rows whose addresses
  // are complete as they stand.
  for (const int row : {2, 16, 44}) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::vector<std::string> args{"fetch", "--json", "--row", std::to_string(row), "--proxy", HostPort(whole_)};
    // Rows 1 to 3 are the stock rows. The others refuse --code, so it is added just for these.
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
  // The two messages belong to different levels: the first says where one walk ended, the second
  // gives the verdict after the walks over the page's chunks.
  EXPECT_NE(o.out.find("stopped: the chunk ended"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("the recipe completes in no chunk"), std::string::npos) << o.out;
}

TEST_F(QuoteServerTest, EveryDownloadSaysHowItConnected) {
  // Straight to quote-server, which serves its pages for any host, or through it.
  const std::string direct = "http://" + HostPort(whole_) + "/index.htm";
  const struct {
    std::vector<std::string> args;
    const char* line;  // the line that says it
    const char* from;
    bool proxied;
  } kCases[] = {
      {{"fetch", "--row", "17", "--proxy", HostPort(whole_)}, "through the proxy 127.0.0.1:PORT (--proxy)", "--proxy", true},
      {{"fetch", "--row", "17", "--address", direct}, "direct (no --proxy)", "none", false},
      {{"check", "--proxy", HostPort(whole_)}, "through the proxy 127.0.0.1:PORT (--proxy)", "--proxy", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.line);
    std::string line = c.line;
    // The port is known only at run time, so the table says PORT and the number is filled in here.
    // The direct case has no such word and stays as it is.
    if (const size_t port = line.find("PORT"); port != std::string::npos) line.replace(port, 4, std::to_string(whole_));
    const Outcome text = Tool(c.args);
    EXPECT_EQ(text.status, kExitDone) << text.err;
    // fetch: after the row's line, before the request; check: its first line.
    const size_t at = c.args[0] == "fetch" ? text.out.find('\n') + 1 : 0;
    // compare looks at exactly the expected line: "connection: " has 12 characters and the line
    // break is one more, hence the 13 added to the length of the text.
    EXPECT_EQ(text.out.compare(at, line.size() + 13, "connection: " + line + "\n"), 0) << text.out;
    // A request through a proxy names the full address, while a direct one names just the path.
    // That shows the tool really took the route it announced.
    if (c.args[0] == "fetch")
      EXPECT_NE(text.out.find(c.proxied ? "GET http://" : "GET /index.htm\n"), std::string::npos) << text.out;

    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const Json doc = Json::Parse(Tool(args).out);
    ASSERT_TRUE(doc.error().empty()) << doc.error();
    // fetch makes one request and puts the connection inside it; check makes many over the same
    // route and states it once, at the top of the document.
    const Json& top = c.args[0] == "fetch" ? doc["request"] : doc;
    EXPECT_EQ(top["connection"]["from"].str(), c.from);
    EXPECT_EQ(top["connection"]["text"].str(), line);
    EXPECT_FALSE(top["connection"]["automatic"].boolean());
    EXPECT_EQ(top["connection"]["proxy"].isNull(), !c.proxied);
    EXPECT_EQ(top["proxy"].isNull(), !c.proxied);
    if (c.proxied) EXPECT_EQ(top["proxy"].str(), HostPort(whole_));
  }
}

// Covers a server that accepts but does not answer, a proxy that refuses, and a host that refuses.
// Each has to end in the status for a failed download, with its own reason in the message.
TEST_F(QuoteServerTest, TransportFailuresExitWith6) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"--address", "http://quotes.test/_fault/never-answer/index.htm", "--proxy", HostPort(whole_), "--timeout", "1"},
       "timed out"},
      // Nothing listens on port 1 of the loopback: the connection is refused at once.
      {{"--address", "http://quotes.test/index.htm", "--proxy", "127.0.0.1:1"}, "no connection"},
      {{"--address", "http://127.0.0.1:1/index.htm"}, "no connection"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args{"fetch", "--row", "17"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[1]);
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, kExitDownload) << o.out;
    EXPECT_NE(o.err.find("download failed: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // Without a page there must be no walk: an explanation printed here would have been made from
    // an empty or partial body.
    EXPECT_EQ(o.out.find("recipe:"), std::string::npos) << "nothing to walk";
  }
}

TEST_F(QuoteServerTest, AnswersOfAnyStatusAreWalkedAndCutBodiesFailAsThePluginTakesThem) {
  // The page as the server makes it, obtained without a download. Its length is what the request
  // has to report, and its text is walked again below for the expected result.
  const std::string page = ServerPage(17);
  const Json planted = Planted(whole_, 17);
  const struct {
    const char* fault;
    long status;
    size_t bytes;  // of the page that came
    const char* says;
  } kCases[] = {
      {"status/404", 404, page.size(), "bytes; a status outside 200-299: the plug-in walks the body all the same"},
      {"status/500", 500, page.size(), "HTTP 500, "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    const std::string address = std::string("http://quotes.test/_fault/") + c.fault + "/index.htm";
    // Walks the same bytes in this process with the row's own recipe. The tool's verdict and value
    // are compared with that result, so the test checks that the HTTP status has no influence on
    // the walk.
    const Explanation expected = Explain(PageText(page.substr(0, c.bytes)), RowRecipe(17));
    const int status = expected.complete ? kExitDone : kExitNegative;
    const Outcome o = Tool({"fetch", "--json", "--row", "17", "--proxy", HostPort(whole_), "--address", address});
    EXPECT_EQ(o.status, status) << o.err;
    const Json doc = Json::Parse(o.out);
    ASSERT_TRUE(doc.error().empty()) << doc.error() << o.out;
    EXPECT_EQ(doc["request"]["http_status"].number(), c.status);
    // The request counts as successful although the status is 404 or 500: what matters is that the
    // body arrived complete.
    EXPECT_TRUE(doc["request"]["ok"].boolean());
    EXPECT_EQ(doc["request"]["bytes"].number(), static_cast<int64_t>(c.bytes));
    EXPECT_EQ(doc["request"]["cut"].boolean(), c.bytes < page.size());
    if (c.bytes < page.size()) EXPECT_EQ(doc["request"]["announced_bytes"].number(), static_cast<int64_t>(page.size()));
    EXPECT_EQ(doc["complete"].boolean(), expected.complete);
    // A walk that cut no value gives a null in the JSON and an empty optional here. Both are read
    // as an empty string, so the two compare equal.
    EXPECT_EQ(doc["value"].Bytes(), expected.value.value_or(""));
    if (c.bytes == page.size()) EXPECT_EQ(doc["value"].Bytes(), planted["value"].Bytes().substr(0, 9));

    const Outcome text = Tool({"fetch", "--row", "17", "--proxy", HostPort(whole_), "--address", address});
    EXPECT_EQ(text.status, status);
    EXPECT_NE(text.out.find(c.says), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nresult: value "), std::string::npos) << text.out;
  }
}

// A body that ends before its Content-Length: the download has failed, as in the plug-in,
// whatever the part that came would cut.
TEST_F(QuoteServerTest, ABodyCutShortFailsTheDownload) {
  // Needed for its length alone: the server announces the full size and closes the connection
  // after half of it.
  const std::string page = ServerPage(17);
  const std::string address = "http://quotes.test/_fault/close-mid-body/index.htm";
  const Outcome o = Tool({"fetch", "--json", "--row", "17", "--proxy", HostPort(whole_), "--address", address});
  EXPECT_EQ(o.status, kExitDownload) << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error() << o.out;
  EXPECT_FALSE(doc["request"]["ok"].boolean());
  EXPECT_TRUE(doc["request"]["cut"].boolean());
  // Integer division, as a count of bytes: a page of 1001 bytes would be cut after 500. The two
  // counts show that the tool keeps what arrived apart from what was announced.
  EXPECT_EQ(doc["request"]["bytes"].number(), static_cast<int64_t>(page.size() / 2));
  EXPECT_EQ(doc["request"]["announced_bytes"].number(), static_cast<int64_t>(page.size()));
  const Outcome text = Tool({"fetch", "--row", "17", "--proxy", HostPort(whole_), "--address", address});
  EXPECT_EQ(text.status, kExitDownload);
  // The text output has to give both counts as well, so the user can see that the connection broke
  // off and that the page was not simply short.
  EXPECT_NE(text.err.find("the connection closed after " + std::to_string(page.size() / 2) + " of " +
                          std::to_string(page.size()) + " announced bytes: the plug-in counts such a download as failed"),
            std::string::npos)
      << text.err;
}

TEST_F(QuoteServerTest, CheckWalksEachRowAsTheOverridesMakeIt) {
  // Row 18 moved to row 24's page with row 24's recipe: it shows row 24's number. Row 19's
  // override has a cap the plug-in refuses: the row stays built in.
  const Recipe rate24 = RowRecipe(24);
  // Produces the override with mend, from row 24's address, kind, ordinals and cap. This checks
  // along the way that check accepts what mend writes. RowAddress gives an optional, and a
  // catalogue row that needs no code has an address to take from it.
  const Outcome mend = Tool({"mend", "--row", "18", "--address", *RowAddress(24, ""), "--kind", KindName(rate24.kind),
                             "--ordinals", Ordinals(rate24), "--cap", std::to_string(rate24.cap)});
  ASSERT_EQ(mend.status, kExitDone) << mend.err;
  const std::string moved = TempFile("row18.reg", mend.out);
  // Written by hand, because mend would refuse to produce it. The cap of 0 lies outside 1 to 9,
  // and one bad piece makes the whole override count as not taken, its valid ordinals included.
  const std::string refused = OverridesFile("row19.reg", "\"SourceOrdinals19\"=\"1,1,1,0,0\"\r\n\"SourceCap19\"=dword:00000000\r\n");
  const std::string value24 = Planted(whole_, 24)["value"].Bytes().substr(0, static_cast<size_t>(rate24.cap));
  // If both rows showed the same number, a check that ignored the override would pass. The test
  // stops here in that case instead of proving nothing.
  ASSERT_NE(Planted(whole_, 18)["value"].Bytes().substr(0, 6), value24) << "the override must show in the value";

  // --overrides may be given more than once. The files concern different rows, and both have to
  // take effect in a single run.
  const Outcome o = Tool({"check", "--json", "--proxy", HostPort(whole_), "--overrides", moved, "--overrides", refused});
  // An override that is not taken is reported but does not change the status: the row falls back
  // on its built-in recipe, which still fits.
  EXPECT_EQ(o.status, kExitDone) << o.err;
  EXPECT_NE(o.err.find("would not take row 19's override: SourceCap19 0 is outside 1-9"), std::string::npos) << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  // The list starts at row 1, so row 18 is at index 17. The same shift holds for the other rows
  // indexed in these tests.
  const Json& r18 = doc["rows"][17];
  EXPECT_EQ(r18["state"].str(), "whole");
  EXPECT_EQ(r18["value"].Bytes(), value24);
  EXPECT_EQ(r18["address"].str(), *RowAddress(24, ""));
  EXPECT_TRUE(r18["override"]["taken"].boolean());
  EXPECT_EQ(r18["override"]["pieces"].size(), 4u);
  const Json& r19 = doc["rows"][18];
  EXPECT_EQ(r19["state"].str(), "whole");
  EXPECT_EQ(r19["value"].Bytes(), Planted(whole_, 19)["value"].Bytes().substr(0, static_cast<size_t>(RowRecipe(19).cap)));
  EXPECT_FALSE(r19["override"]["taken"].boolean());
  EXPECT_EQ(r19["override"]["problem"]["piece"].str(), "cap");
  // Index 19 is row 20, which neither file mentions. A row without an override has a null there,
  // unlike row 19, whose override exists but was not taken.
  EXPECT_TRUE(doc["rows"][19]["override"].isNull());
  EXPECT_EQ(doc["summary"]["whole"].number(), 45);

  const Outcome text = Tool({"check", "--proxy", HostPort(whole_), "--overrides", moved, "--overrides", refused});
  const size_t at = text.out.find("row 18 ");
  ASSERT_NE(at, std::string::npos) << text.out;
  // Cuts out the one line of row 18, so the checks that follow cannot be met by another row's
  // text.
  const std::string line = text.out.substr(at, text.out.find('\n', at) - at);
  EXPECT_NE(line.find("whole   value \"" + value24 + "\""), std::string::npos) << line;
  EXPECT_NE(line.find("(overridden: address, kind, ordinals, cap)"), std::string::npos) << line;
  EXPECT_NE(text.out.find("(override not taken: built in)"), std::string::npos) << text.out;
}

TEST_F(QuoteServerTest, CheckWalksTextOverridesWholeOrBroken) {
  // Row 4 with a text recipe that find proposes on its page; row 18 with an anchor its
  // page lacks.
  const Recipe index = RowRecipe(4);
  const std::string value = Planted(whole_, 4)["value"].Bytes().substr(0, static_cast<size_t>(index.cap));
  const std::string change = Planted(whole_, 4)["change"].Bytes().substr(0, static_cast<size_t>(index.cap));
  const std::string page = TempFile("text-check.html", ServerPage(4));
  // find with --mend prints an overrides file instead of a list, so its output can be saved and
  // given to check as it is.
  const Outcome mended = Tool({"find", "--kind", "text", "--value", value, "--change", change, "--mend", "4", page});
  ASSERT_EQ(mended.status, kExitDone) << mended.err;
  // mend reads no page, so it accepts an anchor that the row's page does not contain. The mismatch
  // comes to light when check walks the page.
  const Outcome broken = Tool({"mend", "--row", "18", "--kind", "text", "--anchor", "no such anchor", "--ordinals", "1"});
  const std::string row4 = TempFile("text-row4.reg", mended.out), row18 = TempFile("text-row18.reg", broken.out);

  const Outcome o = Tool({"check", "--json", "--proxy", HostPort(whole_), "--overrides", row4, "--overrides", row18});
  EXPECT_EQ(o.status, kExitNegative) << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  EXPECT_EQ(doc["rows"][3]["state"].str(), "whole");
  EXPECT_EQ(doc["rows"][3]["value"].str(), value);
  EXPECT_EQ(doc["rows"][3]["change"].str(), change);
  EXPECT_EQ(doc["rows"][17]["state"].str(), "broken");
  // The walk stops for want of occurrences: the recipe asks for the first one and the page holds
  // none. The text output below states the same with its counts.
  EXPECT_EQ(doc["rows"][17]["stopped"]["stop"].str(), "too_few");
  EXPECT_EQ(doc["summary"]["broken"].number(), 1);

  const Outcome text = Tool({"check", "--proxy", HostPort(whole_), "--overrides", row4, "--overrides", row18});
  EXPECT_NE(text.out.find("broken  value: the page holds 0 of the 1 occurrence of the anchor sought (overridden: kind, "
                          "ordinals, anchor)"),
            std::string::npos) << text.out;
  EXPECT_NE(text.out.find("whole   value \"" + value + "\", change \"" + change + "\" (overridden: kind, ordinals, cap, anchor, "
                          "change anchor)"),
            std::string::npos) << text.out;
}

// The walk renews one number of two, cuts what is no number, or has a cap that cuts
// nothing: check calls the row broken and says what the plug-in renews and what it keeps.
TEST_F(QuoteServerTest, CheckTellsPartialWalksAndCutsThatAreNoNumbers) {
  // Asks find for a text recipe that cuts the given value and turns the first one listed into
  // options for mend: one --anchor for each part of the anchor, then --ordinals with the value's
  // occurrence. The occurrence has to stay last, because row 5's case extends it.
  auto bestAnchor = [&](int row, const std::string& value, const std::string& page) {
    const Json found = Json::Parse(Tool({"find", "--json", "--kind", "text", "--value", value, page}).out);
    std::vector<std::string> args;
    for (size_t i = 0; i < found["recipes"][0]["anchor_parts"].size(); ++i)
      args.insert(args.end(), {"--anchor", found["recipes"][0]["anchor_parts"][i].str()});
    args.insert(args.end(), {"--ordinals", std::to_string(static_cast<int>(found["recipes"][0]["occurrences"][0].number()))});
    // One anchor part and the ordinals make 2 + 2 = 4 arguments. Fewer means that find returned no
    // anchor; the failure is recorded and the caller still gets its list.
    EXPECT_FALSE(args.size() < 4) << "no text recipe for row " << row;
    return args;
  };
  // Row 5: its value's anchor, and a change anchor its page lacks.
  const std::string value5 = Planted(whole_, 5)["value"].Bytes().substr(0, static_cast<size_t>(RowRecipe(5).cap));
  std::vector<std::string> mend5{"mend", "--row", "5", "--kind", "text", "--change-anchor", "no such anchor"};
  const std::vector<std::string> anchor5 = bestAnchor(5, value5, TempFile("partial5.html", ServerPage(5)));
  mend5.insert(mend5.end(), anchor5.begin(), anchor5.end());
  // The last argument is the value's occurrence, so an occurrence of 3 becomes "3,1": the third
  // match for the value and the first for the change. This has to follow the insertion above,
  // since before it the last argument is the change anchor.
  mend5.back() += ",1";
  // Row 19: its value's anchor with a cap that would end the cut on the decimal point,
  // so that it cuts nothing.
  const std::string value19 = Planted(whole_, 19)["value"].Bytes();
  const size_t point = value19.find('.');
  ASSERT_NE(point, std::string::npos) << value19;
  // The point's position counts from 0, so a cap one larger ends exactly on the point. For
  // "1234.56" the position is 4 and a cap of 5 leaves "1234.".
  std::vector<std::string> mend19{"mend", "--row", "19", "--kind", "text", "--cap", std::to_string(point + 1)};
  const std::vector<std::string> anchor19 = bestAnchor(19, value19, TempFile("partial19.html", ServerPage(19)));
  mend19.insert(mend19.end(), anchor19.begin(), anchor19.end());
  // Row 20: its own table recipe with such a cap, which cuts the point too: no number.
  const std::string value20 = Planted(whole_, 20)["value"].Bytes();
  const size_t point20 = value20.find('.');
  ASSERT_NE(point20, std::string::npos) << value20;
  // The same calculation as for row 19, but the row keeps its built-in kind and ordinals. A text
  // recipe refuses to cut at such a cap, while this recipe cuts the text and has it rejected
  // afterwards, hence the two different stops checked below.
  const std::vector<std::string> mend20{"mend", "--row", "20", "--cap", std::to_string(point20 + 1)};
  const std::string row5 = TempFile("partial-row5.reg", Tool(mend5).out), row19 = TempFile("partial-row19.reg", Tool(mend19).out),
                    row20 = TempFile("partial-row20.reg", Tool(mend20).out);

  const Json doc = Json::Parse(Tool({"check", "--json", "--proxy", HostPort(whole_), "--overrides", row5, "--overrides", row19,
                                     "--overrides", row20}).out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  EXPECT_EQ(doc["rows"][4]["state"].str(), "broken");
  EXPECT_EQ(doc["rows"][4]["value"].str(), value5) << "the plug-in renews the value";
  // The value was already cut when the walk stopped, so the row has a value and a stop at the same
  // time. A reader of the JSON must not take a present value as proof that the row is whole.
  EXPECT_EQ(doc["rows"][4]["stopped"]["part"].str(), "change");
  EXPECT_EQ(doc["rows"][18]["state"].str(), "broken");
  EXPECT_EQ(doc["rows"][18]["stopped"]["stop"].str(), "cap_refused");
  EXPECT_TRUE(doc["rows"][18]["value"].isNull()) << "the slot keeps its text";
  EXPECT_EQ(doc["rows"][19]["state"].str(), "broken");
  EXPECT_EQ(doc["rows"][19]["stopped"]["stop"].str(), "not_a_number");
  EXPECT_TRUE(doc["rows"][19]["value"].isNull()) << "the slot keeps its text";
  // 45 rows less the three overridden here; the other rows must not be affected by the overrides.
  EXPECT_EQ(doc["summary"]["whole"].number(), 42);

  const Outcome text = Tool({"check", "--proxy", HostPort(whole_), "--overrides", row5, "--overrides", row19, "--overrides", row20});
  for (const std::string& part :
       {"broken  change: the page holds 0 of the 1 occurrence of the anchor sought; the value \"" + value5 +
            "\" is renewed, the change is not (drawn gray as stale)",
        "broken  value: the cap " + std::to_string(point + 1) + " would leave \"" + value19.substr(0, point + 1) +
            "\", ending on a separator: not the page's number, so nothing is cut",
        "broken  value cut as \"" + value20.substr(0, point20 + 1) + "\", which is no number: the plug-in keeps the slot's text"})
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
}

TEST_F(QuoteServerTest, CheckCountsFailedDownloadsApartFromBrokenRecipes) {
  std::set<int> cut;
  for (int row = 1; row < kCatalogueRows; ++row)
    if (!Planted(cut_, row)["complete"].boolean()) cut.insert(row);
  // Rows 16 and 17 are given faults below. If one of them also had a cut page it would be counted
  // under two headings, and the sums built on 44 would be wrong.
  ASSERT_EQ(cut.count(16) + cut.count(17), 0u);
  // On the server with cut pages: row 17's page never answers, row 16's comes with 404.
  const std::string faults = OverridesFile(
      "faults.reg", "\"SourceAddress17\"=\"http://quotes.test/_fault/never-answer/index.htm\"\r\n"
                    "\"SourceAddress16\"=\"http://quotes.test/_fault/status/404" + TargetOf(16) + "\"\r\n");
  // The short timeout limits how long the run waits for the row whose server does not answer.
  const Outcome o = Tool({"check", "--json", "--proxy", HostPort(cut_), "--timeout", "1", "--overrides", faults});
  // With both broken rows and a failed download in one run, the failed download decides the exit
  // status.
  EXPECT_EQ(o.status, kExitDownload) << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  EXPECT_EQ(doc["rows"][16]["state"].str(), "failed");
  EXPECT_NE(doc["rows"][16]["error"].str().find("timed out"), std::string::npos);
  EXPECT_EQ(doc["rows"][15]["state"].str(), "whole");
  // A 404 does not make the row fail: the body that came with it is the row's page, and the recipe
  // completes on it.
  EXPECT_EQ(doc["rows"][15]["http_status"].number(), 404);
  EXPECT_EQ(doc["summary"]["failed"].number(), 1);
  EXPECT_EQ(doc["summary"]["broken"].number(), static_cast<int64_t>(cut.size()));
  // One row of the 45 failed, so 44 are left to divide between whole and broken: with 5 cut pages,
  // 39 are whole.
  EXPECT_EQ(doc["summary"]["whole"].number(), static_cast<int64_t>(44 - cut.size()));

  const Outcome text = Tool({"check", "--proxy", HostPort(cut_), "--timeout", "1", "--overrides", faults});
  EXPECT_EQ(text.status, kExitDownload);
  const std::string summary = "\n45 rows: " + std::to_string(44 - cut.size()) + " whole, " + std::to_string(cut.size()) +
                              " broken, 1 failed\n";
  EXPECT_NE(text.out.find(summary), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("; HTTP 404 (overridden: address)\n"), std::string::npos) << text.out;
}

// Pages whose structure changed: the built-in recipes of rows 13, 24 and 2 complete on
// them, but cut texts that are no numbers, and check names those rows broken.
TEST_F(QuoteServerTest, CheckNamesRowsThatCutNoNumberBroken) {
  // Sends three rows to changed versions of their pages. Rows 13 and 24 have complete addresses,
  // while row 2's is a prefix to which the stock code is added, so it ends right after "s=".
  const std::string redesigned = OverridesFile(
      "redesigned.reg", "\"SourceAddress13\"=\"http://quotes.test/_fault/redesign" + TargetOf(13) + "\"\r\n"
                        "\"SourceAddress24\"=\"http://quotes.test/_fault/redesign" + TargetOf(24) + "\"\r\n"
                        "\"SourceAddress2\"=\"http://quotes.test/_fault/redesign/q?s=\"\r\n");
  const Outcome o = Tool({"check", "--json", "--proxy", HostPort(whole_), "--overrides", redesigned, "--code-us", "AAPL"});
  EXPECT_EQ(o.status, kExitNegative) << o.err;
  const Json doc = Json::Parse(o.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  for (int row : {2, 13, 24}) {
    const Json& r = doc["rows"][static_cast<size_t>(row - 1)];
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(r["state"].str(), "broken");
    // The walk reached its end here, unlike on a cut page, so the reason is the text it cut. This
    // stop is what separates a changed page from one that was cut short.
    EXPECT_EQ(r["stopped"]["stop"].str(), "not_a_number");
  }
  EXPECT_EQ(doc["summary"]["broken"].number(), 3);
  EXPECT_EQ(doc["summary"]["whole"].number(), 42);
  const Outcome text = Tool({"check", "--proxy", HostPort(whole_), "--overrides", redesigned});
  EXPECT_NE(text.out.find(", which is no number"), std::string::npos) << text.out;
}

// Declared ahead of the next test, which uses it; the definition follows that test.
std::string FileBytes(const std::string& path);

TEST_F(QuoteServerTest, FetchSavesTheBodyAsItCame) {
  // Creates the file empty. Whatever is in it after the run was written by --save.
  const std::string file = TempFile("saved.html", "");
  for (const std::string address : {"http://quotes.test/index.htm"}) {
    SCOPED_TRACE(address);
    const Outcome o = Tool({"fetch", "--json", "--row", "17", "--proxy", HostPort(whole_), "--address", address,
                            "--save", file});
    // Status 0 and the negative status are both accepted: the page is saved once it has arrived,
    // whether or not the recipe completes on it.
    EXPECT_NE(o.status, kExitDownload) << o.err;
    const Json doc = Json::Parse(o.out);
    // Opened in binary mode, so the byte count is not altered by a translation of line ends.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string saved;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) saved.append(buffer, n);
    std::fclose(f);
    EXPECT_EQ(static_cast<int64_t>(saved.size()), doc["bytes"].number());
    // Walked again from the file, the page gives what the download's walk gave.
    const Outcome again = Tool({"explain", "--row", "17", "--json", file});
    // Saving must lose nothing that the walk depends on, so the same row on the saved file has to
    // end in the same status and the same value as the download did.
    EXPECT_EQ(again.status, o.status);
    EXPECT_EQ(Json::Parse(again.out)["value"].Bytes(), doc["value"].Bytes());
  }
  // A body cut short is a failed download: the page saved before stays as it was.
  const std::string before = FileBytes(file);
  const Outcome cut = Tool({"fetch", "--row", "17", "--proxy", HostPort(whole_), "--address",
                            "http://quotes.test/_fault/close-mid-body/index.htm", "--save", file});
  EXPECT_EQ(cut.status, kExitDownload) << cut.err;
  EXPECT_EQ(FileBytes(file), before);
  // The directory does not exist, so the download succeeds and the writing fails. The run then has
  // to end with an error and not as if the page had been kept.
  const Outcome bad = Tool({"fetch", "--row", "17", "--proxy", HostPort(whole_), "--save", "/nonexistent/dir/page.html"});
  EXPECT_EQ(bad.status, kExitUnreadable);
  EXPECT_NE(bad.err.find("cannot write /nonexistent/dir/page.html"), std::string::npos) << bad.err;
}

// Returns the file's contents unchanged. A file that cannot be opened gives an empty string, so a
// caller cannot tell a missing file from an empty one by the result.
std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// find --mend N on pages that fetch --save wrote for a row: refused for another row's
// page (unless it is the same page, or --force), and for another stock code's.
TEST_F(QuoteServerTest, FindMendRefusesAPageSavedForAnotherRowOrCode) {
  // Saves row's page (with a code) and reads the numbers a walk of its own recipe cuts.
  struct Saved {
    std::string page, value, change;
  };
  // Downloads a row's page with --save and then runs explain on the saved file, to learn which
  // value and change the row's own recipe cuts from it. The cases below can then ask find for
  // numbers that are known to be on the page.
  auto save = [&](const std::string& name, int row, const std::vector<std::string>& more) {
    Saved s{TempFile(name, ""), "", ""};
    std::vector<std::string> args{"fetch", "--row", std::to_string(row), "--proxy", HostPort(whole_), "--save", s.page};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(Tool(args).status, kExitDone);
    std::vector<std::string> explain{"explain", "--json", "--row", std::to_string(row), s.page};
    // For a stock row the code is the second of the extra options, after "--code". at() throws if
    // a stock row is saved without a code, where an index would read past the end.
    if (row <= 3) explain.insert(explain.end(), {"--code", more.at(1)});
    const Json doc = Json::Parse(Tool(explain).out);
    s.value = doc["value"].Bytes();
    s.change = doc["change"].Bytes();
    return s;
  };
  const Saved dax = save("dax.html", 13, {});
  const Saved nikkei = save("nikkei.html", 4, {});
  const Saved aapl = save("aapl.html", 2, {"--code", "AAPL"});
  // The same bytes without the file beside them: read as before.
  const std::string bare = TempFile("bare.html", FileBytes(dax.page));

  const struct {
    const char* name;
    // A reference to one of the pages saved above, which therefore have to outlive the table.
    const Saved& saved;
    std::vector<std::string> options;
    std::string page;  // "" for the saved one
    int status;
    std::vector<std::string> says;  // on standard error
  } kCases[] = {
      {"its own row", dax, {"--mend", "13"}, "", kExitDone, {}},
      {"another row", dax, {"--mend", "12"}, "", kExitUsage,
       {"dax.html was saved by fetch --row 13 from http://de.moneycentral.msn.com/investor/market/leading.asp: it is "
        "row 13's page, not row 12's. Fetch row 12's page (tickerlet-recipe fetch --row 12 --save row12.html)",
        "or give --force to mend row 12 from this page all the same"}},
      {"another row, --force", dax, {"--mend", "12", "--force"}, "", kExitDone,
       {"note: ", " came from http://de.moneycentral.msn.com/investor/market/leading.asp, not from row 12's own address "
                  "http://moneycentral.msn.com/scripts/webquote.dll?iPage=qd&Symbol=%24INX"}},
      {"another row without the file beside the page", dax, {"--mend", "12"}, bare, kExitDone, {}},
      {"a row that reads the same page", nikkei, {"--mend", "5"}, "", kExitDone, {}},
      {"its own code", aapl, {"--mend", "2", "--code", "aapl"}, "", kExitDone, {}},
      {"no code given", aapl, {"--mend", "2"}, "", kExitDone, {}},
      {"another code", aapl, {"--mend", "2", "--code", "MSFT"}, "", kExitUsage,
       {"it is the page of the code AAPL, not of MSFT. Fetch it (tickerlet-recipe fetch --row 2 --code MSFT --save row2.html)",
        "--force"}},
      {"another code, --force", aapl, {"--mend", "2", "--code", "MSFT", "--force"}, "", kExitDone, {}},
      {"another stock row", aapl, {"--mend", "3"}, "", kExitUsage, {"it is row 2's page, not row 3's"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"find", "--value", c.saved.value, "--change", c.saved.change};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The options are followed by the page: the saved one, or the copy if the case names it. The
    // value and change come from the saved page in both cases, as the bytes are equal.
    args.push_back(c.page.empty() ? c.saved.page : c.page);
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status == kExitDone) {
      // A successful run puts the overrides file on standard output from its very first byte.
      // Notes and warnings must go to standard error, or the redirected file would not begin with
      // its header.
      EXPECT_EQ(o.out.find("Windows Registry Editor Version 5.00\r\n"), 0u) << o.out;
      // The best recipe of a classic page counts: find says so, and nothing else.
      if (c.says.empty())
        EXPECT_EQ(o.err.rfind("tickerlet-recipe find: warning: this recipe does not name the number: it counts to it (", 0), 0u)
            << o.err;
    } else {
      // A refusal prints no overrides file, so a redirected output cannot be applied to the wrong
      // row by mistake.
      EXPECT_EQ(o.out, "");
    }
    for (const std::string& part : c.says) EXPECT_NE(o.err.find(part), std::string::npos) << part << "\n" << o.err;
  }

  // The row's page from another address: mended all the same, with a note; the file
  // stores that address only when asked to.
  const std::string moved = "http://quotes.test/_fault/delay/1/investor/market/leading.asp";
  const Saved elsewhere = save("moved.html", 13, {"--address", moved});
  const Outcome noted = Tool({"find", "--value", elsewhere.value, "--change", elsewhere.change, "--mend", "13", elsewhere.page});
  EXPECT_EQ(noted.status, kExitDone) << noted.err;
  // The address a page was fetched from is not taken over silently: the overrides file changes the
  // recipe and leaves the row's own address in force.
  EXPECT_EQ(noted.out.find("SourceAddress"), std::string::npos);
  EXPECT_NE(noted.err.find("note: " + elsewhere.page + " came from " + moved +
                           ", not from row 13's own address http://de.moneycentral.msn.com/investor/market/leading.asp"),
            std::string::npos) << noted.err;
  const Outcome stored = Tool({"find", "--value", elsewhere.value, "--change", elsewhere.change, "--mend", "13", "--address",
                               moved, elsewhere.page});
  EXPECT_EQ(stored.status, kExitDone) << stored.err;
  EXPECT_NE(stored.out.find("\"SourceAddress13\"=\"" + moved + "\""), std::string::npos);
  // Once the same address is given with --address it is stored, and the note about the difference
  // has no more purpose.
  EXPECT_EQ(stored.err.find("note: "), std::string::npos) << stored.err;

  // find and explain show where the page came from.
  const Json listed = Json::Parse(Tool({"find", "--json", "--value", dax.value, "--change", dax.change, dax.page}).out);
  EXPECT_EQ(listed["saved"]["row"].number(), 13);
  EXPECT_EQ(listed["saved"]["address"].str(), "http://de.moneycentral.msn.com/investor/market/leading.asp");
  // explain changes nothing, so it does not refuse another row's page as find --mend does: it
  // shows the origin, warns and goes on.
  const Outcome explained = Tool({"explain", "--row", "12", dax.page});
  EXPECT_NE(explained.out.find("(saved by fetch --row 13 from http://de.moneycentral.msn.com/investor/market/leading.asp)\n"),
            std::string::npos) << explained.out;
  EXPECT_NE(explained.err.find("warning: " + dax.page + " was saved by fetch --row 13"), std::string::npos) << explained.err;
}

// The TLS listeners: localhost's certificate from the test CA, one for another host name,
// and one from an unknown CA.
class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    good_ = FixturePort("tls-localhost", "tls-port");
    wrongHost_ = FixturePort("tls-wrong-host", "tls-port");
    untrusted_ = FixturePort("tls-untrusted", "tls-port");
    // The plain HTTP port of the same server as good_. It serves for reading the planted numbers
    // and as a proxy, without a certificate being involved.
    plain_ = FixturePort("tls-localhost");
    if (!good_ || !wrongHost_ || !untrusted_ || !plain_) GTEST_FAIL() << "the TLS fixtures are not running (run through ctest)";
  }
  static std::string Address(int port) { return "https://localhost:" + std::to_string(port) + "/index.htm"; }
  const std::string ca_ = std::string(RECIPE_FIXTURES) + "/certs/ca.pem";
  int good_ = 0, wrongHost_ = 0, untrusted_ = 0, plain_ = 0;
};

TEST_F(TlsTest, FetchesOverHttpsWithThePrivateCa) {
  // Read over plain HTTP from the same server, so a wrong value points at the download over TLS
  // and not at the expectation.
  const std::string value = Planted(plain_, 17)["value"].Bytes().substr(0, 9);
  const Outcome o = Tool({"fetch", "--json", "--row", "17", "--address", Address(good_), "--cacert", ca_});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  const Json doc = Json::Parse(o.out);
  EXPECT_EQ(doc["request"]["http_status"].number(), 200);
  EXPECT_EQ(doc["request"]["targets"][0].str(), "/index.htm");
  EXPECT_EQ(doc["value"].Bytes(), value);

  // An overridden address may be https:// too.
  const std::string file = OverridesFile("tls.reg", "\"SourceAddress17\"=\"" + Address(good_) + "\"\r\n");
  const Outcome overridden = Tool({"fetch", "--json", "--row", "17", "--overrides", file, "--cacert", ca_});
  EXPECT_EQ(overridden.status, kExitDone) << overridden.err;
  // The same value through an address that comes from an overrides file: --cacert has to apply
  // there just as it does to --address.
  EXPECT_EQ(Json::Parse(overridden.out)["value"].Bytes(), value);
}

// fetch --save writes PAGE.source beside the page, and replaces it with the page.
TEST_F(TlsTest, FetchSaveWritesWhereThePageCameFromBesideIt) {
  const std::string page = TempFile("where.html", "");
  const std::string proxy = "127.0.0.1:" + std::to_string(plain_);
  // Starts as plain HTTP and is redirected to the TLS port, so the address asked for and the one
  // that answered differ and both have to appear in the record.
  const std::string redirected = "http://localhost:" + std::to_string(plain_) + "/_fault/to-https/index.htm";
  const std::string header = "# tickerlet-recipe fetch --save: where the page beside this file came from\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    // The complete contents expected in the record, compared byte for byte. The code line appears
    // for stock rows alone, and address-from says whether the address came from the row, the
    // overrides or --address.
    std::string source;
  } kCases[] = {
      {"a stock row with its code", {"--row", "2", "--code", "AAPL", "--proxy", proxy},
       header + "row: 2\ncode: AAPL\naddress: " + RowAddress(2, "AAPL").value() + "\nfinal-address: " +
           RowAddress(2, "AAPL").value() + "\naddress-from: row\n"},
      {"a stock row without --code: check's code", {"--row", "2", "--proxy", proxy},
       header + "row: 2\ncode: MSFT\naddress: " + RowAddress(2, "MSFT").value() + "\nfinal-address: " +
           RowAddress(2, "MSFT").value() + "\naddress-from: row\n"},
      {"an overridden address, redirected", {"--row", "17", "--overrides", OverridesFile("moved.reg", "\"SourceAddress17\"=\"" + redirected + "\"\r\n"), "--cacert", ca_},
       header + "row: 17\naddress: " + redirected + "\nfinal-address: " + Address(good_) + "\naddress-from: overrides\n"},
      {"--address", {"--row", "13", "--address", Address(good_), "--cacert", ca_},
       header + "row: 13\naddress: " + Address(good_) + "\nfinal-address: " + Address(good_) + "\naddress-from: --address\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"fetch", "--save", page};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Tool(args);
    // Some cases fetch a page that is not the row's own, so its recipe need not complete there.
    // The record depends on the page having arrived, not on the verdict.
    EXPECT_NE(o.status, kExitDownload) << o.err;
    // The cases share one file name, so each run finds the record of the one before. An exact
    // match shows that the old record was replaced and not added to.
    EXPECT_EQ(FileBytes(page + ".source"), c.source);
  }
  // No page written, no file beside it.
  const std::string failed = TempFile("failed.html", "");
  EXPECT_EQ(Tool({"fetch", "--row", "17", "--address", Address(untrusted_), "--cacert", ca_, "--save", failed}).status, kExitDownload);
  // A null pointer means that no such file can be opened. A record without its page would describe
  // whatever file stood there before.
  EXPECT_EQ(std::fopen((failed + ".source").c_str(), "rb"), nullptr);
}

TEST_F(TlsTest, ACertificateThatFailsTheCheckFailsTheDownload) {
  const struct {
    const char* name;
    int port;
    // Whether --cacert is passed. The first case leaves it out against the good server, so the
    // certificate is valid but its issuer is not known to the tool.
    bool withCa;
    std::vector<const char*> says;
  } kCases[] = {
      // The test CA is in no trust store but the file given (the system's CAs, or none).
      {"no --cacert", good_, false, {"certificate"}},
      {"another host's certificate", wrongHost_, true, {"the server's certificate failed the check: ", "host name"}},
      {"an unknown CA", untrusted_, true, {"the server's certificate failed the check: ", "issuer"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"fetch", "--row", "17", "--address", Address(c.port)};
    if (c.withCa) args.insert(args.end(), {"--cacert", ca_});
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, kExitDownload) << o.out;
    EXPECT_NE(o.err.find("download failed: "), std::string::npos) << o.err;
    for (const char* part : c.says) EXPECT_NE(o.err.find(part), std::string::npos) << part << "\n" << o.err;
    // The connection has to be given up before a page is read, so no walk may appear in the
    // output.
    EXPECT_EQ(o.out.find("recipe:"), std::string::npos) << "nothing to walk";
  }
}

// --cacert trusts that file alone. The system's CA directory is stood in for by a
// directory bound over /etc/ssl/certs in a mount namespace of the tool's own (unshare),
// holding the test CA hashed as OpenSSL looks it up and a bundle of the other CA: without
// --cacert the test CA is trusted through the directory; with a file of the other CA it
// must not be.
TEST_F(TlsTest, CacertTrustsOnlyTheFileNotTheSystemsCaDirectory) {
  // Tries the namespace with a harmless command first. Where the system forbids it the test is
  // skipped, since the failure would say nothing about the tool.
  if (RunProgram({"/usr/bin/unshare", "-rm", "true"}).status != 0) GTEST_SKIP() << "no mount namespace here (unshare -rm)";
  const std::string untrustedCa = std::string(RECIPE_FIXTURES) + "/certs/untrusted-ca.pem";
  // OpenSSL finds a CA in a directory by file name: the hash of the certificate's subject followed
  // by ".0". The openssl program computes that hash here, and its first output line becomes the
  // name.
  const Outcome hash = RunProgram({"/usr/bin/openssl", "x509", "-hash", "-noout", "-in", ca_});
  ASSERT_EQ(hash.status, 0) << hash.err;
  auto read = [](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[4096];
    // A file that could not be opened leaves f null; the condition tests that before reading, and
    // the result is then an empty string.
    for (size_t n; f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    if (f) std::fclose(f);
    return bytes;
  };
  // mkdtemp replaces the six X characters in place with a unique ending. It needs a writable
  // buffer, so it gets the string's own data, and afterwards dir holds the real name.
  std::string dir = ::testing::TempDir() + "recipe-system-cas-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::ofstream(dir + "/" + hash.out.substr(0, hash.out.find('\n')) + ".0", std::ios::binary) << read(ca_);
  // The bundle holds the other CA on purpose. The test CA can then be found through the hashed
  // file name alone, which is the lookup this test is about.
  std::ofstream(dir + "/ca-certificates.crt", std::ios::binary) << read(untrustedCa);
  auto fetch = [&](std::vector<std::string> extra) {
    // In "sh -c" the first argument after the script becomes $0 and the rest become "$@". So dir
    // is what gets mounted, and exec then replaces the shell with the tool, whose exit status
    // RunProgram receives. The mount exists in the new namespace and leaves the system's own
    // directory alone.
    std::vector<std::string> args{"/usr/bin/unshare", "-rm", "/bin/sh", "-c", "mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"", dir,
                                  RECIPE_TOOL, "fetch", "--row", "17", "--address", Address(good_)};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(args);
  };
  const Outcome system = fetch({});
  // The necessary counterpart to the next run: it proves that the prepared directory really makes
  // the test CA trusted. Without it, the refusal below could be due to a directory that was not
  // used.
  EXPECT_EQ(system.status, kExitDone) << system.err;
  const Outcome file = fetch({"--cacert", untrustedCa});
  EXPECT_EQ(file.status, kExitDownload) << file.out;
  EXPECT_NE(file.err.find("the server's certificate failed the check: "), std::string::npos) << file.err;
}

// A server in this process that records each request and answers from a table.
class RecordingServer {
 public:
  struct Seen {
    std::string target, host, userAgent, accept;
  };
  explicit RecordingServer(std::string body = "<table><td>4.25</td><td>+0.5</td></table>") : body_(std::move(body)) {
    // Runs before routing and deals with the request completely, so no routes are needed and
    // targets of any form reach it, including the full addresses that a proxy is sent.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's threads while a test may be calling seen(), so both take
      // the same mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back({req.target, req.get_header_value("Host"), req.get_header_value("User-Agent"),
                       req.get_header_value("Accept")});
      // Has to come before the test for "/moved", which is contained in this path and would
      // otherwise answer with the ordinary redirect.
      if (req.target.find("/moved-hostile") != std::string::npos) {
        res.status = 302;
        res.set_header("Location", "http://elsewhere.test/\x1b[31mred\x07");
      } else if (req.target.find("/moved") != std::string::npos) {
        res.status = 302;
        res.set_header("Location", "http://elsewhere.test/final?x=1");
      } else {
        res.set_content(body_, "text/html");
      }
      // Tells httplib that the response is finished. Otherwise it would go on to look for a route,
      // and none is registered.
      return httplib::Server::HandlerResponse::Handled;
    });
    // Bound means listening: connections wait in the backlog until the thread accepts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The thread starts in the constructor's body, after all members have been initialised, so
    // mutex_ and seen_ are ready for it even though they are declared after thread_.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~RecordingServer() {
    // stop() makes listen_after_bind return, so it has to come before join(), which would
    // otherwise wait without end. The join in turn is needed because destroying a thread that is
    // still joinable ends the program.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can go through it while further requests
    // are being recorded.
    return seen_;
  }

 private:
  const std::string body_;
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
  // Without a "#", find gives npos and substr keeps the whole url. The fragment is dropped because
  // a client does not send it to the server.
  return url.substr(0, url.find('#'));
}

std::string CatalogueHost(int row) {
  const std::string url = CatalogueUrl(row);
  return url.substr(7, url.find('/', 7) - 7);  // after "http://"
}

// fetch and check judge each row by one walk: whole (fetch exits 0) or broken (1). On
// whole pages and overridden rows that refuse a cut or renew one number of two, on cut
// pages, and on pages that changed, where the built-in recipes cut texts that are no
// numbers (the plug-in shows them unstaled, but the recipe no longer fits).
TEST_F(QuoteServerTest, FetchAndCheckJudgeEveryRowAlike) {
  // Builds a page large enough for the built-in recipes to find their way to some cell. Each of
  // the 40 tables holds 1 + 40 * 3 = 121 cells, and their texts mix digits, words and fragments of
  // markup, so that what gets cut is not a number.
  std::string changed;
  for (int t = 0; t < 40; ++t) {
    changed += "<table><tr><td>Last Trade: 1.96 doll</td>";
    for (int c = 0; c < 40; ++c) changed += "<td><b>1.96 doll</b></td><td>-3m):</td><td>.gif\" wid</td>";
    changed += "</tr></table>\n";
  }
  RecordingServer redesigned(changed);
  // Gives the server with whole pages two rows that go wrong in different ways: row 13 gets a
  // changed page, and row 5 a text recipe whose value anchor is common while its change anchor
  // does not occur.
  const std::string overrides = OverridesFile(
      "alike.reg", "\"SourceAddress13\"=\"http://quotes.test/_fault/redesign" + TargetOf(13) + "\"\r\n"
                   "\"SourceKind5\"=\"text\"\r\n\"SourceAnchor5\"=\"<td\"\r\n\"SourceChangeAnchor5\"=\"no such anchor\"\r\n"
                   "\"SourceOrdinals5\"=\"1,1\"\r\n");
  const struct {
    const char* name;
    std::vector<std::string> options;
  } kServers[] = {
      {"whole pages, some rows overridden", {"--proxy", HostPort(whole_), "--overrides", overrides}},
      {"cut pages", {"--proxy", HostPort(cut_)}},
      {"pages that changed", {"--connect-to", HostPort(redesigned.port())}},
  };
  // Also makes sure that the servers above still produce each kind of outcome. If a fixture
  // changed so that one kind no longer came up, the comparison at the end would fail.
  std::set<std::string> seen;  // the kinds of judgement met, so that each case is tried
  for (const auto& server : kServers) {
    SCOPED_TRACE(server.name);
    std::vector<std::string> check{"check", "--json"};
    check.insert(check.end(), server.options.begin(), server.options.end());
    const Json checked = Json::Parse(Tool(check).out);
    ASSERT_EQ(checked["rows"].size(), 45u) << checked.error();
    for (int row = 1; row < kCatalogueRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      // The line that check printed for this row. The fetch below has the same options, so the
      // address, the verdict and the texts cut have to agree.
      const Json& line = checked["rows"][static_cast<size_t>(row - 1)];
      // Without --code, fetch takes check's code.
      std::vector<std::string> fetch{"fetch", "--json", "--row", std::to_string(row)};
      fetch.insert(fetch.end(), server.options.begin(), server.options.end());
      const Outcome o = Tool(fetch);
      const Json doc = Json::Parse(o.out);
      EXPECT_EQ(doc["source"]["address"].str(), line["address"].str());
      const bool whole = line["state"].str() == "whole";
      // fetch has two outcomes for a page that arrived, and they have to follow check's state:
      // whole gives the status for done, and a broken row the negative one. A failed download
      // would not match either, so it shows up here too.
      EXPECT_EQ(o.status, whole ? kExitDone : kExitNegative) << line["state"].str() << " " << line["stopped"]["reason"].str();
      EXPECT_EQ(doc["whole"].boolean(), whole);
      EXPECT_EQ(doc["value"].Bytes(), line["value"].Bytes());
      EXPECT_EQ(doc["change"].Bytes(), line["change"].Bytes());
      if (whole) {
        seen.insert("whole");
      } else if (!doc["not_a_number"].isNull()) {
        // Its text says so, once.
        if (!seen.insert("built-in cut no number").second) continue;
        std::vector<std::string> text(fetch);
        // Removes the second argument, which is "--json" in the list built above. Putting another
        // argument before it would remove the wrong one.
        text.erase(text.begin() + 1);  // --json
        const std::string out = Tool(text).out;
        EXPECT_NE(out.find("\" is no number: the recipe no longer fits the page (the plug-in shows the text all the same)\n"),
                  std::string::npos) << out;
      } else if (!doc["value_refused"].isNull() || !doc["change_refused"].isNull()) {
        seen.insert("override's cut refused");
      } else {
        // Reached when no cut was refused and the walk simply stopped: either one of the two
        // numbers had been renewed by then, or none.
        seen.insert(doc["value_renewed"].boolean() || doc["change_renewed"].boolean() ? "one number of two" : "nothing cut");
      }
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"whole", "built-in cut no number", "override's cut refused", "one number of two",
                                         "nothing cut"}));
}

TEST(FetchRequestTest, SendsTheTargetAndHeadersThePluginSends) {
  RecordingServer server;
  // Given to the tool as --connect-to or as --proxy. The first changes where the connection goes
  // and leaves the request as it would be for the real host; the second makes the tool send the
  // full address.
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
    // A leading "+" is replaced by the row's url, and whatever follows it is appended. For row 2
    // the rest is the encoded code: "&" becomes %26, the space %20, "#" %23, "/" %2F, and the two
    // bytes of the last letter %C3%BC.
    const std::string target = c.target[0] == '+' ? CatalogueUrl(c.row) + c.target.substr(1) : c.target;
    SCOPED_TRACE(target);
    // The server keeps its record across the cases, so the count before the run is needed to show
    // that this run sent exactly one request.
    const size_t before = server.seen().size();
    std::vector<std::string> args{"fetch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Tool(args);
    // The server answers with the same small page for each row. Whether a recipe completes on it
    // is beside the point, as long as the download did not fail.
    EXPECT_TRUE(o.status == kExitDone || o.status == kExitNegative) << o.err;
    const std::vector<RecordingServer::Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().target, target);
    // The host of the catalogue's url, although the connection went to this machine. A real server
    // uses this header to choose the site, so the diversion must not change it.
    EXPECT_EQ(seen.back().host, CatalogueHost(c.row));
    EXPECT_EQ(seen.back().userAgent, "tickerlet");
    EXPECT_EQ(seen.back().accept, "*/*");
  }
}

TEST(FetchRequestTest, AnOverriddenStockPrefixIsComposedWithTheCodeAsThePluginComposesIt) {
  RecordingServer server;
  // The override is a prefix that ends in "sym=", and the row remains a stock row: its code is
  // still encoded and appended, just as it is for the built-in address.
  const std::string file = OverridesFile("stock.reg", "\"SourceAddress2\"=\"http://other.test/quote?sym=\"\r\n");
  const Outcome o = Tool({"fetch", "--json", "--row", "2", "--code", "A&B", "--overrides", file, "--connect-to",
                          HostPort(server.port())});
  EXPECT_TRUE(o.status == kExitDone || o.status == kExitNegative) << o.err;
  const std::vector<RecordingServer::Seen> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/quote?sym=A%26B");
  EXPECT_EQ(seen[0].host, "other.test");
  const Json doc = Json::Parse(o.out);
  // The address reported to the user has to be the one that was requested, with the code already
  // encoded, and not the bare prefix from the file.
  EXPECT_EQ(doc["source"]["address"].str(), "http://other.test/quote?sym=A%26B");
  EXPECT_EQ(doc["source"]["override"]["pieces"][0].str(), "address");
}

TEST(FetchRequestTest, FollowsARedirect) {
  RecordingServer server;
  // Row 18 seeks a value and no change, so the last two ordinals are 0. The first three lead to
  // the first cell of the server's small page.
  const Outcome o = Tool({"fetch", "--json", "--row", "18", "--ordinals", "1,1,1,0,0", "--address",
                          "http://quotes.test/moved?a=", "--connect-to", HostPort(server.port())});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  const std::vector<RecordingServer::Seen> seen = server.seen();
  // One request for the address given and one for the address in Location. The second goes to
  // another host name and still arrives here, so --connect-to holds for redirected requests as
  // well.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/moved?a=");
  EXPECT_EQ(seen[1].target, "/final?x=1");
  EXPECT_EQ(seen[1].host, "elsewhere.test");
  const Json doc = Json::Parse(o.out);
  // Index 0 is the address asked for and index 1 the one it led to, so a user can see from where
  // the page finally came.
  EXPECT_EQ(doc["request"]["addresses"][1].str(), "http://elsewhere.test/final?x=1");
  EXPECT_EQ(doc["value"].Bytes(), "4.25");  // row 18's cap is 6
}

// Text from files and servers reaches the terminal with its control bytes escaped, as a
// value's text does: the names of an --overrides file, the lines of a PAGE.source, a
// redirect's Location.
TEST(ToolMessagesTest, EscapeTheControlBytesOfFilesAndServers) {
  RecordingServer server;
  // Has no record beside it, so the cases that test an overrides file get no message about the
  // page's origin.
  const std::string plain = TempFile("plain.html", "<table><td>1</td></table>");
  const std::string page = TempFile("hostile.html", "<table><td>1</td></table>");
  const std::string badRow = TempFile("badrow.html", "<table><td>1</td></table>");
  // Written by hand in the form that fetch --save uses, with control bytes in the code and in both
  // addresses, since the tool would not produce such a record from these tests.
  std::ofstream(page + ".source", std::ios::binary)
      << "row: 2\ncode: AA\x1b[31m\naddress: http://a.test/\x1b[2J\nfinal-address: http://b.test/\x07\n";
  std::ofstream(badRow + ".source", std::ios::binary) << "row: 9\x1b[2J\naddress: http://a.test/\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Two forms appear here. Names, codes and the quoted row line also have their "[" escaped,
    // while key paths and addresses keep it as it is; in both, the control bytes turn into \x and
    // two hex digits.
    std::vector<std::string> shown;  // in the output, as escaped
  } kCases[] = {
      {"a name the plug-in never reads",
       {"explain", "--row", "4", "--overrides", OverridesFile("stray.reg", "\"Source\x1b[2JX\x7f\"=dword:1\r\n"), plain},
       {"no value named \"Source\\x1B\\[2JX\\x7F\""}},
      {"another key's name",
       {"explain", "--row", "4", "--overrides", TempFile("other.reg", kKey + "[HKEY_CURRENT_USER\\Software\\Q\x1b]2;t\x07]\r\n\"A\"=dword:1\r\n"), plain},
       {"[HKEY_CURRENT_USER\\Software\\Q\\x1B]2;t\\x07] is not the settings key"}},
      {"a deleted key's name",
       {"explain", "--row", "4", "--overrides", TempFile("deleted.reg", kKey + "[-HKEY_CURRENT_USER\\Software\\Q\x1b[2J]\r\n"), plain},
       {"[-HKEY_CURRENT_USER\\Software\\Q\\x1B[2J] deletes that key"}},
      {"the code and addresses of a PAGE.source",
       {"explain", "--row", "2", page},
       {"--code AA\\x1B\\[31m from http://a.test/\\x1B[2J, redirected to http://b.test/\\x07"}},
      {"a PAGE.source's row", {"explain", "--row", "4", badRow}, {"\"row: 9\\x1B\\[2J\" is no catalogue row"}},
      {"a redirect's Location",
       {"fetch", "--row", "18", "--address", "http://quotes.test/moved-hostile", "--connect-to", HostPort(server.port())},
       {"redirected: GET /\\x1B[31mred\\x07", "(http://elsewhere.test/\\x1B[31mred\\x07)"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Tool(c.args);
    // Both streams are searched as one text, because the cases differ in where the message
    // appears, and a raw control byte would reach the terminal from either of them.
    const std::string all = o.out + o.err;
    for (const std::string& shown : c.shown) EXPECT_NE(all.find(shown), std::string::npos) << all;
    // Goes through the output byte by byte, so it also covers places that the expected fragments
    // do not mention. A line break is the one control byte allowed. The cast is needed because
    // char may be signed: a byte of UTF-8 text would then be negative and fail the comparison with
    // 0x20.
    for (const char byte : all)
      EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F))
          << "a raw byte " << static_cast<int>(static_cast<unsigned char>(byte)) << " in: " << all;
  }
}

}  // namespace
