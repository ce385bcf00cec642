// find: recovers every catalogue row's recipe (or one that cuts the same numbers) from
// quote-server's pages, lists exactly what a brute force over all small recipes finds on
// generated pages, in the order of "simplest", and refuses texts no walk can cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "explain.h"
#include "find.h"
#include "model/catalogue.h"
#include "cli.h"
#include "tool_support.h"

namespace {

using recipe::FindQuery;
using recipe::FindRecipes;
using recipe::FindResult;
using recipe::FoundRecipe;
using recipe::PageText;
using recipe::Recipe;

constexpr int kIndexRow = 4;  // seeks the change
constexpr int kRateRow = 18;  // value only

// The texts the slot of row shows after the page with recipe at cap.
SlotTexts Slot(int row, const std::string& page, Recipe recipe, int32_t cap) {
  recipe.cap = cap;
  recipe.seeksChange = RowSeeksChange(row);
  return ScanAsPlugin(row, page, recipe);
}

// Whether the slot shows the texts, both from one chunk's scan.
bool Cuts(const SlotTexts& slot, const FindQuery& q) {
  return slot.value == q.value && (!q.change || (slot.change == *q.change && slot.valueChunk == slot.changeChunk));
}

// A recipe with its caps, comparable.
using Listed = std::tuple<int, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;

Listed ListedOf(const Recipe& r, int32_t capMax) {
  return {r.kind, r.ordinals[0], r.ordinals[1], r.ordinals[2], r.ordinals[3], r.ordinals[4], r.cap, capMax};
}

class EveryRowFindTest : public ::testing::TestWithParam<int> {};

TEST_P(EveryRowFindTest, FindsTheCatalogueRecipeOrOneThatCutsTheSameNumbers) {
  const int row = GetParam();
  const std::string page = ServerPage(row);
  const Recipe catalogue = recipe::RowRecipe(row);
  const SlotTexts expected = ScanAsPlugin(row, page, catalogue);
  ASSERT_NE(expected.value, "old");
  FindQuery q;
  q.value = expected.value;
  if (catalogue.seeksChange) q.change = expected.change;
  q.limit = 1000;
  const FindResult r = FindRecipes(PageText(page), q);
  ASSERT_FALSE(r.recipes.empty());
  EXPECT_FALSE(r.budgetSpent);

  bool listed = false;
  int64_t catalogueSum = 0;
  for (int i = 0; i < (catalogue.seeksChange ? 5 : 3); ++i) catalogueSum += catalogue.ordinals[i];
  for (const FoundRecipe& f : r.recipes) {
    SCOPED_TRACE(recipe::RecipeText(f.recipe));
    // Every recipe listed cuts the same numbers with its smallest and largest cap.
    EXPECT_TRUE(Cuts(Slot(row, page, f.recipe, f.recipe.cap), q));
    EXPECT_TRUE(Cuts(Slot(row, page, f.recipe, f.capMax), q));
    const int compared = catalogue.seeksChange ? 5 : 3;
    if (f.recipe.kind == catalogue.kind &&
        std::equal(f.recipe.ordinals, f.recipe.ordinals + compared, catalogue.ordinals)) {
      listed = true;
      EXPECT_LE(f.recipe.cap, catalogue.cap);
      EXPECT_GE(f.capMax, catalogue.cap);
    }
  }
  // The catalogue's own recipe must be there unless the list ends before its sum.
  if (!r.more || r.recipes.back().sum > catalogueSum) EXPECT_TRUE(listed) << "catalogue sum " << catalogueSum;
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryRowFindTest, ::testing::Range(1, kCatalogueRows),
                         [](const ::testing::TestParamInfo<int>& info) { return "row" + std::to_string(info.param); });

TEST(FindTest, FindsTheEmptyChangeCell) {
  const std::string page = ServerPage(13, {"--empty-change", "13"});
  const Recipe catalogue = recipe::RowRecipe(13);
  const SlotTexts expected = ScanAsPlugin(13, page, catalogue);
  ASSERT_EQ(expected.change, "-");
  const FindResult r = FindRecipes(PageText(page), FindQuery{expected.value, "-", std::nullopt, 200});
  bool listed = false;
  for (const FoundRecipe& f : r.recipes) {
    EXPECT_TRUE(f.changeIsDash || page.compare(*f.changeOffset, 1, "-") == 0);
    EXPECT_EQ(Slot(13, page, f.recipe, f.recipe.cap).change, "-");
    listed = listed || ListedOf(f.recipe, 0) == ListedOf(Recipe{catalogue.kind, {11, 3, 1, 1, 1}, f.recipe.cap}, 0);
  }
  EXPECT_TRUE(listed);
}

// ---- Against a brute force -----------------------------------------------------------

// Small pages of tags, cells, anchors, numbers and text, with the texts sought planted
// in a few cells.
struct Generated {
  std::string page;
  FindQuery query;
};

Generated Generate(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  static const char* const kTokens[] = {
      "<table>", "<TABLE border=1>", "</table>", "<td>", "<TD class=\"v\">", "<td", "</td>", "<tr>", "<th>", "<b>",
      "</b>", "<font color=#009900>", "</font>", "Last Trade:", "Last T", "last Trade", ">", "<", "12.5", "-0.3",
      "+1.25", "7", ".5", "1,234.56", "abc", " ", "(", "(+0.4%)", "n/a", "\n", "&nbsp;", "<img src=\"a.gif\">"};
  const std::string value = std::vector<std::string>{"12.5", "9,876.54", ".25", "3"}[pick(4)];
  const std::string change = std::vector<std::string>{"-0.3", "+1.25", "+12", "0.07"}[pick(4)];
  const bool emptyChange = pick(5) == 0;
  std::string page;
  const size_t tokens = 30 + pick(60);
  const size_t plants = 1 + pick(3);
  size_t planted = 0;
  for (size_t i = 0; i < tokens; ++i) {
    page += kTokens[pick(std::size(kTokens))];
    if (pick(tokens) < plants || (i + 1 == tokens && planted == 0)) {
      page += std::string(pick(2) ? "<td>" : "<td><b>") + value + (pick(2) ? "</b>" : "") + "</td>";
      page += emptyChange ? "<td></td><td>" : std::string("<td>") + (pick(2) ? "<font color=#cc0000>" : "") + change + " (x)</td>";
      ++planted;
    }
  }
  // One cap serves both texts: the query is what a cap of 1-9 keeps of both.
  Generated g{page, {}};
  const size_t cap = pick(3) == 0 ? 9 : 1 + pick(9);
  g.query.value = value.substr(0, cap);
  if (emptyChange) g.query.change = "-";
  else if (pick(3) != 0) g.query.change = (change + " ").substr(0, cap);
  g.query.limit = 300;
  return g;
}

// Every recipe with ordinals adding up to at most maxSum that leaves the slot with the
// texts, with the caps that do, by trying them all with ScanPage.
std::set<Listed> BruteForce(const std::string& page, const FindQuery& q, int32_t maxSum) {
  const int row = q.change ? kIndexRow : kRateRow;
  std::set<Listed> found;
  for (const ScanKind kind : {TableAnchor, TradeLabelAnchor}) {
    for (int32_t a = 1; a <= maxSum; ++a)
      for (int32_t b = 1; a + b <= maxSum; ++b)
        for (int32_t c = 1; a + b + c <= maxSum; ++c)
          for (int32_t d = 0; a + b + c + d <= maxSum && (q.change || d == 0); ++d)
            for (int32_t e = q.change ? 1 : 0; a + b + c + d + e <= maxSum && (q.change || e == 0); ++e) {
              Recipe r{kind, {a, b, c, d, e}, kMaxDigitCap, q.change.has_value()};
              // With the widest cap the texts must at least begin the cut ones.
              const SlotTexts widest = Slot(row, page, r, kMaxDigitCap);
              if (widest.value.compare(0, q.value.size(), q.value) != 0) continue;
              if (q.change && widest.change.compare(0, q.change->size(), *q.change) != 0) continue;
              int32_t lo = kMaxDigitCap + 1, hi = 0;
              for (int32_t cap = 1; cap <= kMaxDigitCap; ++cap)
                if (Cuts(Slot(row, page, r, cap), q)) lo = std::min(lo, cap), hi = std::max(hi, cap);
              if (lo <= hi) found.insert(ListedOf(Recipe{kind, {a, b, c, d, e}, lo}, hi));
            }
  }
  return found;
}

void ExpectSameAsBruteForce(const std::string& page, const FindQuery& q) {
  constexpr int32_t kMaxSum = 13;
  const FindResult r = FindRecipes(PageText(page), q);
  ASSERT_FALSE(r.budgetSpent);
  for (size_t i = 1; i < r.recipes.size(); ++i)
    EXPECT_FALSE(recipe::Simpler(r.recipes[i].recipe, r.recipes[i - 1].recipe)) << "out of order at " << i;
  // Complete up to the largest sum of which the list holds every recipe.
  const int64_t upTo = r.more ? std::min<int64_t>(kMaxSum, r.recipes.back().sum - 1) : kMaxSum;
  std::set<Listed> listed;
  for (const FoundRecipe& f : r.recipes)
    if (f.sum <= upTo) listed.insert(ListedOf(f.recipe, f.capMax));
  std::set<Listed> expected;
  for (const Listed& l : BruteForce(page, q, kMaxSum)) {
    const int64_t sum = std::get<1>(l) + std::get<2>(l) + std::get<3>(l) + std::get<4>(l) + std::get<5>(l);
    if (sum <= upTo) expected.insert(l);
  }
  EXPECT_EQ(listed, expected);
}

class BruteForceTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(BruteForceTest, ListsExactlyWhatEveryRecipeTriedFinds) {
  const Generated g = Generate(GetParam());
  SCOPED_TRACE(g.page);
  SCOPED_TRACE("value \"" + g.query.value + "\", change " + (g.query.change ? "\"" + *g.query.change + "\"" : "none"));
  ExpectSameAsBruteForce(g.page, g.query);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BruteForceTest, ::testing::Range(1u, 101u));

// The same pages after a run of spaces, so that the first chunk ends inside them and the
// recipes start over in the second.
class BruteForceAcrossChunksTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(BruteForceAcrossChunksTest, ListsExactlyWhatEveryRecipeTriedFinds) {
  const Generated g = Generate(GetParam());
  const std::string page = std::string(kPageChunkMax - g.page.size() / 2, ' ') + g.page;
  ExpectSameAsBruteForce(page, g.query);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BruteForceAcrossChunksTest, ::testing::Range(1u, 101u));

TEST(FindTest, ListsNothingWhenTheTextsOccurNowhereACutCouldLand) {
  const std::string page = "<table><td>a 12.5</td><td>+1</td></table>";
  EXPECT_TRUE(FindRecipes(PageText(page), FindQuery{"2.5", "+1", std::nullopt, 20}).recipes.empty());
  EXPECT_TRUE(FindRecipes(PageText(page), FindQuery{"12.5", "+2", std::nullopt, 20}).recipes.empty());
  EXPECT_FALSE(FindRecipes(PageText(page), FindQuery{"12.5", "+1", std::nullopt, 20}).recipes.empty());
  EXPECT_TRUE(FindRecipes(PageText(page), FindQuery{"12.5", "+1", TradeLabelAnchor, 20}).recipes.empty());
}

// find that finds nothing names the nearest places: each kind of near miss, and a text
// not in the page at all.
TEST(FindTest, NamesWhatIsNearestWhenNothingCutsTheTexts) {
  const struct {
    const char* name;
    std::string page, value;
    std::optional<std::string> change;
    const char* of;                   // the text the place is nearest to
    std::string text;                 // the page's number there
    std::vector<std::string> differs, kinds;
    std::string after;
  } kCases[] = {
      {"a unit after it", "<table><td>240.36 USD</td>", "240.36USD", std::nullopt, "value", "240.36", {"same"},
       {"text", "table"}, " USD"},
      {"U+2212 for '+'", "<table><td>12.5</td><td>\xE2\x88\x92" "1.20</td>", "12.5", "+1.20", "change", "\xE2\x88\x92" "1.20",
       {"sign"}, {"text", "table"}, ""},
      {"'-' for '+'", "<table><td>12.5</td><td>-1.20 %</td>", "12.5", "+1.20", "change", "-1.20", {"sign"}, {"text", "table"},
       " %"},
      {"no % after the page's change", "<table><td>12.5</td><td>-1.48</td>", "12.5", "-1.48%", "change", "-1.48",
       {"no_percent"}, {"text", "table"}, ""},
      {"another sign, and no %", "<table><td>12.5</td><td>-1.48</td>", "12.5", "+1.48%", "change", "-1.48",
       {"sign", "no_percent"}, {"text", "table"}, ""},
      {"a % after the page's change", "<table><td>12.5</td><td>-1.48%</td>", "12.50", "-1.48", "change", "-1.48",
       {"percent"}, {"text", "table"}, "%"},
      {"grouping", "<table><td>1,234.5</td>", "1234.5", std::nullopt, "value", "1,234.5", {"grouping"}, {"text", "table"}, ""},
      {"grouping spaces", "<p>Last Trade: 1.234,5</p>", "1 234,5", std::nullopt, "value", "1.234,5", {"grouping"},
       {"text", "trade"}, ""},
      {"before every anchor", "<p>1,234.5</p><table>", "1234.5", std::nullopt, "value", "1,234.5", {"grouping"}, {"text"}, ""},
      {"cut: the typed text starts a longer number", "<table><td>1,234.56</td>", "1234.5", std::nullopt, "value", "1,234.56",
       {"longer", "grouping"}, {"text", "table"}, ""},
      {"fewer digits in the page", "<table><td>1,234</td>", "1,234.5", std::nullopt, "value", "1,234", {"shorter"},
       {"text", "table"}, ""},
      {"digits only", "<table><td>91234.57</td>", "1234.5", std::nullopt, "value", "91234.57", {"digits"}, {"text", "table"}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string page = TempFile("near.html", c.page);
    std::vector<std::string> args{"find", "--json", "--value", c.value, page};
    if (c.change) args.insert(args.end(), {"--change", *c.change});
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, recipe::kExitNegative) << o.err;
    const Json doc = Json::Parse(o.out);
    ASSERT_TRUE(doc.error().empty()) << doc.error() << o.out;
    EXPECT_EQ(doc["recipes"].size(), 0u);
    const Json* found = nullptr;
    for (size_t i = 0; i < doc["nearest"].size() && !found; ++i)
      if (doc["nearest"][i]["of"].str() == c.of) found = &doc["nearest"][i];
    ASSERT_NE(found, nullptr) << o.out;
    EXPECT_EQ((*found)["offset"].number(), static_cast<int64_t>(c.page.find(c.text)));
    EXPECT_EQ((*found)["text"].Bytes(), c.text);
    EXPECT_EQ((*found)["after"].Bytes(), c.after);
    std::vector<std::string> differs, kinds;
    for (size_t i = 0; i < (*found)["differs"].size(); ++i) differs.push_back((*found)["differs"][i].str());
    for (size_t i = 0; i < (*found)["kinds"].size(); ++i) kinds.push_back((*found)["kinds"][i].str());
    EXPECT_EQ(differs, c.differs);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(doc["absent"].size(), 0u);
  }

  // The text: the place quoted in ASCII with its offset; a text whose digits are nowhere.
  const std::string page = TempFile("near.html", "<table><td>12.5</td><td>\xE2\x88\x92" "1.20</td>");
  const Outcome text = Tool({"find", "--value", "12.5", "--change", "+9.99", "--mend", "4", page});
  EXPECT_EQ(text.status, recipe::kExitNegative);
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("nearest to the value \"12.5\":\n  at 11 (line 1, col 12): the same number; text or table "
                          "recipes reach it\n    <table><td>[12.5]</td><td>\\xE2\\x88\\x921.20</td>\n"),
            std::string::npos) << text.err;
  EXPECT_NE(text.err.find("the change \"+9.99\" is not in the page, nor its digits \"999\"\n"), std::string::npos) << text.err;
  const Json absent = Json::Parse(Tool({"find", "--json", "--value", "777", page}).out);
  ASSERT_EQ(absent["absent"].size(), 1u);
  EXPECT_EQ(absent["absent"][0].str(), "value");
  EXPECT_EQ(absent["nearest"].size(), 0u);

  // A few places at most, however many near misses the page holds.
  std::string many = "<table>";
  for (int i = 0; i < 50; ++i) many += "<td>1,234.5</td>";
  EXPECT_EQ(Json::Parse(Tool({"find", "--json", "--value", "1234.5", TempFile("many.html", many)}).out)["nearest"].size(), 3u);
}

TEST(FindTest, RefusesTextsNoWalkCanCut) {
  const struct {
    FindQuery query;
    const char* says;
  } kCases[] = {
      {{"", std::nullopt, std::nullopt, 20}, "empty"},
      {{"abc", std::nullopt, std::nullopt, 20}, "starts with a digit or '.'"},
      {{"-1.5", std::nullopt, std::nullopt, 20}, "starts with a digit or '.'"},
      {{"1<b>", std::nullopt, std::nullopt, 20}, "'<'"},
      {{"1234567890", std::nullopt, std::nullopt, 20}, "at most 9 bytes"},
      {{"1", "", std::nullopt, 20}, "empty"},
      {{"1", "x1", std::nullopt, 20}, "starts with a digit, '+', '-' or '.'"},
      {{"1", "+1 (2%)", std::nullopt, 20}, "'('"},
      {{"1", "+1.2345678", std::nullopt, 20}, "at most 9 bytes"},
      {{"1", std::nullopt, std::nullopt, 0}, "limit"},
  };
  for (const auto& c : kCases) {
    const std::optional<std::string> why = recipe::ImpossibleQuery(c.query);
    ASSERT_TRUE(why) << c.says;
    EXPECT_NE(why->find(c.says), std::string::npos) << *why;
  }
  EXPECT_FALSE(recipe::ImpossibleQuery(FindQuery{".5", "-", std::nullopt, 1}));
}

}  // namespace
