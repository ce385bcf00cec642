// The text kind of the page scanner: anchors matched byte for byte, the number's start,
// end, sign, separators and cap, the change that a renewed value empties where no change
// is sought, and the body read as one stream, so that every case gives the same texts
// however the body is cut into chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "retrieval/scan_walk.h"
#include "retrieval/scanner.h"
#include "support/state_fixture.h"

namespace {

// Row 4 serves the cases in which a row seeks a change beside its value, row 18 those in which it
// seeks the value alone. On row 18 the slot's change stays "old" whatever the change anchor says,
// as the case "a rate row seeks no change" shows.
constexpr int32_t kIndexRow = 4;
constexpr int32_t kRateRow = 18;

// The tables fill this aggregate by position, so a field added or moved here shifts the meaning of
// each entry in kCases and of the cases built inside the stream tests.
struct TextCase {
  const char* name;
  int32_t row;
  // The most characters the cut text may hold, counted after conversion: a three-byte U+2212
  // counts as one "-", and a UTF-8 no-break space as one U+00A0. With cap 9, "23.1021173" gives
  // "23.102117".
  int32_t cap;
  std::string anchor;  // UTF-8, as the validator keeps it; parts apart by kPartMark
  // Counted from 1. With an anchor in parts it is the first part that is counted, and each later
  // part is then the first one found after the part before it.
  int32_t occurrence;
  std::string changeAnchor;  // "" when no change is sought
  int32_t changeOccurrence;
  std::string page;
  std::u16string value;  // expected; the slot starts with "old" in both, and keeps it where
  std::u16string change; // nothing is renewed ("" where a renewed value empties the change)
};

// gtest finds this overload through the argument's namespace and prints the case's name in a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The longest lead that may stand between anchor and number: "A", these 64 bytes and "42" give
// "42", while one more "x" leaves the slot as it was. The letters are neither digits, separators
// nor whitespace, which the scanner treats differently.
const std::string kLead64(64, 'x');
constexpr char kPartMark = '\x1F';  // between the parts of a case's anchor
// A string and not the bare char, because a literal plus a char would be pointer arithmetic. This
// and kLead64 must stay above kCases: objects of one source file that need run-time initialisation
// are built from top to bottom, and the table copies from both.
const std::string P(1, kPartMark);
// Filler between parts: n bytes that hold no part of any case.
std::string Gap(size_t n) { return std::string(n, '~'); }

// A literal is split after an escape such as "\xA0" when a hex digit follows, since the escape
// would otherwise swallow it; "\xE2\x88\x92.5" needs no split. The cap cases trace one rule:
// "12,345" cut at 3 would end on the comma, so nothing is renewed and "old" stays, while "12 345"
// cut at 4 ends on a digit and gives "12", U+00A0, "3". A text that keeps no digit, such as "-" or
// "-.", is refused in the same way.
const TextCase kCases[] = {
    // Shapes of today's pages.
    {"span with a class", kIndexRow, 9, "price-section__current-value\">", 1, "", 0,
     "<div><span class=\"price-section__current-value\">638.07</span></div>", u"638.07", u""},
    {"data attribute", kIndexRow, 9, "data-field=\"regularMarketPrice\" data-value=\"", 1, "", 0,
     "<fin-streamer data-symbol=\"X\" data-field=\"regularMarketPrice\" data-value=\"202.38\" active>202.38</fin-streamer>",
     u"202.38", u""},
    {"escaped JSON", kIndexRow, 9, "\\\"regularMarketPrice\\\":{\\\"raw\\\":", 1, "", 0,
     "<script>root.App=\"{\\\"regularMarketPrice\\\":{\\\"raw\\\":202.38,\\\"fmt\\\":\\\"202.38\\\"}}\"</script>",
     u"202.38", u""},
    {"value and change by test ids", kIndexRow, 9, "data-testid=\"qsp-price\">", 1, "data-testid=\"qsp-price-change\">", 1,
     "<span data-testid=\"qsp-price\">240.36 </span><i>x</i><span data-testid=\"qsp-price-change\">-6.68 </span>",
     u"240.36", u"-6.68"},
    {"the change before the value", kIndexRow, 9, "\"price\":", 1, "\"change\":", 1,
     "{\"change\":-1.25,\"price\":88.5}", u"88.5", u"-1.25"},
    {"currency sign before the number", kIndexRow, 9, "YMlKec fxKbKc\">", 1, "", 0,
     "<div class=\"YMlKec fxKbKc\">$96.10</div>", u"96.10", u""},
    {"JSON key", kRateRow, 9, "\"trade\":{\"price\":", 1, "", 0, "{\"trade\":{\"price\":191.5},\"x\":2}", u"191.5", u"old"},
    {"unquoted id", kIndexRow, 9, "id=aq_wig20_c2>", 1, "", 0, "<td id=aq_wig20_c2>2072.74</td>", u"2072.74", u""},
    {"a unit right after the number", kIndexRow, 9, "<span>", 1, "", 0, "<span>130.31p</span>", u"130.31", u""},
    {"longer than the cap", kRateRow, 9, "= ", 1, "", 0, "1 USD = 23.1021173 Mexican pesos", u"23.102117", u"old"},
    {"the row's cap", kRateRow, 6, "v=", 1, "", 0, "v=12,345.67;", u"12,345", u"old"},
    {"a cap that ends on a separator cuts no number", kRateRow, 3, "v=", 1, "", 0, "v=12,345;", u"old", u"old"},
    {"a cap that ends on a grouping space cuts no number", kRateRow, 3, "v=", 1, "", 0, "v=12 345;", u"old", u"old"},
    {"a cap that ends on a UTF-8 grouping space cuts no number", kIndexRow, 3, "v=", 1, "c=", 1,
     "v=12\xC2\xA0" "345 c=12\xE2\x80\xAF" "345", u"old", u"old"},
    {"a cap that keeps only the sign cuts no number", kIndexRow, 1, "v=", 1, "c=", 1, "v=7 c=-5", u"7", u"old"},
    {"a cap that keeps only the sign and the point cuts no number", kIndexRow, 2, "v=", 1, "c=", 1, "v=.7 c=-.5",
     u".7", u"old"},
    {"a cap that keeps only the point cuts no number", kRateRow, 1, "v=", 1, "", 0, "v=.7", u"old", u"old"},
    {"a cap that keeps the sign, the point and a digit", kIndexRow, 3, "v=", 1, "c=", 1, "v=.75 c=\xE2\x88\x92.5", u".75",
     u"-.5"},
    {"a cap just past a separator keeps its digit", kRateRow, 4, "v=", 1, "", 0, "v=12 345;", u"12\u00A03", u"old"},
    {"UTF-8 no-break space as thousands separator", kRateRow, 9, "v=", 1, "", 0, "v=3\xC2\xA0" "424.88889<", u"3\u00A0424.888",
     u"old"},
    {"U+2212 minus and a percent sign in the change", kIndexRow, 9, "at ", 1, "decreased by ", 1,
     "at 10.5, decreased by \xE2\x88\x92" "0.84% today", u"10.5", u"-0.84%"},
    {"an anchor in UTF-8", kRateRow, 9, "Kurs \xE2\x82\xAC ", 1, "", 0, "Kurs \xE2\x82\xAC 1.0842", u"1.0842", u"old"},
    // Which occurrence.
    {"the same class on many prices", kRateRow, 9, "class=\"price\">", 3, "", 0,
     "<b class=\"price\">1.1</b><b class=\"price\">2.2</b><b class=\"price\">3.3</b><b class=\"price\">4.4</b>", u"3.3",
     u"old"},
    {"overlapping occurrences count", kRateRow, 9, "aa", 2, "", 0, "aaa7", u"7", u"old"},
    {"an occurrence past the last", kRateRow, 9, "p=", 3, "", 0, "p=1 p=2", u"old", u"old"},
    {"no occurrence", kIndexRow, 9, "price=", 1, "chg=", 1, "<b>12.5</b>", u"old", u"old"},
    {"the anchor's case matters", kRateRow, 9, "Price:", 1, "", 0, "price: 5 PRICE: 6", u"old", u"old"},
    // Where the number starts.
    {"64 bytes before the number", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "42", u"42", u"old"},
    {"65 bytes before the number", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "x42", u"old", u"old"},
    {"a sign at the 64th byte", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "-42", u"-42", u"old"},
    {"a point at the 64th byte", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + ".42", u".42", u"old"},
    {"a sign and a point 64 bytes on", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "-.42", u"-.42", u"old"},
    {"a U+2212 sign and a point 64 bytes on", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "\xE2\x88\x92,5", u"-,5", u"old"},
    {"a point 65 bytes on", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "x.42", u"old", u"old"},
    {"a U+2212 sign 64 bytes on", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "\xE2\x88\x92" "42", u"-42", u"old"},
    {"a digit in the lead decides, even when far", kRateRow, 9, "A", 1, "", 0, "A" + kLead64 + "xx 9 and 1", u"old", u"old"},
    {"whitespace in the lead does not count", kRateRow, 9, "<b>", 1, "", 0,
     "<b>\r\n" + std::string(120, ' ') + "\t" + kLead64 + "\n  42", u"42", u"old"},
    {"a sign after an indented line break", kRateRow, 9, "<b>", 1, "", 0, "<b>\n        -42", u"-42", u"old"},
    {"plus sign", kIndexRow, 9, "v:", 1, "c:", 1, "v:5 c:+1.5", u"5", u"+1.5"},
    {"a sign apart from the digit is not the number's", kIndexRow, 9, "v:", 1, "c:", 1, "v:5 c:- 1.5", u"5", u"1.5"},
    {"a sign inside the anchor is not the number's", kRateRow, 9, "v:-", 1, "", 0, "v:-3", u"3", u"old"},
    {"a leading point belongs to the number", kRateRow, 9, "v:", 1, "", 0, "v:.75", u".75", u"old"},
    {"a sign before a leading point", kIndexRow, 9, "v:", 1, "c:", 1, "v:1 c:-.5", u"1", u"-.5"},
    {"a U+2212 sign before a leading point", kIndexRow, 9, "v:", 1, "c:", 1, "v:1 c:\xE2\x88\x92.5%", u"1", u"-.5%"},
    {"a leading comma", kIndexRow, 9, "v:", 1, "c:", 1, "v:,5 c:+,25", u",5", u"+,25"},
    {"a point apart from the digit is not the number's", kRateRow, 9, "v:", 1, "", 0, "v:. 5", u"5", u"old"},
    {"a sign apart from the point is not the number's", kRateRow, 9, "v:", 1, "", 0, "v:- .5", u".5", u"old"},
    {"one separator at most leads", kRateRow, 9, "v:", 1, "", 0, "v:-..5 '5", u".5", u"old"},
    {"an apostrophe does not lead", kRateRow, 9, "v:", 1, "", 0, "v:'5", u"5", u"old"},
    {"no digit after the anchor", kRateRow, 9, "v:", 1, "", 0, "v:n/a</td>", u"old", u"old"},
    {"no change anchor and no value: the change stays", kIndexRow, 9, "v:", 1, "", 0, "v:n/a</td>", u"old", u"old"},
    {"no change anchor and a value cut: the change is emptied", kIndexRow, 9, "v:", 1, "", 0, "v:5 c:7", u"5", u""},
    // Where the number ends.
    {"a separator that no digit follows", kRateRow, 9, "v:", 1, "", 0, "v:1,234.5, next", u"1,234.5", u"old"},
    {"a separator and a space", kRateRow, 9, "v:", 1, "", 0, "v:1, 2", u"1", u"old"},
    {"apostrophe grouping", kRateRow, 9, "v:", 1, "", 0, "v:1'234.5'", u"1'234.5", u"old"},
    {"space grouping", kRateRow, 9, "v:", 1, "", 0, "v:1 234 567", u"1\u00A0234\u00A0567", u"old"},
    {"Latin-1 no-break space", kRateRow, 9, "v:", 1, "", 0, "v:1\xA0" "234", u"1\u00A0234", u"old"},
    {"thin and narrow no-break spaces", kRateRow, 9, "v:", 1, "", 0, "v:1\xE2\x80\x89" "234\xE2\x80\xAF" "5", u"1\u00A0234\u00A05",
     u"old"},
    {"an unfinished UTF-8 separator ends the number", kRateRow, 9, "v:", 1, "", 0, "v:1\xE2\x80" "2", u"1", u"old"},
    {"a minus sign ends the number", kRateRow, 9, "v:", 1, "", 0, "v:12\xE2\x88\x92" "3", u"12", u"old"},
    {"a percent sign is the change's only", kIndexRow, 9, "v:", 1, "c:", 1, "v:12.5% c:-0.8%x", u"12.5", u"-0.8%"},
    {"a percent sign after a space is not the change's", kIndexRow, 9, "v:", 1, "c:", 1, "v:1 c:-0.8 %", u"1", u"-0.8"},
    {"a number to the body's end", kIndexRow, 9, "v:", 1, "c:", 1, "c:7 v:12.34", u"12.34", u"7"},
    {"a rate row seeks no change", kRateRow, 9, "v:", 1, "v:", 1, "v:1 v:2", u"1", u"old"},
    // Anchors in parts.
    {"a name, then the end of its tag, whatever the attributes", kIndexRow, 9, "data-testid=\"qsp-price\"" + P + ">", 1,
     "data-testid=\"qsp-price-change\"" + P + ">", 1,
     "<span class=\"a1\" data-testid=\"qsp-price\" title=\"9\">240.36</span>"
     "<span data-testid=\"qsp-price-change\" class=\"b2\" data-x=\"7\">-6.68</span>",
     u"240.36", u"-6.68"},
    {"a currency code, then its value, in a list of any order", kRateRow, 9, "\"EUR\"" + P + "<Value>", 1, "", 0,
     "<R id=\"USD\"><Value>1.5</Value></R><R id=\"EUR\"><Name>Euro</Name><Value>7.4</Value></R><R id=\"GBP\"><Value>8.6</Value></R>",
     u"7.4", u"old"},
    {"one symbol's price in an answer for several", kIndexRow, 9, "\"AAPL\"" + P + "\"price\":", 1, "\"AAPL\"" + P + "\"change\":", 1,
     "[{\"s\":\"MSFT\",\"price\":410.2,\"change\":-1},{\"s\":\"AAPL\",\"change\":2.5,\"price\":198.1}]", u"198.1", u"2.5"},
    {"the first part counted, the later ones the first after it", kRateRow, 9, "<li>" + P + "v=", 2, "", 0,
     "<li>v=1</li><li>x v=2 v=3</li>", u"2", u"old"},
    {"four parts", kRateRow, 9, "a" + P + "b" + P + "cd" + P + "e:", 1, "", 0, "e:1 a e:2 b cd e:3 a b", u"3", u"old"},
    {"a later part 512 bytes on", kRateRow, 9, "<q>" + P + "v=", 1, "", 0, "<q>" + Gap(512) + "v=5", u"5", u"old"},
    {"a later part 513 bytes on is missed", kRateRow, 9, "<q>" + P + "v=", 1, "", 0, "<q>" + Gap(513) + "v=5 <q>v=6",
     u"old", u"old"},
    {"a later part that does not follow", kRateRow, 9, "<q>" + P + "v=", 1, "", 0, "v=4 <q> 8", u"old", u"old"},
    {"a later part may begin where the one before ends", kRateRow, 9, "ab" + P + "ab" + P + ":", 1, "", 0, "abab:9", u"9",
     u"old"},
    {"parts do not overlap", kRateRow, 9, "aba" + P + "ab:", 1, "", 0, "abab:1 ab:2", u"2", u"old"},
    {"long parts", kIndexRow, 9, "data-field=\"regularMarketPrice\"" + P + "data-value=\"", 1,
     "data-field=\"regularMarketChange\"" + P + "data-value=\"", 1,
     "<x data-value=\"1\" data-field=\"regularMarketChange\" data-value=\"-0.5\"></x>"
     "<x data-field=\"regularMarketPrice\" active data-value=\"88.25\"></x>", u"88.25", u"-0.5"},
};

// The slot's row made a text recipe of the case.
void SetUpRow(const TextCase& c) {
  // Slot 0 is pointed at the case's row, and the row's recipe is then overwritten in place.
  // Whether a change is sought still follows from the row number, so the choice of row matters
  // although its own recipe is replaced.
  g.sourceIndex[0] = c.row;
  QuoteSource& row = g.SourceCatalogue[c.row];
  row.scanKind = TextAnchor;
  row.digitCap = c.cap;
  TextRecipe& text = g.TextRecipes[c.row];
  auto set = [](TextAnchorRecipe& a, const std::string& parts, int32_t occurrence) {
    // Starts from an empty recipe, because parts are added one by one below and the same row is
    // set up again before each further read of a page.
    a = TextAnchorRecipe{};
    // Splits the anchor at the marks. For "a", mark, "b" the first turn finds the mark at 1, adds
    // "a" and goes on at 2; the second finds none, takes the end at 3 and adds "b"; then 4 is past
    // the size and the loop ends. An empty anchor runs no turn and leaves a recipe without parts,
    // which stands for no change sought.
    for (size_t at = 0; at < parts.size();) {
      size_t end = parts.find(kPartMark, at);
      if (end == std::string::npos) end = parts.size();
      AddAnchorPart(a, parts.data() + at, end - at);
      at = end + 1;
    }
    a.occurrence = occurrence;
  };
  set(text.value, c.anchor, c.occurrence);
  set(text.change, c.changeAnchor, c.changeOccurrence);
  // Both texts go back to "old" at each set-up, so a text left by an earlier read cannot pass for
  // a fresh cut.
  SetField(g.slots[0].value, u"old");
  SetField(g.slots[0].change, u"old");
}

// What one read leaves behind: the texts of slot 0, how far the reading went, and the scanner's
// own account of what it failed to renew.
struct Outcome {
  std::u16string value, change;
  // When no scan says to stop, Read puts one more than the number of chunks here. That tells a
  // stop at the last of three chunks (3) from a read that ran to the body's end (4).
  size_t chunksRead;  // before a scan said to stop, or all of them
  uint8_t unrenewed;  // the numbers sought and not renewed: 1 the value, 2 the change
  bool operator==(const Outcome&) const = default;
};

// Reads the page as the refresh reads it, in chunks of the given lengths.
Outcome Read(const std::string& page, const std::vector<size_t>& lengths) {
  // A page is bracketed by BeginPage and EndPage, with the scans between them in body order. The
  // lengths must add up to the page's size, and each must leave room in g.PageBuffer for the zero
  // behind it, because the copy checks neither.
  BeginPage(0);
  size_t at = 0, read = 0;
  bool stopped = false;
  for (const size_t length : lengths) {
    std::memcpy(g.PageBuffer, page.data() + at, length);
    // The buffer is used again for each chunk, so a shorter chunk leaves bytes of the longer one
    // before it. With lengths 5 and 4, the fifth byte of the first chunk would stand right behind
    // the second without this zero.
    g.PageBuffer[length] = 0;
    at += length;
    ++read;
    // A false result means that nothing is left to seek, and the remaining chunks are not even
    // copied.
    if (!ScanPage(0, g.PageBuffer, static_cast<uint32_t>(length))) {
      stopped = true;
      break;
    }
  }
  // The body's end is what completes a number that runs up to it, as in "c:7 v:12.34". After a
  // stop there is no number in progress, so the call is left out.
  if (!stopped) EndPage(0);
  return {FieldText(g.slots[0].value), FieldText(g.slots[0].change), stopped ? read : lengths.size() + 1, g.unrenewed};
}

// The parameter comes through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class TextScanTest : public PluginStateTest, public ::testing::WithParamInterface<TextCase> {};

// Reads each page whole, then in two chunks for each possible cut, then byte by byte. The four
// bytes "aaa7" are thus read five times: whole, cut at 1, 2 and 3, and as four chunks. The whole
// read goes first, so that a wrong rule shows apart from a fault at a chunk boundary.
TEST_P(TextScanTest, CutsTheNumberAfterTheAnchorWhateverTheChunks) {
  const TextCase& c = GetParam();
  SetUpRow(c);
  const Outcome whole = Read(c.page, {c.page.size()});
  EXPECT_EQ(Utf8(whole.value), Utf8(c.value));
  EXPECT_EQ(Utf8(whole.change), Utf8(c.change));
  // A number sought and not cut leaves the slot stale, as a recipe that does not complete.
  const bool seeksChange = RowSeeksChange(c.row) && !c.changeAnchor.empty();
  // Bit 1 stands for the value and bit 2 for the change. The case "no occurrence" expects 3, since
  // both were sought and missed. Where a value is missed and no change anchor is given, the change
  // also stays "old", yet only bit 1 is expected because no change was sought.
  EXPECT_EQ(whole.unrenewed, (c.value == u"old" ? 1 : 0) | (seeksChange && c.change == u"old" ? 2 : 0));
  // Every cut into two chunks, and one byte a chunk: the same texts.
  for (size_t cut = 1; cut < c.page.size(); ++cut) {
    // The read before has left the expected texts in the slot. Without a new set-up, a cut at
    // which nothing is found would still compare equal.
    SetUpRow(c);
    const Outcome two = Read(c.page, {cut, c.page.size() - cut});
    EXPECT_EQ(Utf8(two.value), Utf8(c.value)) << "cut at " << cut;
    EXPECT_EQ(Utf8(two.change), Utf8(c.change)) << "cut at " << cut;
  }
  SetUpRow(c);
  // Here a long anchor or a three-byte separator spans many chunks, so what is carried over must
  // survive more than the one boundary that the cuts above put in its way.
  const Outcome bytes = Read(c.page, std::vector<size_t>(c.page.size(), 1));
  EXPECT_EQ(Utf8(bytes.value), Utf8(c.value)) << "one byte a chunk";
  EXPECT_EQ(Utf8(bytes.change), Utf8(c.change)) << "one byte a chunk";
}

INSTANTIATE_TEST_SUITE_P(Cases, TextScanTest, ::testing::ValuesIn(kCases), NamedCase());

// These tests build their own pages and chunk lengths. They use a TextCase only to hand the recipe
// to SetUpRow and leave its page and expected texts empty.
class TextStreamTest : public PluginStateTest {};

// 100000-byte chunk boundaries inside the value's anchor and inside the change; after
// the change, a table that a table recipe would complete and the anchors once more.
TEST_F(TextStreamTest, AnchorsAndNumbersAcrossChunksAndReadingStopsOnceAllIsCut) {
  const TextCase c{"", kIndexRow, 9, "data-last=\"", 1, "data-chg=\"", 1, "", u"", u""};
  SetUpRow(c);
  // Five bytes short of the first boundary, so "data-" ends the first chunk and "last=" with its
  // quote opens the second.
  std::string page(kPageChunkMax - 5, ' ');
  page += "data-last=\"1,234.5\" ";
  const std::string change = "data-chg=\"+2,";
  // Pads so that the change's text ends exactly at the second boundary. The chunk closes on the
  // comma of "+2,", and only the "5" that opens the third chunk shows that the comma belongs to
  // the number.
  page += std::string(2 * kPageChunkMax - change.size() - page.size(), ' ') + change;
  page += "5\"<table><td>9</td><td>9</td></table> data-last=\"777\" data-chg=\"-1\"";
  const Outcome got = Read(page, {kPageChunkMax, kPageChunkMax, page.size() - 2 * kPageChunkMax});
  EXPECT_EQ(Utf8(got.value), "1,234.5");
  EXPECT_EQ(Utf8(got.change), "+2,5");
  // Three is a stop within the last chunk; running to the body's end would give 4. The "777" and
  // "-1" later in that chunk would show in the texts above if the scan had gone on past the cut
  // numbers.
  EXPECT_EQ(got.chunksRead, 3u) << "reading stops once both numbers are cut";
}

// Parts that 100000-byte chunk boundaries cut, and a gap between parts that spans one.
TEST_F(TextStreamTest, PartsAcrossChunks) {
  const TextCase c{"", kIndexRow, 9, "data-testid=\"qsp-price\"" + P + ">", 1, "\"chg\"" + P + "\"raw\":", 1, "", u"", u""};
  SetUpRow(c);
  // The tag opens ten bytes before the boundary: "<span " takes six of them, so the first part is
  // cut after "data".
  std::string page(kPageChunkMax - 10, ' ');
  page += "<span data-testid=\"qsp-price\" class=\"x\">1,234.5</span>";  // the first part across the boundary
  page += std::string(2 * kPageChunkMax - 300 - page.size(), '~') + "{\"chg\":{";
  // The "chg" part ends 294 bytes before the second boundary and the "raw" part begins 12 bytes
  // after it, so the gap is 306 bytes and within the 512 that a later part may be away.
  page += std::string(2 * kPageChunkMax + 2 - page.size(), ' ') + "\"fmt\":\"1\",\"raw\":-2.5}}";  // the gap across the next
  const Outcome got = Read(page, {kPageChunkMax, kPageChunkMax, page.size() - 2 * kPageChunkMax});
  EXPECT_EQ(Utf8(got.value), "1,234.5");
  EXPECT_EQ(Utf8(got.change), "-2.5");
  // The later part's window ends in the chunk after the one its first part ends in.
  SetUpRow(c);
  // Now 602 bytes lie between the parts, the two of ":{" and 600 blanks. The window of 512 closes
  // 218 bytes into the third chunk and "raw" begins at 308, so the change is missed. Blanks count
  // in this gap, unlike in the lead before a number.
  std::string far = page.substr(0, 2 * kPageChunkMax - 300) + "{\"chg\":{" + std::string(600, ' ') + "\"raw\":-2.5}}";
  const Outcome missed = Read(far, {kPageChunkMax, kPageChunkMax, far.size() - 2 * kPageChunkMax});
  EXPECT_EQ(Utf8(missed.value), "1,234.5");
  // The value is renewed here, yet the change is not emptied: that happens only where no change is
  // sought.
  EXPECT_EQ(Utf8(missed.change), "old");
}

TEST_F(TextStreamTest, AValueWithoutItsChangeKeepsReadingAndEachRefreshStartsAfresh) {
  const TextCase c{"", kIndexRow, 9, "v=", 2, "c=", 1, "", u"", u""};
  SetUpRow(c);
  // The first chunk ends between "v" and "=" of the second occurrence, so both the count of one
  // and the half-matched anchor must carry over.
  const Outcome first = Read("v=1 v=2 x", {5, 4});
  EXPECT_EQ(Utf8(first.value), "2");
  EXPECT_EQ(Utf8(first.change), "old");
  EXPECT_EQ(first.chunksRead, 3u) << "the change is still sought to the body's end";
  // A new body counts its occurrences from its own top.
  const Outcome second = Read("v=5 v=6 c=7;", {12});
  EXPECT_EQ(Utf8(second.value), "6");
  EXPECT_EQ(Utf8(second.change), "7");
  EXPECT_EQ(second.chunksRead, 1u);
}

TEST_F(TextStreamTest, ABodyCutShortLeavesANumberInProgressUncut) {
  const TextCase c{"", kRateRow, 9, "v=", 1, "", 0, "", u"", u""};
  SetUpRow(c);
  // Drives the scanner by hand, because Read would call EndPage and so finish the number.
  BeginPage(0);
  const char chunk[] = "v=12.3";
  std::memcpy(g.PageBuffer, chunk, sizeof chunk);
  // The copy above takes the terminator along, but the length given leaves it out: six bytes of
  // text. The scan asks for more, since a further digit could still follow the "3".
  EXPECT_TRUE(ScanPage(0, g.PageBuffer, sizeof chunk - 1));
  // No EndPage: the read failed, so the digits seen may not be the whole number.
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), "old");
  // Completing the page now cuts the same digits, which shows that they had been held back and not
  // lost.
  EndPage(0);
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), "12.3");
}

}  // namespace
