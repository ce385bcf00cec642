// Settings persistence on a redirected registry: stored types and bytes, which values
// each routine touches, and stored values that no writer of ours would make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/catalogue_table.h"
#include "settings/registry.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"
#include "today/layout.h"

namespace {

const wchar_t* const kKey = kSettingsKeyPath;

// Name(L"Key", 10) gives "Key10". Key values are numbered from 1 and the other slot values from 0,
// so slot 9 has "Key10" but "Http9"; callers add the 1 themselves.
std::wstring Name(const wchar_t* stem, int number) { return stem + std::to_wstring(number); }

// Cuts each unit down to one char, which is right for ASCII only. It serves value names in failure
// messages, and those are ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The size is given apart from the data, so that zero bytes inside or at the end, which registry
// data is full of, stay in the string.
std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }
// The terminator is counted in, as it is stored: 49 characters make (49 + 1) * 2 = 100 bytes, and
// an empty text makes 2.
std::string TextBytes(const std::u16string& text) { return Bytes(text.c_str(), (text.size() + 1) * 2); }
// Takes the number's bytes as they lie in memory, lowest first on Windows, so 97 becomes 61 00 00
// 00.
std::string DwordBytes(uint32_t value) { return Bytes(&value, sizeof value); }

// A text of n characters that shows where it was cut: "0123456789012...".
std::u16string Digits(size_t n) {
  std::u16string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char16_t>(u'0' + i % 10);
  return text;
}

// Every field that LoadSettings reads, by the name of its value, as text.
std::map<std::wstring, std::string> LoadedFields() {
  // The value's name is the key of the map, so a test can take the whole state, replace the one
  // entry it expects to differ and compare the rest unchanged. The proxy fields are left out
  // because LoadSettings does not read them.
  std::map<std::wstring, std::string> f;
  const PluginSettings& s = g.settings;
  f[L"Size"] = std::to_string(s.fontSizeIndex);
  f[L"DownloadEnable"] = std::to_string(s.downloadEnabled);
  f[L"Period"] = std::to_string(s.periodIndex);
  f[L"Start"] = std::to_string(s.startIndex);
  f[L"End"] = std::to_string(s.endIndex);
  // The number in the name is one above the slot's index: Key1 is sourceIndex[0].
  for (int k = 1; k <= kSlotCapacity; ++k) f[Name(L"Key", k)] = std::to_string(g.sourceIndex[k - 1]);
  for (int n = 0; n < kSlotCapacity; ++n) {
    const ItemSlot& item = g.slots[n];
    f[Name(L"Http", n)] = Utf8(FieldText(item.code));
    f[Name(L"Title", n)] = Utf8(FieldText(item.title));
    f[Name(L"Value", n)] = Utf8(FieldText(item.value));
    f[Name(L"Diff", n)] = Utf8(FieldText(item.change));
    f[Name(L"Width", n)] = std::to_string(item.widthChoice);
    f[Name(L"Column", n)] = std::to_string(item.columnChoice);
  }
  return f;
}

void ExpectFields(const std::map<std::wstring, std::string>& expected) {
  const std::map<std::wstring, std::string> actual = LoadedFields();
  // Looks up with at(), so a misspelt name in the expectation throws and fails the test, where
  // operator[] would quietly compare with an empty text. Fields that are not in the expected map
  // are not checked.
  for (const auto& [name, value] : expected) EXPECT_EQ(actual.at(name), value) << Narrow(name);
}

// The value names in the key, sorted.
std::vector<std::wstring> StoredNames() {
  // ValueNames joins the names with blanks, which can be split again because no value name used
  // here holds one. A key without values gives an empty text and so an empty list.
  const std::wstring all = ValueNames(HKEY_CURRENT_USER, kKey);
  std::vector<std::wstring> names;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find(L' ', start);
    if (end == std::wstring::npos) end = all.size();
    names.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  // Sorted by code unit, which puts Key10 before Key2. Both sides of a comparison must be sorted
  // this way, as Sorted does for the expected names.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The complete set that SaveSettings writes to an empty key. With ten slots it is 7 single values,
// 10 keys and 4 for each slot, 57 in all. A value that SaveSettings starts or ceases to write must
// be entered here too, or the tests that compare whole lists fail.
std::vector<std::wstring> SettingsNames() {
  std::vector<std::wstring> names = {L"Size", L"ProxyEnable", L"Proxy", L"DownloadEnable",
                                     L"Period", L"Start", L"End"};
  for (int k = 1; k <= kSlotCapacity; ++k) names.push_back(Name(L"Key", k));
  for (int n = 0; n < kSlotCapacity; ++n)
    for (const wchar_t* stem : {L"Http", L"Title", L"Width", L"Column"}) names.push_back(Name(stem, n));
  return Sorted(names);
}

// The set that SaveQuoteCache writes, two for each slot and so 20. It shares no name with
// SettingsNames, which lets the tests tell the two routines apart by names alone.
std::vector<std::wstring> QuoteNames() {
  std::vector<std::wstring> names;
  for (int n = 0; n < kSlotCapacity; ++n)
    for (const wchar_t* stem : {L"Value", L"Diff"}) names.push_back(Name(stem, n));
  return Sorted(names);
}

// The raw form of a value. Equality takes in the type as well as the bytes, so a text stored as
// REG_BINARY would not pass for a REG_SZ with the same content.
struct Stored {
  DWORD type;
  std::string bytes;
  bool operator==(const Stored&) const = default;
};

// An absent value gives nullopt, which never equals a Stored, so a comparison with an expected
// value fails cleanly when the value is missing.
std::optional<Stored> Read(const std::wstring& name) {
  Stored s;
  if (!ReadRaw(HKEY_CURRENT_USER, kKey, name.c_str(), &s.type, &s.bytes)) return std::nullopt;
  return s;
}

std::map<std::wstring, Stored> StoredValues() {
  std::map<std::wstring, Stored> values;
  // The dereference relies on the name having just been listed in the same key.
  for (const std::wstring& name : StoredNames()) values[name] = *Read(name);
  return values;
}

// Ten varied slots on a 240-pixel screen: stocks, indexes and rates in two grid rows.
void SampleState() {
  // Each slot gets texts that carry its own number, such as "C3", "T3", "1,003.5" and "+0.3" for
  // slot 3, so a value written or read for the wrong slot or field shows.
  PluginSettings& s = g.settings;
  s.fontSizeIndex = 4;
  s.downloadEnabled = 1;
  s.periodIndex = 2;
  s.startIndex = 3;
  s.endIndex = 5;
  s.proxyType = 1;
  SetField(s.proxyText, u"proxy:8080");
  const int32_t rows[kSlotCapacity] = {1, 4, 18, 2, 0, 23, 10, 3, 45, 19};
  for (int n = 0; n < kSlotCapacity; ++n) {
    ItemSlot& item = g.slots[n];
    g.sourceIndex[n] = rows[n];
    const std::u16string number(1, static_cast<char16_t>(u'0' + n));
    SetField(item.code, u"C" + number);
    SetField(item.title, u"T" + number);
    SetField(item.value, u"1,00" + number + u".5");
    SetField(item.change, u"+0." + number);
    // Width and column differ in every slot, for instance 2 and 0 in slot 2, so the two cannot be
    // swapped unnoticed.
    item.widthChoice = n % 3;
    item.columnChoice = (n + 1) % 3;
  }
  g.screenWidth = 240;
}

// Something else in every field that LoadSettings reads: texts "stale", numbers 77.
const std::string kStale = "stale";
// Must stay the number that Scramble sets. The expectations use it to say that a field was left
// alone.
const std::string kStaleNumber = "77";
void Scramble() {
  // Neither "stale" nor 77 occurs in the sample state or in the tables of cases, so a field that
  // shows one of them after a load was not taken from the registry.
  PluginSettings& s = g.settings;
  s.fontSizeIndex = s.downloadEnabled = s.periodIndex = s.startIndex = s.endIndex = 77;
  for (int n = 0; n < kSlotCapacity; ++n) {
    ItemSlot& item = g.slots[n];
    g.sourceIndex[n] = 77;
    item.widthChoice = item.columnChoice = 77;
    SetField(item.code, u"stale");
    SetField(item.title, u"stale");
    SetField(item.value, u"stale");
    SetField(item.change, u"stale");
  }
}

// The layout in g is what ComputeLayout makes of the state now, computed with every
// choice outside its range put to what it counts as: font size index 0, width choice
// 0, source row 0.
void ExpectLayoutOfInRangeState() {
  // The layout is saved first because ComputeLayout overwrites it. The routine then alters the
  // settings, source rows and width choices in g for good, so a test must call it after its checks
  // of the fields. Column choices are not put in range: the 77 that the case "no Column9" leaves
  // goes into both computations as it is.
  ItemLayout cells[kSlotCapacity];
  std::memcpy(cells, g.layout, sizeof cells);
  const int32_t lines = g.lineCount;
  if (g.settings.fontSizeIndex < 0 || g.settings.fontSizeIndex >= kFontSizeCount) g.settings.fontSizeIndex = 0;
  for (int n = 0; n < kSlotCapacity; ++n) {
    if (g.sourceIndex[n] < 0 || g.sourceIndex[n] >= kCatalogueRows) g.sourceIndex[n] = 0;
    if (g.slots[n].widthChoice < 0 || g.slots[n].widthChoice > 2) g.slots[n].widthChoice = 0;
  }
  ComputeLayout();
  EXPECT_EQ(g.lineCount, lines);
  EXPECT_EQ(std::memcmp(cells, g.layout, sizeof cells), 0) << "the layout differs";
}

// Planted in g.lineCount before a call. If it is gone afterwards the layout was computed, and if
// it is still there it was not.
constexpr int32_t kNotComputed = -5;

// gtest builds a new fixture object for each test, so the registry scope opens and closes with
// every test and nothing stored in one is there for the next.
class SettingsTest : public PluginStateTest {
 protected:
  RegistryScope registry_;
};

// Round trips: what one field is stored as, type and bytes exactly, and that every field
// comes back from the registry after SaveSettings and SaveQuoteCache.
struct RoundTripCase {
  const char* name;
  // Run on top of SampleState, so it changes one field while the others keep values that can be
  // told apart.
  std::function<void()> set;
  const wchar_t* valueName;
  DWORD type;
  // The exact data expected, for a text with its two-byte terminator.
  std::string bytes;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// 49 and 199 characters are the longest texts that fit with a terminator in fields of 50 and 200
// units. They must be defined above the table, which computes its expected bytes from them when it
// is initialised.
const std::u16string k49 = Digits(49), k150 = Digits(150), k199 = Digits(199);

// Numbers outside their range are stored as they stand: 99 stays 99, and -1 becomes FF FF FF FF.
// The Japanese title shows the byte order, U+65E5 being E5 65 and U+7D4C being 4C 7D; its length
// is given as 6 because the literal ends in zero bytes that a plain conversion would drop.
const RoundTripCase kRoundTrips[] = {
    {"Size", [] { g.settings.fontSizeIndex = 6; }, L"Size", REG_DWORD, DwordBytes(6)},
    {"DownloadEnable", [] { g.settings.downloadEnabled = 1; }, L"DownloadEnable", REG_DWORD, DwordBytes(1)},
    {"Period", [] { g.settings.periodIndex = 2; }, L"Period", REG_DWORD, DwordBytes(2)},
    {"Start", [] { g.settings.startIndex = 3; }, L"Start", REG_DWORD, DwordBytes(3)},
    {"End", [] { g.settings.endIndex = 8; }, L"End", REG_DWORD, DwordBytes(8)},
    {"Key1 is slot 0", [] { g.sourceIndex[0] = 18; }, L"Key1", REG_DWORD, DwordBytes(18)},
    {"Key10 is slot 9", [] { g.sourceIndex[9] = 45; }, L"Key10", REG_DWORD, DwordBytes(45)},
    {"an out-of-range Key3 is kept as it is", [] { g.sourceIndex[2] = 99; }, L"Key3", REG_DWORD, DwordBytes(99)},
    {"Http0 of 150 characters comes back whole", [] { SetField(g.slots[0].code, k150); }, L"Http0", REG_SZ,
     TextBytes(k150)},
    {"Http9 of 199 characters, 400 bytes", [] { SetField(g.slots[9].code, k199); }, L"Http9", REG_SZ,
     TextBytes(k199)},
    {"Title0 of 49 characters, 100 bytes", [] { SetField(g.slots[0].title, k49); }, L"Title0", REG_SZ,
     TextBytes(k49)},
    {"an empty Title5 is its terminator alone", [] { SetField(g.slots[5].title, u""); }, L"Title5", REG_SZ,
     std::string(2, '\0')},
    {"a Japanese Title4 in UTF-16LE", [] { SetField(g.slots[4].title, u"日経"); }, L"Title4", REG_SZ,
     std::string("\xE5\x65\x4C\x7D\0\0", 6)},
    {"Value2 from SaveQuoteCache", [] { SetField(g.slots[2].value, u"1,234.5"); }, L"Value2", REG_SZ,
     TextBytes(u"1,234.5")},
    {"Diff7 from SaveQuoteCache", [] { SetField(g.slots[7].change, u"-0.25 (1%)"); }, L"Diff7", REG_SZ,
     TextBytes(u"-0.25 (1%)")},
    {"an empty Diff0 is its terminator alone", [] { SetField(g.slots[0].change, u""); }, L"Diff0", REG_SZ,
     std::string(2, '\0')},
    {"Width4", [] { g.slots[4].widthChoice = 2; }, L"Width4", REG_DWORD, DwordBytes(2)},
    {"Column6", [] { g.slots[6].columnChoice = 1; }, L"Column6", REG_DWORD, DwordBytes(1)},
    {"Width9 of -1 is kept as it is", [] { g.slots[9].widthChoice = -1; }, L"Width9", REG_DWORD,
     DwordBytes(0xFFFFFFFF)},
};

class RoundTripTest : public SettingsTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Checks the two directions apart. First the raw value is compared with bytes written out by hand,
// then the state is spoilt and loaded again. A save and a load that were wrong in matching ways
// would pass the second check but not the first.
TEST_P(RoundTripTest, StoresExactlyAndLoadsBack) {
  const RoundTripCase& c = GetParam();
  SampleState();
  c.set();
  // Taken before saving, so it is also what the state must come back to if a save alters nothing
  // that it writes.
  const std::map<std::wstring, std::string> saved = LoadedFields();
  SaveSettings();
  ASSERT_EQ(SaveQuoteCache(), 0);

  const std::optional<Stored> stored = Read(c.valueName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, c.type);
  // Compared apart from the bytes, so that a missing or doubled terminator shows as plain numbers.
  EXPECT_EQ(stored->bytes.size(), c.bytes.size());
  EXPECT_EQ(stored->bytes, c.bytes);

  // Without this the fields would still hold the saved values, and a load that read nothing would
  // pass.
  Scramble();
  LoadSettings();
  ExpectFields(saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTest, ::testing::ValuesIn(kRoundTrips), NamedCase());

TEST_F(SettingsTest, EverySlotHasValuesOfItsOwnNumber) {
  SampleState();
  // Rows 20 to 29 give each slot a source of its own, so a Key value that is off by one slot
  // shows.
  for (int n = 0; n < kSlotCapacity; ++n) g.sourceIndex[n] = 20 + n;
  SaveSettings();
  ASSERT_EQ(SaveQuoteCache(), 0);
  for (int n = 0; n < kSlotCapacity; ++n) {
    const ItemSlot& item = g.slots[n];
    const std::string at = "slot " + std::to_string(n);
    EXPECT_EQ(Read(Name(L"Key", n + 1)), (Stored{REG_DWORD, DwordBytes(20 + n)})) << at;
    EXPECT_EQ(Read(Name(L"Http", n)), (Stored{REG_SZ, TextBytes(FieldText(item.code))})) << at;
    EXPECT_EQ(Read(Name(L"Title", n)), (Stored{REG_SZ, TextBytes(FieldText(item.title))})) << at;
    EXPECT_EQ(Read(Name(L"Value", n)), (Stored{REG_SZ, TextBytes(FieldText(item.value))})) << at;
    EXPECT_EQ(Read(Name(L"Diff", n)), (Stored{REG_SZ, TextBytes(FieldText(item.change))})) << at;
    EXPECT_EQ(Read(Name(L"Width", n)), (Stored{REG_DWORD, DwordBytes(n % 3)})) << at;
    EXPECT_EQ(Read(Name(L"Column", n)), (Stored{REG_DWORD, DwordBytes((n + 1) % 3)})) << at;
  }
  // 57 settings and 20 quotes: together with the reads above, this shows that nothing is written
  // under a further name.
  EXPECT_EQ(StoredNames().size(), SettingsNames().size() + QuoteNames().size());
}

// Two saves show that the proxy follows the settings, an empty text and -1 included. For the load,
// the registry and the memory are given different values, so the memory's own must still be there
// afterwards.
TEST_F(SettingsTest, ProxyIsWrittenFromTheSettingsAndNeverRead) {
  g.settings.proxyType = 7;
  SetField(g.settings.proxyText, u"p:1");
  SaveSettings();
  EXPECT_EQ(Read(L"ProxyEnable"), (Stored{REG_DWORD, DwordBytes(7)}));
  EXPECT_EQ(Read(L"Proxy"), (Stored{REG_SZ, TextBytes(u"p:1")}));

  g.settings.proxyType = -1;
  SetField(g.settings.proxyText, u"");
  SaveSettings();
  EXPECT_EQ(Read(L"ProxyEnable"), (Stored{REG_DWORD, DwordBytes(0xFFFFFFFF)}));
  EXPECT_EQ(Read(L"Proxy"), (Stored{REG_SZ, std::string(2, '\0')}));

  // 5 and "stored:1" differ from the 3 and "q" set in memory below; had the load read them, they
  // would replace those.
  WriteDword(HKEY_CURRENT_USER, kKey, L"ProxyEnable", 5);
  WriteString(HKEY_CURRENT_USER, kKey, L"Proxy", L"stored:1");
  g.settings.proxyType = 3;
  SetField(g.settings.proxyText, u"q");
  LoadSettings();
  EXPECT_EQ(g.settings.proxyType, 3);
  EXPECT_EQ(FieldText(g.settings.proxyText), u"q");
}

TEST_F(SettingsTest, SaveSettingsLeavesTheQuotesAlone) {
  // Planted before the sample state, whose slot 3 holds "1,003.5" and "+0.3". Had SaveSettings
  // written quotes, these two texts would be replaced.
  WriteString(HKEY_CURRENT_USER, kKey, L"Value3", L"old");
  WriteString(HKEY_CURRENT_USER, kKey, L"Diff3", L"-1");
  SampleState();
  g.lineCount = kNotComputed;
  SaveSettings();

  EXPECT_EQ(Read(L"Value3"), (Stored{REG_SZ, TextBytes(u"old")}));
  EXPECT_EQ(Read(L"Diff3"), (Stored{REG_SZ, TextBytes(u"-1")}));
  std::vector<std::wstring> expected = SettingsNames();
  // Only the two planted quotes join the 57 settings. The other 18 quote names must be absent,
  // which the comparison of the whole list checks.
  expected.push_back(L"Value3");
  expected.push_back(L"Diff3");
  EXPECT_EQ(StoredNames(), Sorted(expected));
  EXPECT_NE(g.lineCount, kNotComputed);
  ExpectLayoutOfInRangeState();
}

TEST_F(SettingsTest, SaveQuoteCacheLeavesEverythingElseAlone) {
  SampleState();
  SaveSettings();
  // Only SaveSettings has run so far, so this snapshot holds no quotes.
  const std::map<std::wstring, Stored> before = StoredValues();
  // Everything in the state changes; only the quotes may reach the key.
  Scramble();
  g.settings.proxyType = 9;
  SetField(g.settings.proxyText, u"other:1");
  // Gives the slots changes of different lengths, from "d0" in slot 0 to "d0123456789" in slot 9,
  // so both a mix-up of slots and a wrong length would show.
  for (int n = 0; n < kSlotCapacity; ++n) SetField(g.slots[n].change, u"d" + Digits(n + 1));
  g.lineCount = kNotComputed;

  EXPECT_EQ(SaveQuoteCache(), 0);

  std::map<std::wstring, Stored> after = StoredValues();
  for (const std::wstring& name : QuoteNames()) {
    // A Value name expects the "stale" that Scramble set. For a Diff name the slot is read from
    // the last character, which works while slots have one digit: Diff3 expects "d" and four
    // digits, "d0123".
    const std::u16string text =
        name[0] == L'V' ? u"stale" : u"d" + Digits(static_cast<size_t>(name.back() - L'0') + 1);
    EXPECT_EQ(after[name], (Stored{REG_SZ, TextBytes(text)})) << Narrow(name);
    // With the quotes taken out, what remains must equal the earlier snapshot entry for entry,
    // which catches changed, added and deleted values alike.
    after.erase(name);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(g.lineCount, kNotComputed) << "the layout is not recomputed";
}

TEST_F(SettingsTest, SaveQuoteCacheRecreatesADeletedKey) {
  SampleState();
  SaveSettings();
  // Deletes the key itself and not just its values, so the save has to create it again before it
  // can write.
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));

  EXPECT_EQ(SaveQuoteCache(), 0);
  // The key holds the 20 quotes and nothing else: recreating it does not bring the settings back.
  EXPECT_EQ(StoredNames(), QuoteNames());
  EXPECT_EQ(Read(L"Value9"), (Stored{REG_SZ, TextBytes(u"1,009.5")}));
  EXPECT_EQ(KeyTree(HKEY_CURRENT_USER, kKey), L"") << "no subkeys";
}

// With a new key each value is missing, and a missing value leaves its field alone, so the sample
// state must come through unchanged.
TEST_F(SettingsTest, LoadWithoutAKeyCreatesItAndReadsNothing) {
  SampleState();
  const std::map<std::wstring, std::string> before = LoadedFields();
  g.lineCount = kNotComputed;
  ASSERT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));

  LoadSettings();

  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey));
  // The key is created without values; no defaults are written into it.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kKey), L"");
  ExpectFields(before);
  EXPECT_NE(g.lineCount, kNotComputed);
  ExpectLayoutOfInRangeState();
}

// A parent key that lives only in memory cannot hold the non-volatile settings key, so
// opening it fails: nothing is read or written, the layout is still computed.
TEST_F(SettingsTest, AKeyThatCannotBeOpenedChangesNothing) {
  HKEY parent = nullptr;
  // Closing the handle below does not remove a volatile key, so the parent is still in place when
  // the routines try to create their own key under it. The scheme needs the settings key not to
  // exist yet, since the refusal comes from creating a lasting child, not from opening one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Morvek", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(parent);
  SampleState();
  const std::map<std::wstring, std::string> before = LoadedFields();

  g.lineCount = kNotComputed;
  LoadSettings();
  ExpectFields(before);
  EXPECT_NE(g.lineCount, kNotComputed);

  g.lineCount = kNotComputed;
  SaveSettings();
  EXPECT_NE(g.lineCount, kNotComputed);

  // SaveQuoteCache returns the registry's own error code, and 0 on success as the other tests
  // expect.
  EXPECT_EQ(SaveQuoteCache(), ERROR_CHILD_MUST_BE_VOLATILE);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));
}

// One stored value replaced by what no writer of ours would make, or missing. The
// field takes or keeps what the rules say, every other field still loads, every text
// stays terminated and the layout reads only in-range table entries.
struct StoredValueCase {
  // Each case swaps one value in an otherwise complete key, so the test can also see whether one
  // odd value disturbs the reading of the others.
  const char* name;
  const wchar_t* valueName;
  std::optional<Stored> stored;  // none: the value is absent
  std::string field;             // the field afterwards; kStale or kStaleNumber: kept
};

void PrintTo(const StoredValueCase& c, std::ostream* os) { *os << c.name; }

// The text without its terminator, unlike TextBytes: "abc" gives 6 bytes here and 8 there.
std::string Units(const std::u16string& text) { return Bytes(text.data(), text.size() * 2); }
// One character more than the fields take with a terminator: 50 for titles, values and changes,
// 200 for codes.
const std::u16string k50 = Digits(50), k200 = Digits(200);

// Numbers go by size alone: the text "a" is 61 00 00 00, four bytes, and loads as 97, while "ab"
// has six and is refused. Texts go by room: 49 units without a terminator fill 98 of 100 bytes and
// are kept with one added, while 50 units leave no room and the field stays "stale". An odd last
// byte is dropped, and a zero inside ends the text, so "ab", zero, "cd" loads as "ab". No bytes at
// all give an empty text, not a kept one.
const StoredValueCase kStoredValues[] = {
    // Missing values.
    {"no Size", L"Size", std::nullopt, kStaleNumber},
    {"no Key10", L"Key10", std::nullopt, kStaleNumber},
    {"no Http0", L"Http0", std::nullopt, kStale},
    {"no Title4", L"Title4", std::nullopt, kStale},
    {"no Diff9", L"Diff9", std::nullopt, kStale},
    {"no Column9", L"Column9", std::nullopt, kStaleNumber},
    // Numbers: exactly 4 bytes or nothing; the stored type is not looked at.
    {"a 6-byte REG_SZ for Size", L"Size", Stored{REG_SZ, TextBytes(u"ab")}, kStaleNumber},
    {"a 4-byte REG_SZ for Size is taken as its bytes", L"Size", Stored{REG_SZ, TextBytes(u"a")}, "97"},
    {"an 8-byte number for Period", L"Period", Stored{REG_QWORD, Bytes("\2\0\0\0\0\0\0\0", 8)}, kStaleNumber},
    {"a 2-byte number for Width3", L"Width3", Stored{REG_BINARY, Bytes("\1\0", 2)}, kStaleNumber},
    {"an empty number for Column0", L"Column0", Stored{REG_DWORD, ""}, kStaleNumber},
    {"Size 99", L"Size", Stored{REG_DWORD, DwordBytes(99)}, "99"},
    {"Size -1", L"Size", Stored{REG_DWORD, DwordBytes(0xFFFFFFFF)}, "-1"},
    {"Key1 99", L"Key1", Stored{REG_DWORD, DwordBytes(99)}, "99"},
    {"Key2 -1", L"Key2", Stored{REG_DWORD, DwordBytes(0xFFFFFFFF)}, "-1"},
    {"Key3 46", L"Key3", Stored{REG_DWORD, DwordBytes(46)}, "46"},
    {"Width0 99 on a stock slot", L"Width0", Stored{REG_DWORD, DwordBytes(99)}, "99"},
    {"Width3 -1 on a stock slot", L"Width3", Stored{REG_DWORD, DwordBytes(0xFFFFFFFF)}, "-1"},
    // Texts: taken only with their terminator inside the field.
    {"a REG_DWORD for Title0 is taken as the text of its bytes", L"Title0", Stored{REG_DWORD, DwordBytes(0x41)},
     "A"},
    {"a REG_DWORD without a zero unit for Title1", L"Title1", Stored{REG_DWORD, DwordBytes(0x00420041)}, "AB"},
    {"a 50-character Title1, 102 bytes", L"Title1", Stored{REG_SZ, TextBytes(k50)}, kStale},
    {"a 50-unit Title2 without terminator", L"Title2", Stored{REG_SZ, Units(k50)}, kStale},
    {"a 49-unit Value3 without terminator", L"Value3", Stored{REG_SZ, Units(k49)}, Utf8(k49)},
    {"a 50-character Diff8", L"Diff8", Stored{REG_SZ, TextBytes(k50)}, kStale},
    {"a 200-character Http0, 402 bytes", L"Http0", Stored{REG_SZ, TextBytes(k200)}, kStale},
    {"a 200-unit Http1 without terminator", L"Http1", Stored{REG_SZ, Units(k200)}, kStale},
    {"a 199-unit Http2 without terminator", L"Http2", Stored{REG_SZ, Units(k199)}, Utf8(k199)},
    {"a 150-unit Http3 without terminator", L"Http3", Stored{REG_SZ, Units(k150)}, Utf8(k150)},
    {"a text with an odd byte count", L"Title5", Stored{REG_SZ, Units(u"abc") + "d"}, "abc"},
    {"an empty REG_SZ of no bytes", L"Diff6", Stored{REG_SZ, ""}, ""},
    {"a text with a zero inside", L"Value7", Stored{REG_SZ, TextBytes(std::u16string(u"ab\0cd", 5))}, "ab"},
    {"a REG_MULTI_SZ for Title6", L"Title6", Stored{REG_MULTI_SZ, Units(std::u16string(u"x\0y\0\0", 5))}, "x"},
    {"a REG_BINARY for Http4", L"Http4", Stored{REG_BINARY, Bytes("Z\0Y\0", 4)}, "ZY"},
};

class StoredValueTest : public SettingsTest, public ::testing::WithParamInterface<StoredValueCase> {};

// Saves a full sample, spoils one value, scrambles the memory and loads. Because the scrambled
// state lies underneath, a refused value shows as "stale" or 77, and the rest must return to the
// sample.
TEST_P(StoredValueTest, LoadsWithoutHarm) {
  const StoredValueCase& c = GetParam();
  SampleState();
  SaveSettings();
  ASSERT_EQ(SaveQuoteCache(), 0);
  std::map<std::wstring, std::string> expected = LoadedFields();
  // The only expectation that departs from the saved state, replacing the entry for the field
  // under test.
  expected[c.valueName] = c.field;
  if (c.stored) {
    // RegSetValueExW counts in a terminator that follows a text's counted bytes, as
    // Windows does; a nonzero unit behind them keeps the stored bytes as given.
    const std::string buffer = c.stored->bytes + "\x01\x01";
    // The size leaves out the two extra bytes, which are there to be seen behind the data and not
    // to be stored.
    WriteRaw(HKEY_CURRENT_USER, kKey, c.valueName, c.stored->type, buffer.data(),
             static_cast<DWORD>(c.stored->bytes.size()));
    // Confirms that the case stands in the registry as written; otherwise an added terminator
    // could make a case pass without testing what its name says.
    ASSERT_EQ(Read(c.valueName), c.stored) << "stored as given";
  } else
    DeleteValue(HKEY_CURRENT_USER, kKey, c.valueName);

  Scramble();
  LoadSettings();

  ExpectFields(expected);
  // Every text field holds its terminator.
  for (const ItemSlot& item : g.slots) {
    EXPECT_NE(FieldText(item.code), u"<unterminated>");
    EXPECT_NE(FieldText(item.title), u"<unterminated>");
    EXPECT_NE(FieldText(item.value), u"<unterminated>");
    EXPECT_NE(FieldText(item.change), u"<unterminated>");
  }
  // Comes last because it puts the choices in range inside g, which would upset the comparison of
  // fields above.
  ExpectLayoutOfInRangeState();
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredValueTest, ::testing::ValuesIn(kStoredValues), NamedCase());

// Source overrides beside the settings: taken whole at every load, or not at all.
using OverrideTest = SettingsTest;

// A row's recipe as text, to compare whole rows.
std::string Recipe(const QuoteSource& r) {
  // Covers the address, kind, cap, width, title and the five ordinals. The anchors of the text
  // kind are kept in g.TextRecipes and not in the row, so a test of that kind must look at them
  // separately.
  std::string text = Utf8(FieldText(r.url)) + " kind " + std::to_string(r.scanKind) + " cap " +
                     std::to_string(r.digitCap) + " width " + std::to_string(r.columnWidth) + " title " +
                     Utf8(FieldText(r.title)) + " ordinals";
  for (int32_t o : {r.anchorOrdinal, r.valueCellOrdinal, r.valueTagEndOrdinal, r.changeCellOrdinal,
                    r.changeTagEndOrdinal})
    text += " " + std::to_string(o);
  return text;
}

// Writes raw bytes from a buffer with a nonzero unit behind them, so that the registry
// stores exactly the bytes given (it counts in a terminator that directly follows them).
void WriteExact(const wchar_t* name, DWORD type, const std::string& bytes) {
  const std::string buffer = bytes + "\x01\x01";
  WriteRaw(HKEY_CURRENT_USER, kKey, name, type, buffer.data(), static_cast<DWORD>(bytes.size()));
}

// The ordinals stand in the order anchor, value cell, value tag end, change cell, change tag end.
// A cap of 0 writes no SourceCap value, and one stored earlier then stays in the key.
void StoreMend(int row, const std::wstring& address, const wchar_t* kind, const wchar_t* ordinals, int cap) {
  WriteString(HKEY_CURRENT_USER, kKey, Name(L"SourceAddress", row).c_str(), address);
  WriteString(HKEY_CURRENT_USER, kKey, Name(L"SourceKind", row).c_str(), kind);
  WriteString(HKEY_CURRENT_USER, kKey, Name(L"SourceOrdinals", row).c_str(), ordinals);
  if (cap) WriteDword(HKEY_CURRENT_USER, kKey, Name(L"SourceCap", row).c_str(), static_cast<DWORD>(cap));
}

// Follows two overrides through load, save and deletion. Row 16 has all four pieces; row 2 comes
// without a cap and so shows that a piece left out falls back to the built-in one.
TEST_F(OverrideTest, LoadTakesAValidOverrideAndDeletingItGivesBackTheBuiltInRow) {
  SampleState();
  SaveSettings();
  ASSERT_EQ(SaveQuoteCache(), 0);
  const std::map<std::wstring, std::string> described = LoadedFields();
  StoreMend(16, L"https://quotes.example/ftse?x=1", L"trade", L"3,1,4,0,2", 5);
  StoreMend(2, L"http://stocks.example/q?code=", L"table", L"6,2,2,12,2", 0);

  LoadSettings();
  // The expected row starts as the built-in one and takes only the pieces that were stored, so its
  // title and column width must come through the override unchanged.
  QuoteSource index = BuiltInRow(16);
  SetField(index.url, u"https://quotes.example/ftse?x=1");
  index.scanKind = TradeLabelAnchor;
  index.anchorOrdinal = 3, index.valueCellOrdinal = 1, index.valueTagEndOrdinal = 4;
  index.changeCellOrdinal = 0, index.changeTagEndOrdinal = 2;
  index.digitCap = 5;
  EXPECT_EQ(Recipe(g.SourceCatalogue[16]), Recipe(index));
  QuoteSource stock = BuiltInRow(2);
  SetField(stock.url, u"http://stocks.example/q?code=");
  stock.scanKind = TableAnchor;
  stock.anchorOrdinal = 6, stock.valueCellOrdinal = 2, stock.valueTagEndOrdinal = 2;
  stock.changeCellOrdinal = 12, stock.changeTagEndOrdinal = 2;
  EXPECT_EQ(Recipe(g.SourceCatalogue[2]), Recipe(stock));
  // Any other row that differed from its built-in recipe would mean that an override had landed in
  // the wrong place.
  for (int row = 1; row < kCatalogueRows; ++row) {
    if (row == 2 || row == 16) continue;
    EXPECT_EQ(Recipe(g.SourceCatalogue[row]), Recipe(BuiltInRow(row))) << row;
  }
  ExpectFields(described);  // the described values read as before

  // SaveSettings neither writes nor deletes them.
  const std::map<std::wstring, Stored> before = StoredValues();
  SaveSettings();
  EXPECT_EQ(StoredValues(), before);

  for (const wchar_t* stem : {L"SourceAddress", L"SourceKind", L"SourceOrdinals", L"SourceCap"})
    DeleteValue(HKEY_CURRENT_USER, kKey, Name(stem, 16).c_str());
  // Removes one piece and leaves the address and kind. The next load must join those two with the
  // built-in ordinals: a missing piece is allowed, while a bad one discards the row's whole
  // override.
  DeleteValue(HKEY_CURRENT_USER, kKey, L"SourceOrdinals2");
  LoadSettings();
  EXPECT_EQ(Recipe(g.SourceCatalogue[16]), Recipe(BuiltInRow(16)));
  const QuoteSource builtInStock = BuiltInRow(2);
  stock.anchorOrdinal = builtInStock.anchorOrdinal, stock.valueCellOrdinal = builtInStock.valueCellOrdinal;
  stock.valueTagEndOrdinal = builtInStock.valueTagEndOrdinal;
  stock.changeCellOrdinal = builtInStock.changeCellOrdinal;
  stock.changeTagEndOrdinal = builtInStock.changeTagEndOrdinal;
  EXPECT_EQ(Recipe(g.SourceCatalogue[2]), Recipe(stock)) << "the address and kind stay";
}

// Values of other programs in the settings key, named to come before every name of ours
// where the key's names are listed (Wine lists them sorted): a few, more than there are
// pieces of overrides to ask for, and more than a hundred thousand. Each row's override
// is still taken, and the settings read as before.
TEST_F(OverrideTest, OverridesAreTakenHoweverManyOtherValuesTheKeyHolds) {
  SampleState();
  SaveSettings();
  ASSERT_EQ(SaveQuoteCache(), 0);
  const std::map<std::wstring, std::string> described = LoadedFields();
  StoreMend(16, L"https://quotes.example/ftse?x=1", L"trade", L"3,1,4,0,2", 5);
  // An override of one piece only, on a high row and beside the fuller one of row 16.
  WriteDword(HKEY_CURRENT_USER, kKey, L"SourceCap45", 3);
  HKEY key = nullptr;
  // Held open over the whole loop, so that the hundred thousand writes below need not each open
  // the key by its path.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // Kept outside the loop, so each round adds only what is missing: 3 values, then 297, then
  // 99701.
  int stored = 0;
  for (const int others : {3, 300, 100001}) {
    SCOPED_TRACE(std::to_string(others) + " other values");
    for (; stored < others; ++stored) {
      wchar_t name[16];
      // "A" sorts before the first letter of every name the program uses, and the padding to six
      // digits makes text order follow the number. The longest name, "A100000", fits the 16 units
      // with room to spare.
      swprintf(name, 16, L"A%06d", stored);  // in the order they are listed: each is added at the end
      const DWORD data = 1;
      ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data),
                ERROR_SUCCESS);
    }
    // Clears what the round before loaded, so a round in which the overrides are not found cannot
    // pass on the earlier result.
    ResetPluginState();
    LoadSettings();
    EXPECT_EQ(Utf8(FieldText(g.SourceCatalogue[16].url)), "https://quotes.example/ftse?x=1");
    EXPECT_EQ(g.SourceCatalogue[16].scanKind, TradeLabelAnchor);
    EXPECT_EQ(g.SourceCatalogue[16].digitCap, 5);
    EXPECT_EQ(g.SourceCatalogue[45].digitCap, 3);
    EXPECT_EQ(Recipe(g.SourceCatalogue[20]), Recipe(BuiltInRow(20)));
    ExpectFields(described);
  }
  RegCloseKey(key);
}

// Stored values that no mend would write: the row keeps its built-in recipe whole, and
// a valid override of another row in the same key is still taken.
TEST_F(OverrideTest, AnyBadPieceLeavesTheWholeRowBuiltIn) {
  const std::string address = TextBytes(u"https://mended.example/");
  const struct {
    const char* name;
    const wchar_t* value;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"address as REG_EXPAND_SZ", L"SourceAddress20", REG_EXPAND_SZ, address},
      {"address without its terminator", L"SourceAddress20", REG_SZ, address.substr(0, address.size() - 2)},
      {"address of 300 characters", L"SourceAddress20", REG_SZ, TextBytes(u"http://" + Digits(293))},
      {"address of 20000 characters", L"SourceAddress20", REG_SZ, TextBytes(u"http://" + Digits(19993))},
      {"kind as a number", L"SourceKind20", REG_DWORD, DwordBytes(1)},
      {"ordinals out of range", L"SourceOrdinals20", REG_SZ, TextBytes(u"0,1,1,0,0")},
      {"cap as a text", L"SourceCap20", REG_SZ, TextBytes(u"7")},
      {"cap of 8 bytes", L"SourceCap20", REG_QWORD, std::string(8, '\x07')},
      {"cap of 10", L"SourceCap20", REG_DWORD, DwordBytes(10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored anew on each turn, which also overwrites the bad piece of the turn before. The cap
    // must not be 0 here, or StoreMend would leave a bad SourceCap20 in place for the cases that
    // follow.
    StoreMend(20, L"https://mended.example/", L"trade", L"2,3,4,0,0", 7);
    // The neighbouring row is valid throughout and must still be taken, so a bad piece may not end
    // the reading of overrides.
    StoreMend(21, L"https://other.example/", L"table", L"1,1,1,0,0", 9);
    WriteExact(c.value, c.type, c.bytes);
    g.SourceCatalogue[20].anchorOrdinal = -7;  // what the last load left is replaced too
    LoadSettings();
    EXPECT_EQ(Recipe(g.SourceCatalogue[20]), Recipe(BuiltInRow(20)));
    EXPECT_EQ(Utf8(FieldText(g.SourceCatalogue[21].url)), "https://other.example/");
    EXPECT_EQ(g.SourceCatalogue[21].digitCap, 9);
  }
}

// The text kind through the registry: the anchors of a valid override reach the rows in
// use as UTF-8 (the longest value name, "SourceChangeAnchor17", included); one bad piece
// and the row is built in with no anchors.
TEST_F(OverrideTest, TextOverridesAreTakenWholeOrNotAtAll) {
  // A null change anchor writes no value, but does not delete one that is already stored. In the
  // occurrences the value's comes first and the change's second.
  auto store = [](int row, const wchar_t* changeAnchor, const wchar_t* occurrences) {
    const std::wstring n = std::to_wstring(row);
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceKind" + n).c_str(), L"text");
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceAnchor" + n).c_str(), L"data-value=\"\u20AC");
    if (changeAnchor) WriteString(HKEY_CURRENT_USER, kKey, (L"SourceChangeAnchor" + n).c_str(), changeAnchor);
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceOrdinals" + n).c_str(), occurrences);
  };
  store(17, L"\\\"chg\\\":", L"2,3");
  LoadSettings();
  ASSERT_EQ(g.SourceCatalogue[17].scanKind, TextAnchor);
  const TextRecipe& text = g.TextRecipes[17];
  // Built from the pointer and the stored length, so the comparison depends on the length being
  // right. The euro sign goes in as one UTF-16 unit and must come out as the three bytes E2 82 AC.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.value.bytes), text.value.length), "data-value=\"\xE2\x82\xAC");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.change.bytes), text.change.length), "\\\"chg\\\":");
  EXPECT_EQ(text.value.occurrence, 2);
  EXPECT_EQ(text.change.occurrence, 3);

  // Each entry spoils one value and names the row that must fall back. In the case without a
  // terminator, "x=" with its terminator is 6 bytes, and the first 4 are the two characters alone.
  const struct {
    const char* name;
    int row;
    const wchar_t* value;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"an anchor with a tab", 17, L"SourceAnchor17", REG_SZ, TextBytes(u"a\tb")},
      {"an anchor of 65 characters", 17, L"SourceAnchor17", REG_SZ, TextBytes(std::u16string(65, u'a'))},
      {"an anchor without its terminator", 17, L"SourceChangeAnchor17", REG_SZ, TextBytes(u"x=").substr(0, 4)},
      {"an empty anchor", 17, L"SourceAnchor17", REG_SZ, TextBytes(u"")},
      {"an occurrence of 0", 17, L"SourceOrdinals17", REG_SZ, TextBytes(u"0,3")},
      {"a change anchor on a rate row", 20, L"SourceChangeAnchor20", REG_SZ, TextBytes(u"chg=")},
      {"an anchor with the table kind", 20, L"SourceKind20", REG_SZ, TextBytes(u"table")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(17, L"\\\"chg\\\":", L"2,3");
    // The store call for row 20 passes no change anchor and so would leave one from an earlier
    // turn standing, which would make this row invalid in the cases after it.
    DeleteValue(HKEY_CURRENT_USER, kKey, L"SourceChangeAnchor20");
    store(20, nullptr, L"1");
    WriteExact(c.value, c.type, c.bytes);
    LoadSettings();
    EXPECT_EQ(Recipe(g.SourceCatalogue[c.row]), Recipe(BuiltInRow(c.row)));
    // Recipe does not show anchors, so the row could look built in while the anchors of the
    // refused override were still there; both lengths must be 0.
    EXPECT_EQ(g.TextRecipes[c.row].value.length, 0);
    EXPECT_EQ(g.TextRecipes[c.row].change.length, 0);
    // Rows 17 and 20 take turns: the one that is not spoilt must keep its text recipe.
    const int other = c.row == 17 ? 20 : 17;
    EXPECT_EQ(g.SourceCatalogue[other].scanKind, TextAnchor) << "the other row's override is still taken";
  }
}

}  // namespace
