// The page scanner: anchors, counts, cuts, caps and the "-" case, as one table of
// cases, plus the chunk rules.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "model/catalogue.h"
#include "retrieval/scanner.h"
#include "support/state_fixture.h"

namespace {

// Where a ScanPageTest case sends the scan. The test copies each member into the QuoteSource row
// the case names, since ScanPage is given only a slot number and a chunk and has to find its
// recipe in g. Cases fill this by position, so a new or moved member shifts the meaning of every
// initializer in the table.
struct Recipe {
  ScanKind kind;
  // The longest text a cut may have, for the value and the change alike, with sign and separators
  // counted. A cap of 6 makes "12,345" of "12,345.67" and "+12345" of "+1234567".
  int32_t cap;
  // Ordinals count from 1. The value's cell is counted from the anchor and the change's cell from
  // the value. A tag end counts '>' from the cell on, its own tag included: with valueTagEnd 2,
  // "<td>1<b>2</b>" gives "2". With changeCell 0 there is no cell to find and the '>' are counted
  // in what follows the value: in "1>2>3<x>" the first '>' lies within the first two bytes and is
  // passed over, so the second one leads to "3".
  int32_t anchor, valueCell, valueTagEnd, changeCell, changeTagEnd;
};

struct ScanCase {
  const char* name;
  int32_t row;                  // the slot's sourceIndex
  // Without a recipe the row keeps what the fixture's catalogue holds, so the cases for rows 10
  // and 12 also check the catalogue's own ordinals and caps.
  std::optional<Recipe> recipe;  // replaces the row's kind, cap and ordinals when given
  std::string page;
  std::u16string value;         // expected texts; the slot starts with "old" in both
  std::u16string change;
  // What ScanPage returns. It is false only in the cases that end in the "-" of an empty change
  // cell. A scan that finds nothing, or only the value, still returns true. A caller feeding
  // chunks stops at false, as the loop in the allocation test does.
  bool result;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter of a failing case. Without it the struct would be shown as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// A short recipe on an index row (value and change) and on a rate row (value only).
constexpr int32_t kIndexRow = 4;
constexpr int32_t kRateRow = 18;
// Traced on "<table><tr><td>123.45</td><td>+1.5</td>": the first table tag is the anchor, the
// first cell after it holds the value, and the '>' of that cell's own tag is the first tag end, so
// the value starts at "123.45". The next cell and its own '>' lead to "+1.5".
constexpr Recipe kSimple{TableAnchor, 9, 1, 1, 1, 1, 1};

std::string Repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// A stock quote page as the US quote site lays it out around "Last Trade": the change
// is the fourth cell after the price, behind its cell tag and an arrow image.
const std::string kTradePage =
    "<html><body><table class=\"yfnc_datamodoutline1\"><tr><th>Last Trade:</th>"
    "<td class=\"yfnc_tabledata1\"><big><b>1,189.84</b></big></td></tr>"
    "<tr><th>Trade Time:</th><td class=\"yfnc_tabledata1\">4:00PM EST</td></tr>"
    "<tr><th>Bid:</th><td class=\"yfnc_tabledata1\">1,189.80</td></tr>"
    "<tr><th>Ask:</th><td class=\"yfnc_tabledata1\">1,189.90</td></tr>"
    "<tr><th>Change:</th><td class=\"yfnc_tabledata1\"><img src=\"down_r.gif\" alt=\"Down\">"
    " <b style=\"color:#cc0000;\">1.23 (0.64%)</b></td></tr>"
    "<tr><th>Prev Close:</th><td class=\"yfnc_tabledata1\">1,191.07</td></tr></table>";

// An index detail page: the seventh table's first cell holds the level behind eight
// '>'; the change follows three '>' further on, inside a font tag.
const std::string kDowPage =
    Repeat("<table><tr><td>menu</td></tr></table>\n", 6) +
    "<table class=\"quote\"><tr><td class=\"l\"><div class=\"hd\"><span>Dow Jones</span></div>"
    "<div class=\"val\"><b><font size=\"+1\"><big>10,783.01</big></td>"
    "<td class=\"c\"><font color=\"#ff0000\">-43.22</font></td></tr></table>";

// An expected "old" means the field was not written, which is how a case shows where its scan gave
// up. The value starts at the first digit or point, so its sign is lost, while the change may
// start with a sign. After its tag end the change may stand behind one more tag, but a second tag
// straight after that makes the cell count as empty. Literals such as "1\xA0" "234" are split
// because a hex escape would take the digits after it as its own. The two page strings used here
// must stay defined above the table, as they are built at start-up in the order of definition.
const ScanCase kCases[] = {
    // Anchors.
    {"table anchor", kIndexRow, kSimple, "<table><tr><td>123.45</td><td>+1.5</td>", u"123.45", u"+1.5", true},
    {"table anchor in capitals", kIndexRow, kSimple, "<TABLE><td>1</td><td>2</td>", u"1", u"2", true},
    {"table anchor in mixed case", kIndexRow, kSimple, "<TaBlE border=0><td>1</td><td>2</td>", u"1", u"2", true},
    {"table tag cut off by the chunk's end", kIndexRow, kSimple, "<td>1</td><td>2</td><tabl", u"old", u"old", true},
    {"second table anchor", kIndexRow, Recipe{TableAnchor, 9, 2, 1, 1, 1, 1},
     "<table><td>1</td><td>2</td><table><td>3</td><td>4</td>", u"3", u"4", true},
    {"<td before the anchor does not count", kIndexRow, kSimple, "<td>9</td><td>8</td><table><td>1</td><td>2</td>", u"1", u"2", true},
    {"trade label", 2, Recipe{TradeLabelAnchor, 9, 1, 1, 1, 1, 1}, "Last Trade:<td>7.5</td><td>-0.1</td>", u"7.5", u"-0.1", true},
    {"trade label with a lower-case first letter", 2, Recipe{TradeLabelAnchor, 9, 1, 1, 1, 1, 1},
     "last Trade:<td>7.5</td><td>-0.1</td>", u"old", u"old", true},
    {"trade label without the space", 2, Recipe{TradeLabelAnchor, 9, 1, 1, 1, 1, 1},
     "LastTrade:<td>7.5</td><td>-0.1</td>", u"old", u"old", true},
    {"trade label in capitals", 2, Recipe{TradeLabelAnchor, 9, 1, 1, 1, 1, 1},
     "LAST TRADE:<td>7.5</td><td>-0.1</td>", u"old", u"old", true},
    {"a table tag is no trade label", 2, Recipe{TradeLabelAnchor, 9, 1, 1, 1, 1, 1},
     "<table><td>7.5</td><td>-0.1</td>", u"old", u"old", true},
    {"trade label is not a table anchor", kIndexRow, kSimple, "Last Trade:<td>7.5</td><td>-0.1</td>", u"old", u"old", true},

    // Cells.
    {"<TD in capitals and with attributes", kIndexRow, kSimple, "<table><TD class=\"a\">5</TD><Td>6</tD>", u"5", u"6", true},
    {"a tag whose name begins with td", kIndexRow, kSimple, "<table><tdx>5</tdx><td>6</td>", u"5", u"6", true},
    {"th is no cell", kIndexRow, kSimple, "<table><th>9</th><td>7</td><th>8</th><td>1</td>", u"7", u"1", true},
    {"third cell", kIndexRow, Recipe{TableAnchor, 9, 1, 3, 1, 1, 1},
     "<table><td>1</td><td>2</td><td>3</td><td>4</td>", u"3", u"4", true},

    // Ordinals of 0 are never reached.
    {"anchor ordinal 0", kIndexRow, Recipe{TableAnchor, 9, 0, 1, 1, 1, 1}, "<table><td>1</td><td>2</td>", u"old", u"old", true},
    {"value cell ordinal 0", kIndexRow, Recipe{TableAnchor, 9, 1, 0, 1, 1, 1}, "<table><td>1</td><td>2</td>", u"old", u"old", true},
    {"value tag end ordinal 0", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 0, 1, 1}, "<table><td>1</td><td>2</td>", u"old", u"old", true},
    {"change tag end ordinal 0", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 1, 1, 0}, "<table><td>1</td><td>2</td>", u"1", u"old", true},

    // The value.
    {"tags and spaces before the value", kIndexRow, kSimple, "<table><td> <b>1,234.5</b></td><td>2</td>", u"1,234.5", u"2", true},
    {"the value never keeps its sign", kIndexRow, kSimple, "<table><td>-0.45</td><td>2</td>", u"0.45", u"2", true},
    {"the value may start with a point", kIndexRow, kSimple, "<table><td>.5</td><td>2</td>", u".5", u"2", true},
    {"the value keeps separators, spaces and letters", kIndexRow, kSimple, "<table><td>1 234,5 pts(x)</td><td>2</td>", u"1 234,5 p", u"2", true},
    {"the value is cut at the cap", kIndexRow, Recipe{TableAnchor, 6, 1, 1, 1, 1, 1}, "<table><td>12,345.67</td><td>+1234567</td>", u"12,345", u"+12345", true},
    {"a value within the cap stays whole", kIndexRow, kSimple, "<table><td>12,345.67</td><td>2</td>", u"12,345.67", u"2", true},
    // A Latin-1 page's bytes from 0x80 on: each becomes the character of its number, as
    // the Windows C library converts them, on both builds.
    {"a no-break space as the thousands separator", kIndexRow, kSimple, "<table><td>1\xA0" "234</td><td>+5\xA0%</td>",
     u"1\u00A0" u"234", u"+5\u00A0%", true},
    {"bytes up to 0xFF", kRateRow, kSimple, "<table><td>9\xE9\xFF\x80", u"9\u00E9\u00FF\u0080", u"old", true},
    {"the value runs to the chunk's end", kRateRow, kSimple, "<table><td>123456789012", u"123456789", u"old", true},
    {"the chunk ends before the value's first digit", kIndexRow, kSimple, "<table><td>n/a ", u"old", u"old", true},
    {"the chunk ends before the value tag", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 3, 1, 1}, "<table><td><b>", u"old", u"old", true},
    {"the value text inside the cell, after its own tag", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 2, 1, 1},
     "<table><td>1<b>2</b></td><td>3</td>", u"2", u"3", true},

    // The change.
    {"change inside a font tag", kIndexRow, kSimple, "<table><td>5</td><td><font color=red>-3.50</font></td>", u"5", u"-3.50", true},
    {"change before a bracketed percentage", kIndexRow, kSimple, "<table><td>5</td><td>+12.5 (+0.8%)</td>", u"5", u"+12.5 ", true},
    {"change after an entity", kIndexRow, kSimple, "<table><td>5</td><td><b>&nbsp;-1.2</b></td>", u"5", u"-1.2", true},
    {"change is cut at the cap", kIndexRow, Recipe{TableAnchor, 7, 1, 1, 1, 1, 1}, "<table><td>5</td><td>-1,234.567</td>", u"5", u"-1,234.", true},
    {"change runs to the chunk's end", kIndexRow, kSimple, "<table><td>5</td><td>+0.25", u"5", u"+0.25", true},
    {"the chunk ends before the change", kIndexRow, kSimple, "<table><td>5</td><td>", u"5", u"old", true},
    {"the chunk ends inside a skipped tag", kIndexRow, kSimple, "<table><td>5</td><td><font color=", u"5", u"old", true},
    {"the chunk ends after a skipped tag", kIndexRow, kSimple, "<table><td>5</td><td><b> ", u"5", u"old", true},
    {"empty change cell", kIndexRow, kSimple, "<table><td>5</td><td></td><td>7</td>", u"5", u"-", false},
    {"change cell opening with two tags", kIndexRow, kSimple, "<table><td>5</td><td><b><i>7</i></b></td>", u"5", u"-", false},
    {"later change cell", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 1, 3, 1},
     "<table><td>5</td><td>6</td><td>7</td><td>8</td>", u"5", u"8", true},

    // No change cell: the '>' are counted from the value's third byte on.
    {"'>' counted from the value's third byte", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 1, 0, 1},
     "<table><td>1>2>3<x>+4<", u"1>2>3", u"3", true},
    {"second '>' after the value", kIndexRow, Recipe{TableAnchor, 9, 1, 1, 1, 0, 2},
     "<table><td>12</td><td>-7</td>", u"12", u"-7", true},

    // Rate rows take the value only.
    {"rate row keeps its change", kRateRow, kSimple, "<table><td>1.23</td><td>4.56</td>", u"1.23", u"old", true},
    {"rate row's empty next cell is no '-'", kRateRow, kSimple, "<table><td>1.23</td><td></td><td>", u"1.23", u"old", true},

    // Rows 0 and out of the catalogue scan nothing.
    {"No Display", 0, std::nullopt, "<table><td>1</td><td>2</td>", u"old", u"old", true},
    {"a sourceIndex beyond the catalogue", 46, std::nullopt, "<table><td>1</td><td>2</td>", u"old", u"old", true},

    // Catalogue rows with their own recipes on pages laid out for them.
    {"row 2 on a stock quote page", 2, Recipe{TradeLabelAnchor, 9, 1, 1, 3, 4, 2}, kTradePage, u"1,189.84", u"1.23 ", true},
    {"row 2 with a cap of 6", 2, Recipe{TradeLabelAnchor, 6, 1, 1, 3, 4, 2}, kTradePage, u"1,189.", u"1.23 ", true},
    {"row 10 on an index page", 10, std::nullopt, kDowPage, u"10,783.01", u"-43.22", true},
    {"row 12 caps the same page at 8", 12, std::nullopt, kDowPage, u"10,783.0", u"-43.22", true},
};

// WithParamInterface is added to the fixture instead of deriving from TestWithParam, because
// PluginStateTest already brings in ::testing::Test and a second copy of that base would make the
// class ambiguous.
class ScanPageTest : public PluginStateTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanPageTest, CutsWhatTheRecipeLeadsTo) {
  const ScanCase& c = GetParam();
  // With slot 3 in use, a scan that wrote to slot 0 or to a neighbour by mistake would show up in
  // the loop at the end of the test.
  g.sourceIndex[3] = c.row;
  if (c.recipe) {
    QuoteSource& row = g.SourceCatalogue[CatalogueRowNumber(c.row)];
    row.scanKind = c.recipe->kind;
    row.digitCap = c.recipe->cap;
    row.anchorOrdinal = c.recipe->anchor;
    row.valueCellOrdinal = c.recipe->valueCell;
    row.valueTagEndOrdinal = c.recipe->valueTagEnd;
    row.changeCellOrdinal = c.recipe->changeCell;
    row.changeTagEndOrdinal = c.recipe->changeTagEnd;
  }
  // The marker tells a field left alone from one that was written, even if what was written is
  // empty.
  SetField(g.slots[3].value, u"old");
  SetField(g.slots[3].change, u"old");
  // This has to stand before the copy: a failed ASSERT leaves the test, so an oversized page never
  // reaches the buffer. A page of exactly kPageChunkMax bytes is allowed, and its terminator then
  // goes into the byte after them.
  ASSERT_LE(c.page.size(), kPageChunkMax);
  std::memcpy(g.PageBuffer, c.page.data(), c.page.size());
  g.PageBuffer[c.page.size()] = 0;

  // The length leaves out the terminator. No BeginPage is called here, as these cases look only at
  // the returned value and the slot's texts, not at what the refresh report would say.
  const bool result = ScanPage(3, g.PageBuffer, static_cast<uint32_t>(c.page.size()));

  EXPECT_EQ(result, c.result) << c.page;
  EXPECT_EQ(Utf8(FieldText(g.slots[3].value)), Utf8(c.value)) << c.page;
  EXPECT_EQ(Utf8(FieldText(g.slots[3].change)), Utf8(c.change)) << c.page;
  // Nothing but the slot's own texts is written.
  for (int slot = 0; slot < kSlotCapacity; ++slot) {
    // Slot 3 holds the expected cuts and was compared above. The others were given no text by this
    // test, so they must still be as empty as the fixture left them.
    if (slot == 3) continue;
    EXPECT_EQ(FieldText(g.slots[slot].value), u"");
    EXPECT_EQ(FieldText(g.slots[slot].change), u"");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanPageTest, ::testing::ValuesIn(kCases), NamedCase());

// A row whose recipe is a stored override: a cut goes into the slot, and counts as
// renewed, only when it is a number (whitespace around it dropped); the "-" of an empty
// change cell always does.
struct OverrideCutCase {
  const char* name;
  // The cap is applied before the cut is judged. With 7, "-1,234.567" becomes "-1,234.", which
  // ends in a separator and is refused, although the whole text would have been a number.
  int32_t cap;
  std::string page;
  std::u16string value, change;  // expected; the slot starts with "old" in both
  // A bit mask, so 3 means that neither was renewed. The two texts are judged apart: "1 234,5
  // pts(x)" is refused as a value while the "2" in the next cell is still taken, which leaves 1.
  uint8_t unrenewed;             // 1 the value, 2 the change
  // Tells apart what the mask cannot. A lone "-" and a page that ends before the change both leave
  // 2, but the first was found and refused (CutNotNumber) and the second was never reached
  // (RecipeIncomplete).
  RefreshOutcome outcome;        // what the refresh report says of the attempt
};

void PrintTo(const OverrideCutCase& c, std::ostream* os) { *os << c.name; }

// Compare the spaces with those in kCases: there "+12.5 (+0.8%)" leaves "+12.5 " with its trailing
// space, here "+1.5 (0.8%)" leaves "+1.5". The change ends before the bracket in both tables, but
// only an override's cut is trimmed.
const OverrideCutCase kOverrideCuts[] = {
    {"numbers", 9, "<table><td>1,234.5</td><td>-0.25%</td>", u"1,234.5", u"-0.25%", 0, Renewed},
    {"whitespace around them is dropped", 9, "<table><td> 12.5 </td><td>+1.5 (0.8%)</td>", u"12.5", u"+1.5", 0, Renewed},
    {"a leading point, with a sign before it", 9, "<table><td>.75</td><td>-.5</td>", u".75", u"-.5", 0, Renewed},
    {"letters after the number", 9, "<table><td>1 234,5 pts(x)</td><td>2</td>", u"old", u"2", 1, CutNotNumber},
    {"a cap that leaves a separator last", 7, "<table><td>5</td><td>-1,234.567</td>", u"5", u"old", 2, CutNotNumber},
    {"a percent sign is the change's only", 9, "<table><td>5%</td><td>1%</td>", u"old", u"1%", 1, CutNotNumber},
    {"bytes of another script", 9, "<table><td>9\xE9</td><td>+1\xA0%</td>", u"old", u"old", 3, CutNotNumber},
    {"the empty change cell's dash", 9, "<table><td>5</td><td></td><td>7</td>", u"5", u"-", 0, Renewed},
    {"a lone sign is no number", 9, "<table><td>5</td><td>-</td>", u"5", u"old", 2, CutNotNumber},
    {"the page ends before the change", 9, "<table><td>5</td>", u"5", u"old", 2, RecipeIncomplete},
};

class OverrideCutTest : public PluginStateTest, public ::testing::WithParamInterface<OverrideCutCase> {};

TEST_P(OverrideCutTest, TakesOnlyNumbers) {
  const OverrideCutCase& c = GetParam();
  g.sourceIndex[0] = kIndexRow;
  QuoteSource& row = g.SourceCatalogue[kIndexRow];
  row.scanKind = TableAnchor;
  row.digitCap = c.cap;
  row.anchorOrdinal = row.valueCellOrdinal = row.valueTagEndOrdinal = row.changeCellOrdinal = row.changeTagEndOrdinal = 1;
  // This flag alone makes the row an override and switches on the number check. It lives in
  // TextRecipes even though the row is scanned by its table anchor. BuiltInCutTest sets up its
  // rows the same way without it, and there the same kind of cut stays in the slot.
  g.TextRecipes[kIndexRow].overridden = true;
  SetField(g.slots[0].value, u"old");
  SetField(g.slots[0].change, u"old");
  // The extra byte is the terminator that std::string keeps behind its data, so no separate write
  // is needed. Pages in this table must fit into kPageChunkMax with it.
  std::memcpy(g.PageBuffer, c.page.data(), c.page.size() + 1);
  // The order matters: BeginPage opens the attempt, ScanPage records in g what it renewed, and
  // PageOutcome judges the attempt from that. The result of ScanPage is left unused because the
  // dash case returns false and is still a renewal.
  BeginPage(0);
  ScanPage(0, g.PageBuffer, static_cast<uint32_t>(c.page.size()));
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), Utf8(c.value));
  EXPECT_EQ(Utf8(FieldText(g.slots[0].change)), Utf8(c.change));
  EXPECT_EQ(g.unrenewed, c.unrenewed);
  EXPECT_EQ(static_cast<int>(PageOutcome(0)), static_cast<int>(c.outcome));
}

INSTANTIATE_TEST_SUITE_P(Cases, OverrideCutTest, ::testing::ValuesIn(kOverrideCuts), NamedCase());

// A built-in recipe's cuts stand in the slot whatever they are, as on the device; the
// refresh report tells which of them are no numbers, as a redesigned page makes them. A
// cap that ends a number at its separator still shows a number, and so does the "-" of
// an empty change cell; a rate row's change is not sought, so not looked at.
struct BuiltInCutCase {
  const char* name;
  int32_t row;
  int32_t cap;
  std::string page;
  // One text that is no number is enough for RenewedNotNumber, whether it is the value or the
  // change. The expected texts are not part of the case, so the test prints them when the outcome
  // differs.
  RefreshOutcome outcome;
};

void PrintTo(const BuiltInCutCase& c, std::ostream* os) { *os << c.name; }

const BuiltInCutCase kBuiltInCuts[] = {
    {"numbers", kIndexRow, 9, "<table><td>1,234.5</td><td>-0.25%</td>", Renewed},
    {"whitespace around them", kIndexRow, 9, "<table><td>1,234 </td><td> +12.5 (+0.8%)</td>", Renewed},
    {"a cap that ends the value at its separator", kIndexRow, 7, "<table><td>12,345.67</td><td>-1,234.5</td>", Renewed},
    {"the empty change cell's dash", kIndexRow, 9, "<table><td>5</td><td></td><td>7</td>", Renewed},
    {"a currency word after the value", kIndexRow, 9, "<table><td>1.96 dollars</td><td>+1</td>", RenewedNotNumber},
    {"a time", kIndexRow, 9, "<table><td>21:43</td><td>+1</td>", RenewedNotNumber},
    {"markup in the change", kIndexRow, 9, "<table><td>5</td><td>.gif\" width=468</td>", RenewedNotNumber},
    {"a bracket after the digits", kIndexRow, 9, "<table><td>3m):</td><td>1</td>", RenewedNotNumber},
    {"a value and more", kIndexRow, 9, "<table><td>1.23 (x)</td><td>1</td>", RenewedNotNumber},
    {"a rate row's change is not sought", kRateRow, 9, "<table><td>1.23</td><td>x</td>", Renewed},
    {"a rate that is no number", kRateRow, 9, "<table><td>.asp?id=7</td>", RenewedNotNumber},
    {"the page ends before the change", kIndexRow, 9, "<table><td>5</td>", RecipeIncomplete},
    {"the page ends before the value", kIndexRow, 9, "<table>", RecipeIncomplete},
};

class BuiltInCutTest : public PluginStateTest, public ::testing::WithParamInterface<BuiltInCutCase> {};

TEST_P(BuiltInCutTest, TheReportTellsCutsThatAreNoNumbers) {
  const BuiltInCutCase& c = GetParam();
  g.sourceIndex[0] = c.row;
  QuoteSource& row = g.SourceCatalogue[c.row];
  row.scanKind = TableAnchor;
  row.digitCap = c.cap;
  // The rate row gets a change cell here as well. That its change is still not sought therefore
  // depends on the row, not on the recipe's ordinals.
  row.anchorOrdinal = row.valueCellOrdinal = row.valueTagEndOrdinal = row.changeCellOrdinal = row.changeTagEndOrdinal = 1;
  SetField(g.slots[0].value, u"old");
  SetField(g.slots[0].change, u"old");
  std::memcpy(g.PageBuffer, c.page.data(), c.page.size() + 1);
  BeginPage(0);
  ScanPage(0, g.PageBuffer, static_cast<uint32_t>(c.page.size()));
  EXPECT_EQ(static_cast<int>(PageOutcome(0)), static_cast<int>(c.outcome))
      << "value \"" << Utf8(FieldText(g.slots[0].value)) << "\", change \"" << Utf8(FieldText(g.slots[0].change)) << "\"";
  // The mask is 0 for a cut that is no number too, since the slot did get a new text. For the rate
  // row it is 0 once the value is in, so a change that is not sought does not count as missing.
  EXPECT_EQ(g.unrenewed == 0, c.outcome != RecipeIncomplete) << "a renewed text stands, number or not";
}

INSTANTIATE_TEST_SUITE_P(Cases, BuiltInCutTest, ::testing::ValuesIn(kBuiltInCuts), NamedCase());

// Each chunk is scanned from the start of the recipe; nothing carries over.
class ScanChunksTest : public PluginStateTest {
 protected:
  // Each call puts its chunk at the start of the same buffer, over the one before. What a longer
  // earlier chunk left behind lies past the terminator and past the length passed on.
  bool Scan(const std::string& chunk) {
    std::memcpy(g.PageBuffer, chunk.data(), chunk.size());
    g.PageBuffer[chunk.size()] = 0;
    return ScanPage(0, g.PageBuffer, static_cast<uint32_t>(chunk.size()));
  }
  // The base set-up runs first, so that the row is chosen in state the fixture has already made
  // ready.
  void SetUp() override {
    PluginStateTest::SetUp();
    g.sourceIndex[0] = 6;  // Nikkei300: third table, seventh cell
  }
};

TEST_F(ScanChunksTest, TheLastChunkThatCompletesTheRecipeWins) {
  // Three tables and six filler cells make the next "<td>" the seventh cell. The head follows row
  // 6 of the catalogue as it stands, so a change to that row's ordinals means changing the heads
  // in these tests too.
  const std::string head = Repeat("<table>", 3) + Repeat("<td>x</td>", 6);
  EXPECT_TRUE(Scan(head + "<td>301.5</td><td>+1.2</td>"));
  EXPECT_TRUE(Scan(head + "<td>302.75</td><td>-0.4</td>"));
  EXPECT_EQ(FieldText(g.slots[0].value), u"302.75");
  EXPECT_EQ(FieldText(g.slots[0].change), u"-0.4");
}

// Together the two chunks hold three tables and the seventh cell, so a scanner that kept its
// counts would write 302.75. The second chunk alone has no table tag and never gets past the
// anchor. This holds for table recipes; the text kind does match across chunks, as the allocation
// test shows with pieces of 7 bytes.
TEST_F(ScanChunksTest, ARecipeSplitAcrossChunksIsCompletedByNeither) {
  SetField(g.slots[0].value, u"1");
  SetField(g.slots[0].change, u"2");
  EXPECT_TRUE(Scan(Repeat("<table>", 3) + Repeat("<td>x</td>", 4)));
  EXPECT_TRUE(Scan(Repeat("<td>x</td>", 2) + "<td>302.75</td><td>-0.4</td>"));
  EXPECT_EQ(FieldText(g.slots[0].value), u"1");
  EXPECT_EQ(FieldText(g.slots[0].change), u"2");
}

// Value and change are written one by one as they are found, not as a pair. After the second chunk
// the slot shows the value of one chunk beside the change of another.
TEST_F(ScanChunksTest, AChangeTakenFromAnEarlierChunkStaysWhenALaterOneStopsAtTheValue) {
  const std::string head = Repeat("<table>", 3) + Repeat("<td>x</td>", 6);
  EXPECT_TRUE(Scan(head + "<td>301.5</td><td>+1.2</td>"));
  EXPECT_TRUE(Scan(head + "<td>302.75</td>"));
  EXPECT_EQ(FieldText(g.slots[0].value), u"302.75");
  EXPECT_EQ(FieldText(g.slots[0].change), u"+1.2");
}

TEST_F(ScanChunksTest, AFullChunkIsScannedToItsLastByte) {
  std::string chunk = Repeat("<table>", 3) + Repeat("<td>x</td>", 6) + "<td>";
  // The text so far is 85 bytes long, so kPageChunkMax - 88 spaces and the three digits fill the
  // chunk exactly. The last digit is its last byte: a scan that stopped one byte early would give
  // "98".
  chunk += std::string(kPageChunkMax - chunk.size() - 3, ' ') + "987";
  ASSERT_EQ(chunk.size(), kPageChunkMax);
  EXPECT_TRUE(Scan(chunk));
  EXPECT_EQ(FieldText(g.slots[0].value), u"987");
  // No cell follows the value, so the change is never written and stays as empty as the fixture
  // left it.
  EXPECT_EQ(FieldText(g.slots[0].change), u"");
}

}  // namespace
