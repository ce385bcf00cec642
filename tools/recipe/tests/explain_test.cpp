// explain: agrees with ScanPage on every catalogue row's page, whole or spread over
// chunks; tells each step and each kind of stop; positions, excerpts and JSON texts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "explain.h"
#include "json.h"
#include "model/catalogue.h"
#include "pages.h"
#include "tool_support.h"

namespace {

using recipe::Explain;
using recipe::Explanation;
using recipe::PageText;
using recipe::Recipe;
using recipe::Stop;

// What the slot shows after explain's walk, in ScanAsPlugin's terms.
SlotTexts SlotOf(const Explanation& e) {
  // One chunk that ended at the "-" is enough: the walk reads nothing after it.
  bool stopped = false;
  for (const recipe::ChunkWalk& w : e.chunks) stopped = stopped || w.stop == Stop::NoChange;
  // "old" stands for a slot text that no chunk overwrote. A row that seeks no change keeps it too,
  // so the result can be compared directly with ScanAsPlugin's.
  return {e.value.value_or("old"), e.recipe.seeksChange ? e.change.value_or("old") : "old", stopped};
}

// A field planted as null reads as an empty string.
std::string PlantedValue(const std::string& record, const char* field) {
  const Json planted = Json::Parse(record);
  return planted[field].isNull() ? "" : planted[field].Bytes();
}

class EveryRowTest : public ::testing::TestWithParam<int> {};

// Two separate checks are made: that explain and ScanPage agree, and that both found what was
// planted. Agreement alone would also hold if both were wrong in the same way.
TEST_P(EveryRowTest, ExplainAgreesWithScanPageOnTheServersPage) {
  const int row = GetParam();
  const std::string page = ServerPage(row);
  ASSERT_FALSE(page.empty());
  const Recipe recipe = recipe::RowRecipe(row);
  const Explanation e = Explain(PageText(page), recipe);
  EXPECT_EQ(SlotOf(e), ScanAsPlugin(row, page, recipe));
  // The page is whole, so both must have cut what the server planted.
  EXPECT_TRUE(e.complete);
  const std::string record = PlantedRecord(row);
  // The planted text is shortened to the recipe's cap; a text shorter than the cap stays whole.
  // "not cut" makes a missing value fail with a readable message.
  EXPECT_EQ(e.value.value_or("not cut"), PlantedValue(record, "value").substr(0, static_cast<size_t>(recipe.cap)));
  if (recipe.seeksChange)
    EXPECT_EQ(e.change.value_or("not cut"), PlantedValue(record, "change").substr(0, static_cast<size_t>(recipe.cap)));
}

TEST_P(EveryRowTest, ExplainAgreesWithScanPageWhenTheRecipeStraddlesChunks) {
  const int row = GetParam();
  const std::string page = ServerPage(row);
  const Recipe recipe = recipe::RowRecipe(row);
  const Explanation whole = Explain(PageText(page), recipe);
  ASSERT_TRUE(whole.value);
  // The value's offset in the unshifted page is the base for placing the chunk's end relative to
  // the value.
  const uint32_t valueAt = whole.chunks[*whole.valueChunk].value->start;
  // Furniture in front, so that a chunk's end falls before the page, inside the value,
  // just after it, or well after the page.
  const size_t chunk = kPageChunkMax;
  // The second size puts the value's first byte three bytes before the chunk's end and the third
  // puts it two bytes past that end. The fourth splits the page in half, and the last starts the
  // page exactly at the second chunk.
  for (const size_t front : {size_t{60000}, chunk - valueAt - 3, chunk - valueAt + 2, chunk - page.size() / 2, chunk}) {
    const std::string shifted = quote_server::Padding(front) + page;
    SCOPED_TRACE("furniture of " + std::to_string(front) + " bytes");
    EXPECT_EQ(SlotOf(Explain(PageText(shifted), recipe)), ScanAsPlugin(row, shifted, recipe));
  }
}

// The range leaves out its upper end, so the rows run from 1 to kCatalogueRows - 1; row 0, which
// displays nothing, is not walked.
INSTANTIATE_TEST_SUITE_P(Rows, EveryRowTest, ::testing::Range(1, kCatalogueRows),
                         [](const ::testing::TestParamInfo<int>& info) { return "row" + std::to_string(info.param); });

TEST(ExplainChunksTest, TheLastChunkThatCutsWinsAndTheDashStopsReading) {
  const Recipe recipe = recipe::RowRecipe(13);
  // Chunk 1: a whole page; chunk 2: the page with its change cells empty; chunk 3: the
  // whole page again, never read after the "-".
  auto padded = [](std::string page) {
    // Spaces fill the page up to exactly one chunk, so the next page starts on a chunk boundary
    // and each walk sees one page.
    page.resize(kPageChunkMax, ' ');
    return page;
  };
  const std::string page = padded(ServerPage(13)) + padded(ServerPage(13, {"--empty-change", "13"})) + ServerPage(13);
  const Explanation e = Explain(PageText(page), recipe);
  EXPECT_EQ(SlotOf(e), ScanAsPlugin(13, page, recipe));
  ASSERT_EQ(e.chunks.size(), 2u);
  // The third chunk exists but is counted as unread, because the "-" in the second ended the
  // reading.
  EXPECT_EQ(e.unreadChunks, 1u);
  EXPECT_EQ(e.chunks[0].stop, Stop::Complete);
  EXPECT_EQ(e.chunks[1].stop, Stop::NoChange);
  // The "-" replaces the change that the first chunk had cut. Chunks are numbered from 0, so
  // changeChunk is 1 for the second.
  EXPECT_EQ(e.change, "-");
  EXPECT_EQ(e.changeChunk, 1u);
  // An empty change cell is a finished reading, so it counts as complete.
  EXPECT_TRUE(e.complete);
}

// Each kind of stop on a small page, with the state it stopped in and what it counted.
struct StopCase {
  // This also becomes part of the test's name, where characters other than letters and digits are
  // replaced.
  const char* name;
  Recipe recipe;
  std::string page;
  Stop stop;
  int32_t counted;         // in the state the walk stopped in (count stops)
  const char* reason;      // part of StopReason
  const char* value;       // nullptr: not cut
  const char* change;
};

// GoogleTest finds this by its name and prints the case's title instead of the bytes of the
// struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// At most five ordinals may be given, since they are copied into the recipe's array of five; with
// fewer, the rest stay 0.
Recipe Make(ScanKind kind, std::initializer_list<int32_t> ordinals, int32_t cap = 9, bool seeksChange = true) {
  Recipe r;
  r.kind = kind;
  std::copy(ordinals.begin(), ordinals.end(), r.ordinals);
  r.cap = cap;
  r.seeksChange = seeksChange;
  return r;
}

// Counts follow from the page text. With change ordinals 0 and 5, the three '>' after the value
// "1" give 3 of 5. An anchor ordinal of 0 is never reached, because the first anchor already
// counts 1. "Last trade" counts 0, since the label needs a capital T.
const StopCase kStopCases[] = {
    {"complete", Make(TableAnchor, {1, 1, 1, 1, 1}), "<table><td>12.5</td><td>+1</td>", Stop::Complete, 0,
     "value and change cut", "12.5", "+1"},
    {"value only", Make(TableAnchor, {1, 2, 1, 0, 0}, 9, false), "<table><td>1</td><td>2.75</td>", Stop::Complete, 0,
     "value cut", "2.75", nullptr},
    {"too few anchors", Make(TableAnchor, {3, 1, 1, 1, 1}), "<table><TABLE><td>1</td>", Stop::AnchorCount, 2,
     "after 2 of 3 <table anchors", nullptr, nullptr},
    {"too few trade labels", Make(TradeLabelAnchor, {1, 1, 1, 1, 1}), "Last trade<td>1", Stop::AnchorCount, 0,
     "after 0 of 1 \"Last T\" anchors", nullptr, nullptr},
    {"anchor ordinal 0", Make(TableAnchor, {0, 1, 1, 1, 1}), "<table><td>1</td>", Stop::AnchorCount, 1,
     "never reached", nullptr, nullptr},
    {"too few value cells", Make(TableAnchor, {1, 3, 1, 1, 1}), "<table><td>1<td>2<th>3", Stop::ValueCellCount, 2,
     "after 2 of 3 value cells", nullptr, nullptr},
    {"too few value tag ends", Make(TableAnchor, {1, 1, 4, 1, 1}), "<table><td><b>1", Stop::ValueTagEndCount, 2,
     "after 2 of 4 value tag ends", nullptr, nullptr},
    {"no digit after the tag end", Make(TableAnchor, {1, 1, 1, 1, 1}), "<table><td>n/a", Stop::BeforeValue, 0,
     "before the value's first digit", nullptr, nullptr},
    {"too few change cells", Make(TableAnchor, {1, 1, 1, 2, 1}), "<table><td>1</td><td>2</td>", Stop::ChangeCellCount, 1,
     "after 1 of 2 change cells", "1", nullptr},
    {"too few change tag ends", Make(TableAnchor, {1, 1, 1, 0, 5}), "<table><td>1</td><td>2</td>",
     Stop::ChangeTagEndCount, 3, "after 3 of 5 change tag ends", "1", nullptr},
    {"no change after the tag end", Make(TableAnchor, {1, 1, 1, 1, 1}), "<table><td>1</td><td><b> ", Stop::BeforeChange, 0,
     "before the change's first digit", "1", nullptr},
    {"empty change cell", Make(TableAnchor, {1, 1, 1, 1, 1}), "<table><td>1</td><td></td><td>", Stop::NoChange, 0,
     "reads \"-\"", "1", "-"},
    {"cap keeps part of both", Make(TableAnchor, {1, 1, 1, 1, 1}, 4), "<table><td>12,345</td><td>-1.234</td>",
     Stop::Complete, 0, "value and change cut", "12,3", "-1.2"},
};

class ExplainStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ExplainStopTest, TellsWhereAndWhyTheWalkStopped) {
  const StopCase& c = GetParam();
  const Explanation e = Explain(PageText(c.page), c.recipe);
  // These pages are far shorter than a chunk, so there is one walk to look at.
  ASSERT_EQ(e.chunks.size(), 1u);
  const recipe::ChunkWalk& w = e.chunks[0];
  // Names are compared instead of enum values, so a failure shows words.
  EXPECT_EQ(recipe::StopName(w.stop), std::string(recipe::StopName(c.stop)));
  // The count is compared only for stops made while counting. A finished walk, or one waiting for
  // a first digit, has no ordinal left to reach.
  if (!recipe::Completes(c.stop) && c.stop != Stop::BeforeValue && c.stop != Stop::BeforeChange)
    EXPECT_EQ(w.counted, c.counted);
  EXPECT_NE(recipe::StopReason(w, c.recipe).find(c.reason), std::string::npos) << recipe::StopReason(w, c.recipe);
  EXPECT_EQ(e.value.value_or("<none>"), c.value ? c.value : "<none>");
  EXPECT_EQ(e.change.value_or("<none>"), c.change ? c.change : "<none>");
  EXPECT_EQ(e.complete, recipe::Completes(c.stop));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplainStopTest, ::testing::ValuesIn(kStopCases), [](const auto& info) {
  // GoogleTest allows only letters, digits and underscores here, and names must differ. The index
  // in front ensures that: "value only" becomes "1_value_only".
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(ExplainStepsTest, EveryCountedStepWithItsOffsetAndCount) {
  // <p> 0-2, <table> 3-9, <td a> 10-15, x 16, <TD> 17-20, <b> 21-23, 7.5 24-26, </b>
  // 27-30, </td> 31-35, <td> 36-39, -2 40-41.
  const std::string page = "<p><table><td a>x<TD><b>7.5</b></td><td>-2</td>";
  // The second value cell and its second tag end are asked for, so the walk must pass over one
  // cell and count the '>' of the <b> tag.
  const Explanation e = Explain(PageText(page), Make(TableAnchor, {1, 2, 2, 1, 1}));
  std::vector<std::tuple<std::string, int32_t, uint32_t>> counted;
  for (const recipe::Step& s : e.chunks[0].steps)
    if (s.kind == recipe::Step::Counted) counted.emplace_back(recipe::StateLabel(s.state), s.count, s.offset);
  // A '>' counts only once the cells are done: the one at 15 closes the first cell's tag while
  // cells are still being counted, so the first value tag end is at 20.
  const std::vector<std::tuple<std::string, int32_t, uint32_t>> expected = {
      {"anchor", 1, 3},         {"value cell", 1, 10},     {"value cell", 2, 17},
      {"value tag end", 1, 20}, {"value tag end", 2, 23},  {"change cell", 1, 36},
      {"change tag end", 1, 39}};
  EXPECT_EQ(counted, expected);
  ASSERT_TRUE(e.chunks[0].value && e.chunks[0].change);
  EXPECT_EQ(e.chunks[0].value->start, 24u);
  EXPECT_EQ(e.chunks[0].value->length, 3u);
  EXPECT_EQ(e.chunks[0].change->start, 40u);
  const std::string text = recipe::ExplanationText(PageText(page), e);
  // The spaces belong to the expected text, so the width of the report's columns is fixed here as
  // well.
  EXPECT_NE(text.find("value cell        2 of 2    at      17"), std::string::npos) << text;
  // One tag end earlier, the forward move passes over the <b> tag.
  const std::string earlier = recipe::ExplanationText(PageText(page), Explain(PageText(page), Make(TableAnchor, {1, 2, 1, 1, 1})));
  EXPECT_NE(earlier.find("value          \"7.5\" at 24 (line 1, col 25): 3 bytes up to '<', the cap 9 keeps 3; passed over \"<b>\""),
            std::string::npos) << earlier;
}

TEST(PageTextTest, PositionsAndExcerpts) {
  const PageText page("ab\ncd\n\nxyz[1]\\\xE6\x97\xA5\x01\xE6");
  const struct {
    uint32_t offset, line, column;
  } kPositions[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {6, 3, 1}, {7, 4, 1}, {9, 4, 3}};
  for (const auto& p : kPositions) {
    SCOPED_TRACE(p.offset);
    EXPECT_EQ(page.PositionOf(p.offset).line, p.line);
    EXPECT_EQ(page.PositionOf(p.offset).column, p.column);
  }
  // The token in [ ]; brackets, backslashes and bytes that are no whole UTF-8 sequence escaped.
  EXPECT_EQ(recipe::FramedExcerpt(page.ExcerptAt(10, 1, 4)), R"(\nxyz[\[]1\]\\\xE6)");
  // Read from offset 14, the three-byte character is whole and stays as it is, while the last byte
  // begins a sequence that never ends. In the excerpt above, the radius of 4 stops at offset 14,
  // so there the same character's first byte is escaped.
  EXPECT_EQ(recipe::Escaped(page.bytes().substr(14)), R"(日\x01\xE6)");
}

TEST(JsonWriterTest, ByteStringsKeepEveryByteAsOneCodePoint) {
  recipe::JsonWriter j;
  // The length is given because these are raw bytes: 0xE9 alone is not UTF-8, yet it must survive
  // as the code point U+00E9.
  j.BeginObject().Key("b").Bytes(std::string("a\"\\\n\x01\xE9\x7F", 7)).Key("t").String("日").Key("n").Null();
  j.Key("a").BeginArray().Int(-3).Bool(true).BeginObject().EndObject().EndArray().EndObject();
  EXPECT_EQ(j.str(), "{\"b\":\"a\\\"\\\\\\n\\u0001\\u00e9\\u007f\",\"t\":\"日\",\"n\":null,\"a\":[-3,true,{}]}");
  const Json back = Json::Parse(j.str());
  ASSERT_TRUE(back.error().empty()) << back.error();
  // Reading the document back must return the same seven bytes.
  EXPECT_EQ(back["b"].Bytes(), std::string("a\"\\\n\x01\xE9\x7F", 7));
}

}  // namespace
