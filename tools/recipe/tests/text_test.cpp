// The text kind in the tool: find proposes text recipes on pages of today's shapes and
// ranks a unique markup anchor first; every proposed recipe, written by mend and read
// back, is the row LoadSourceRow builds and cuts what the plug-in's scan cuts; mend's
// escapes and UTF-16 files; its refusals; explain and --json on a text override.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "explain.h"
#include "find.h"
#include "model/catalogue.h"
#include "model/source_override.h"
#include "overrides.h"
#include "tool_support.h"

namespace {

using namespace recipe;

std::string Utf8(const std::u16string& text) { return Utf8Of(text.c_str()); }

// A page of more than one chunk: furniture first, so that the text at 'at' of it starts
// shift bytes before the first chunk's end.
std::string AcrossChunks(const std::string& page, size_t at, size_t shift) {
  // The 7 is the length of the comment's own marks, four characters before the filler and three
  // after, so page begins at kPageChunkMax - shift - at and its byte at lands shift bytes before
  // the boundary. With at 11 and shift 3, the tag <b id="px"> ends there, "240" closes the first
  // chunk and ".36" opens the next. shift + at + 7 must not exceed kPageChunkMax: the subtraction
  // is unsigned and would wrap to a huge length.
  return "<!--" + std::string(kPageChunkMax - shift - at - 7, 'x') + "-->" + page;
}

// One page, what is typed for it and what must be ranked first. The rows are filled by position,
// so a new field belongs at the end with a default, as the last three have, or every row below
// must change. A change of nullopt also selects the row the recipe is written to: 18 instead of 4.
struct FindCase {
  const char* name;
  std::string page;
  std::string value;
  std::optional<std::string> change;
  std::vector<std::string> anchor, changeAnchor;  // the parts of the recipe ranked first
  int32_t occurrence;                             // of its value anchor
  Naming naming;                                  // what it names
  bool positional;
  std::vector<std::string> symbols = {};
  // Bytes that no listed part holds (generated classes, dates, times, numbers), and an
  // anchor part naming another quantity that every recipe of it ranks below the first.
  std::vector<std::string> neverInAPart = {};
  // Compared with whole parts, not searched for inside them, so it must be spelled as find cuts
  // the part, closing '>' included where it has one. Empty turns the comparison off.
  std::string below = "";
};

// The wanted quote is the second record, and both records use the same keys. The key
// "regularMarketPrice": alone would reach 412.5 first, so a first-occurrence anchor has to pass
// through the symbol.
const std::string kTwoQuotes =
    R"([{"symbol":"MSFT","regularMarketPrice":412.5,"change":-1.5},{"symbol":"AAPL","regularMarketPrice":240.36,"change":1.25}])";
// The three prices share one class. The first follows <ul><li> and the others follow </li><li>, so
// the longer anchor </li><li><span class="price"> has its first occurrence at 240.36. For 3.3 that
// anchor would need occurrence 2, so it is not unique there either, and the case expects the class
// with occurrence 3, marked positional.
const std::string kPrices =
    R"(<ul><li><span class="price">1.10</span></li><li><span class="price">240.36</span></li><li><span class="price">3.3</span></li></ul>)";
// The name of the price is the start of the name of the change; only the closing quote in
// data-testid="qsp-price" keeps the two anchors apart. Both numbers have a space before the next
// tag, which must not end up in the cut text.
const std::string kModern =
    R"(<div class="quote"><h1>Apple</h1><fin-streamer data-testid="qsp-price">240.36 </fin-streamer>)"
    R"(<fin-streamer data-testid="qsp-price-change">+1.20 </fin-streamer><span class="pct">(+0.50%)</span></div>)";

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores. Literals are split after some hex escapes, as in "\xC2\xA0" "345,67", because a hex
// escape takes in every hex digit that follows it and would swallow the 3.
const FindCase kFindCases[] = {
    {"span_with_class", "<p><span class=\"name\">Apple</span> <span class=\"last\">240.36</span> <span class=\"chg\">-0.12</span></p>",
     "240.36", "-0.12", {"class=\"last\"", ">"}, {"class=\"chg\"", ">"}, 1, Naming::Word, false},
    {"data_testid_with_trailing_space", kModern, "240.36", "+1.20", {"data-testid=\"qsp-price\"", ">"},
     {"data-testid=\"qsp-price-change\"", ">"}, 1, Naming::Word, false},
    {"escaped_json_names_the_price_before_its_raw_key",
     R"(<script>root.App.main = "{\"price\":{\"raw\":240.36,\"fmt\":\"240.36\"}}";</script>)", "240.36", std::nullopt,
     {R"(\"price\":)", R"(\"raw\":)"}, {}, 1, Naming::Word, false},
    {"class_on_many_prices_longer_anchor", kPrices, "240.36", std::nullopt, {R"(</li><li><span class="price">)"}, {}, 1,
     Naming::Word, false},
    {"class_on_many_prices_later_occurrence", kPrices, "3.3", std::nullopt, {R"(class="price")", ">"}, {}, 3, Naming::Word, true},
    {"json_key_of_another_symbol_first", kTwoQuotes, "240.36", "1.25", {R"("AAPL")", R"("regularMarketPrice":)"},
     {R"("AAPL")", R"("change":)"}, 1, Naming::SymbolAndWord, false, {"AAPL"}},
    {"minus_sign_and_no_break_space", "<td class=\"v\">12\xC2\xA0" "345,67</td><td class=\"c\">\xE2\x88\x92" "1,5</td>",
     "12 345,67", "\xE2\x88\x92" "1,5", {"class=\"v\"", ">"}, {"class=\"c\"", ">"}, 1, Naming::Nothing, true},
    {"number_across_a_chunk_boundary", AcrossChunks("<b id=\"px\">240.36</b>", 11, 3), "240.36", std::nullopt, {"id=\"px\"", ">"}, {},
     1, Naming::OwnName, false},
    // A stable name beats a shorter key that held the same number that day.
    {"stable_name_beats_a_shorter_key_of_the_same_number", R"({"ask":240.36,"bid":240.3,"regularMarketPrice":240.36})",
     "240.36", std::nullopt, {R"("regularMarketPrice":)"}, {}, 1, Naming::Word, false, {}, {}, R"("ask":)"},
    {"last_above_bid_and_ask",
     R"(<tr><td class="bid">240.36</td><td class="last-price">240.36</td><td class="ask">240.36</td></tr>)", "240.36",
     std::nullopt, {R"(class="last-price")", ">"}, {}, 1, Naming::Word, false, {}, {}, R"(class="ask">)"},
    // The symbol picks the right rate of a list whose tags all say the same.
    {"currency_code_then_value",
     "<Rates><Rate currency=\"USD\"><Value>1.0845</Value></Rate><Rate currency=\"EUR\"><Value>1.0000</Value></Rate>"
     "<Rate currency=\"JPY\"><Value>0.0061</Value></Rate></Rates>",
     "1.0000", std::nullopt, {R"(currency="EUR")", "<Value>"}, {}, 1, Naming::SymbolAndWord, false, {"EUR", "JPY"}},
    // A quote's own object beats an element of a list of related quotes with the same
    // number; a key that opens a list of like records (each rate's "bid":) is no part.
    {"own_object_before_a_list_element",
     R"(<script>{"related":[{"symbol":"AAPL","trade":{"price":240.36}}],"quote":{"symbol":"AAPL","exchange":"NMS",)"
     R"("trade":{"price":240.36}}}</script>)",
     "240.36", std::nullopt, {R"("quote":)", R"("AAPL")", R"("price":)"}, {}, 1, Naming::SymbolAndWord, false, {"AAPL"}},
    {"rate_pair_code_then_its_key",
     R"({"base":"JPY","rates":{"CHFJPY":{"bid":97.46,"ask":97.49},"USDJPY":{"bid":118.44,"ask":118.47}}})", "118.44",
     std::nullopt, {R"("USDJPY":)", R"("bid":)"}, {}, 1, Naming::OtherQuantity, false, {"USD", "JPY"}, {"\"rates\""}},
    // Generated classes, dates, times and numbers never stand in a part.
    {"generated_classes_dates_and_times_are_no_parts",
     "<div class=\"css-1dbjc4n\"><span class=\"sc-bdVaJa\">2024-05-01</span> <span class=\"yf-1tejb6\">12:30</span>"
     "<span class=\"yf-1tejb6\" data-field=\"regularMarketPrice\">240.36</span></div>",
     "240.36", std::nullopt, {R"(data-field="regularMarketPrice")", ">"}, {}, 1, Naming::Word, false, {},
     {"1dbjc4n", "bdVaJa", "1tejb6", "2024", "12:30", "05"}},
    {"only_generated_classes_leave_a_positional_tail", R"(<p><span class="yf-1tejb6">240.36</span></p>)", "240.36",
     std::nullopt, {"\">"}, {}, 1, Naming::Nothing, true, {}, {"1tejb6"}},
    // A '.' or ',' before the first digit is the number's, with a sign before it.
    {"leading_point_and_a_minus_sign_before_it",
     "<p><span class=\"name\">Apple</span> <span class=\"last\">.75</span> <span class=\"chg\">\xE2\x88\x92.5</span></p>",
     ".75", "\xE2\x88\x92.5", {"class=\"last\"", ">"}, {"class=\"chg\"", ">"}, 1, Naming::Word, false},
    {"leading_comma", "<p><span class=\"last\">,5</span> <span class=\"chg\">-,25</span></p>", ",5", "-,25",
     {"class=\"last\"", ">"}, {"class=\"chg\"", ">"}, 1, Naming::Word, false},
    // At the widest cap the walk would end on the separator and cut nothing; at 8 it cuts the text.
    {"a_cap_short_of_a_separator", "<b id=\"px\">12345678,9</b>", "12345678", std::nullopt, {"id=\"px\"", ">"}, {}, 1,
     Naming::OwnName, false},
};

// The parameterised cases run as the suite Shapes/FindTextTest, so the plain TEST further down can
// use the name FindTextTest without a clash; that one has no parameter.
class FindTextTest : public ::testing::TestWithParam<FindCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FindCase. Without it a failure would dump the struct's bytes instead of the case's name.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

// The order of the ranking's first keys: not positional before positional, a name of the
// number before another quantity's or none, a number of its own before a list's element,
// then what the anchors name.
auto RankOf(const FoundRecipe& f) {
  // Tuples compare from left to right and false sorts before true, so a smaller tuple is a better
  // recipe. The second key relies on the order of the Naming values: those below OtherQuantity
  // name the number itself. It stands before inList, so a list element that names its number still
  // beats a lone object that names another quantity; the full naming value only settles what is
  // left.
  return std::make_tuple(f.positional, f.naming >= Naming::OtherQuantity, f.inList, f.naming);
}

// Works in three stages: the first recipe is compared with the case, shorter limits are compared
// with the full list, then each text recipe goes through mend, the settings import, LoadSourceRow,
// the plug-in's scan and explain. The last stage covers the lower-ranked recipes too, since a user
// may pick any of them from the list.
TEST_P(FindTextTest, RanksTheBestAnchorFirstAndEveryRecipeReadsBackAsThePluginCutsIt) {
  const FindCase& c = GetParam();
  // Row 4 takes a value and a change. Row 18 is a rate row, where a change anchor is rejected, so
  // it serves the cases without a change.
  const int row = c.change ? 4 : 18;
  FindQuery q{c.value, c.change, std::nullopt, 20};
  const FindResult r = FindRanked(PageText(c.page), q, c.symbols);
  ASSERT_FALSE(r.recipes.empty());
  const FoundRecipe& best = r.recipes.front();
  ASSERT_EQ(best.recipe.kind, TextAnchor) << RecipeText(best.recipe);
  EXPECT_EQ(AnchorParts(best.recipe.text.value), c.anchor);
  EXPECT_EQ(best.recipe.text.value.occurrence, c.occurrence);
  EXPECT_EQ(AnchorParts(best.recipe.text.change), c.changeAnchor);
  EXPECT_EQ(best.naming, c.naming);
  EXPECT_EQ(best.positional, c.positional);
  // Comparing neighbours is enough to prove the order of the whole list. Equal ranks are allowed
  // because RankOf holds only the first keys of the ranking; later ones may still separate the
  // two.
  for (size_t i = 1; i < r.recipes.size(); ++i) EXPECT_LE(RankOf(r.recipes[i - 1]), RankOf(r.recipes[i])) << i;
  // A shorter list is the start of a longer one.
  for (size_t limit : {1, 2, 5}) {
    // Guards against a limit that alters the search itself: the recipe at place i must be the same
    // whether 1, 2, 5 or 20 are asked for. The min covers pages that yield fewer recipes than the
    // limit.
    q.limit = limit;
    const FindResult shorter = FindRanked(PageText(c.page), q, c.symbols);
    ASSERT_EQ(shorter.recipes.size(), std::min(limit, r.recipes.size())) << limit;
    for (size_t i = 0; i < shorter.recipes.size(); ++i)
      EXPECT_EQ(RecipeText(shorter.recipes[i].recipe), RecipeText(r.recipes[i].recipe)) << limit << " " << i;
  }
  // Starts true when the case names no such part. Otherwise it must be set in the loop, since the
  // comparison there proves nothing if the part never turns up in a recipe.
  bool belowListed = c.below.empty();

  const std::string page = TempFile("text-find.html", c.page);
  // The expected text is the normalised form of what was typed, not the bytes of the page: a minus
  // sign U+2212 on the page, for one, is cut as '-'.
  const std::string want = Utf8(NormalisedNumber(c.value));
  // With no change sought, the scan must hand back "old", a text that stands on none of the pages,
  // so a change cut by mistake would show.
  const std::string wantChange = c.change ? Utf8(NormalisedNumber(*c.change)) : "old";
  for (const FoundRecipe& f : r.recipes) {
    // Recipes of another kind may share the list and are passed over here. The assertion on the
    // first recipe's kind ensures that at least one text recipe goes through the loop.
    if (f.recipe.kind != TextAnchor) continue;
    const Recipe& rc = f.recipe;
    SCOPED_TRACE(RecipeText(rc));
    // Both anchors are searched. In a case without a change the second has no parts and adds
    // nothing.
    for (const TextAnchorRecipe* a : {&rc.text.value, &rc.text.change})
      for (const std::string& part : AnchorParts(*a)) {
        for (const std::string& never : c.neverInAPart) EXPECT_EQ(part.find(never), std::string::npos) << part;
        if (!c.below.empty() && part == c.below) {
          belowListed = true;
          EXPECT_LT(RankOf(best), RankOf(f));
        }
      }
    // The arguments are those a user would type. The recipe is written with the widest cap it
    // claims to work with, and the parts are passed one --anchor each in their own order, because
    // a later part is sought after the one before it.
    std::vector<std::string> args{"mend", "--row", std::to_string(row), "--kind", "text", "--cap", std::to_string(f.capMax)};
    for (const std::string& part : AnchorParts(rc.text.value)) args.insert(args.end(), {"--anchor", part});
    std::string ordinals = std::to_string(rc.text.value.occurrence);
    if (c.change) {
      for (const std::string& part : AnchorParts(rc.text.change)) args.insert(args.end(), {"--change-anchor", part});
      // The ordinals are one number for the value and, with a change, a second for the change: "3"
      // for the later price of a list, "1,1" for a quote with both.
      ordinals += "," + std::to_string(rc.text.change.occurrence);
    }
    args.insert(args.end(), {"--ordinals", ordinals});
    const Outcome mend = Tool(args);
    ASSERT_EQ(mend.status, kExitDone) << mend.err;
    // Read back as the plug-in reads the values.
    SettingsKey key;
    // Import parses mend's bytes like a .reg file, and Pieces then hands over the row's stored
    // values. Going through the stored form shows that quotes, backslashes and separate parts
    // survive the file, which comparing the recipe in memory would not.
    ASSERT_EQ(key.Import(mend.out, "text.reg"), std::nullopt);
    StoredValue stored[kOverridePieceCount];
    key.Pieces(row, stored);
    QuoteSource source{};
    TextRecipe text{};
    ASSERT_EQ(LoadSourceRow(row, stored, source, text).problem, OverrideProblem::None);
    // Only the anchors are compared here; the cap is checked apart, because the file was written
    // with capMax while the found recipe carries its own cap.
    EXPECT_TRUE(SameAnchors(text, rc.text));
    EXPECT_EQ(source.scanKind, TextAnchor);
    EXPECT_EQ(source.digitCap, f.capMax);
    // The plug-in's scan with that row, at both ends of the cap range.
    for (int32_t cap : {rc.cap, f.capMax}) {
      // The scan runs on the recipe rebuilt from the file, not on the one find returned, so a loss
      // on the way through the file would show. Only the cap is replaced: both ends of the range
      // must give the same text, or the range that find reports would be wrong.
      Recipe loaded = RecipeOf(row, source, text);
      loaded.cap = cap;
      const SlotTexts slot = ScanAsPlugin(row, c.page, loaded);
      EXPECT_EQ(slot.value, want) << cap;
      EXPECT_EQ(slot.change, wantChange) << cap;
    }
    // And the tool's own walk of the file.
    const Outcome explain = Tool({"explain", "--json", "--row", std::to_string(row), "--overrides", TempFile("text.reg", mend.out), page});
    EXPECT_EQ(explain.status, kExitDone) << explain.err;
    const Json doc = Json::Parse(explain.out);
    EXPECT_EQ(doc["value"].str(), want);
    if (c.change) EXPECT_EQ(doc["change"].str(), wantChange);
  }
  // Fails when the case's lower-ranked part was never proposed, so that the ranking comparison
  // above cannot pass without having run.
  EXPECT_TRUE(belowListed) << c.below << " is in no listed recipe";
}

INSTANTIATE_TEST_SUITE_P(Shapes, FindTextTest, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(FindTextTest, KindsNarrowTheListAndMendWritesTheBest) {
  const std::string page =
      TempFile("text-kinds.html", kModern + "<table><tr><td>1.5</td><td>+0.1</td></tr><tr><td>240.36</td><td>+1.20</td></tr></table>");
  // Returns the first two letters of each listed kind, joined in rank order: text, text, table
  // gives "teteta". The order of the kinds can then be read from one string.
  auto kinds = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args{"find", "--json", "--value", "240.36", "--change", "+1.20", page};
    args.insert(args.end(), extra.begin(), extra.end());
    const Json doc = Json::Parse(Tool(args).out);
    std::string list;
    for (size_t i = 0; i < doc["recipes"].size(); ++i) list += doc["recipes"][i]["kind"].str().substr(0, 2);
    return list;
  };
  const std::string all = kinds({});
  EXPECT_EQ(all.substr(0, 2), "te") << all;
  EXPECT_NE(all.find("ta"), std::string::npos) << all;
  // The argument is a set of letters, not a word. A table recipe in the list would bring an 'a',
  // which is not in "te"; in the next check a text recipe would bring an 'e', which is not in
  // "ta".
  EXPECT_EQ(kinds({"--kind", "text"}).find_first_not_of("te"), std::string::npos);
  EXPECT_EQ(kinds({"--kind", "table"}).find_first_not_of("ta"), std::string::npos);

  const Outcome mend = Tool({"find", "--value", "240.36", "--change", "+1.20", "--mend", "4", page});
  ASSERT_EQ(mend.status, kExitDone) << mend.err;
  const std::string file = RegFileText(mend.out);
  EXPECT_NE(file.find("\"SourceKind4\"=\"text\"\r\n"), std::string::npos) << file;
  // hex(7) is how a .reg file writes a multi-string value. The best anchor has two parts and needs
  // it; an anchor of a single part is written as an ordinary quoted string, as the mend tests
  // below show.
  EXPECT_NE(file.find("\"SourceAnchor4\"=hex(7):"), std::string::npos) << file;
  EXPECT_NE(file.find("\"SourceOrdinals4\"=\"1,1\"\r\n"), std::string::npos) << file;
  // The file holds the parts that find lists first.
  const Json written =
      Json::Parse(Tool({"explain", "--json", "--row", "4", "--overrides", TempFile("kinds.reg", mend.out), page}).out);
  ASSERT_EQ(written["recipe"]["anchor_parts"].size(), 2u) << written["recipe"]["anchor_parts"].size();
  EXPECT_EQ(written["recipe"]["anchor_parts"][0].Bytes(), "data-testid=\"qsp-price\"");
  EXPECT_EQ(written["recipe"]["anchor_parts"][1].Bytes(), ">");
  const Outcome listed = Tool({"find", "--value", "240.36", "--change", "+1.20", page});
  // The listed line must carry the very options that mend takes, quoted for a shell, so that it
  // can be pasted. The single quotes are needed because the parts hold double quotes and '>'.
  EXPECT_NE(listed.out.find("1. --kind text  --anchor 'data-testid=\"qsp-price\"' --anchor '>' --change-anchor "
                            "'data-testid=\"qsp-price-change\"' --change-anchor '>' --ordinals 1,1"),
            std::string::npos) << listed.out;
  // A value only the text kind can cut: a sign in front.
  EXPECT_EQ(Tool({"find", "--value", "-0.12", "--kind", "table", page}).status, kExitUsage);
  // The exit status separates two outcomes: kExitUsage for a text that cannot be a number of this
  // kind, and kExitNegative for one that is accepted but not found on the page, as with "-.5"
  // below.
  EXPECT_EQ(Tool({"find", "--value", "1.2x", "--kind", "text", page}).status, kExitUsage);
  // A leading '.' or ',' may be typed; a separator last no cap leaves.
  EXPECT_EQ(Tool({"find", "--value", "-.5", "--kind", "text", page}).status, kExitNegative);
  EXPECT_EQ(Tool({"find", "--value", "1", "--change", ",5%", "--kind", "text", page}).status, kExitNegative);
  // The first two end on a separator and the third has no digit. A cut never ends that way, so a
  // search for them could not succeed; they are refused as typing errors, with a message that
  // names the value.
  for (const char* typed : {"12,", "1 ", "-."}) {
    const Outcome o = Tool({"find", "--value", typed, "--kind", "text", page});
    EXPECT_EQ(o.status, kExitUsage) << typed;
    EXPECT_NE(o.err.find("text-kind value "), std::string::npos) << o.err;
  }
}

// ---- mend ------------------------------------------------------------------------------

// A text's UTF-16LE units and terminator, as reg import stores a REG_SZ.
std::vector<unsigned char> Units(const std::u16string& text) {
  // The low byte goes first, so U+65E5 becomes E5 65, and the terminator adds two zero bytes. A
  // character beyond U+FFFF already arrives as two units and needs no special case.
  std::vector<unsigned char> bytes;
  for (char16_t c : text) bytes.insert(bytes.end(), {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST(MendTextTest, AnchorsRoundTripWithTheirEscapesAndAUtf16FileOutsideAscii) {
  // In a .reg string a quote and a backslash each get a backslash in front, so a"b\c is written
  // a\"b\\c. line is left empty for the anchors outside ASCII; their expected line is built
  // further down by the same rule.
  const struct {
    std::string anchor, line;  // the value line in the file (ASCII files only)
    bool utf16;
  } kCases[] = {
      {R"(a"b\c)", R"("SourceAnchor13"="a\"b\\c")", false},
      {R"(\"raw\":)", R"("SourceAnchor13"="\\\"raw\\\":")", false},
      {"Ver\xC3\xA4nderung: ", "", true},
      {"\xE6\x97\xA5\xE7\xB5\x8C\">", "", true},
      {"\xF0\x9F\x93\x88 ", "", true},  // a character beyond U+FFFF: a surrogate pair
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.anchor);
    const Outcome mend = Tool({"mend", "--row", "13", "--kind", "text", "--anchor", c.anchor, "--change-anchor", "\"chg\":",
                               "--ordinals", "2,1", "--cap", "7"});
    ASSERT_EQ(mend.status, kExitDone) << mend.err;
    // The encoding follows from the anchor alone: the other pieces of this row are ASCII in each
    // case, so one character outside ASCII turns the whole file into UTF-16.
    EXPECT_EQ(IsUtf16File(mend.out), c.utf16);
    const std::string text = FileText(mend.out);
    EXPECT_EQ(text.find("Windows Registry Editor Version 5.00\r\n\r\n"), 0u);
    if (!c.utf16) {
      EXPECT_NE(text.find("\r\n" + c.line + "\r\n"), std::string::npos) << text;
      // Goes over the raw bytes, not the decoded text, so a byte order mark or a stray UTF-8
      // sequence in a plain file would be caught as well.
      for (unsigned char b : mend.out) EXPECT_LT(b, 0x80);
    } else {
      EXPECT_EQ(mend.out.size() % 2, 0u);
      std::string escaped;
      // Escaping byte by byte is correct on UTF-8, because the bytes of a multi-byte character are
      // all 0x80 or higher and can never equal a quote or a backslash.
      for (char ch : c.anchor) escaped += ch == '"' || ch == '\\' ? std::string{'\\', ch} : std::string(1, ch);
      EXPECT_NE(text.find("\r\n\"SourceAnchor13\"=\"" + escaped + "\"\r\n"), std::string::npos) << text;
    }
    SettingsKey key;
    ASSERT_EQ(key.Import(mend.out, "anchor.reg"), std::nullopt);
    StoredValue stored[kOverridePieceCount];
    key.Pieces(13, stored);
    // The stored form must be UTF-16LE whichever encoding the file had. a"b\c gives five units and
    // a terminator, 12 bytes; the anchor with the surrogate pair gives two units, a space and the
    // terminator, 8 bytes.
    EXPECT_EQ(std::vector<unsigned char>(stored[OverrideAnchor].data, stored[OverrideAnchor].data + stored[OverrideAnchor].size),
              Units(Utf16Of(c.anchor)));
    const RowsInUse rows(key);
    ASSERT_TRUE(rows[13].Overridden()) << rows[13].problem;
    EXPECT_EQ(AnchorBytes(rows[13].text.value), c.anchor);
    EXPECT_EQ(rows[13].text.value.occurrence, 2);
    EXPECT_EQ(AnchorBytes(rows[13].text.change), "\"chg\":");
    // --json names the anchor in UTF-8, and the file's encoding when it is UTF-16.
    const Json doc = Json::Parse(Tool({"mend", "--json", "--row", "13", "--kind", "text", "--anchor", c.anchor, "--ordinals", "2"}).out);
    // The anchor is looked up by its place in the list of values, so a value added before it would
    // break this line. The encoding reads as an empty string for an ASCII file.
    EXPECT_EQ(doc["values"][2]["text"].str(), c.anchor);
    EXPECT_EQ(doc["encoding"].str(), c.utf16 ? "utf-16le" : "");
  }
}

TEST(MendTextTest, RefusesBadTextPiecesAndSaysWhy) {
  // 64 characters is the longest part accepted. The table uses this text as it is, which must
  // succeed, and with one letter more, which must be rejected with the count 65, so both sides of
  // the limit are held.
  const std::string longest(64, 'a');
  // The status tells the kinds of refusal apart: kExitUsage for options that do not go together or
  // are not UTF-8, kExitBadOrdinals for a wrong count of ordinals, and kExitRejected for a piece
  // whose content the override does not allow, such as occurrence 0 or 100001. U+0085 is among the
  // control characters, so the test for them has to reach beyond ASCII.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } kCases[] = {
      {{"--row", "4", "--anchor", "x"}, kExitUsage, "--anchor and --change-anchor go with --kind text"},
      {{"--row", "4", "--kind", "table", "--change-anchor", "x", "--ordinals", "1,1,1,1,1"}, kExitUsage, "go with --kind text"},
      {{"--row", "4", "--kind", "text", "--ordinals", "1"}, kExitUsage, "--kind text needs --anchor TEXT"},
      {{"--row", "4", "--kind", "text", "--anchor", "x"}, kExitUsage, "--kind text needs --ordinals V"},
      {{"--row", "4", "--kind", "text", "--anchor", "x", "--ordinals", "1,1"}, kExitBadOrdinals, "V (one whole number"},
      {{"--row", "4", "--kind", "text", "--anchor", "x", "--change-anchor", "y", "--ordinals", "1"}, kExitBadOrdinals, "V,C"},
      {{"--row", "4", "--kind", "text", "--anchor", "x", "--ordinals", "1,1,1,1,1"}, kExitBadOrdinals, "occurrence of each anchor"},
      {{"--row", "4", "--kind", "text", "--anchor", "x", "--ordinals", "0"}, kExitRejected, "each occurrence 1-100000"},
      {{"--row", "4", "--kind", "text", "--anchor", "x", "--ordinals", "100001"}, kExitRejected, "outside its range"},
      {{"--row", "4", "--kind", "text", "--anchor", "", "--ordinals", "1"}, kExitRejected, "SourceAnchor4 \"\" is empty"},
      {{"--row", "4", "--kind", "text", "--anchor", longest + "b", "--ordinals", "1"}, kExitRejected, "longer than 64 characters (it has 65"},
      {{"--row", "4", "--kind", "text", "--anchor", "a\tb", "--ordinals", "1"}, kExitRejected, "holds a control character"},
      {{"--row", "4", "--kind", "text", "--anchor", "a\xC2\x85" "b", "--ordinals", "1"}, kExitRejected, "holds a control character"},
      {{"--row", "4", "--kind", "text", "--anchor", "a\xFF", "--ordinals", "1"}, kExitUsage, "--anchor must be UTF-8 text"},
      {{"--row", "18", "--kind", "text", "--anchor", "x", "--change-anchor", "y", "--ordinals", "1,1"}, kExitRejected,
       "SourceChangeAnchor18 \"y\" is not taken on the rate rows 18-45"},
      {{"--row", "4", "--remove", "--anchor", "x"}, kExitUsage, "--remove deletes the whole override"},
      {{"--row", "4", "--kind", "text", "--anchor", longest, "--ordinals", "1"}, kExitDone, ""},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args{"mend"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    // The one successful row has an empty says, and an empty text is found in any string, so the
    // same line serves it.
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // A refused mend must leave standard output empty, or a redirected output would become a file
    // with half an override.
    if (c.status != kExitDone) EXPECT_EQ(o.out, "");
  }
}

TEST(OverridesTextTest, RejectedTextOverridesAreReportedClearly) {
  // These overrides are written by hand because mend refuses to produce them; a user editing the
  // registry can still store them. The head uses bare line feeds and no blank line, unlike mend's
  // own files, and has to be read all the same.
  const std::string head = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\n";
  // Each row breaks one rule, so the message expected is the one for that piece. "1,2" and "1;2"
  // differ on purpose: the first is well formed but has one number too many for an override
  // without a change anchor, while the second cannot be read as a list at all.
  const struct {
    std::string lines;
    const char* says;
  } kCases[] = {
      {"\"SourceAnchor4\"=\"x\"\n", "SourceAnchor4 \"x\" is taken only with the kind \"text\" (SourceKind4 must be \"text\""},
      {"\"SourceKind4\"=\"text\"\n\"SourceOrdinals4\"=\"1\"\n", "SourceAnchor4 is missing: the kind \"text\" needs it"},
      {"\"SourceKind4\"=\"text\"\n\"SourceAnchor4\"=\"x\"\n", "SourceOrdinals4 is missing"},
      {"\"SourceKind4\"=\"text\"\n\"SourceAnchor4\"=\"x\"\n\"SourceOrdinals4\"=\"1,2\"\n", "SourceOrdinals4 \"1,2\" is not one occurrence"},
      {"\"SourceKind4\"=\"text\"\n\"SourceAnchor4\"=\"x\"\n\"SourceOrdinals4\"=\"1;2\"\n",
       "SourceOrdinals4 \"1;2\" is not the occurrence of each anchor: whole numbers separated by a comma (\"V\", or \"V,C\""},
  };
  const std::string page = TempFile("text-rejected.html", "<b>1</b>");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines);
    const Outcome o = Tool({"explain", "--row", "4", "--overrides", TempFile("text-rejected.reg", head + c.lines), page});
    // The message starts with a fixed lead that names the row, followed by the reason. Searching
    // for both joined ensures that the reason belongs to row 4's override and is not printed
    // elsewhere.
    EXPECT_NE(o.err.find("the plug-in would not take row 4's override: " + std::string(c.says)), std::string::npos) << o.err;
  }
}

// ---- explain ---------------------------------------------------------------------------

TEST(ExplainTextTest, ShowsAFewOccurrencesTheCutOrWhyTheNumberWasMissed) {
  std::string page;
  // The 49 fillers hold the anchor but no number. They count as occurrences all the same, which
  // makes the number at the end the 50th.
  for (int i = 0; i < 49; ++i) page += "<i class=\"q\">n/a</i>\n";
  // The change's number begins 65 bytes after its anchor, one byte beyond the 64 in which a number
  // may start, so it is missed. The blank before 7.25 is passed over, and with cap 3 the cut is
  // "7.2": the point counts as a character.
  page += "<i class=\"q\"> 7.25</i><i class=\"d\">" + std::string(65, '~') + "+1</i>";
  const std::string path = TempFile("text-explain.html", page);
  const std::string reg = TempFile("text-explain.reg", Tool({"mend", "--row", "4", "--kind", "text", "--anchor", "class=\"q\">",
                                                             "--change-anchor", "class=\"d\">", "--ordinals", "50,1", "--cap", "3"}).out);
  const Outcome text = Tool({"explain", "--row", "4", "--overrides", reg, path});
  EXPECT_EQ(text.status, kExitNegative) << text.err;
  for (const char* part : {"value anchor      1 of 50", "value anchor      3 of 50", "... 44 more occurrences counted, not shown",
                           "value anchor     50 of 50", "value          \"7.2\" at ", "the cap 3 is full; passed over \" \"",
                           "change         missed: no number starts within 64 bytes after the anchor's occurrence 1",
                           "result: value \"7.2\", change not cut; the value is renewed, the change is not: the slot keeps its "
                           "old change and is drawn gray as stale"})
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  // The padding before the 4 belongs to the text sought: it keeps the search from matching a
  // two-digit occurrence such as 44.
  EXPECT_EQ(text.out.find("value anchor      4 of 50"), std::string::npos);

  const Json doc = Json::Parse(Tool({"explain", "--json", "--row", "4", "--overrides", reg, path}).out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  EXPECT_EQ(doc["recipe"]["kind"].str(), "text");
  EXPECT_EQ(doc["recipe"]["anchor"].str(), "class=\"q\">");
  EXPECT_EQ(doc["recipe"]["occurrences"][0].number(), 50);
  const Json& value = doc["text"]["value"];
  EXPECT_EQ(value["counted"].number(), 50);
  // Six of the 50 occurrences are listed, which agrees with the 44 that the text output reports as
  // not shown.
  EXPECT_EQ(value["occurrences"].size(), 6u);
  EXPECT_EQ(value["stop"].str(), "cut");
  EXPECT_EQ(value["text"].str(), "7.2");
  // The offset is that of the first digit, not of the blank passed over before it.
  EXPECT_EQ(value["start"]["offset"].number(), static_cast<int64_t>(page.find("7.25")));
  EXPECT_EQ(doc["text"]["change"]["stop"].str(), "missed");
  EXPECT_EQ(doc["stopped"]["part"].str(), "change");
  EXPECT_FALSE(doc["complete"].boolean());

  // Too few occurrences; and the anchor given as options.
  const Json few = Json::Parse(Tool({"explain", "--json", "--kind", "text", "--anchor", "class=\"q\">", "--ordinals", "51",
                                     "--no-change", path}).out);
  EXPECT_EQ(few["text"]["value"]["stop"].str(), "too_few");
  EXPECT_EQ(few["text"]["value"]["reason"].str(), "the page holds 50 of the 51 occurrences of the anchor sought");
}

// A cap that would end the number on a separator, or keep no digit of it, cuts nothing:
// explain says so, and the slot keeps its text.
TEST(ExplainTextTest, TellsWhereACapCutsNothing) {
  // The cap counts characters, not bytes: a no-break space takes two bytes and U+2212 three, yet
  // each uses up one. So "12", a no-break space and "345" at cap 3 stops on the space and is
  // refused, while cap 4 reaches the digit 3 and is cut, though the number goes on. A plain space
  // is reported as a no-break space, which is why both spellings expect the same text.
  const struct {
    std::string number;
    int cap;
    const char* left;  // what the cap would leave; nullptr: the cut below
    const char* says;
  } kCases[] = {
      {"12,345", 3, "12,", "value          cut nothing: the cap 3 would leave \"12,\", ending on a separator: not the "
                           "page's number, so nothing is cut (the number starts at 3 "},
      {"12 345", 3, "12\xC2\xA0", "ending on a separator"},
      {"12\xC2\xA0" "345", 3, "12\xC2\xA0", "ending on a separator"},
      {"-5", 1, "-", "the cap 1 would leave \"-\", no digit"},
      {"\xE2\x88\x92.5", 2, "-.", "the cap 2 would leave \"-.\", no digit"},
      {".5", 1, ".", "the cap 1 would leave \".\", no digit"},
      {"-.5", 3, nullptr, "value          \"-.5\" at 3 (line 1, col 4) up to 6: 3 characters, the cap 3 is full"},
      {"12 345", 4, nullptr, "value          \"12\xC2\xA0" "3\" at 3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.number + " at cap " + std::to_string(c.cap));
    // The anchor <b> is three bytes long and opens the page, hence the start at 3 in the expected
    // texts.
    const std::string path = TempFile("cap-refused.html", "<b>" + c.number + "</b>");
    const std::vector<std::string> args{"--kind", "text", "--anchor", "<b>", "--ordinals", "1", "--no-change",
                                        "--cap", std::to_string(c.cap), path};
    // Both forms of explain get the same arguments, so the text and the JSON checked below
    // describe the same walk.
    std::vector<std::string> text{"explain"}, json{"explain", "--json"};
    text.insert(text.end(), args.begin(), args.end());
    json.insert(json.end(), args.begin(), args.end());
    const Outcome o = Tool(text);
    EXPECT_EQ(o.status, c.left ? kExitNegative : kExitDone) << o.err;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
    const Json doc = Json::Parse(Tool(json).out);
    ASSERT_TRUE(doc.error().empty()) << doc.error();
    const Json& value = doc["text"]["value"];
    EXPECT_EQ(value["stop"].str(), c.left ? "cap_refused" : "cut");
    if (c.left) {
      // cap_left holds what the cap would have kept, while value and text stay null, so a reader
      // of the JSON cannot take the remainder for a cut number.
      EXPECT_EQ(value["cap_left"].str(), c.left);
      EXPECT_TRUE(value["text"].isNull());
      EXPECT_TRUE(doc["value"].isNull());
      EXPECT_FALSE(doc["whole"].boolean());
      EXPECT_EQ(doc["stopped"]["stop"].str(), "cap_refused");
      EXPECT_NE(o.out.find("result: value not cut; the recipe completes nowhere: the slot keeps its old texts"),
                std::string::npos) << o.out;
    } else {
      EXPECT_TRUE(value["cap_left"].isNull());
      EXPECT_TRUE(doc["whole"].boolean());
    }
  }
}

// An index row's text override without a change anchor seeks no change: the renewed
// value empties the slot's change; a value not cut leaves it.
TEST(ExplainTextTest, ARowWithoutAChangeAnchorEmptiesTheChangeWithItsValue) {
  const std::string reg = TempFile("no-change-anchor.reg", Tool({"mend", "--row", "4", "--kind", "text", "--anchor", "<b>",
                                                                 "--ordinals", "1"}).out);
  // The page does hold a number that looks like a change. It must not be picked up, since the
  // override has no anchor that leads to it.
  const std::string cut = TempFile("no-change-anchor.html", "<b>12.5</b><i>+0.5</i>");
  const Outcome text = Tool({"explain", "--row", "4", "--overrides", reg, cut});
  EXPECT_EQ(text.status, kExitDone) << text.err;
  EXPECT_NE(text.out.find("result: value \"12.5\", change emptied (no change anchor); the recipe completes"),
            std::string::npos) << text.out;
  const Json doc = Json::Parse(Tool({"explain", "--json", "--row", "4", "--overrides", reg, cut}).out);
  EXPECT_EQ(doc["value"].str(), "12.5");
  // The type is checked before the text because an empty string and null mean different things
  // here: the string says that the slot's change is cleared, null that it is kept.
  EXPECT_EQ(doc["change"].type(), Json::Type::String) << "the slot's change is emptied";
  EXPECT_EQ(doc["change"].str(), "");
  EXPECT_TRUE(doc["change_renewed"].isNull()) << "no change is sought";

  // No digit follows the anchor, so the value is missed, and the change must then be left alone as
  // well instead of being emptied.
  const std::string none = TempFile("no-change-anchor-none.html", "<b>n/a</b>");
  const Json kept = Json::Parse(Tool({"explain", "--json", "--row", "4", "--overrides", reg, none}).out);
  EXPECT_TRUE(kept["value"].isNull());
  EXPECT_TRUE(kept["change"].isNull()) << "the slot keeps its change";
}

TEST(ExplainTextTest, ShowsEachPartOfAnAnchorAndWhereALaterPartWasMissed) {
  // A <Value> stands before the EUR record and a <Name> stands inside it. The first shows that the
  // second part is sought only after the first part's match, the second that other text may lie
  // between the two parts.
  const std::string list = "<R id=\"USD\"><Value>1.5</Value></R><R id=\"EUR\"><Name>Euro</Name><Value>7.4</Value></R>";
  const std::string path = TempFile("parts.html", list + "<R id=\"GBP\">" + std::string(600, '~') + "<Value>8.6</Value></R>");
  const std::string reg = TempFile("parts.reg", Tool({"mend", "--row", "18", "--kind", "text", "--anchor", "\"EUR\"",
                                                     "--anchor", "<Value>", "--ordinals", "1"}).out);
  const Outcome text = Tool({"explain", "--row", "18", "--overrides", reg, path});
  EXPECT_EQ(text.status, kExitDone) << text.err;
  // Builds an offset as the output pads it, seven characters wide: "EUR" with its quotes begins at
  // byte 40, which gives "at", six blanks and 40. The offsets come from list, which is valid for
  // the file too because the page starts with it.
  auto at = [](size_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "at %7zu", offset);
    return std::string(text);
  };
  for (const std::string& part : {std::string("recipe: text anchor \"\"EUR\"\" then \"<Value>\" occurrence 1"),
                                 "value anchor      1 of 1    " + at(list.find("\"EUR\"")),
                                 "value part        2 of 2    " + at(list.find("<Value>7.4")),
                                 std::string("value          \"7.4\""), std::string("the recipe completes")})
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

  // "GBP" is followed by its <Value> only after 600 bytes: the number is missed.
  const Json missed = Json::Parse(Tool({"explain", "--json", "--kind", "text", "--anchor", "\"GBP\"", "--anchor", "<Value>",
                                        "--ordinals", "1", "--no-change", path}).out);
  ASSERT_TRUE(missed.error().empty()) << missed.error();
  EXPECT_EQ(missed["recipe"]["anchor_parts"].size(), 2u);
  // The single anchor field is null when there are several parts; anchor_parts then carries them.
  // A reader of the JSON has to handle both forms.
  EXPECT_TRUE(missed["recipe"]["anchor"].isNull());
  // This stop differs from "missed": here the second part was not reached. It begins 601 bytes
  // after the end of the first, the '>' and 600 fillers, against a limit of 512, so the search for
  // a number does not start.
  EXPECT_EQ(missed["text"]["value"]["stop"].str(), "part_missed");
  EXPECT_EQ(missed["text"]["value"]["reason"].str(), "part 2, \"<Value>\", does not begin within 512 bytes after part 1");
  EXPECT_FALSE(missed["whole"].boolean());
  // More than four parts, or a part too long, are refused as the plug-in would refuse them.
  std::vector<std::string> five{"explain", "--kind", "text", "--ordinals", "1", path};
  // Five parts are one more than allowed, and the 65 characters further down are one more than a
  // part may have. Options given to explain directly do not pass through mend, so the limits have
  // to hold here too.
  for (int i = 0; i < 5; ++i) five.insert(five.end(), {"--anchor", "a"});
  EXPECT_EQ(Tool(five).status, kExitUsage);
  EXPECT_EQ(Tool({"explain", "--kind", "text", "--anchor", std::string(65, 'a'), "--ordinals", "1", path}).status, kExitUsage);
}

}  // namespace
