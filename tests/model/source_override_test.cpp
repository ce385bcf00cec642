// The strict check of stored source overrides, on the bytes a registry would hand over.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "model/catalogue_table.h"
#include "model/source_override.h"
#include "support/state_fixture.h"

namespace {

// One piece as stored: its type and its bytes.
struct Piece {
  uint32_t type;
  std::string bytes;
};

// A REG_SZ as the registry stores it: UTF-16LE units and one terminator.
Piece Sz(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    // Low byte first. A character beyond the BMP is already two units in the text, so it takes
    // four bytes here.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  bytes.append(2, '\0');
  return {kRegistryText, bytes};
}
// Takes type and bytes as given, for the odd sizes, lost terminators and foreign types that the
// other helpers cannot produce.
Piece Raw(uint32_t type, std::string bytes) { return {type, std::move(bytes)}; }
// A REG_MULTI_SZ: each part with its terminator, then the list's own.
Piece MultiSz(const std::vector<std::u16string>& parts) {
  std::string bytes;
  for (const std::u16string& part : parts) bytes += Sz(part).bytes;
  // With no parts at all this is the whole value, two zero bytes. An empty part in the middle also
  // puts two terminators in a row, so the bytes look like a list that ends early and then goes on.
  bytes.append(2, '\0');
  return {kRegistryTextList, bytes};
}
// Copies the four bytes as they lie in memory, which is the order in which Windows stores a
// REG_DWORD.
Piece Dword(uint32_t value) { return {kRegistryNumber, std::string(reinterpret_cast<const char*>(&value), 4)}; }

// What is stored for one row, both arrays indexed by OverridePiece. An empty optional is an absent
// value. The unreadable mark counts only where no piece is given, because Load overwrites the
// state with Read for a piece that is there.
struct Stored {
  std::optional<Piece> pieces[kOverridePieceCount];
  bool unreadable[kOverridePieceCount] = {};
};

// Turns the pieces into the StoredValue array that LoadSourceRow takes. The values point into the
// strings of s and copy nothing, so s has to live until the call returns. inUse goes in as the row
// currently used and comes out as the row to use next, so callers must fill it first.
OverrideCheck Load(int32_t row, const Stored& s, QuoteSource& inUse, TextRecipe& text) {
  StoredValue values[kOverridePieceCount];
  for (int i = 0; i < kOverridePieceCount; ++i) {
    values[i] = {StoredValue::Absent, 0, nullptr, 0};
    if (s.unreadable[i]) values[i].state = StoredValue::Unreadable;
    if (!s.pieces[i]) continue;
    const Piece& p = *s.pieces[i];
    // Each value's bytes end exactly where its size says, so ASan sees any read past them.
    values[i] = {StoredValue::Read, p.type, reinterpret_cast<const unsigned char*>(p.bytes.data()),
                 static_cast<uint32_t>(p.bytes.size())};
  }
  return LoadSourceRow(row, values, inUse, text);
}

// For cases that do not look at the anchors; the text recipe starts empty and is dropped.
OverrideCheck Load(int32_t row, const Stored& s, QuoteSource& inUse) {
  TextRecipe text{};
  return Load(row, s, inUse, text);
}

// Compares the address and title over their full arrays, not up to the terminator. Characters left
// behind the end of a shorter address therefore count as a difference, and a load has to reset the
// whole field.
bool SameRecipe(const QuoteSource& a, const QuoteSource& b) {
  return a.scanKind == b.scanKind && a.digitCap == b.digitCap && a.anchorOrdinal == b.anchorOrdinal &&
         a.valueCellOrdinal == b.valueCellOrdinal && a.valueTagEndOrdinal == b.valueTagEndOrdinal &&
         a.changeCellOrdinal == b.changeCellOrdinal && a.changeTagEndOrdinal == b.changeTagEndOrdinal &&
         std::memcmp(a.url, b.url, sizeof a.url) == 0 && std::memcmp(a.title, b.title, sizeof a.title) == 0 &&
         a.columnWidth == b.columnWidth;
}

// stored takes the place of the valid value of piece, and the check must report both that piece
// and the problem.
struct RejectCase {
  const char* name;
  int32_t row;
  OverridePiece piece;
  Piece stored;
  OverrideProblem problem;
};

// Seven characters of scheme and 58 letters. This is the longest prefix a stock row takes; the
// case with one more letter expects AddressTooLong.
const std::u16string k65 = u"http://" + std::u16string(58, u'a');    // 65 characters
// Eight characters of scheme and 191 letters, the longest address an index row takes. With one
// more letter it also serves as a kind that is refused for its size.
const std::u16string k199 = u"https://" + std::u16string(191, u'b');  // 199 characters

// The type is judged before the size: eight bytes under type 11 are WrongType, while eight bytes
// under the number type are WrongSize. For ordinals the form comes before the range: 1000000 has
// seven digits and is BadOrdinals, while 100001 has six and is OrdinalRange, being past the
// maximum of 100000. A change tag end of 0 is refused on the stock and index rows here; on rate
// row 18 the case is a number past the maximum.
const RejectCase kRejected[] = {
    {"AddressAsDword", 4, OverrideAddress, Dword(7), OverrideProblem::WrongType},
    {"AddressAsExpandSz", 4, OverrideAddress, Raw(2, Sz(u"http://x/").bytes), OverrideProblem::WrongType},
    {"AddressOddSize", 4, OverrideAddress, Raw(kRegistryText, Sz(u"http://x/").bytes + "a"), OverrideProblem::WrongSize},
    {"AddressNoTerminator", 4, OverrideAddress, Raw(kRegistryText, Sz(u"http://x/").bytes.substr(0, 18)), OverrideProblem::Unterminated},
    {"AddressEmptyBytes", 4, OverrideAddress, Raw(kRegistryText, ""), OverrideProblem::Unterminated},
    {"AddressTextAfterTerminator", 4, OverrideAddress, Raw(kRegistryText, Sz(u"http://x/").bytes + Sz(u"y").bytes), OverrideProblem::Unterminated},
    {"AddressFtp", 4, OverrideAddress, Sz(u"ftp://x/"), OverrideProblem::BadScheme},
    {"AddressCapitalScheme", 4, OverrideAddress, Sz(u"HTTP://x/"), OverrideProblem::BadScheme},
    {"AddressSchemeCut", 4, OverrideAddress, Sz(u"http:/"), OverrideProblem::BadScheme},
    {"AddressEmpty", 4, OverrideAddress, Sz(u""), OverrideProblem::BadScheme},
    {"AddressWithSpace", 4, OverrideAddress, Sz(u"http://x/a b"), OverrideProblem::AddressNotAscii},
    {"AddressWithTab", 4, OverrideAddress, Sz(u"http://x/\t"), OverrideProblem::AddressNotAscii},
    {"AddressWithDel", 4, OverrideAddress, Sz(u"http://x/\u007f"), OverrideProblem::AddressNotAscii},
    {"AddressWithUmlaut", 1, OverrideAddress, Sz(u"http://b\u00f6rse.test/?s="), OverrideProblem::AddressNotAscii},
    {"AddressWithIdeograph", 4, OverrideAddress, Sz(u"http://x/\u682a"), OverrideProblem::AddressNotAscii},
    {"StockPrefixOf66", 1, OverrideAddress, Sz(k65 + u"a"), OverrideProblem::AddressTooLong},
    {"IndexAddressOf200", 4, OverrideAddress, Sz(k199 + u"b"), OverrideProblem::AddressTooLong},
    {"KindOfTooManyBytes", 4, OverrideKind, Sz(k199 + u"b"), OverrideProblem::WrongSize},
    {"KindUnknown", 4, OverrideKind, Sz(u"Table"), OverrideProblem::UnknownKind},
    {"KindAsNumber", 4, OverrideKind, Dword(0), OverrideProblem::WrongType},
    {"KindWithSpace", 4, OverrideKind, Sz(u"table "), OverrideProblem::UnknownKind},
    {"OrdinalsFour", 4, OverrideOrdinals, Sz(u"1,2,3,4"), OverrideProblem::BadOrdinals},
    {"OrdinalsSix", 4, OverrideOrdinals, Sz(u"1,2,3,4,5,6"), OverrideProblem::BadOrdinals},
    {"OrdinalsSpace", 4, OverrideOrdinals, Sz(u"1, 2,3,4,5"), OverrideProblem::BadOrdinals},
    {"OrdinalsSign", 4, OverrideOrdinals, Sz(u"+1,2,3,4,5"), OverrideProblem::BadOrdinals},
    {"OrdinalsTrailingComma", 4, OverrideOrdinals, Sz(u"1,2,3,4,5,"), OverrideProblem::BadOrdinals},
    {"OrdinalSevenDigits", 4, OverrideOrdinals, Sz(u"1000000,2,3,4,5"), OverrideProblem::BadOrdinals},
    {"AnchorZero", 4, OverrideOrdinals, Sz(u"0,2,3,4,5"), OverrideProblem::OrdinalRange},
    {"ValueCellZero", 4, OverrideOrdinals, Sz(u"1,0,3,4,5"), OverrideProblem::OrdinalRange},
    {"ValueTagEndZero", 30, OverrideOrdinals, Sz(u"1,2,0,0,0"), OverrideProblem::OrdinalRange},
    {"AnchorPastMax", 4, OverrideOrdinals, Sz(u"100001,2,3,4,5"), OverrideProblem::OrdinalRange},
    {"ChangeCellPastMax", 4, OverrideOrdinals, Sz(u"1,2,3,100001,5"), OverrideProblem::OrdinalRange},
    {"ChangeTagEndZeroOnIndex", 17, OverrideOrdinals, Sz(u"1,2,3,0,0"), OverrideProblem::OrdinalRange},
    {"ChangeTagEndZeroOnStock", 1, OverrideOrdinals, Sz(u"1,2,3,4,0"), OverrideProblem::OrdinalRange},
    {"ChangeTagEndPastMaxOnRate", 18, OverrideOrdinals, Sz(u"1,2,3,4,100001"), OverrideProblem::OrdinalRange},
    {"CapZero", 4, OverrideCap, Dword(0), OverrideProblem::CapRange},
    {"CapTen", 45, OverrideCap, Dword(10), OverrideProblem::CapRange},
    {"CapNegative", 4, OverrideCap, Dword(0xFFFFFFFF), OverrideProblem::CapRange},
    {"CapAsText", 4, OverrideCap, Sz(u"9"), OverrideProblem::WrongType},
    {"CapOfTwoBytes", 4, OverrideCap, Raw(kRegistryNumber, std::string("\x09\x00", 2)), OverrideProblem::WrongSize},
    {"CapOfEightBytes", 4, OverrideCap, Raw(11, std::string(8, '\x01')), OverrideProblem::WrongType},
    {"CapDwordOfEightBytes", 4, OverrideCap, Raw(kRegistryNumber, std::string(8, '\x01')), OverrideProblem::WrongSize},
    {"CapOnStockRow", 2, OverrideCap, Dword(7), OverrideProblem::CapOnStockRow},
};

class RejectedOverrideTest : public PluginStateTest, public ::testing::WithParamInterface<RejectCase> {};

// One bad piece beside valid ones: the row keeps its whole built-in recipe.
TEST_P(RejectedOverrideTest, RowKeepsItsBuiltInRecipe) {
  const RejectCase& c = GetParam();
  Stored s;
  s.pieces[OverrideAddress] = Sz(u"https://mended.example/p?q=");
  s.pieces[OverrideKind] = Sz(u"trade");
  s.pieces[OverrideOrdinals] = Sz(u"9,9,9,9,9");
  // Rows 1 to 3 are stock rows, where a stored cap is itself a problem. Adding one there would
  // compete with the problem that the case is about.
  if (c.row > 3) s.pieces[OverrideCap] = Dword(3);
  // Replaces the valid piece, or adds the cap on a stock row, so exactly one piece is bad and
  // check.piece has only one right answer.
  s.pieces[c.piece] = c.stored;
  QuoteSource inUse = BuiltInRow(c.row);
  const OverrideCheck check = Load(c.row, s, inUse);
  EXPECT_EQ(check.problem, c.problem) << OverrideProblemText(check.problem);
  EXPECT_EQ(check.piece, c.piece);
  EXPECT_TRUE(check.stored);
  // The other pieces were valid and differ from the built-in row, so a load that wrote each field
  // as soon as it had checked it would leave some of them behind and fail here.
  EXPECT_TRUE(SameRecipe(inUse, BuiltInRow(c.row)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectedOverrideTest, ::testing::ValuesIn(kRejected), NamedCase());

// The text kind: one valid override of kind, anchors and occurrences on an index row,
// then one piece changed or left out.
struct TextRejectCase {
  const char* name;
  int32_t row;
  OverridePiece piece;
  std::optional<Piece> stored;  // none: the piece left out
  OverrideProblem problem;
};

// The last character lies beyond the BMP and takes two UTF-16 units. The limit of 64 counts
// characters, so these 65 units are accepted as an anchor, and one more letter makes
// AnchorTooLong.
const std::u16string k64 = std::u16string(63, u'a') + u"\U0001F4C8";  // 64 characters, 65 units

// Each case changes one piece of a valid text override. The number of occurrences has to match the
// number of anchors: "1" beside two anchors is BadOccurrences, and so are five ordinals in the
// form of the table kinds. PartsTooLarge has no terminator either, yet expects WrongSize, so the
// size is judged first. In PartsWithoutTheListsTerminator the bytes end right after ">", with
// neither that part's terminator nor the list's.
const TextRejectCase kTextRejected[] = {
    {"AnchorEmpty", 4, OverrideAnchor, Sz(u""), OverrideProblem::AnchorEmpty},
    {"AnchorOf65", 4, OverrideAnchor, Sz(k64 + u"a"), OverrideProblem::AnchorTooLong},
    {"AnchorUnterminated", 4, OverrideAnchor, Raw(kRegistryText, Sz(u"id=").bytes.substr(0, 6)), OverrideProblem::Unterminated},
    {"AnchorAsDword", 4, OverrideAnchor, Dword(1), OverrideProblem::WrongType},
    {"AnchorWithTab", 4, OverrideAnchor, Sz(u"a\tb"), OverrideProblem::AnchorControl},
    {"AnchorWithNewline", 4, OverrideChangeAnchor, Sz(u"a\n"), OverrideProblem::AnchorControl},
    {"AnchorWithDelete", 4, OverrideAnchor, Sz(u"a\x7F"), OverrideProblem::AnchorControl},
    {"AnchorWithC1Control", 4, OverrideAnchor, Sz(u"a\x85"), OverrideProblem::AnchorControl},
    {"AnchorWithLoneSurrogate", 4, OverrideAnchor, Sz(std::u16string(u"a") + char16_t(0xD800) + u"b"), OverrideProblem::AnchorControl},
    {"AnchorMissing", 4, OverrideAnchor, std::nullopt, OverrideProblem::MissingAnchor},
    {"OccurrencesMissing", 4, OverrideOrdinals, std::nullopt, OverrideProblem::MissingOccurrences},
    {"OneOccurrenceWithAChangeAnchor", 4, OverrideOrdinals, Sz(u"1"), OverrideProblem::BadOccurrences},
    {"FiveOrdinals", 4, OverrideOrdinals, Sz(u"1,2,3,4,5"), OverrideProblem::BadOccurrences},
    {"OccurrenceZero", 4, OverrideOrdinals, Sz(u"0,1"), OverrideProblem::OrdinalRange},
    {"OccurrencePastMax", 4, OverrideOrdinals, Sz(u"1,100001"), OverrideProblem::OrdinalRange},
    {"OccurrenceNotANumber", 4, OverrideOrdinals, Sz(u"1,x"), OverrideProblem::BadOrdinals},
    {"ChangeAnchorOnRateRow", 18, OverrideChangeAnchor, Sz(u"chg="), OverrideProblem::ChangeAnchorOnRateRow},
    {"KindInCapitals", 4, OverrideKind, Sz(u"Text"), OverrideProblem::UnknownKind},
    // Anchors in parts.
    {"PartsEmptyList", 4, OverrideAnchor, Raw(kRegistryTextList, std::string(2, '\0')), OverrideProblem::AnchorEmpty},
    {"PartsNoPart", 4, OverrideAnchor, MultiSz({}), OverrideProblem::AnchorEmpty},
    {"PartsEmptyFirst", 4, OverrideAnchor, MultiSz({u"", u">"}), OverrideProblem::AnchorEmpty},
    {"PartsEmptyMiddle", 4, OverrideChangeAnchor, MultiSz({u"a", u"", u">"}), OverrideProblem::AnchorEmpty},
    {"PartsFive", 4, OverrideAnchor, MultiSz({u"a", u"b", u"c", u"d", u"e"}), OverrideProblem::TooManyParts},
    {"PartOf65", 4, OverrideAnchor, MultiSz({u"id=", k64 + u"a"}), OverrideProblem::AnchorTooLong},
    {"PartWithTab", 4, OverrideAnchor, MultiSz({u"id=", u"\t>"}), OverrideProblem::AnchorControl},
    {"PartWithLoneSurrogate", 4, OverrideAnchor, MultiSz({std::u16string(1, char16_t(0xDBFF)), u">"}),
     OverrideProblem::AnchorControl},
    {"PartsWithoutTheListsTerminator", 4, OverrideAnchor, Raw(kRegistryTextList, Sz(u"a").bytes + Sz(u">").bytes.substr(0, 2)),
     OverrideProblem::Unterminated},
    {"PartsNoTerminatorAtAll", 4, OverrideAnchor, Raw(kRegistryTextList, Sz(u"ab").bytes.substr(0, 4)), OverrideProblem::Unterminated},
    {"PartsOddSize", 4, OverrideAnchor, Raw(kRegistryTextList, MultiSz({u"a"}).bytes + "x"), OverrideProblem::WrongSize},
    {"PartsTooLarge", 4, OverrideAnchor, Raw(kRegistryTextList, std::string(kOverrideAnchorMaxBytes + 2, 'a')),
     OverrideProblem::WrongSize},
    {"PartsOnTheOccurrences", 4, OverrideOrdinals, MultiSz({u"1", u"2"}), OverrideProblem::WrongType},
    {"PartsAsExpandSz", 4, OverrideAnchor, Raw(2, MultiSz({u"a"}).bytes), OverrideProblem::WrongType},
};

class RejectedTextOverrideTest : public PluginStateTest, public ::testing::WithParamInterface<TextRejectCase> {};

TEST_P(RejectedTextOverrideTest, RowKeepsItsBuiltInRecipeAndNoAnchors) {
  const TextRejectCase& c = GetParam();
  Stored s;
  s.pieces[OverrideAddress] = Sz(u"https://mended.example/p?q=");
  s.pieces[OverrideKind] = Sz(u"text");
  s.pieces[OverrideAnchor] = Sz(u"price=");
  s.pieces[OverrideChangeAnchor] = Sz(u"chg=");
  s.pieces[OverrideOrdinals] = Sz(u"1,2");
  if (c.row > 17) s.pieces[OverrideOrdinals] = Sz(u"1,1");
  // An empty optional removes the piece, which is how the Missing cases are made.
  s.pieces[c.piece] = c.stored;
  QuoteSource inUse = BuiltInRow(c.row);
  TextRecipe text{};
  text.value.length = 5;  // left from an earlier load
  const OverrideCheck check = Load(c.row, s, inUse, text);
  EXPECT_EQ(check.problem, c.problem) << OverrideProblemText(check.problem);
  EXPECT_EQ(check.piece, c.piece);
  EXPECT_TRUE(SameRecipe(inUse, BuiltInRow(c.row)));
  // The 5 from before must be gone as well: a refused load empties both anchors, or an old anchor
  // would stay beside a built-in row.
  EXPECT_EQ(text.value.length, 0);
  EXPECT_EQ(text.change.length, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectedTextOverrideTest, ::testing::ValuesIn(kTextRejected), NamedCase());

TEST_F(PluginStateTest, AnchorsBelongToTheTextKindAlone) {
  // The null entry stands for no stored kind. It is cast because the element type of the list is
  // deduced from every entry, and a bare nullptr would have a type of its own.
  for (const char16_t* kind : {u"table", u"trade", static_cast<const char16_t*>(nullptr)}) {
    for (const OverridePiece piece : {OverrideAnchor, OverrideChangeAnchor}) {
      Stored s;
      if (kind) s.pieces[OverrideKind] = Sz(kind);
      // Five valid ordinals suit these kinds, so the anchor is the only thing wrong. With no kind
      // stored the anchor is still refused: it does not turn the row into a text row by itself.
      s.pieces[OverrideOrdinals] = Sz(u"1,2,3,4,5");
      s.pieces[piece] = Sz(u"price=");
      QuoteSource inUse = BuiltInRow(5);
      const OverrideCheck check = Load(5, s, inUse);
      EXPECT_EQ(check.problem, OverrideProblem::AnchorWithoutText) << (kind ? Utf8(kind) : "no kind");
      EXPECT_EQ(check.piece, piece);
      EXPECT_TRUE(SameRecipe(inUse, BuiltInRow(5)));
    }
  }
}

TEST_F(PluginStateTest, TextOverridesKeepTheirAnchorsAsUtf8) {
  // Reads exactly length bytes, so the comparison covers the anchor as it is counted and does not
  // depend on a terminator.
  const auto bytes = [](const TextAnchorRecipe& a) { return std::string(reinterpret_cast<const char*>(a.bytes), a.length); };
  {  // value and change on a stock row; quotes, backslashes and a character beyond the BMP
    Stored s;
    s.pieces[OverrideKind] = Sz(u"text");
    s.pieces[OverrideAnchor] = Sz(u"\\\"raw\\\":");
    s.pieces[OverrideChangeAnchor] = Sz(k64);
    // The first number is the largest occurrence allowed. The second has leading zeros, which are
    // accepted and read as 7.
    s.pieces[OverrideOrdinals] = Sz(u"100000,007");
    QuoteSource inUse = BuiltInRow(1);
    inUse.digitCap = 7;
    TextRecipe text{};
    ASSERT_EQ(Load(1, s, inUse, text).problem, OverrideProblem::None);
    EXPECT_EQ(inUse.scanKind, TextAnchor);
    EXPECT_EQ(inUse.digitCap, 7) << "a stock row's cap stays the slot's";
    EXPECT_EQ(inUse.anchorOrdinal, BuiltInRow(1).anchorOrdinal) << "the counts of the table kinds stay built in";
    EXPECT_EQ(bytes(text.value), "\\\"raw\\\":");
    EXPECT_EQ(text.value.occurrence, 100000);
    // U+1F4C8 becomes four UTF-8 bytes, so the 65 stored units end up as 63 + 4 = 67 bytes.
    EXPECT_EQ(bytes(text.change), std::string(63, 'a') + "\xF0\x9F\x93\x88");
    EXPECT_EQ(text.change.occurrence, 7);
  }
  {  // a rate row: the value alone, its cap mended; then a load with nothing stored
    Stored s;
    s.pieces[OverrideKind] = Sz(u"text");
    s.pieces[OverrideAnchor] = Sz(u"Kurs \u20AC ");
    // One number is enough here because no change anchor is stored.
    s.pieces[OverrideOrdinals] = Sz(u"2");
    s.pieces[OverrideCap] = Dword(5);
    QuoteSource inUse = BuiltInRow(30);
    TextRecipe text{};
    ASSERT_EQ(Load(30, s, inUse, text).problem, OverrideProblem::None);
    EXPECT_EQ(inUse.digitCap, 5);
    // The trailing space belongs to the anchor and must not be trimmed. The euro sign takes three
    // bytes, which makes 5 + 3 + 1 = 9 in all.
    EXPECT_EQ(bytes(text.value), "Kurs \xE2\x82\xAC ");
    EXPECT_EQ(text.value.occurrence, 2);
    EXPECT_EQ(text.change.length, 0);
    // Uses the same inUse and text again, so the kind, the cap of 5 and the anchor of the load
    // before must all be undone by a load that finds nothing.
    ASSERT_FALSE(Load(30, Stored{}, inUse, text).stored);
    EXPECT_TRUE(SameRecipe(inUse, BuiltInRow(30)));
    EXPECT_EQ(text.value.length, 0);
  }
}

TEST_F(PluginStateTest, AnchorsInPartsKeepEachPartsEnd) {
  const auto bytes = [](const TextAnchorRecipe& a) { return std::string(reinterpret_cast<const char*>(a.bytes), a.length); };
  Stored s;
  s.pieces[OverrideKind] = Sz(u"text");
  // Four parts of 64 characters, each beyond the BMP: the largest anchor there is.
  const std::u16string wide = [] {
    std::u16string w;
    for (int i = 0; i < 64; ++i) w += u"\U0001F4C8";
    return w;
  }();
  s.pieces[OverrideAnchor] = MultiSz({u"\"AAPL\"", u"\"regularMarketPrice\":"});
  s.pieces[OverrideChangeAnchor] = MultiSz({wide, wide, wide, wide});
  s.pieces[OverrideOrdinals] = Sz(u"2,1");
  // Each part is 64 characters of two units, 256 bytes, and its terminator adds 2. Four parts come
  // to 1032 bytes and the list's own terminator makes 1034, so this value sits exactly on the size
  // limit and must still be accepted.
  ASSERT_EQ(s.pieces[OverrideChangeAnchor]->bytes.size(), kOverrideAnchorMaxBytes);
  QuoteSource inUse = BuiltInRow(4);
  TextRecipe text{};
  ASSERT_EQ(Load(4, s, inUse, text).problem, OverrideProblem::None);
  EXPECT_TRUE(text.overridden);
  // The parts are stored one after the other with nothing between them. Only partEnd tells where
  // one stops.
  EXPECT_EQ(bytes(text.value), "\"AAPL\"\"regularMarketPrice\":");
  EXPECT_EQ(text.value.partCount, 2);
  // The ends are offsets from the start of the whole anchor: "AAPL" with its quotes ends at 6, and
  // the 21 bytes of the second part bring the last end to 27, which is also the length.
  EXPECT_EQ(text.value.partEnd[0], 6);
  EXPECT_EQ(text.value.partEnd[1], text.value.length);
  EXPECT_EQ(text.value.occurrence, 2);
  EXPECT_EQ(text.change.partCount, 4);
  // In UTF-8 each of the 64 characters takes four bytes, so a part has 256. The third part
  // therefore ends at 768, and the fourth ends at the full length of 1024.
  EXPECT_EQ(text.change.length, 4 * 256);
  EXPECT_EQ(text.change.partEnd[2], 3 * 256);
  // One part stored either way is the same anchor.
  s.pieces[OverrideChangeAnchor] = MultiSz({u"chg="});
  TextRecipe listed{};
  ASSERT_EQ(Load(4, s, inUse, listed).problem, OverrideProblem::None);
  s.pieces[OverrideChangeAnchor] = Sz(u"chg=");
  TextRecipe single{};
  ASSERT_EQ(Load(4, s, inUse, single).problem, OverrideProblem::None);
  // A plain text counts as a list of one part, so code that walks the parts needs no special case
  // for it.
  EXPECT_EQ(bytes(listed.change), bytes(single.change));
  EXPECT_EQ(listed.change.partCount, 1);
  EXPECT_EQ(single.change.partCount, 1);
  // Nothing stored: not an override, and its cuts are taken as they come.
  ASSERT_FALSE(Load(4, Stored{}, inUse, single).stored);
  EXPECT_FALSE(single.overridden);
}

using SourceOverrideTest = PluginStateTest;

TEST_F(SourceOverrideTest, ValidPiecesReplaceOnlyTheirFields) {
  struct Case {
    int32_t row;
    Stored stored;
    QuoteSource expected;
  };
  // Builds the expected row from the built-in one and lets change set only the fields that were
  // stored. A load that touches any other compared field then fails SameRecipe.
  auto with = [](int32_t row, auto change) {
    QuoteSource r = BuiltInRow(row);
    change(r);
    return r;
  };
  // Sets the address with SetField, as the comparison covers the array to its end and not just the
  // visible text.
  auto url = [](QuoteSource& r, const std::u16string& u) { SetField(r.url, u); };
  std::vector<Case> cases;
  {  // everything on an index row, at the bounds
    Stored s;
    s.pieces[OverrideAddress] = Sz(k199);
    s.pieces[OverrideKind] = Sz(u"trade");
    // The numbers stand at their limits: 1 and 100000 for the anchor, the value cell and the tag
    // ends, and 0 for the change cell, the one number that may be zero on an index row.
    s.pieces[OverrideOrdinals] = Sz(u"100000,1,1,0,100000");
    s.pieces[OverrideCap] = Dword(1);
    cases.push_back({17, s, with(17, [&](QuoteSource& r) {
                       url(r, k199);
                       r.scanKind = TradeLabelAnchor;
                       r.anchorOrdinal = 100000, r.valueCellOrdinal = 1, r.valueTagEndOrdinal = 1;
                       r.changeCellOrdinal = 0, r.changeTagEndOrdinal = 100000;
                       r.digitCap = 1;
                     })});
  }
  {  // an address of printable ASCII's first and last characters
    Stored s;
    // The sequence %20 stays three characters; it is not decoded into the space that an address
    // may not hold.
    s.pieces[OverrideAddress] = Sz(u"https://x/!~%20");
    cases.push_back({5, s, with(5, [&](QuoteSource& r) { url(r, u"https://x/!~%20"); })});
  }
  {  // the ordinals alone, with leading zeros; a rate row ignores its change tag end
    Stored s;
    // The zero at the end is accepted because row 44 is a rate row. The same zero is refused on
    // rows 1 and 17 in the cases above.
    s.pieces[OverrideOrdinals] = Sz(u"007,12,3,0,0");
    cases.push_back({44, s, with(44, [](QuoteSource& r) {
                       r.anchorOrdinal = 7, r.valueCellOrdinal = 12, r.valueTagEndOrdinal = 3;
                       r.changeCellOrdinal = 0, r.changeTagEndOrdinal = 0;
                     })});
  }
  {  // a stock prefix of the most characters, its cap still the slot's
    Stored s;
    s.pieces[OverrideAddress] = Sz(k65);
    s.pieces[OverrideKind] = Sz(u"table");
    cases.push_back({2, s, with(2, [&](QuoteSource& r) {
                       url(r, k65);
                       r.scanKind = TableAnchor;
                     })});
  }
  // Each case starts from a fresh built-in row, so nothing carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    QuoteSource inUse = BuiltInRow(c.row);
    const OverrideCheck check = Load(c.row, c.stored, inUse);
    EXPECT_EQ(check.problem, OverrideProblem::None) << OverrideProblemText(check.problem);
    EXPECT_TRUE(check.stored);
    EXPECT_TRUE(SameRecipe(inUse, c.expected));
  }
}

// Loading again with less stored gives back the built-in fields; a stock row keeps the
// cap that its last refresh set.
TEST_F(SourceOverrideTest, EachLoadStartsFromTheBuiltInRow) {
  QuoteSource inUse = BuiltInRow(3);
  // A stock row's cap cannot be stored, so the load has to take it over from inUse. Starting from
  // a fresh built-in row without that step would lose the 8.
  inUse.digitCap = 8;
  Stored s;
  s.pieces[OverrideOrdinals] = Sz(u"1,2,3,4,5");
  s.pieces[OverrideAddress] = Sz(u"http://elsewhere/?s=");
  ASSERT_EQ(Load(3, s, inUse).problem, OverrideProblem::None);
  // Proves that the first load changed the row. Without this the second load could pass by doing
  // nothing.
  ASSERT_EQ(inUse.anchorOrdinal, 1);

  const OverrideCheck check = Load(3, Stored{}, inUse);
  EXPECT_EQ(check.problem, OverrideProblem::None);
  EXPECT_FALSE(check.stored);
  QuoteSource expected = BuiltInRow(3);
  expected.digitCap = 8;
  EXPECT_TRUE(SameRecipe(inUse, expected));

  // The same for a row whose cap was mended.
  QuoteSource index = BuiltInRow(10);
  Stored cap;
  cap.pieces[OverrideCap] = Dword(4);
  ASSERT_EQ(Load(10, cap, index).problem, OverrideProblem::None);
  ASSERT_EQ(index.digitCap, 4);
  // Row 10 is not a stock row, so its cap belongs to the recipe: the 4 has to give way to the
  // built-in cap and is not kept like the 8 above.
  Load(10, Stored{}, index);
  EXPECT_TRUE(SameRecipe(index, BuiltInRow(10)));
}

TEST_F(SourceOverrideTest, UnreadableValueAndBadRowAreRejected) {
  Stored s;
  s.pieces[OverrideKind] = Sz(u"trade");
  // There is no piece for the ordinals, only the mark, so Load passes them as Unreadable. That is
  // reported as WrongSize, and the valid kind beside it is not applied either.
  s.unreadable[OverrideOrdinals] = true;
  QuoteSource inUse = BuiltInRow(20);
  const OverrideCheck check = Load(20, s, inUse);
  EXPECT_EQ(check.problem, OverrideProblem::WrongSize);
  EXPECT_EQ(check.piece, OverrideOrdinals);
  EXPECT_TRUE(SameRecipe(inUse, BuiltInRow(20)));

  // Valid rows run from 1 to 45. The values just outside on both sides and a negative one must be
  // caught before the row is used to look anything up.
  for (int32_t row : {0, 46, -1}) {
    QuoteSource untouched{};
    // A row that does not exist has no built-in recipe to fall back on, so inUse must come back as
    // it was. The 77 shows whether anything was written. The unreadable ordinals are still in s,
    // yet BadRow is what gets reported.
    untouched.anchorOrdinal = 77;
    EXPECT_EQ(Load(row, s, untouched).problem, OverrideProblem::BadRow) << row;
    EXPECT_EQ(untouched.anchorOrdinal, 77);
  }
}

TEST_F(SourceOverrideTest, RowsOfValueNames) {
  // Names match without regard to case, and 0 means that the name belongs to no row. The number
  // must be 1 to 45, without a leading zero and with nothing after it: "SourceCap07" and
  // "SourceCap1x" are both refused, so each value has one spelling of its number.
  const struct {
    const char16_t* name;
    int32_t row;
  } cases[] = {
      {u"SourceAddress1", 1}, {u"SourceKind45", 45}, {u"sourceordinals17", 17}, {u"SOURCECAP9", 9},
      {u"SourceCap46", 0},    {u"SourceCap0", 0},    {u"SourceCap07", 0},       {u"SourceCap100", 0},
      {u"SourceCap", 0},      {u"SourceCap1x", 0},   {u"SourceColour3", 0},     {u"Key1", 0},
      {u"SourceAnchor4", 4},  {u"sourcechangeanchor17", 17}, {u"SourceChangeAnchor", 0},
      {u"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OverrideRowOfName(c.name), c.row) << Utf8(c.name);
}

TEST_F(SourceOverrideTest, ValueNames) {
  // One buffer serves all the cases. SourceCap10 is written over the longer SourceOrdinals45, so
  // each call has to end its own text or the old tail would show.
  char16_t name[kOverrideNameCapacity];
  const struct {
    OverridePiece piece;
    int32_t row;
    const char16_t* name;
  } cases[] = {
      {OverrideAddress, 1, u"SourceAddress1"},
      {OverrideKind, 9, u"SourceKind9"},
      {OverrideOrdinals, 45, u"SourceOrdinals45"},
      {OverrideCap, 10, u"SourceCap10"},
      {OverrideAnchor, 3, u"SourceAnchor3"},
      {OverrideChangeAnchor, 45, u"SourceChangeAnchor45"},
  };
  for (const auto& c : cases) {
    OverrideValueName(name, c.piece, c.row);
    EXPECT_EQ(FieldText(name), c.name);
  }
}

}  // namespace
