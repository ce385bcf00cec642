// The stand-in pages under the plug-in's real scanner: every row reads exactly what was
// planted, at usual magnitudes within its cap; routing, encoding, padding and the
// server-wide incomplete and empty-change choices.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "market.h"
#include "pages.h"
#include "scan_support.h"

namespace {

using namespace quote_server;

// Builds pages with PageOfRow, runs ScanAsPlugin over the HTML and compares the outcome with the
// numbers the page itself records as planted. The row-wide tests run over rows 1 to 45; rows 1 to
// 3 take a stock code, the others an empty one. Routing, percent encoding and padding are checked
// on their own, without building a page. The last groups set server-wide row lists in SiteConfig
// and check both the rows that must change and the rows that must not. No test leaves state for
// another: pages are rebuilt from row, code, minute and config.
constexpr int64_t kMinute = 29000000;  // a Monday afternoon in Tokyo, 2025

// The codes for rows 1 to 3 include text that looks like what the scanner searches for, such as
// "Last Trade" and "<table><td>>a". If a page echoed them unescaped, the scan could stop at the
// echo and not at the planted number. Rows above 3 get one empty code, so loops over the result
// still run once.
std::vector<std::string> CodesOf(int row) {
  if (row > 3) return {""};
  return {"7203", "MSFT", "BRK.B", "SIE.DE", "$GB:FTSE", "Last Trade", "<table><td>>a", "日本 & co"};
}

std::string RowName(const ::testing::TestParamInfo<int>& info) { return "row" + std::to_string(info.param); }

class RowTest : public ::testing::TestWithParam<int> {};
// Range leaves out its end, so the rows are 1 to kCatalogueRows - 1, and RowName gives instances
// such as row16.
INSTANTIATE_TEST_SUITE_P(AllRows, RowTest, ::testing::Range(1, kCatalogueRows), RowName);

// The page's own record is the reference, so no expected price is written down here. A change in
// how numbers are generated passes as long as page and record still agree.
TEST_P(RowTest, RecipeReadsThePlantedNumbers) {
  const int row = GetParam();
  for (const std::string& code : CodesOf(row)) {
    for (const uint64_t seed : {1u, 42u}) {
      // Minutes 1439 and 1440 are the last of one day and the first of the next, as a day has 1440
      // minutes; 0 is the lowest input used.
      for (const int64_t minute : {int64_t{0}, int64_t{1439}, int64_t{1440}, kMinute, kMinute + 1}) {
        SCOPED_TRACE("code \"" + code + "\", seed " + std::to_string(seed) + ", minute " + std::to_string(minute));
        // The braces fill SiteConfig by position: seed, then the incomplete rows, then the
        // empty-change rows. Reordering those members would change what these calls mean.
        const Page page = PageOfRow(row, code, minute, {seed, {}, {}});
        ASSERT_LT(page.html.size(), size_t{kPageChunkMax}) << "the page must fit one read";
        // Checked before at(row), which would throw on a missing row. ASSERT leaves the whole
        // test, so the remaining codes and minutes of this row are then not run.
        ASSERT_TRUE(page.planted.count(row));
        const PlantedNumbers& planted = page.planted.at(row);
        // A change must be recorded exactly when the row's recipe looks for one; a surplus change
        // fails just as a missing one does.
        EXPECT_EQ(RowSeeksChange(row), planted.change.has_value());
        for (const int32_t cap : {6, 9}) {
          // Only stock rows are tried with both caps; the others run once, with 9.
          if (row > 3 && cap == 6) continue;
          EXPECT_EQ(ScanAsPlugin(row, page.html, cap), Expected(row, planted, cap));
        }
      }
    }
  }
}

struct Magnitude {
  double low, high;
  char style;  // 'E' 1,234.56   'G' 1.234,56   'C' 1234,56
};

// Usual levels, winter 2006/07; rates per the site's own convention.
Magnitude MagnitudeOf(int row) {
  // The bounds are inclusive. A row missing from the table makes at() throw, so a new catalogue
  // row needs an entry here, with the style its page uses.
  static const std::map<int, Magnitude> kTable = {
      {1, {4, 850, 'E'}},        {2, {4, 850, 'E'}},         {3, {4, 850, 'G'}},
      {4, {15500, 19000, 'E'}},  {5, {15500, 19000, 'E'}},   {6, {255, 315, 'E'}},
      {7, {255, 315, 'E'}},      {8, {1530, 1870, 'E'}},     {9, {79, 97, 'E'}},
      {10, {11200, 13600, 'E'}}, {11, {2200, 2680, 'E'}},    {12, {1280, 1560, 'E'}},
      {13, {5950, 7250, 'G'}},   {14, {650, 790, 'G'}},      {15, {5000, 6100, 'C'}},
      {16, {5600, 6850, 'E'}},   {17, {18000, 21900, 'E'}},  {18, {112, 125, 'E'}},
      {19, {220, 245, 'E'}},     {20, {14.3, 15.9, 'E'}},    {21, {148, 164, 'E'}},
      {22, {3.4, 3.8, 'E'}},     {23, {0.0083, 0.0086, 'E'}}, {24, {1.93, 1.99, 'E'}},
      {25, {0.126, 0.130, 'E'}}, {26, {1.30, 1.34, 'E'}},    {27, {0.0301, 0.0311, 'E'}},
      {28, {148, 164, 'E'}},     {29, {1.28, 1.36, 'E'}},    {30, {0.65, 0.70, 'E'}},
      {31, {2.5, 2.8, 'E'}},     {32, {0.0125, 0.0138, 'E'}}, {33, {88, 98, 'E'}},
      {34, {0.12, 0.133, 'E'}},  {35, {73, 81, 'E'}},        {36, {3.1, 3.5, 'E'}},
      {37, {77, 86, 'E'}},       {38, {1.85, 2.05, 'E'}},    {39, {0.0070, 0.0078, 'E'}},
      {40, {14.4, 16, 'E'}},     {41, {32, 35.5, 'E'}},      {42, {4.2, 4.7, 'E'}},
      {43, {97, 107, 'E'}},      {44, {5.4, 5.9, 'C'}},      {45, {7.3, 7.6, 'C'}},
  };
  return kTable.at(row);
}

// Turns a page's number into one std::stod can read. With 'G', "1.234,56" loses its point and the
// comma becomes one, giving 1234.56; with 'E' only commas are dropped. With 'C' points stay, so
// "1.234,56" becomes "1.234.56", of which stod uses 5 of 8 characters, and the length check
// reports it. That check is EXPECT because ASSERT needs a function returning void. Text that
// doesn't start with a number makes stod throw.
double Parse(std::string text, char style) {
  std::string plain;
  for (char c : text) {
    if ((style == 'E' && c == ',') || (style == 'G' && c == '.')) continue;
    plain += (style != 'E' && c == ',') ? '.' : c;
  }
  size_t used = 0;
  const double value = std::stod(plain, &used);
  EXPECT_EQ(used, plain.size()) << "not a plain number: " << text;
  return value;
}

// Needed before Parse, which counts a trailing space as an unread character and fails.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Over many days and minutes: the level is the usual one, and the value and the change
// (bar a trailing space) are whole after the cap; stock rows with the narrowest column.
TEST_P(RowTest, NumbersHaveTheirUsualMagnitudeAndFitTheCap) {
  const int row = GetParam();
  const Magnitude m = MagnitudeOf(row);
  const std::vector<std::string> codes = row <= 3 ? std::vector<std::string>{"7203", "MSFT", "BRK.B", "SIE", "VOD.L"}
                                                  : std::vector<std::string>{""};
  const size_t cap = static_cast<size_t>(CapOf(row, 6));
  for (const std::string& code : codes) {
    for (int i = 0; i < 120; ++i) {
      // 120 steps of 997 minutes reach 118643 minutes ahead, about 82 days. As 997 and 1440 share
      // no factor, each step falls on a different minute of the day.
      const int64_t minute = kMinute + 997 * i;
      // Copied, not held by reference: the page is a temporary that is gone at the end of this
      // statement.
      const PlantedNumbers n = PageOfRow(row, code, minute).planted.at(row);
      SCOPED_TRACE("code \"" + code + "\", minute " + std::to_string(minute) + ", value " + n.value);
      const double value = Parse(n.value, m.style);
      EXPECT_GE(value, m.low);
      EXPECT_LE(value, m.high);
      // The value is measured untrimmed, so a trailing space counts against its cap, unlike the
      // change below.
      EXPECT_LE(n.value.size(), cap);
      if (n.change) {
        EXPECT_LE(Trimmed(*n.change).size(), cap) << "change " << *n.change;
        // Keeps the move under 5% of the level in either direction: at a value of 200 the change
        // must stay between -10 and 10, both excluded.
        EXPECT_LT(std::fabs(Parse(Trimmed(*n.change), m.style)), 0.05 * value) << "change " << *n.change;
      }
    }
  }
}

// Collects the distinct results of eight successive minutes and of seeds 1 to 8 in sets, where
// repeats collapse. The "/" keeps value and change apart, so that two different pairs cannot join
// into the same text.
TEST_P(RowTest, NumbersMoveWithTheMinuteAndTheSeed) {
  const int row = GetParam();
  const std::string code = row <= 3 ? "MSFT" : "";
  std::set<std::string> byMinute, bySeed;
  for (int64_t i = 0; i < 8; ++i) {
    const PlantedNumbers n = PageOfRow(row, code, kMinute + i).planted.at(row);
    byMinute.insert(n.value + "/" + n.change.value_or(""));
    const PlantedNumbers s = PageOfRow(row, code, kMinute, {static_cast<uint64_t>(i + 1), {}, {}}).planted.at(row);
    bySeed.insert(s.value + "/" + s.change.value_or(""));
  }
  // A rate shown to four decimals (0.0131 yen a rupiah) moves by a tick or two only.
  const size_t least = RowSeeksChange(row) ? 6 : 2;
  EXPECT_GE(byMinute.size(), least);
  EXPECT_GE(bySeed.size(), least);
}

// Equality of two separate calls shows that a page depends on its arguments and not on the clock
// or on earlier calls.
TEST(PagesTest, SameSeedAndMinuteGiveTheSamePageAnotherMinuteAnother) {
  for (int row = 1; row < kCatalogueRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string code = row <= 3 ? "6758" : "";
    const std::string page = PageOfRow(row, code, kMinute).html;
    EXPECT_EQ(page, PageOfRow(row, code, kMinute).html);
    EXPECT_NE(page, PageOfRow(row, code, kMinute + 1).html);
  }
}

TEST(RoutingTest, EveryRowIsServedByExactlyOnePageKind) {
  // A multiset keeps duplicates, so a row served by two page kinds counts 2 and fails. The kinds
  // are listed by hand: a new one must be added here, or rows that only it serves count 0.
  std::multiset<int> served;
  for (PageKind kind : {PageKind::Quotes, PageKind::UsTrade, PageKind::UsIndexDetail, PageKind::JpLeading,
                        PageKind::DeLeading, PageKind::FrHome, PageKind::HkHome, PageKind::JpRatesMajor,
                        PageKind::JpRatesAsia, PageKind::JpRatesAmericas, PageKind::UsRatesAsia,
                        PageKind::UsRatesMajor, PageKind::FxOverview, PageKind::DkFixing})
    for (int row : RowsServedBy(kind)) served.insert(row);
  for (int row = 1; row < kCatalogueRows; ++row) EXPECT_EQ(served.count(row), 1u) << "row " << row;
  // With rows 1 to 45 present once each, a total of 45 leaves no room for a row number outside the
  // catalogue.
  EXPECT_EQ(served.size(), 45u);
}

struct RouteCase {
  const char* target;
  std::optional<Route> route;
};

TEST(RoutingTest, TargetsMatchOnTheRawPathAndQuery) {
  // The first two targets differ only in the final '?', yet lead to different pages, so a router
  // that dropped an empty query would mix them up. In the symbol cases the fixed part is matched
  // raw and only the code is decoded: "%24GB%3AFTSE" and "$GB:FTSE" give the same code.
  const RouteCase kCases[] = {
      {"/investor/market/leading.asp?", Route{PageKind::JpLeading, ""}},
      {"/investor/market/leading.asp", Route{PageKind::DeLeading, ""}},
      {"/investor/quotes/quotes.asp?Symbol=$GB:FTSE", Route{PageKind::Quotes, "$GB:FTSE"}},
      {"/investor/quotes/quotes.asp?Symbol=%24GB%3AFTSE", Route{PageKind::Quotes, "$GB:FTSE"}},
      {"/investor/quotes/quotes.asp?Symbol=A%26B%20C", Route{PageKind::Quotes, "A&B C"}},
      {"/investor/quotes/quotes.asp?Symbol=", Route{PageKind::Quotes, ""}},
      {"/q?s=MSFT", Route{PageKind::UsTrade, "MSFT"}},
      {"/scripts/webquote.dll?iPage=qd&Symbol=%24INDU", Route{PageKind::UsIndexDetail, "$INDU"}},
      {"/investor/market/rates.asp?Region=4&Compare=7", Route{PageKind::JpRatesAsia, ""}},
      {"/investor/market/rates.asp?Region=4&Compare=1", Route{PageKind::UsRatesAsia, ""}},
      {"/", Route{PageKind::FrHome, ""}},
      {"/index.htm", Route{PageKind::HkHome, ""}},
      {"/QuoteOverview.asp?width=450&height=&css=msn", Route{PageKind::FxOverview, ""}},
      // The fragment of the Danish address is never sent; a stray one is dropped.
      {"/DK?gsProdukt=INF&gsNextObj=Valuta&gsNextAkt=VFList0S&gsSprog=DA&gsBrand=DB"
       "&FixingListegsCurItem=Init&FixingListegsCurItem2=DADKK#", Route{PageKind::DkFixing, ""}},
      // Near misses: the query is matched byte for byte.
      {"/investor/market/rates.asp?Region=4&Compare=2", std::nullopt},
      {"/investor/market/rates.asp?compare=7&region=4", std::nullopt},
      {"/investor/market/leading.aspx", std::nullopt},
      {"/investor/quotes/quotes.asp?symbol=MSFT", std::nullopt},
      {"/q", std::nullopt},
      {"/index.html", std::nullopt},
  };
  for (const RouteCase& c : kCases) {
    const std::optional<Route> got = RouteTarget(c.target);
    EXPECT_EQ(got.has_value(), c.route.has_value()) << c.target;
    // A mismatch in presence is already reported above; this guard keeps an empty optional from
    // being dereferenced.
    if (got && c.route) {
      EXPECT_TRUE(got->kind == c.route->kind) << c.target;
      EXPECT_EQ(got->code, c.route->code) << c.target;
    }
  }
}

// Letters, digits and "-", ".", "_", "~" pass unchanged; other bytes become % and two upper-case
// hex digits. Encoding goes byte by byte, so one Japanese character of three UTF-8 bytes yields
// three escapes.
TEST(RoutingTest, StockTargetsEncodeTheCodeAsThePluginDoes) {
  const std::pair<const char*, const char*> kCases[] = {
      {"7203", "7203"},     {"BRK.B", "BRK.B"},         {"a-z_A~Z", "a-z_A~Z"},
      {"$GB:FTSE", "%24GB%3AFTSE"}, {"A&B C#", "A%26B%20C%23"}, {"日", "%E6%97%A5"},
      {"+/?=%", "%2B%2F%3F%3D%25"},
  };
  for (const auto& [code, encoded] : kCases) {
    EXPECT_EQ(PercentEncode(code), encoded);
    EXPECT_EQ(PercentDecode(encoded), code);
    EXPECT_EQ(RowTarget(1, code), std::string("/investor/quotes/quotes.asp?Symbol=") + encoded);
  }
  // Row 16 has a fixed target: the given code is ignored, and '$' and ':' stay raw, where row 1
  // would send %24 and %3A.
  EXPECT_EQ(RowTarget(16, "ignored"), "/investor/quotes/quotes.asp?Symbol=$GB:FTSE");
  // Malformed escapes come through as they are: "%zz" has no hex digits and "%4" ends one digit
  // short.
  EXPECT_EQ(PercentDecode("%zz%4"), "%zz%4");
}

// Tags are matched in any letter case through the lowered copy, "Last T" only as written, in the
// original text. Lowering touches A to Z alone, so UTF-8 bytes stay intact.
bool HasAnchor(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return lower.find("<table") != std::string::npos || lower.find("<td") != std::string::npos ||
         text.find("Last T") != std::string::npos;
}

// The sizes run from empty to beyond three chunks of 100000 bytes. The scan at the end takes
// 250000 bytes, two full chunks and a half one, and must leave the starting value "old" in place.
TEST(PaddingTest, IsExactlyItsSizeAndHoldsNoAnchor) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{57}, size_t{100000}, size_t{300001}}) {
    const std::string padding = Padding(size, size);
    EXPECT_EQ(padding.size(), size);
    EXPECT_FALSE(HasAnchor(padding));
  }
  // Nothing of it completes a recipe, chunk after chunk.
  for (int row : {2, 4, 18, 44}) EXPECT_EQ(ScanAsPlugin(row, Padding(250000)).value, "old");
}

struct ConfigCase {
  const char* name;
  std::set<int> rows;                          // the server-wide list
  std::vector<std::pair<int, std::string>> hit;    // (row, code) that it changes
  std::vector<std::pair<int, std::string>> spared;  // (row, code) that it leaves alone
};

// GoogleTest finds this overload by the argument's namespace and prints the case name on failure,
// not the raw bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// Rows that share a page are cut together: listing row 4 also hits 5 and 9. Listing row 1 cuts the
// quotes page for any code, so rows 3 and 16 are hit too, while listing row 16 cuts that page only
// when the code is $GB:FTSE, whichever row asks.
const ConfigCase kIncompleteCases[] = {
    {"an index page", {4}, {{4, ""}, {5, ""}, {9, ""}}, {{13, ""}, {10, ""}}},
    {"a stock row, every code", {1}, {{1, "7203"}, {1, "MSFT"}, {3, "X"}, {16, ""}}, {{2, "MSFT"}, {4, ""}}},
    {"the FTSE row's own page only", {16}, {{16, ""}, {1, "$GB:FTSE"}, {3, "$GB:FTSE"}}, {{1, "7203"}, {3, "SIE"}}},
    {"one index detail page", {10}, {{10, ""}}, {{11, ""}, {12, ""}}},
    {"the US trade page", {2}, {{2, "MSFT"}, {2, ""}}, {{1, "MSFT"}}},
    {"two rate pages", {18, 44}, {{21, ""}, {45, ""}}, {{22, ""}, {28, ""}}},
};

class IncompleteTest : public ::testing::TestWithParam<ConfigCase> {};
// Instances are named by index because the case names hold spaces and commas, which GoogleTest
// does not accept in test names.
INSTANTIATE_TEST_SUITE_P(Cases, IncompleteTest, ::testing::ValuesIn(kIncompleteCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_P(IncompleteTest, RowsCutEveryPageTheyFetch) {
  const SiteConfig config{1, GetParam().rows, {}};
  for (const auto& [row, code] : GetParam().hit) {
    SCOPED_TRACE("row " + std::to_string(row) + " code " + code);
    const Page page = PageOfRow(row, code, kMinute, config);
    EXPECT_FALSE(page.complete);
    EXPECT_FALSE(PlantedFor(row, code, kMinute, config).complete);
    // rfind from position 0 can match only at the start, which makes it a prefix test. The whole
    // page uses the default config, so the default seed must give the same page as seed 1 here. An
    // uncut page would pass this line too; the flag and the scan rule that out.
    EXPECT_EQ(PageOfRow(row, code, kMinute).html.rfind(page.html, 0), 0u) << "not a prefix of the page";
    EXPECT_EQ(ScanAsPlugin(row, page.html), (ScanResult{"old", "old", false}));
  }
  for (const auto& [row, code] : GetParam().spared) {
    SCOPED_TRACE("row " + std::to_string(row) + " code " + code);
    const RowReport report = PlantedFor(row, code, kMinute, config);
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(ScanAsPlugin(row, PageOfRow(row, code, kMinute, config).html), Expected(row, report.numbers));
  }
}

// The dash belongs to a block, not to a page. Row 16 and row 1 with $GB:FTSE fetch the same page,
// yet listing row 16 leaves row 1's change alone, whereas cutting the page hits both.
const ConfigCase kEmptyChangeCases[] = {
    {"an index cell two rows share", {4}, {{4, ""}, {5, ""}}, {{6, ""}, {9, ""}, {13, ""}}},
    {"the Tokyo block, every code", {1}, {{1, "7203"}, {1, "MSFT"}}, {{3, "7203"}, {16, ""}, {2, "MSFT"}}},
    {"the London block of the FTSE page", {16}, {{16, ""}}, {{1, "$GB:FTSE"}, {3, "$GB:FTSE"}}},
    {"one index detail page", {10}, {{10, ""}}, {{11, ""}, {12, ""}}},
    {"the trade block", {2}, {{2, "MSFT"}}, {{1, "MSFT"}}},
    {"four layouts at once", {3, 13, 15, 17}, {{3, "SIE"}, {13, ""}, {15, ""}, {17, ""}}, {{1, "SIE"}, {14, ""}}},
};

class EmptyChangeTest : public ::testing::TestWithParam<ConfigCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, EmptyChangeTest, ::testing::ValuesIn(kEmptyChangeCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_P(EmptyChangeTest, RowsReadADashAndStopOthersTheirChange) {
  const SiteConfig config{1, {}, GetParam().rows};
  for (const auto& [row, code] : GetParam().hit) {
    SCOPED_TRACE("row " + std::to_string(row) + " code " + code);
    const RowReport report = PlantedFor(row, code, kMinute, config);
    // Compares an optional with text, so a missing change fails as well: an empty change is
    // recorded as "-", not left out.
    EXPECT_EQ(report.numbers.change, "-");
    // The option must not shift the number sequence: the value has to equal the one made without
    // it.
    EXPECT_EQ(report.numbers.value, PlantedFor(row, code, kMinute, {}).numbers.value);
    EXPECT_EQ(ScanAsPlugin(row, PageOfRow(row, code, kMinute, config).html),
              (ScanResult{report.numbers.value.substr(0, static_cast<size_t>(CapOf(row))), "-", true}));
  }
  for (const auto& [row, code] : GetParam().spared) {
    SCOPED_TRACE("row " + std::to_string(row) + " code " + code);
    const RowReport report = PlantedFor(row, code, kMinute, config);
    EXPECT_EQ(report.numbers.change, PlantedFor(row, code, kMinute, {}).numbers.change);
    EXPECT_EQ(ScanAsPlugin(row, PageOfRow(row, code, kMinute, config).html), Expected(row, report.numbers));
  }
}

// In the record a quote and a backslash are escaped for JSON in the code but percent-encoded in
// the path, as %22 and %5C. Row 44 shows the other branches: the given code is recorded as empty,
// a cut page still lists its value, and a row without a change gives null and not an empty string.
TEST(PlantedJsonTest, RecordsTheNumbersAndTheAddress) {
  const RowReport stock = PlantedFor(2, "A\"B\\C", kMinute, {});
  EXPECT_EQ(PlantedJson(2, "A\"B\\C", kMinute, {}),
            "{\"row\":2,\"code\":\"A\\\"B\\\\C\",\"minute\":29000000,\"path\":\"/q?s=A%22B%5CC\","
            "\"complete\":true,\"value\":\"" + stock.numbers.value + "\",\"change\":\"" + *stock.numbers.change + "\"}");
  const RowReport rate = PlantedFor(44, "", kMinute, {1, {44}, {}});
  EXPECT_EQ(PlantedJson(44, "ignored", kMinute, {1, {44}, {}}),
            "{\"row\":44,\"code\":\"\",\"minute\":29000000,\"path\":\"" + rate.target +
                "\",\"complete\":false,\"value\":\"" + rate.numbers.value + "\",\"change\":null}");
  EXPECT_EQ(rate.target.find('#'), std::string::npos);
}

}  // namespace
