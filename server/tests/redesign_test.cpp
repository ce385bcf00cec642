// The redesigned pages under the plug-in's real walk: every built-in recipe misses its
// number, a recipe search mends every row with more than a new anchor, one row's mend
// mends no row elsewhere, and the numbers and their record stay what they were.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pages.h"
#include "recipe_search.h"
#include "scan_support.h"

namespace {

using namespace quote_server;

constexpr int64_t kMinute = 29000000;

SiteConfig Redesigned(uint64_t seed = 1) {
  SiteConfig config;
  config.seed = seed;
  config.redesign = true;
  return config;
}

// Stock codes whose pages differ in what the code adds: digits, a '.', the index page of
// row 16, a trade label and markup (both escaped).
std::vector<std::string> CodesOf(int row) {
  if (row > 3) return {""};
  return {"7203", "MSFT", "BRK.B", "$GB:FTSE", "Last Trade", "<table><td>>a"};
}

std::string Ordinals(const QuoteSource& s) {
  return std::string(s.scanKind == TradeLabelAnchor ? "trade " : "table ") + std::to_string(s.anchorOrdinal) +
         " " + std::to_string(s.valueCellOrdinal) + " " + std::to_string(s.valueTagEndOrdinal) + " " +
         std::to_string(s.changeCellOrdinal) + " " + std::to_string(s.changeTagEndOrdinal);
}

std::string RowName(const ::testing::TestParamInfo<int>& info) { return "row" + std::to_string(info.param); }

class RedesignRowTest : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(AllRows, RedesignRowTest, ::testing::Range(1, kCatalogueRows), RowName);

TEST_P(RedesignRowTest, BuiltInRecipeMissesThePlantedNumber) {
  const int row = GetParam();
  for (const std::string& code : CodesOf(row)) {
    for (const uint64_t seed : {1u, 42u}) {
      for (const int64_t minute : {int64_t{0}, kMinute, kMinute + 1}) {
        SCOPED_TRACE("code \"" + code + "\", seed " + std::to_string(seed) + ", minute " + std::to_string(minute));
        const Page page = PageOfRow(row, code, minute, Redesigned(seed));
        ASSERT_LT(page.html.size(), size_t{kPageChunkMax}) << "the page must fit one read";
        const PlantedNumbers& planted = page.planted.at(row);
        EXPECT_NE(CutsOf(BuiltIn(row), row, page.html).value, planted.valueOffset);
        EXPECT_NE(ScanAsPlugin(row, page.html), Expected(row, planted));
      }
    }
  }
}

// The simplest recipe that cuts the numbers differs from the built-in one in more than
// its anchor, and keeps reading them as they move.
TEST_P(RedesignRowTest, ASearchFindsARecipeThatMovesMoreThanTheAnchor) {
  const int row = GetParam();
  const std::vector<std::string> codes = row <= 3 ? std::vector<std::string>{"7203", "$GB:FTSE"} : CodesOf(row);
  for (const std::string& code : codes) {
    SCOPED_TRACE("code \"" + code + "\"");
    const Page page = PageOfRow(row, code, kMinute, Redesigned());
    const std::optional<QuoteSource> mended = SimplestRecipe(row, page.html, page.planted.at(row));
    ASSERT_TRUE(mended) << "no recipe cuts the planted numbers";
    SCOPED_TRACE("mended " + Ordinals(*mended) + ", built-in " + Ordinals(BuiltIn(row)));
    for (const int32_t ordinal : {mended->anchorOrdinal, mended->valueCellOrdinal, mended->valueTagEndOrdinal,
                                  mended->changeCellOrdinal, mended->changeTagEndOrdinal})
      EXPECT_LE(ordinal, 100000);
    const QuoteSource builtIn = BuiltIn(row);
    const bool changeMoved = RowSeeksChange(row) && (mended->changeCellOrdinal != builtIn.changeCellOrdinal ||
                                                     mended->changeTagEndOrdinal != builtIn.changeTagEndOrdinal);
    EXPECT_TRUE(mended->scanKind != builtIn.scanKind || mended->valueCellOrdinal != builtIn.valueCellOrdinal ||
                mended->valueTagEndOrdinal != builtIn.valueTagEndOrdinal || changeMoved);
    for (const auto& [seed, minute] : {std::pair<uint64_t, int64_t>{1, kMinute + 1}, {1, 0}, {42, kMinute}}) {
      const Page later = PageOfRow(row, code, minute, Redesigned(seed));
      EXPECT_TRUE(Mends(*mended, row, later.html, later.planted.at(row))) << "seed " << seed << ", minute " << minute;
    }
  }
}

TEST_P(RedesignRowTest, NoAnchorAloneMendsTheRow) {
  const int row = GetParam();
  for (const std::string& code : CodesOf(row)) {
    const Page page = PageOfRow(row, code, kMinute, Redesigned());
    QuoteSource shifted = BuiltIn(row);
    const size_t anchors = recipe_search::MarksOf(page.html, shifted.scanKind).anchors.size();
    for (int32_t anchor = 1; anchor <= static_cast<int32_t>(anchors); ++anchor) {
      shifted.anchorOrdinal = anchor;
      EXPECT_FALSE(Mends(shifted, row, page.html, page.planted.at(row))) << "code \"" << code << "\", anchor " << anchor;
    }
  }
}

// The pages of every row, stock rows on the one page that serves rows 1, 3 and 16.
std::map<int, Page> RedesignedPages() {
  std::map<int, Page> pages;
  for (int row = 1; row < kCatalogueRows; ++row)
    pages.emplace(row, PageOfRow(row, row <= 3 ? "$GB:FTSE" : "", kMinute, Redesigned()));
  return pages;
}

QuoteSource Shifted(QuoteSource source, int ordinal, int32_t by) {
  int32_t* const ordinals[] = {&source.anchorOrdinal, &source.valueCellOrdinal, &source.valueTagEndOrdinal,
                               &source.changeCellOrdinal, &source.changeTagEndOrdinal};
  *ordinals[ordinal] += by;
  return source;
}

// One row's mend, as a shift of all five ordinals, applied to another row of the same
// page whose number sits elsewhere: it mends only its own row.
TEST(RedesignTest, RowsSharingAPageMoveByDifferentAmounts) {
  const std::map<int, Page> pages = RedesignedPages();
  int pairs = 0;
  for (const auto& [a, pageA] : pages) {
    const QuoteSource mended = *SimplestRecipe(a, pageA.html, pageA.planted.at(a));
    const QuoteSource& builtIn = BuiltIn(a);
    for (const auto& [b, pageB] : pages) {
      if (pageB.html != pageA.html || pageB.planted.at(b).valueOffset == pageA.planted.at(a).valueOffset) continue;
      QuoteSource shifted = BuiltIn(b);
      shifted.scanKind = mended.scanKind;
      shifted = Shifted(shifted, 0, mended.anchorOrdinal - builtIn.anchorOrdinal);
      shifted = Shifted(shifted, 1, mended.valueCellOrdinal - builtIn.valueCellOrdinal);
      shifted = Shifted(shifted, 2, mended.valueTagEndOrdinal - builtIn.valueTagEndOrdinal);
      shifted = Shifted(shifted, 3, mended.changeCellOrdinal - builtIn.changeCellOrdinal);
      shifted = Shifted(shifted, 4, mended.changeTagEndOrdinal - builtIn.changeTagEndOrdinal);
      EXPECT_FALSE(Mends(shifted, b, pageB.html, pageB.planted.at(b))) << "row " << a << "'s mend mends row " << b;
      ++pairs;
    }
  }
  EXPECT_GT(pairs, 200);  // on the stock page, two index boards and six rate pages
}

// Moving one ordinal of every built-in recipe by the same amount mends at most some rows
// here and there: never all rows, nor all rows of any page that serves several.
TEST(RedesignTest, NoSingleShiftOfOneOrdinalMendsEveryRowOfAPage) {
  const std::map<int, Page> pages = RedesignedPages();
  for (int ordinal = 0; ordinal < 5; ++ordinal) {
    for (int32_t by = -300; by <= 300; ++by) {
      std::map<std::string, std::pair<int, int>> byPage;  // page: rows on it, rows mended
      for (const auto& [row, page] : pages) {
        const bool mended = by != 0 && Mends(Shifted(BuiltIn(row), ordinal, by), row, page.html, page.planted.at(row));
        ++byPage[page.html].first;
        byPage[page.html].second += mended;
      }
      int mended = 0;
      for (const auto& [html, counts] : byPage) {
        mended += counts.second;
        if (counts.first > 1) EXPECT_LT(counts.second, counts.first) << "ordinal " << ordinal << " moved by " << by;
      }
      EXPECT_LT(mended, kCatalogueRows - 1) << "ordinal " << ordinal << " moved by " << by;
    }
  }
}

TEST(RedesignTest, KeepsTheNumbersAndTheirRecord) {
  for (int row = 1; row < kCatalogueRows; ++row) {
    for (const std::string& code : CodesOf(row)) {
      SCOPED_TRACE("row " + std::to_string(row) + ", code \"" + code + "\"");
      const RowReport usual = PlantedFor(row, code, kMinute, {});
      const RowReport redesigned = PlantedFor(row, code, kMinute, Redesigned());
      EXPECT_EQ(redesigned.numbers.value, usual.numbers.value);
      EXPECT_EQ(redesigned.numbers.change, usual.numbers.change);
      EXPECT_EQ(redesigned.target, usual.target);
      EXPECT_TRUE(redesigned.complete);
      std::string json = PlantedJson(row, code, kMinute, {});
      json.insert(json.size() - 1, ",\"redesign\":true");
      EXPECT_EQ(PlantedJson(row, code, kMinute, Redesigned()), json);
      EXPECT_NE(PageOfRow(row, code, kMinute, Redesigned()).html, PageOfRow(row, code, kMinute).html);
    }
  }
}

// The server-wide choices work on redesigned pages as on the usual ones: the cut page
// completes no recipe, the empty change cell reads "-" under the mended recipe.
TEST(RedesignTest, IncompleteAndEmptyChangeApplyToo) {
  for (const int row : {1, 2, 10, 13, 15, 17, 4}) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string code = row <= 3 ? "MSFT" : "";
    const Page whole = PageOfRow(row, code, kMinute, Redesigned());
    const QuoteSource mended = *SimplestRecipe(row, whole.html, whole.planted.at(row));
    SiteConfig cut = Redesigned();
    cut.incompleteRows = {row};
    const Page page = PageOfRow(row, code, kMinute, cut);
    EXPECT_FALSE(page.complete);
    EXPECT_EQ(CutsOf(mended, row, page.html).value, std::nullopt);
    SiteConfig empty = Redesigned();
    empty.emptyChangeRows = {row};
    const Page dashed = PageOfRow(row, code, kMinute, empty);
    EXPECT_EQ(dashed.planted.at(row).change, "-");
    EXPECT_TRUE(Mends(mended, row, dashed.html, dashed.planted.at(row)));
  }
}

}  // namespace
