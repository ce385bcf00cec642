// The built-in catalogue, the option labels, the row classes and the initial state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "support/state_fixture.h"

namespace {

using CatalogueTest = PluginStateTest;

// Row 0 stays outside the loop because it stands for no source and breaks these rules. Rows 1 to 3
// and rows 4 and up are held to different limits for cap, width and title.
TEST_F(CatalogueTest, RowsKeepTheirInvariants) {
  ASSERT_EQ(g.slotCount, 10);
  size_t longest = 0;
  for (int row = 1; row < kCatalogueRows; ++row) {
    const QuoteSource& r = g.SourceCatalogue[row];
    SCOPED_TRACE("row " + std::to_string(row));
    const std::u16string url = FieldText(r.url);
    // Override loading keeps the same limit on index rows: 199 characters are accepted and 200 are
    // refused as AddressTooLong.
    EXPECT_LT(url.size(), 200u);
    // With a start position of 0, rfind can match only at the front, so a result of 0 means the
    // address begins with the scheme.
    EXPECT_EQ(url.rfind(u"http://", 0), 0u);
    longest = std::max(longest, url.size());
    // TextAnchor is left out on purpose: that kind needs anchor texts, which are kept in a
    // TextRecipe and not in the row.
    EXPECT_TRUE(r.scanKind == TableAnchor || r.scanKind == TradeLabelAnchor);
    // These three ordinals must be at least 1. The two change ordinals go unchecked because they
    // may be 0, as the change cell of row 12 is in {7, 1, 8, 0, 3}.
    EXPECT_GE(r.anchorOrdinal, 1);
    EXPECT_GE(r.valueCellOrdinal, 1);
    EXPECT_GE(r.valueTagEndOrdinal, 1);
    EXPECT_EQ(FieldText(r.unusedText1), u"");
    EXPECT_EQ(FieldText(r.unusedText2), u"");
    // Rows 1 to 3 are the stock rows. Their digit cap belongs to the slot that uses them, so the
    // table leaves it 0.
    if (row <= 3) {
      EXPECT_EQ(r.digitCap, 0);
      EXPECT_EQ(r.columnWidth, 0);
      EXPECT_EQ(FieldText(r.title), u"");
    } else {
      // 6 to 9 is also the range of caps that DigitCapForColumn gives.
      EXPECT_GE(r.digitCap, 6);
      EXPECT_LE(r.digitCap, 9);
      EXPECT_TRUE(r.columnWidth == 7 || r.columnWidth == 8);
      EXPECT_FALSE(FieldText(r.title).empty());
    }
  }
  // This pins the exact maximum, so editing the row that holds the longest address calls for a new
  // number here.
  EXPECT_EQ(longest, 157u);
  // The longest stock-row prefix leaves 34 characters of a 100-unit address for the code.
  size_t longestStockPrefix = 0;
  for (int row = 1; row <= 3; ++row)
    longestStockPrefix = std::max(longestStockPrefix, FieldText(g.SourceCatalogue[row].url).size());
  // 65 + 34 + 1 for the terminator makes the 100 units. Override loading keeps the same bound and
  // refuses a stock prefix of 66 characters.
  EXPECT_EQ(longestStockPrefix, 65u);
  // Row 0 is empty throughout.
  const QuoteSource& none = g.SourceCatalogue[0];
  // CatalogueRow falls back to this row for an index outside the table, so a bad index reads as an
  // empty source.
  EXPECT_EQ(none.anchorOrdinal, 0);
  EXPECT_EQ(FieldText(none.url), u"");
}

struct RowCase {
  int row;
  const char16_t* label;
  const char16_t* title;
  ScanKind kind;
  // The ordinals stand in the order anchor, value cell, value tag end, change cell, change tag
  // end. The test builds its own array in that order, so the two must change together.
  int32_t cap, width, ordinals[5];
  const char16_t* pathAndQuery;
};

// Typed in from the catalogue table, independently of the code.
const RowCase kRowCases[] = {
    {1, u"Stock:Japan", u"", TableAnchor, 0, 0, {6, 2, 2, 12, 2}, u"/investor/quotes/quotes.asp?Symbol="},
    {2, u"Stock:USA", u"", TradeLabelAnchor, 0, 0, {1, 1, 3, 4, 2}, u"/q?s="},
    {5, u"Indexes:NikkeiJ", u"\u65e5\u7d4c", TableAnchor, 9, 8, {3, 3, 1, 1, 1}, u"/investor/market/leading.asp?"},
    {7, u"Indexes:Nikkei300J", u"\u65e5\u7d4c300", TableAnchor, 6, 7, {3, 7, 1, 1, 1}, u"/investor/market/leading.asp?"},
    {12, u"Indexes:S&P", u"SP", TableAnchor, 8, 8, {7, 1, 8, 0, 3}, u"/scripts/webquote.dll?iPage=qd&Symbol=%24INX"},
    {16, u"Indexes:FTSE100", u"FTSE100", TableAnchor, 8, 8, {29, 2, 2, 12, 1}, u"/investor/quotes/quotes.asp?Symbol=$GB:FTSE"},
    {23, u"Rates:[USA]USD/JPY", u"JPY", TableAnchor, 7, 8, {10, 17, 2, 0, 0}, u"/investor/market/rates.asp?Region=4&Compare=1"},
    {29, u"Rates:[Germany]EUR/USD", u"USD", TableAnchor, 9, 8, {4, 129, 1, 0, 0}, u"/QuoteOverview.asp?width=450&height=&css=msn"},
    {43, u"Rates:[Japan]JPY/CAD", u"CAD", TableAnchor, 6, 7, {5, 8, 1, 1, 0}, u"/investor/market/rates.asp?Region=2&Compare=7"},
    {45, u"Rates:[Danish]EUR/DKK", u"EUR", TableAnchor, 9, 8, {8, 72, 1, 0, 0},
     u"/DK?gsProdukt=INF&gsNextObj=Valuta&gsNextAkt=VFList0S&gsSprog=DA&gsBrand=DB"
     u"&FixingListegsCurItem=Init&FixingListegsCurItem2=DADKK#"},
};

TEST_F(CatalogueTest, RowsMatchTheTableFieldByField) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    const QuoteSource& r = g.SourceCatalogue[c.row];
    // The std::u16string makes this a comparison of characters; two plain pointers would be
    // compared by address.
    EXPECT_EQ(std::u16string(kSourceOptionLabels[c.row]), c.label);
    EXPECT_EQ(FieldText(r.title), c.title);
    EXPECT_EQ(r.scanKind, c.kind);
    EXPECT_EQ(r.digitCap, c.cap);
    EXPECT_EQ(r.columnWidth, c.width);
    const int32_t ordinals[5] = {r.anchorOrdinal, r.valueCellOrdinal, r.valueTagEndOrdinal,
                                 r.changeCellOrdinal, r.changeTagEndOrdinal};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ordinals[i], c.ordinals[i]) << "ordinal " << i + 1;
    const std::u16string url = FieldText(r.url);
    const std::u16string path = c.pathAndQuery;
    // This has to stop the test: with an address shorter than the path, the unsigned subtraction
    // below would wrap round and substr would throw.
    ASSERT_GT(url.size(), path.size());
    EXPECT_EQ(url.substr(url.size() - path.size()), path) << Utf8(url);
    // The host stands between "http://" and the path, with no path of its own.
    EXPECT_EQ(url.substr(7, url.size() - 7 - path.size()).find(u'/'), std::u16string::npos);
  }
}

TEST_F(CatalogueTest, OptionLabelsFollowRowOrder) {
  const char16_t* expected[] = {u"No Display", u"Stock:Japan", u"Stock:USA", u"Stock:Germany",
                                u"Indexes:Nikkei"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(std::u16string(kSourceOptionLabels[row]), expected[row]);
  // Row 17 is the last index row and row 18 the first rate row, so these two labels pin the same
  // boundary that RowClassOf draws.
  EXPECT_EQ(std::u16string(kSourceOptionLabels[17]), u"Indexes:HSI");
  EXPECT_EQ(std::u16string(kSourceOptionLabels[18]), u"Rates:[Japan]JPY/USD");
  EXPECT_EQ(std::u16string(kSourceOptionLabels[45]), u"Rates:[Danish]EUR/DKK");
  // Each rate label names the currency that its row's title shows.
  for (int row = 18; row < kCatalogueRows; ++row) {
    const std::u16string label = kSourceOptionLabels[row];
    const std::u16string title = FieldText(g.SourceCatalogue[row].title);
    SCOPED_TRACE(Utf8(label));
    EXPECT_EQ(label.rfind(u"Rates:", 0), 0u);
    // The place within the label varies: row 43 shows CAD, the end of JPY/CAD, while row 45 shows
    // EUR, the front of EUR/DKK.
    EXPECT_NE(label.find(title), std::u16string::npos);
  }
  // Slots 0 to 8 get each label as the table has it. Slot 9 is tested apart, because there the
  // ampersand of row 12 comes doubled while row 13 stays as it is.
  for (int row = 0; row < kCatalogueRows; ++row)
    for (int slot = 0; slot < 9; ++slot) EXPECT_EQ(SourceOptionLabel(row, slot), kSourceOptionLabels[row]);
  EXPECT_EQ(std::u16string(SourceOptionLabel(12, 9)), u"Indexes:S&&P");
  EXPECT_EQ(SourceOptionLabel(13, 9), kSourceOptionLabels[13]);
}

TEST_F(CatalogueTest, RowClassesAndDigitCaps) {
  // The indexes sit on both sides of each class boundary: 0 and 1, 3 and 4, 17 and 18, 45 and 46.
  // Stock and index rows seek a change; rate rows yield a value alone.
  const struct {
    int32_t sourceIndex;
    RowClass expected;
    bool seeksChange;
  } cases[] = {
      {0, RowClass::None, false},   {1, RowClass::Stock, true}, {3, RowClass::Stock, true},
      {4, RowClass::Index, true},   {17, RowClass::Index, true},     {18, RowClass::Rate, false},
      {45, RowClass::Rate, false},  {46, RowClass::None, false},     {-1, RowClass::None, false},
      {1000, RowClass::None, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowClassOf(c.sourceIndex), c.expected) << c.sourceIndex;
    EXPECT_EQ(RowSeeksChange(c.sourceIndex), c.seeksChange) << c.sourceIndex;
  }
  // The addresses are compared, so an index outside the table must give row 0 itself and not an
  // equal copy.
  EXPECT_EQ(&CatalogueRow(46), &g.SourceCatalogue[0]);
  EXPECT_EQ(&CatalogueRow(-7), &g.SourceCatalogue[0]);

  // Choices 0 to 3 give 6 plus the choice. The values tried outside that range, negative or large,
  // all give the widest cap, 9.
  const struct {
    int32_t columnChoice, cap;
  } caps[] = {{0, 6}, {1, 7}, {2, 8}, {3, 9}, {-1, 9}, {4, 9}, {1 << 30, 9}};
  for (const auto& c : caps) EXPECT_EQ(DigitCapForColumn(c.columnChoice), c.cap) << c.columnChoice;
}

// A built-in row is written whole, whatever the record held before, and the rows in use
// start as exactly those records, byte for byte.
TEST_F(CatalogueTest, BuiltInRowsAreWrittenWhole) {
  for (int row = 0; row < kCatalogueRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    QuoteSource dirty;
    // The pattern shows up any byte that FillBuiltInRow leaves alone; in a zeroed record a skipped
    // field could pass for a written one.
    std::memset(&dirty, 0x5A, sizeof dirty);
    FillBuiltInRow(row, dirty);
    const QuoteSource clean = BuiltInRow(row);
    // memcmp also compares padding and the units behind each text's terminator, so both records
    // must be written to their last byte.
    EXPECT_EQ(std::memcmp(&dirty, &clean, sizeof clean), 0);
    EXPECT_EQ(std::memcmp(&g.SourceCatalogue[row], &clean, sizeof clean), 0);
  }
  const QuoteSource outside = BuiltInRow(46);
  EXPECT_EQ(std::memcmp(&outside, &g.SourceCatalogue[0], sizeof outside), 0);
}

TEST_F(CatalogueTest, InitialStateIsAFirstStart) {
  // One change each to a slot's source, the catalogue and the settings, so that the checks below
  // can tell a reset from state that was never touched.
  g.sourceIndex[3] = 7;
  g.SourceCatalogue[1].digitCap = 8;
  g.settings.fontSizeIndex = 5;
  ResetPluginState();
  for (int slot = 0; slot < kSlotCapacity; ++slot) {
    EXPECT_EQ(g.sourceIndex[slot], 0);
    EXPECT_EQ(g.slots[slot].columnChoice, 0);
    EXPECT_EQ(g.slots[slot].widthChoice, 0);
    EXPECT_EQ(FieldText(g.slots[slot].code), u"");
    EXPECT_EQ(FieldText(g.slots[slot].title), u"");
    EXPECT_EQ(FieldText(g.slots[slot].value), u"");
    EXPECT_EQ(FieldText(g.slots[slot].change), u"");
  }
  // A stock row's cap changes while the program runs, so a reset has to restore the catalogue as
  // well as the slots and settings.
  EXPECT_EQ(g.SourceCatalogue[1].digitCap, 0);
  EXPECT_EQ(g.settings.fontSizeIndex, 0);
  EXPECT_EQ(g.settings.downloadEnabled, 0);
  EXPECT_EQ(g.settings.startIndex, 0);
  EXPECT_EQ(g.settings.endIndex, 0);
  EXPECT_EQ(g.settings.periodIndex, 0);
  EXPECT_EQ(g.settings.proxyType, 0);
  EXPECT_EQ(FieldText(g.settings.proxyText), u"");
  // The stored size is an index into this table: index 3 means 8 pixels and index 5 means 10.
  for (int i = 0; i < kFontSizeCount; ++i) EXPECT_EQ(g.FontSizeTable[i], 5 + i);
  EXPECT_EQ(g.slotCount, 10);
}

}  // namespace
