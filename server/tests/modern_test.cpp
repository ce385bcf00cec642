// The modern pages under the plug-in's real walks: no built-in recipe lands on a planted
// number, a text recipe with the anchor the page put before it does (read in chunks of
// 100000 bytes, as the plug-in reads), the shapes of today's pages occur, and the record
// says what the text kind cuts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages.h"
#include "scan_support.h"
#include "text_walk.h"

namespace {

using namespace quote_server;
using namespace text_walk;

constexpr int64_t kMinute = 29000000;

SiteConfig Modern(uint64_t seed = 1) {
  SiteConfig config;
  config.seed = seed;
  config.modern = true;
  return config;
}

// Stock codes whose pages differ in what the code adds: digits, a '.', the index page of
// row 16, a trade label, markup and a backslash (all escaped).
std::vector<std::string> CodesOf(int row) {
  if (row > 3) return {""};
  return {"7203", "MSFT", "BRK.B", "$GB:FTSE", "Last Trade", "<table><td>>a\\\"x"};
}

std::string RowName(const ::testing::TestParamInfo<int>& info) { return "row" + std::to_string(info.param); }

// Where the built-in recipe's walk cuts numbers, chunk after chunk, in the whole body.
struct BodyCuts : NullScanObserver {
  size_t base = 0;
  std::vector<size_t> starts;
  void Cut(bool, uint32_t start, uint32_t, uint32_t) { starts.push_back(base + start); }
};

std::vector<size_t> BuiltInCutStarts(int row, const std::string& body) {
  QuoteSource source = BuiltInRow(row);
  source.digitCap = CapOf(row);
  char16_t value[kShortTextCapacity] = u"old";
  char16_t change[kShortTextCapacity] = u"old";
  BodyCuts observer;
  for (size_t at = 0; at < body.size(); at += kPageChunkMax) {
    const std::string chunk = body.substr(at, kPageChunkMax);
    observer.base = at;
    if (!WalkRecipe(source, RowSeeksChange(row), value, change, chunk.c_str(), static_cast<uint32_t>(chunk.size()),
                    observer))
      break;
  }
  return observer.starts;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The occurrence of anchor that a number at offset follows, from the page alone: the
// last one ending at or before it, with no digit and at most 64 bytes (a sign aside)
// between; 0 when there is none.
int OccurrenceBefore(const std::string& page, const std::string& anchor, size_t offset) {
  int count = 0, last = 0;
  size_t lastEnd = 0;
  for (size_t at = page.find(anchor); at != std::string::npos && at + anchor.size() <= offset;
       at = page.find(anchor, at + 1)) {
    ++count;
    last = count;
    lastEnd = at + anchor.size();
  }
  if (last == 0 || offset - lastEnd > size_t{kNumberLeadMax}) return 0;
  for (size_t i = lastEnd; i < offset; ++i)
    if (IsDigit(page[i])) return 0;
  return last;
}

size_t Characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

class ModernRowTest : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(AllRows, ModernRowTest, ::testing::Range(1, kCatalogueRows), RowName);

TEST_P(ModernRowTest, BuiltInRecipeMissesThePlantedNumber) {
  const int row = GetParam();
  for (const std::string& code : CodesOf(row)) {
    for (const uint64_t seed : {1u, 42u}) {
      for (const int64_t minute : {int64_t{0}, kMinute, kMinute + 1}) {
        SCOPED_TRACE("code \"" + code + "\", seed " + std::to_string(seed) + ", minute " + std::to_string(minute));
        const Page page = PageOfRow(row, code, minute, Modern(seed));
        const PlantedNumbers& planted = page.planted.at(row);
        for (const size_t start : BuiltInCutStarts(row, page.html)) {
          EXPECT_NE(start, planted.valueOffset);
          if (planted.change) EXPECT_NE(start, planted.changeOffset);
        }
        EXPECT_NE(ScanAsPlugin(row, page.html), Expected(row, planted));
      }
    }
  }
}

// The anchor the page put before each number is markup of at most 64 characters, found
// from the page at the occurrence the record names, and the plug-in's text walk with it
// cuts the planted texts at their offsets.
TEST_P(ModernRowTest, TextRecipeLandsOnThePlantedNumbers) {
  const int row = GetParam();
  for (const std::string& code : CodesOf(row)) {
    for (const auto& [seed, minute] : {std::pair<uint64_t, int64_t>{1, kMinute}, {1, kMinute + 1}, {42, 0}}) {
      SCOPED_TRACE("code \"" + code + "\", seed " + std::to_string(seed) + ", minute " + std::to_string(minute));
      const Page page = PageOfRow(row, code, minute, Modern(seed));
      const PlantedNumbers& planted = page.planted.at(row);
      TextRecipe recipe{};
      for (const bool isChange : {false, true}) {
        if (isChange && !RowSeeksChange(row)) continue;
        const TextAnchorOf& a = isChange ? planted.changeAnchor : planted.valueAnchor;
        const size_t offset = isChange ? planted.changeOffset : planted.valueOffset;
        SCOPED_TRACE(std::string(isChange ? "change" : "value") + " anchor " + a.text + " #" +
                     std::to_string(a.occurrence));
        ASSERT_FALSE(a.text.empty());
        EXPECT_LE(Characters(a.text), size_t{kAnchorTextMax});
        EXPECT_NE(a.text.find_first_of("<>=\":"), std::string::npos) << "the anchor is markup";
        EXPECT_EQ(OccurrenceBefore(page.html, a.text, offset), a.occurrence);
        (isChange ? recipe.change : recipe.value) = AnchorRecipe(a);
      }
      const TextRead read = ReadText(recipe, RowSeeksChange(row), page.html);
      EXPECT_EQ(read.value, FirstChars(planted.value, kTextCap));
      EXPECT_EQ(read.valueAt, planted.valueOffset);
      if (RowSeeksChange(row)) {
        ASSERT_TRUE(planted.change);
        EXPECT_EQ(read.change, FirstChars(*planted.change, kTextCap));
        EXPECT_EQ(read.changeAt, planted.changeOffset);
      }
    }
  }
}

// Where a number ends in the page: digits, and separators that a digit follows.
size_t NumberEnd(const std::string& page, size_t at) {
  if (page.compare(at, 3, "\xE2\x88\x92") == 0) at += 3;
  else if (page[at] == '+' || page[at] == '-') ++at;
  while (at < page.size()) {
    if (IsDigit(page[at])) {
      ++at;
      continue;
    }
    const size_t separator = page.compare(at, 2, "\xC2\xA0") == 0 ? 2
                             : std::string_view(".,' \xA0").find(page[at]) != std::string_view::npos ? 1 : 0;
    if (separator == 0 || at + separator >= page.size() || !IsDigit(page[at + separator])) break;
    at += separator;
  }
  return at;
}

// One planted number on its page, for the shapes below.
struct Spot {
  const std::string& page;
  const TextAnchorOf& anchor;
  size_t offset, end;  // the number's bytes in the page
  std::string text;    // as the record has it
  size_t AnchorStart() const {  // of the occurrence the number follows
    size_t at = std::string::npos;
    for (size_t s = page.find(anchor.text); s != std::string::npos && s + anchor.text.size() <= offset;
         s = page.find(anchor.text, s + 1))
      at = s;
    return at;
  }
  std::string Tag() const {  // the element whose start tag holds the anchor's end
    const size_t open = page.rfind('<', AnchorStart() + anchor.text.size() - 1);
    const size_t name = page.find_first_of(" >", open);
    return page.substr(open + 1, name - open - 1);
  }
  bool Json() const { return anchor.text.front() == '"' && anchor.text.back() == ':'; }
  bool EscapedJson() const { return anchor.text.find("\\\"") != std::string::npos; }
};

bool Across(size_t from, size_t to) { return from / kPageChunkMax != (to - 1) / kPageChunkMax; }

TEST(ModernTest, TheShapesOfTodaysPagesOccur) {
  const std::pair<const char*, std::function<bool(const Spot&)>> kShapes[] = {
      {"span with a class", [](const Spot& s) { return s.Tag() == "span" && s.anchor.text.find("class=") != std::string::npos; }},
      {"div with a class", [](const Spot& s) { return s.Tag() == "div" && s.anchor.text.find("class=") != std::string::npos; }},
      {"custom element", [](const Spot& s) { return s.Tag().find('-') != std::string::npos; }},
      {"data- attribute", [](const Spot& s) { return s.anchor.text.find("data-") != std::string::npos; }},
      {"space after the number", [](const Spot& s) { return s.page[s.end] == ' ' && s.page[s.end + 1] == '<'; }},
      {"unquoted id", [](const Spot& s) { return s.anchor.text.find("id=aq_") != std::string::npos; }},
      {"plain JSON", [](const Spot& s) { return s.Json(); }},
      {"escaped JSON", [](const Spot& s) { return s.EscapedJson(); }},
      {"unit after", [](const Spot& s) {
         const unsigned char c = static_cast<unsigned char>(s.page[s.end]);
         return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? true : c >= 0xE0;
       }},
      {"currency before", [](const Spot& s) { return s.page[s.offset - 1] == '$'; }},
      {"longer than any cap", [](const Spot& s) { return Characters(s.text) > size_t{kMaxDigitCap}; }},
      {"UTF-8 no-break space", [](const Spot& s) {
         return s.page.substr(s.offset, s.end - s.offset).find("\xC2\xA0") != std::string::npos;
       }},
      {"Latin-1 no-break space", [](const Spot& s) {
         const size_t a0 = s.page.find('\xA0', s.offset);
         return a0 < s.end && s.page[a0 - 1] != '\xC2';
       }},
      {"U+2212 before a change", [](const Spot& s) { return s.page.compare(s.offset, 3, "\xE2\x88\x92") == 0; }},
      {"a % after a change", [](const Spot& s) { return s.text.back() == '%' && s.page[s.end] == '%'; }},
      {"a class on a hundred numbers", [](const Spot& s) {
         int n = 0;
         for (size_t at = s.page.find(s.anchor.text); at != std::string::npos; at = s.page.find(s.anchor.text, at + 1)) ++n;
         return s.anchor.text.find("class=") != std::string::npos && s.anchor.occurrence > 1 && n >= 100;
       }},
      {"an earlier JSON block with the same key", [](const Spot& s) {
         return (s.Json() || s.EscapedJson()) && s.anchor.occurrence > 1;
       }},
      {"the number first elsewhere", [](const Spot& s) {
         return s.page.find(s.page.substr(s.offset, s.end - s.offset)) < s.offset;
       }},
      {"anchor across a chunk boundary", [](const Spot& s) {
         return Across(s.AnchorStart(), s.AnchorStart() + s.anchor.text.size());
       }},
      {"number across a chunk boundary", [](const Spot& s) { return Across(s.offset, s.end); }},
  };
  // A few series, so that a change of each sign is among them.
  std::vector<bool> seen(std::size(kShapes));
  for (int row = 1; row < kCatalogueRows; ++row) {
    for (const uint64_t seed : {1u, 2u, 3u}) {
      const Page page = PageOfRow(row, row <= 3 ? "MSFT" : "", kMinute, Modern(seed));
      const PlantedNumbers& planted = page.planted.at(row);
      for (const bool isChange : {false, true}) {
        if (isChange && !planted.change) continue;
        const size_t offset = isChange ? planted.changeOffset : planted.valueOffset;
        const Spot spot{page.html, isChange ? planted.changeAnchor : planted.valueAnchor, offset,
                        NumberEnd(page.html, offset), isChange ? *planted.change : planted.value};
        for (size_t k = 0; k < std::size(kShapes); ++k)
          if (kShapes[k].second(spot)) seen[k] = true;
      }
    }
  }
  for (size_t k = 0; k < std::size(kShapes); ++k) {
    EXPECT_TRUE(seen[k]) << kShapes[k].first;
  }
}

// The record: the text kind's cut ("-" for U+2212, C2 A0 for every grouping space, the
// '%' kept), the usual fields, "modern":true last; modern wins over redesign.
TEST(ModernTest, RecordSaysWhatTheTextKindCuts) {
  SiteConfig both = Modern();
  both.redesign = true;
  for (int row = 1; row < kCatalogueRows; ++row) {
    const std::string code = row <= 3 ? "BRK.B" : "";
    SCOPED_TRACE("row " + std::to_string(row));
    const RowReport usual = PlantedFor(row, code, kMinute, {});
    const RowReport modern = PlantedFor(row, code, kMinute, Modern());
    EXPECT_EQ(modern.target, usual.target);
    EXPECT_TRUE(modern.complete);
    EXPECT_EQ(modern.numbers.change.has_value(), usual.numbers.change.has_value());
    for (const std::string& text : {modern.numbers.value, modern.numbers.change.value_or("")}) {
      EXPECT_EQ(text.find("\xE2\x88\x92"), std::string::npos) << text;
      for (size_t at = text.find('\xA0'); at != std::string::npos; at = text.find('\xA0', at + 1))
        EXPECT_TRUE(at > 0 && text[at - 1] == '\xC2') << text;
    }
    const std::string json = PlantedJson(row, code, kMinute, Modern());
    const std::string usualJson = PlantedJson(row, code, kMinute, {});
    const std::string head = usualJson.substr(0, usualJson.find(",\"value\":"));
    EXPECT_EQ(json.substr(0, head.size()), head);
    EXPECT_NE(json.find(",\"value\":\"" + modern.numbers.value + "\""), std::string::npos) << json;
    EXPECT_EQ(json.substr(json.size() - 15), ",\"modern\":true}");
    EXPECT_EQ(PlantedJson(row, code, kMinute, both), json);
    EXPECT_EQ(PageOfRow(row, code, kMinute, both).html, PageOfRow(row, code, kMinute, Modern()).html);
  }
  EXPECT_EQ(PlantedFor(15, "", kMinute, Modern()).numbers.change->back(), '%');
}

// The server-wide choices work on modern pages too: the cut page gives a text recipe
// nothing, the empty change reads "-" beside the value.
TEST(ModernTest, IncompleteAndEmptyChangeApplyToo) {
  for (const int row : {1, 2, 3, 10, 13, 15, 16, 17, 4, 22}) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string code = row <= 3 ? "MSFT" : "";
    const Page whole = PageOfRow(row, code, kMinute, Modern());
    TextRecipe recipe{AnchorRecipe(whole.planted.at(row).valueAnchor), {}, false};
    SiteConfig cut = Modern();
    cut.incompleteRows = {row};
    const Page page = PageOfRow(row, code, kMinute, cut);
    EXPECT_FALSE(page.complete);
    EXPECT_EQ(ReadText(recipe, false, page.html).value, "old");
    if (!RowSeeksChange(row)) continue;
    SiteConfig empty = Modern();
    empty.emptyChangeRows = {row};
    const Page dashed = PageOfRow(row, code, kMinute, empty);
    EXPECT_EQ(dashed.planted.at(row).change, "-");
    EXPECT_EQ(ReadText(recipe, false, dashed.html).value, FirstChars(dashed.planted.at(row).value, kTextCap));
  }
}

}  // namespace
