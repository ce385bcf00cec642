// Source overrides in the tool: the files mend prints, what it refuses, --overrides files
// read as reg import reads them into the rows LoadSourceRow builds, overrides the
// plug-in would not take, and find --mend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "model/source_override.h"
#include "overrides.h"
#include "tool_support.h"

namespace {

using namespace recipe;

const std::string kHead = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\n";

// The bytes reg import stores, made here without the tool's encoder: ASCII text as
// UTF-16LE and its terminator, a number as 4 little-endian bytes.
std::vector<unsigned char> TextBytes(const std::string& ascii) {
  std::vector<unsigned char> bytes;
  // Each character becomes a two-byte unit with its low byte first, so "te" gives 74 00 65 00 and
  // the terminator below makes six bytes. An empty text still yields the two terminator bytes,
  // which is not the same as a value of no bytes at all.
  for (char c : ascii) bytes.insert(bytes.end(), {static_cast<unsigned char>(c), 0});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// The casts keep the low eight bits of each shift, so the order of the bytes doesn't depend on the
// machine running the test: 10 gives 0A 00 00 00.
std::vector<unsigned char> NumberBytes(uint32_t n) {
  return {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n >> 16),
          static_cast<unsigned char>(n >> 24)};
}

// Used for traces only. The arguments are joined without quoting, so an argument that holds a
// space can't be told from two, and the line is not meant to be pasted into a shell.
std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += a + " ";
  return line;
}

// Everything explain's JSON says from the recipe on: the walk and its result.
std::string WalkPart(const std::string& json) { return json.substr(json.find("\"recipe\":")); }

// The output is compared whole, so any change to the wording, the order of the lines or the line
// ends of the file must be made here too. Only the four pieces given are described and stored; the
// two anchor values do not appear.
TEST(MendTest, PrintsTheRegistryFileOfAFullOverride) {
  // The arguments are spelled in forms the file must not repeat: kind 0 comes out as "table", the
  // ordinal +2 as 2 and the cap 8 as eight hexadecimal digits. The address holds both a quote and
  // a backslash, and each must gain a backslash in the file to read back as typed.
  const Outcome o = Tool({"mend", "--row", "16", "--address", R"(http://uk.quotes.test/q?s=$GB:FTSE&n="a\b")", "--kind",
                          "0", "--ordinals", "29,2,+2,12,1", "--cap", "8"});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; Tickerlet: source override of catalogue row 16, Indexes:FTSE100, title \"FTSE100\".\r\n"
            "; Import it with reg import FILE (Windows, Wine) or a device's registry editor; the\r\n"
            "; plug-in reads it at its next settings load and takes it whole or not at all.\r\n"
            "; SourceAddress16   the address the row downloads\r\n"
            "; SourceKind16      the first anchor: \"table\" (a <table tag), \"trade\" (the text \"Last T\") or \"text\" (an anchor text)\r\n"
            "; SourceOrdinals16  anchor, value cell, value tag end, change cell, change tag end\r\n"
            "; SourceCap16       the most bytes kept of the value and the change, 1-9\r\n"
            "[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n"
            "\"SourceAddress16\"=\"http://uk.quotes.test/q?s=$GB:FTSE&n=\\\"a\\\\b\\\"\"\r\n"
            "\"SourceKind16\"=\"table\"\r\n"
            "\"SourceOrdinals16\"=\"29,2,2,12,1\"\r\n"
            "\"SourceCap16\"=dword:00000008\r\n");
}

// A pattern that was escaped as a registry file would need it reaches mend with its backslashes
// still in it. It is stored as given and the exit status stays kExitDone, so the note on stderr is
// the only sign that the anchor may not match the page.
TEST(MendTest, AnAnchorWithARegistryFilesEscapeIsTakenLiterallyWithANote) {
  // Escaping doubles a backslash and puts one before a quote, so the two characters \" become the
  // four \\\" in the file. The last case has backslashes and a quote but a space between them, and
  // must stay without a note.
  const struct {
    const char* anchor;
    const char* stored;  // as the file writes it
    // True exactly for the cases where a backslash stands directly before a quote in the argument
    // itself, not in the stored form, where every quote has one.
    bool noted;
  } kCases[] = {
      {R"(data-x=\"p\">)", R"("data-x=\\\"p\\\">")", true},
      {R"(\"price\":)", R"("\\\"price\\\":")", true},
      {R"(data-x="p">)", R"("data-x=\"p\">")", false},
      {R"(C:\dir\ ")", R"("C:\\dir\\ \"")", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.anchor);
    // One ordinal is enough for the text kind while there is no change anchor; the call after the
    // loop gives a change anchor and therefore two.
    const Outcome o = Tool({"mend", "--row", "13", "--kind", "text", "--anchor", c.anchor, "--ordinals", "1"});
    EXPECT_EQ(o.status, kExitDone) << o.err;
    EXPECT_NE(o.out.find(std::string("\"SourceAnchor13\"=") + c.stored + "\r\n"), std::string::npos) << o.out;
    if (c.noted) {
      EXPECT_NE(o.err.find("tickerlet-recipe mend: note: --anchor '" + std::string(c.anchor) +
                           "' holds \\\" (a backslash, then a quote): taken literally"),
                std::string::npos)
          << o.err;
    } else {
      // Nothing at all may be printed, not merely the note left out, so a note of another kind on
      // these plain anchors would fail here as well.
      EXPECT_EQ(o.err, "");
    }
  }
  // The change anchor's too, with the form the page's text wants.
  const Outcome change = Tool({"mend", "--row", "13", "--kind", "text", "--anchor", "p", "--change-anchor", R"(\"chg\":)",
                               "--ordinals", "1,1"});
  EXPECT_EQ(change.status, kExitDone) << change.err;
  // The hint shows the anchor without its backslashes and wraps the argument in single quotes, so
  // that a shell hands the double quotes on unchanged.
  EXPECT_NE(change.err.find(R"(for the page's "chg": give --change-anchor '"chg":')"), std::string::npos) << change.err;
}

// All six value names are deleted, whichever of them the row has stored, because a piece left
// behind would go on overriding the row. Deleting a value that isn't there is no error: the import
// further down finds only two of the six.
TEST(MendTest, PrintsTheFileThatRemovesARowsOverride) {
  const Outcome o = Tool({"mend", "--row", "5", "--remove"});
  EXPECT_EQ(o.status, kExitDone) << o.err;
  // Row 5's title is not ASCII; the file is.
  EXPECT_EQ(o.out,
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; Tickerlet: deletes the source override of catalogue row 5, Indexes:NikkeiJ, title \"\\u65e5\\u7d4c\".\r\n"
            "; Import it with reg import FILE (Windows, Wine) or a device's registry editor; at\r\n"
            "; its next settings load the plug-in reads the row built in again.\r\n"
            "; SourceAddress5        the address the row downloads\r\n"
            "; SourceKind5           the first anchor: \"table\" (a <table tag), \"trade\" (the text \"Last T\") or \"text\" (an anchor text)\r\n"
            "; SourceOrdinals5       anchor, value cell, value tag end, change cell, change tag end\r\n"
            "; SourceCap5            the most bytes kept of the value and the change, 1-9\r\n"
            "; SourceAnchor5         text kind: the text right before the value, matched byte for byte\r\n"
            "; SourceChangeAnchor5   text kind: the text right before the change\r\n"
            "[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n"
            "\"SourceAddress5\"=-\r\n"
            "\"SourceKind5\"=-\r\n"
            "\"SourceOrdinals5\"=-\r\n"
            "\"SourceCap5\"=-\r\n"
            "\"SourceAnchor5\"=-\r\n"
            "\"SourceChangeAnchor5\"=-\r\n");

  // Imported after an override, it leaves the row built in.
  SettingsKey key;
  // Import returns the text of what went wrong, or nothing when the file was read, so a false
  // result is success here and throughout these tests.
  ASSERT_FALSE(key.Import(kHead + "\"SourceCap5\"=dword:6\n\"SourceKind5\"=\"trade\"\n", "set"));
  ASSERT_FALSE(key.Import(o.out, "remove"));
  const RowsInUse rows(key);
  const RowInUse& row = rows[5];
  // This asks for more than a row that is walked as built in, since a rejected override gives that
  // as well: no piece may be left in the key.
  EXPECT_FALSE(row.check.stored);
  const QuoteSource builtIn = BuiltInRow(5);
  // The comparison covers the whole structure, with whatever bytes follow a shorter text in its
  // fields, so the row must equal the built-in one in every byte and not only in the fields a test
  // would think to name.
  EXPECT_EQ(std::memcmp(&row.source, &builtIn, sizeof(QuoteSource)), 0);
}

// The exit status tells the kinds of refusal apart: options that don't make a request, a row that
// can't be overridden, a list of ordinals of the wrong length, and pieces that are well formed for
// the tool but fail the plug-in's own checks. Cases that end in kExitDone sit next to their
// rejected neighbours to pin the edge: on row 16 the change cell may be 0 while the change tag end
// may not, and row 18 takes 0 for both.
TEST(MendTest, RefusesWhatThePluginWouldNotTakeAndSaysWhy) {
  // Seven characters of scheme and 59 more make 66, one past the 65 that the message for a stock
  // row names. The test that reads files back uses a prefix of exactly 65, which must be taken.
  const std::string longStockPrefix = "http://" + std::string(59, 'x');  // 66 characters
  // Again one past the limit, here the 199 of the other rows; an address of exactly 199 is taken
  // in the test that reads files back.
  const std::string tooLong = "http://" + std::string(193, 'x');        // 200: more than the registry read takes
  // Each text in says must occur somewhere in stderr, in no particular order. An empty list, used
  // for the cases that succeed, checks the status alone.
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<const char*> says;
  } kCases[] = {
      {{"--row", "16"}, kExitUsage, {"give at least one of"}},
      {{"--row", "16", "--remove", "--cap", "8"}, kExitUsage, {"--remove deletes the whole override"}},
      {{"--cap", "8"}, kExitUsage, {"needs --row"}},
      {{"--row", "0", "--cap", "8"}, kExitBadRow, {"No Display"}},
      {{"--row", "46", "--cap", "8"}, kExitBadRow, {"rows 0 to 45"}},
      // The address: its scheme, its length on a stock row and on the others, ASCII only.
      {{"--row", "16", "--address", "ftp://x.test/"}, kExitRejected, {"SourceAddress16 \"ftp://x.test/\"", "does not start with http:// or https://"}},
      {{"--row", "16", "--address", "HTTP://x.test/"}, kExitRejected, {"does not start with http://"}},
      {{"--row", "2", "--address", longStockPrefix}, kExitRejected, {"SourceAddress2", "is longer than the row's address field", "65"}},
      {{"--row", "16", "--address", tooLong}, kExitRejected, {"SourceAddress16", "is longer than the row's address field", "199"}},
      {{"--row", "16", "--address", "http://b\xC3\xB6rse.test/"}, kExitUsage, {"must be ASCII", "percent-encode"}},
      {{"--row", "16", "--address", "http://x.test/\tq"}, kExitUsage, {"control character"}},
      // The kind: only the tool's words reach the file.
      {{"--row", "16", "--kind", "Table"}, kExitUsage, {"--kind takes table or trade"}},
      // The ordinals: the tool's list first, then the plug-in's ranges.
      {{"--row", "16", "--ordinals", "29,2,2,12"}, kExitBadOrdinals, {"five whole numbers, not 4"}},
      {{"--row", "16", "--ordinals", "29,2,2,0,1"}, kExitDone, {}},
      {{"--row", "16", "--ordinals", "29,0,2,12,1"}, kExitRejected, {"SourceOrdinals16 \"29,0,2,12,1\"", "has an ordinal outside its range"}},
      {{"--row", "16", "--ordinals", "29,2,2,12,0"}, kExitRejected, {"outside its range", "change tag end 1-100000"}},
      {{"--row", "18", "--ordinals", "5,5,1,0,0"}, kExitDone, {}},
      {{"--row", "16", "--ordinals", "100001,2,2,12,1"}, kExitRejected, {"outside its range"}},
      // Seven digits or more are outside the range too, whatever the stored text's form.
      {{"--row", "16", "--ordinals", "1000000,2,2,12,1"}, kExitRejected,
       {"SourceOrdinals16 \"1000000,2,2,12,1\" has an ordinal outside its range"}},
      {{"--row", "16", "--ordinals", "-1,2,2,12,1"}, kExitRejected, {"SourceOrdinals16 \"-1,2,2,12,1\"", "no sign"}},
      // The cap: 1-9, and never on a stock row.
      {{"--row", "16", "--cap", "0"}, kExitRejected, {"SourceCap16 0 is outside 1-9"}},
      {{"--row", "16", "--cap", "10"}, kExitRejected, {"SourceCap16 10 is outside 1-9"}},
      {{"--row", "2", "--cap", "9"}, kExitRejected, {"SourceCap2 9 is not taken on the stock rows 1-3", "Column:"}},
      {{"--row", "16", "--cap", "nine"}, kExitUsage, {"--cap takes a whole number"}},
      // Whole or not at all: one bad piece refuses the file.
      {{"--row", "16", "--kind", "trade", "--ordinals", "1,1,1,1,1", "--cap", "12"}, kExitRejected, {"SourceCap16 12"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args{"mend"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(Joined(args));
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    for (const char* part : c.says) EXPECT_NE(o.err.find(part), std::string::npos) << part << "\n" << o.err;
    // A refusal of any kind leaves stdout empty, so redirecting it to a file never yields a
    // partial override that could be imported. The sentence about the plug-in belongs to
    // kExitRejected only; the other refusals come from the tool's own rules.
    if (c.status != kExitDone) {
      EXPECT_EQ(o.out, "");
      if (c.status == kExitRejected) EXPECT_NE(o.err.find("the plug-in would not take this override"), std::string::npos);
    }
  }
}

// Every case is built along two paths that share no encoder: the options go through mend and back
// in through SettingsKey, while the same pieces as raw bytes go straight to LoadSourceRow. The
// stored values, the finished row and the recipe explain walks must then agree.
TEST(MendTest, EveryFileReadsBackAsTheRowLoadSourceRowBuildsFromThePieces) {
  // Both lengths are the longest that are taken: 14 characters and 51 make 65 for a stock row, 15
  // and 184 make 199 for the others. If a limit changes, these and the two addresses one character
  // longer in the refusal test must move together.
  const std::string stockPrefix = "http://q.test/" + std::string(51, 'p');  // 65 characters
  const std::string longest = "https://q.test/" + std::string(184, 'a');    // 199 characters
  // An empty text means that the option is not given, in the same way as the 0 of the cap. Cases
  // with a single piece check that the rest of the row stays as it is built in.
  const struct {
    int row;
    std::string address, kind, ordinals;
    int cap;  // 0: not given
  } kCases[] = {
      {16, R"(http://uk.test/q?s="$GB"\x)", "table", "29,2,2,12,1", 8},
      {2, stockPrefix, "trade", "1,1,3,4,2", 0},
      {2, "https://quotes.test/q?s=", "", "", 0},
      {18, "", "", "5,14,1,0,0", 1},
      {45, longest, "", "", 0},
      {4, "", "trade", "", 0},
      {30, "", "", "", 9},
      {10, "", "", "100000,1,1,0,100000", 0},
  };
  const std::string page = TempFile("readback.html", "<table><td>1.5</td><td>+2</td></table>");
  for (const auto& c : kCases) {
    std::vector<std::string> args{"mend", "--row", std::to_string(c.row)};
    // This array owns the bytes that stored points into, so it has to live as long as stored does,
    // and a vector in it must not be changed once its address has been handed out.
    std::vector<unsigned char> bytes[kOverridePieceCount];
    StoredValue stored[kOverridePieceCount];
    for (StoredValue& s : stored) s = {StoredValue::Absent, 0, nullptr, 0};
    // Adds one piece to both sides at once, the option to the command line and its registry bytes
    // to stored, so the two can't drift apart. The size counts the terminator: "trade" is 12
    // bytes.
    auto give = [&](OverridePiece piece, const char* option, const std::string& text, uint32_t type, std::vector<unsigned char> b) {
      args.insert(args.end(), {option, text});
      // The vector has to be in its place before the next line takes its address and size; the
      // other way round, stored would describe the empty vector that was there before.
      bytes[piece] = std::move(b);
      stored[piece] = {StoredValue::Read, type, bytes[piece].data(), static_cast<uint32_t>(bytes[piece].size())};
    };
    if (!c.address.empty()) give(OverrideAddress, "--address", c.address, kRegistryText, TextBytes(c.address));
    if (!c.kind.empty()) give(OverrideKind, "--kind", c.kind, kRegistryText, TextBytes(c.kind));
    if (!c.ordinals.empty()) give(OverrideOrdinals, "--ordinals", c.ordinals, kRegistryText, TextBytes(c.ordinals));
    // The cap is the one piece whose two forms differ in type: decimal text on the command line, a
    // four-byte number in the registry.
    if (c.cap) give(OverrideCap, "--cap", std::to_string(c.cap), kRegistryNumber, NumberBytes(static_cast<uint32_t>(c.cap)));
    SCOPED_TRACE(Joined(args));
    // The expected row starts as the built-in one and LoadSourceRow then works on it, so a field
    // whose piece is not given is expected to keep its built-in content.
    QuoteSource expected = BuiltInRow(c.row);
    TextRecipe expectedText{};
    // Guards the table itself: a case the plug-in's rules reject would otherwise have the later
    // checks compare against a row that was never overridden.
    ASSERT_EQ(LoadSourceRow(c.row, stored, expected, expectedText).problem, OverrideProblem::None);

    const Outcome mend = Tool(args);
    ASSERT_EQ(mend.status, kExitDone) << mend.err;
    // The values as the file stores them, byte for byte.
    SettingsKey key;
    ASSERT_EQ(key.Import(mend.out, "mend.reg"), std::nullopt);
    StoredValue read[kOverridePieceCount];
    key.Pieces(c.row, read);
    // All the pieces are compared, not only those given, so a value mend wrote without being asked
    // shows up as a state other than Absent. The state comes first because an absent piece has no
    // bytes to look at.
    for (int p = 0; p < kOverridePieceCount; ++p) {
      ASSERT_EQ(read[p].state, stored[p].state) << p;
      if (stored[p].state == StoredValue::Absent) continue;
      EXPECT_EQ(read[p].type, stored[p].type) << p;
      EXPECT_EQ(std::vector<unsigned char>(read[p].data, read[p].data + read[p].size), bytes[p]) << p;
    }
    // The row in use, whole: exactly what LoadSourceRow builds from the pieces.
    const RowsInUse rows(key);
    const RowInUse& row = rows[c.row];
    EXPECT_TRUE(row.Overridden());
    EXPECT_EQ(std::memcmp(&row.source, &expected, sizeof expected), 0);

    // And what explain walks with the file.
    const std::string file = TempFile("readback.reg", mend.out);
    // The exit status is not checked, because the small page can't satisfy every recipe: it holds
    // a single table, so an anchor ordinal of 29 finds nothing. Only the recipe and source that
    // explain reports matter here.
    const Outcome e = Tool({"explain", "--json", "--row", std::to_string(c.row), "--overrides", file, page});
    EXPECT_EQ(e.err, "");
    const Json doc = Json::Parse(e.out);
    ASSERT_TRUE(doc.error().empty()) << doc.error() << e.out;
    // Taken from the finished row rather than from the case, so the ordinals and the cap that a
    // case leaves out are checked too, with their built-in numbers.
    const Recipe want = RecipeOf(c.row, expected);
    EXPECT_EQ(doc["recipe"]["kind"].str(), KindName(want.kind));
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(doc["recipe"]["ordinals"][k].number(), want.ordinals[k]);
    EXPECT_EQ(doc["recipe"]["cap"].number(), want.cap);
    EXPECT_EQ(doc["source"]["address"].str(), Utf8Of(expected.url));
    EXPECT_TRUE(doc["source"]["override"]["taken"].boolean());
  }
}

TEST(OverridesFileTest, ReadsTheSyntaxRegImportReads) {
  // LF line ends, spaces, comments, a name in another case, a short dword, a text
  // written as hex(1) bytes over two lines (in an 8-bit file one byte a character, the
  // terminator appended); other keys and subkeys are passed over.
  const std::string first =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "; comment\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n"
      "\"SourceCap4\"=dword:00000001\n"
      "@=\"default\"\n"
      "[hkey_current_user\\software\\morvek\\tickerlet]\n"
      "  \"sourcecap4\" = dword:7 ; seven\n"
      "\"SourceKind4\"=hex(1):74,72,61,\\\n"
      "  64,65\n"
      "\"SourceAddress4\"=\"http://a.test/x\"\n"
      "\"SourceOrdinals4\"=\"1,2,3,4,5\"\n"
      "\"SourceAddress5\"=\"http://b.test/\"\n"
      "\"Title0\"=\"n\\\\a\"\n"
      "[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet\\Deeper]\n"
      "\"SourceCap5\"=dword:3\n";
  // UTF-16LE with its byte order mark and CRLF: a later file wins value by value.
  const std::u16string secondText =
      u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n"
      u"\"SourceOrdinals4\"=-\r\n\"SourceAddress4\"=\"http://a.test/y\"\r\n\"SourceAddress8\"=\"http://a.test/\u00fc\"\r\n";
  // The byte order mark is what tells Import that the file is UTF-16; without it the zero high
  // bytes would be read as characters of an 8-bit file.
  std::string second = "\xFF\xFE";
  // The braces append exactly two bytes, low one first, even though the high byte is 0 for every
  // character of this text. Appending it as a C string would stop at that zero.
  for (char16_t c : secondText) second += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};

  // Both files go into the one key in turn, so the values checked below are what is left after the
  // second has replaced one address of row 4 and deleted its ordinals.
  SettingsKey key;
  ASSERT_EQ(key.Import(first, "first.reg"), std::nullopt);
  ASSERT_EQ(key.Import(second, "second.reg"), std::nullopt);
  StoredValue row4[kOverridePieceCount], row5[kOverridePieceCount], row8[kOverridePieceCount];
  key.Pieces(4, row4);
  key.Pieces(5, row5);
  key.Pieces(8, row8);
  auto bytes = [](const StoredValue& v) { return std::vector<unsigned char>(v.data, v.data + v.size); };
  std::vector<unsigned char> umlaut = TextBytes("http://a.test/?");
  // The last four bytes are the final character and the terminator, two each, so size() - 4 is the
  // low byte of the '?' that stands in for the last character. With 15 characters the array has 32
  // bytes and the byte changed is number 28, counted from 0.
  umlaut[umlaut.size() - 4] = 0xFC;
  EXPECT_EQ(bytes(row8[OverrideAddress]), umlaut);
  EXPECT_EQ(bytes(row4[OverrideAddress]), TextBytes("http://a.test/y"));
  EXPECT_EQ(row4[OverrideKind].type, kRegistryText);
  EXPECT_EQ(bytes(row4[OverrideKind]), TextBytes("trade"));
  EXPECT_EQ(row4[OverrideOrdinals].state, StoredValue::Absent);
  EXPECT_EQ(row4[OverrideCap].type, kRegistryNumber);
  // The 7 comes from the name written in lower case under the settings key. The 1 given for the
  // same name under another key must not show.
  EXPECT_EQ(bytes(row4[OverrideCap]), NumberBytes(7));
  EXPECT_EQ(bytes(row5[OverrideAddress]), TextBytes("http://b.test/"));
  // Row 5's cap stands only under a subkey of the settings key, and values there don't count.
  EXPECT_EQ(row5[OverrideCap].state, StoredValue::Absent);
  const RowsInUse rows(key);
  EXPECT_EQ(rows[4].source.scanKind, TradeLabelAnchor);
  EXPECT_EQ(rows[4].source.digitCap, 7);
  // The first file set the anchor ordinal to 1 and the second deleted that value, so the row falls
  // back to its built-in ordinal while it keeps the kind and the cap from the first file.
  EXPECT_EQ(rows[4].source.anchorOrdinal, BuiltInRow(4).anchorOrdinal);
  // An address outside printable ASCII is not taken: the plug-in would send other bytes.
  EXPECT_EQ(rows[8].check.problem, OverrideProblem::AddressNotAscii);

  // Deleting the key, or one above it, deletes every value read so far; REGEDIT4 files
  // are read too.
  ASSERT_EQ(key.Import("REGEDIT4\r\n[-HKEY_CURRENT_USER\\Software\\Morvek]\r\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n"
                       "\"SourceCap6\"=dword:00000002\r\n",
                       "third.reg"),
            std::nullopt);
  // The third file deletes a key above the settings key and then sets one value, so the order of
  // its lines matters: rows 4 and 5 lose all they had, and row 6, set after the deletion, keeps
  // its cap.
  const RowsInUse after(key);
  EXPECT_FALSE(after[4].check.stored);
  EXPECT_FALSE(after[5].check.stored);
  EXPECT_TRUE(after[6].Overridden());
  EXPECT_EQ(after[6].source.digitCap, 2);
  // An oversized value reads as the plug-in's read of it fails.
  std::string big = kHead + "\"SourceAddress7\"=hex(1):";
  // Each round lists two zero bytes, and one round more than half the limit takes the list past
  // kOverrideValueMaxBytes. This is an 8-bit file, where every byte listed is stored as a unit of
  // two, so the stored value is larger still. The first round has no leading comma.
  for (uint32_t i = 0; i < kOverrideValueMaxBytes / 2 + 1; ++i) big += i ? ",00,00" : "00,00";
  ASSERT_EQ(key.Import(big + "\n", "big.reg"), std::nullopt);
  StoredValue row7[kOverridePieceCount];
  key.Pieces(7, row7);
  // The import itself succeeds; the size counts only when the value is read. Unreadable is kept
  // apart from Absent, because a piece that is there but can't be read is not the same as one
  // never given.
  EXPECT_EQ(row7[OverrideAddress].state, StoredValue::Unreadable);
}

TEST(OverridesFileTest, WarnsOfValuesThePluginNeverReads) {
  // A key in another case is the settings key; a typo in it, and a name the plug-in
  // reads for no row, are warned of once each; a key without values is not, and a key
  // deleted is, as every deletion is.
  const std::string file = TempFile("typo.reg",
                                    "Windows Registry Editor Version 5.00\r\n"
                                    "[-HKEY_CURRENT_USER\\Software\\Morvek\\Old]\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Morvek]\r\n"
                                    "[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlt]\r\n"
                                    "\"SourceCap4\"=dword:5\r\n\"SourceKind4\"=\"trade\"\r\n"
                                    "[hkey_current_user\\software\\morvek\\TICKERLET]\r\n"
                                    "\"SourceCap46\"=dword:5\r\n\"SourceCap5\"=dword:5\r\n");
  // The page holds no number, so explain ends with kExitNegative whatever the row's cap is. The
  // warnings add text to stderr and don't decide the status.
  const std::string page = TempFile("typo.html", "<table>");
  const Outcome o = Tool({"explain", "--row", "5", "--overrides", file, page});
  EXPECT_EQ(o.status, kExitNegative) << o.err;
  // The whole of stderr is compared, which fixes the order too: deletions first, then stray names,
  // then foreign keys, although the misspelt key comes before the stray name in the file. The two
  // values under that key give a single warning.
  EXPECT_EQ(o.err, "tickerlet-recipe explain: warning: " + file +
                       ":2: [-HKEY_CURRENT_USER\\Software\\Morvek\\Old] deletes that key and every key and value "
                       "under it: reg import would take them away\n"
                       "tickerlet-recipe explain: warning: " + file +
                       ": the plug-in reads no value named \"SourceCap46\" (it reads SourceAddressN, SourceKindN, "
                       "SourceOrdinalsN, SourceCapN, SourceAnchorN and SourceChangeAnchorN, N = 1 to 45)\n"
                       "tickerlet-recipe explain: warning: " + file +
                       ": [HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlt] is not the settings key "
                       "[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]: the plug-in reads none of its values\n");
  // Row 5's cap was set under the key written in capitals, so the warnings about the rest of the
  // file must not keep a good value from being used.
  EXPECT_NE(o.out.find("(overridden: cap)"), std::string::npos) << o.out;
}

// Every line that deletes a key is warned of, with its line: reg import deletes the key
// and all below it. Loudest for the settings key and the keys above it, which hold the
// settings of more than the plug-in.
TEST(OverridesFileTest, WarnsOfEveryKeyDeletion) {
  const std::string settings = "the settings key [HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet] among them";
  // The text in says follows directly after the file name and line number. The last case holds an
  // escape character, which the warning must print as \x1B so that a name from a file can't send
  // control sequences to a terminal.
  const struct {
    const char* line;
    std::string says;
  } kCases[] = {
      {"[-HKEY_CURRENT_USER\\Software]", "[-HKEY_CURRENT_USER\\Software] deletes that key and every key and value under it, " + settings},
      {"[-HKEY_CURRENT_USER\\]", "[-HKEY_CURRENT_USER\\] names a root key, which reg import leaves in place: the line deletes nothing"},
      {"[-HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]", "[-HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet] deletes the settings key"},
      {"[-hkey_current_user\\software\\MORVEK\\tickerlet\\]  ", "[-hkey_current_user\\software\\MORVEK\\tickerlet\\] deletes the settings key"},
      {"[-HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet\\Old]",
       "[-HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet\\Old] deletes that key and every key and value under it: reg import"},
      {"[-HKEY_LOCAL_MACHINE\\Software]", "[-HKEY_LOCAL_MACHINE\\Software] deletes that key and every key and value under it: reg import"},
      {"[-HKEY_CURRENT_USER\\Software\\Q\x1b[2J]", "[-HKEY_CURRENT_USER\\Software\\Q\\x1B[2J] deletes that key"},
  };
  const std::string page = TempFile("deletion.html", "<table>");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // The deletion twice, after the settings key's lines: each is its own warning.
    const std::string file = TempFile("deletion.reg", kHead + "\"SourceCap5\"=dword:5\n" + c.line + "\n" + c.line + "\n");
    const Outcome o = Tool({"explain", "--row", "5", "--overrides", file, page});
    EXPECT_EQ(o.status, kExitNegative) << o.err;
    for (const int line : {4, 5}) {
      const std::string warning = "tickerlet-recipe explain: warning: " + file + ":" + std::to_string(line) + ": " + c.says;
      EXPECT_NE(o.err.find(warning), std::string::npos) << o.err;
    }
    // Each warning ends with one newline, so a count of 2 shows that the repeated deletion is
    // neither folded into the first nor joined by any other message.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
  }
  // As Wine's reg import was seen to do: a root key's deletion leaves the values before it.
  SettingsKey key;
  ASSERT_EQ(key.Import(kHead + "\"SourceCap5\"=dword:5\n[-HKEY_CURRENT_USER]\n", "root.reg"), std::nullopt);
  EXPECT_TRUE(RowsInUse(key)[5].Overridden());
  // The deletion of a root key is still recorded, though it removed nothing, since the warning
  // about it has to come from somewhere.
  EXPECT_EQ(key.deletions().size(), 1u);
}

// Names the plug-in never reads, kept each once in the order first read, across files and
// in the hundreds of thousands; a file that does not read adds none of its own.
TEST(OverridesFileTest, KeepsEachStrayNameOnceInTheOrderRead) {
  auto names = [](const SettingsKey& key) {
    std::vector<std::string> out;
    for (size_t i = 0; i < key.strays().size(); ++i) out.emplace_back(key.strays()[i]);
    return out;
  };
  SettingsKey key;
  // A deletion counts as a mention of its name, so the third line adds nothing. The last name is
  // listed apart from the first because strays are told apart by case, unlike the names the
  // plug-in does read, which match in any case.
  ASSERT_EQ(key.Import(kHead + "\"SourceB\"=dword:1\n\"SourceA\"=dword:1\n\"SourceB\"=-\n\"sourceb\"=dword:1\n", "one.reg"),
            std::nullopt);
  ASSERT_EQ(key.Import(kHead + "\"SourceA\"=dword:1\n\"SourceC\"=dword:1\n", "two.reg"), std::nullopt);
  EXPECT_EQ(names(key), (std::vector<std::string>{"SourceB", "SourceA", "sourceb", "SourceC"}));
  // The fault is in the last line, a number of eleven digits where at most eight are allowed, so
  // two stray names have already been read when the import fails. Neither may remain in the list.
  EXPECT_TRUE(key.Import(kHead + "\"SourceD\"=dword:1\n\"SourceC\"=dword:1\n\"SourceCap4\"=dword:99999999999\n", "bad.reg"));
  EXPECT_EQ(names(key), (std::vector<std::string>{"SourceB", "SourceA", "sourceb", "SourceC"}));
  // Reading the name again from a good file must add it now. If the failed import had left it
  // marked as seen, it would be missing from the list.
  ASSERT_EQ(key.Import(kHead + "\"SourceD\"=dword:1\n", "three.reg"), std::nullopt);
  EXPECT_EQ(names(key).back(), "SourceD");

  constexpr int kMany = 100000;
  std::string many = kHead;
  for (int i = 0; i < kMany; ++i) many += "\"SourceX" + std::to_string(i) + "\"=dword:1\n";
  // After all the distinct names come one that was read long before and one value that the plug-in
  // does read, so both the check for repeats and the storing of real values are tried with the
  // list at its full size.
  many += "\"SourceX7\"=dword:1\n\"SourceCap16\"=dword:5\n";
  SettingsKey big;
  ASSERT_EQ(big.Import(many, "many.reg"), std::nullopt);
  ASSERT_EQ(big.strays().size(), static_cast<size_t>(kMany));
  // The indexes take in both ends of the list and the two sides of 65536, where an index kept in
  // 16 bits would wrap round to the start.
  for (const int i : {0, 1, 7, 65535, 65536, kMany - 1}) EXPECT_EQ(big.strays()[i], "SourceX" + std::to_string(i));
  EXPECT_TRUE(RowsInUse(big)[16].Overridden());
}

// What reg import stores for each form of a value, as seen under Wine: the file's bytes
// (8-bit, or UTF-16LE after its byte order mark), the value's type and bytes.
TEST(OverridesFileTest, StoresEachFormAsRegImportStoresIt) {
  // Each character is followed by a zero byte, which is right for ASCII only; all the lines in the
  // table below are ASCII.
  auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += {c, 0};
    return out;
  };
  // Returns what it is given. It marks the expected bytes in the table that are spelled out one by
  // one, as opposed to those made by TextBytes or NumberBytes.
  auto units = [](std::vector<unsigned char> bytes) { return bytes; };
  // The same list can store different bytes in the two encodings. In an 8-bit file 74,00,00,00 is
  // four units, eight bytes, and gets no terminator since its last byte is 0; in a UTF-16 file it
  // is two units, "t" with its terminator. An empty list stays empty in both, and the types 3 and
  // 10 are stored as listed.
  const struct {
    bool wide;
    const char* line;
    uint32_t type;
    std::vector<unsigned char> bytes;
  } kCases[] = {
      // 8-bit: each byte one unit from the code page, a 0 appended unless the last byte is one.
      {false, "hex(1):74,65,78,74", kRegistryText, TextBytes("text")},
      {false, "hex(1):74,65,78,74,00", kRegistryText, TextBytes("text")},
      {false, "hex(1):74,00,00,00", kRegistryText, units({0x74, 0, 0, 0, 0, 0, 0, 0})},
      {false, "hex(2):74,65", 2, TextBytes("te")},
      {false, "hex(7):74,65", 7, TextBytes("te")},
      {false, "hex(1):", kRegistryText, {}},
      {false, "hex(4):03,00,00,00", kRegistryNumber, NumberBytes(3)},
      {false, "hex(a):74,00", 10, units({0x74, 0})},
      {false, "hex:74,65", 3, units({0x74, 0x65})},
      {false, "dword: 3", kRegistryNumber, NumberBytes(3)},
      {false, "dword:0000000A ; ten", kRegistryNumber, NumberBytes(10)},
      // UTF-16: the units as written, a terminator appended unless the last unit is one.
      {true, "hex(1):74,00,65,00", kRegistryText, TextBytes("te")},
      {true, "hex(1):74,00,00,00", kRegistryText, TextBytes("t")},
      {true, "hex(1):74,00,00,00,65,00", kRegistryText, units({0x74, 0, 0, 0, 0x65, 0, 0, 0})},
      {true, "hex(1):", kRegistryText, {}},
      {true, "hex(2):74,00", 2, TextBytes("t")},
      {true, "hex:74,00", 3, units({0x74, 0})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.wide ? "UTF-16: " : "8-bit: ") + c.line);
    // The value is kept under a row's kind whatever its type, because only storing is tested here;
    // whether the plug-in would take such a kind is a matter for RowsInUse, which isn't built.
    const std::string text = kHead + "\"SourceKind4\"=" + c.line + "\r\n";
    SettingsKey key;
    ASSERT_EQ(key.Import(c.wide ? utf16(text) : text, "form.reg"), std::nullopt);
    StoredValue row4[kOverridePieceCount];
    key.Pieces(4, row4);
    EXPECT_EQ(row4[OverrideKind].type, c.type);
    EXPECT_EQ(std::vector<unsigned char>(row4[OverrideKind].data, row4[OverrideKind].data + row4[OverrideKind].size), c.bytes);
  }
  // An odd size in a UTF-16 file: reg import overwrites a byte and keeps one it never wrote.
  SettingsKey key;
  // Three bytes are one unit and a half. Since the byte stored for the other half can't be
  // foretold, the import is refused with its line number instead of guessing a value.
  const std::optional<std::string> odd = key.Import(utf16(kHead + "\"SourceKind4\"=hex(1):74,00,65\r\n"), "odd.reg");
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->find("odd.reg:3: hex(1): of an odd number of bytes"), std::string::npos) << *odd;
}

TEST(OverridesFileTest, RefusesAMalformedFileNamingItsLine) {
  const std::string page = TempFile("malformed.html", "<table><td>1</td><td>2</td>");
  const std::string k = kHead;
  const struct {
    std::string file;
    int line;
    const char* says;
  } kCases[] = {
      {"", 1, "the file is empty"},
      {"Windows Registry Editor Version 4.00\r\n", 1, "the first line must be"},
      {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n", 0, "UTF-8 byte order mark"},
      {"\xFF\xFE" "W", 0, "odd number of bytes"},
      {"Windows Registry Editor Version 5.00\n\"SourceCap4\"=dword:1\n", 2, "a value before any [key] line"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\n", 2, "must end with ']'"},
      {"Windows Registry Editor Version 5.00\n\n[HKCU\\Software\\Morvek\\Tickerlet]\n", 3, "HKEY_CURRENT_USER in full"},
      {k + "\"SourceKind4\"=\"table\n", 3, "has no closing"},
      {k + "\"SourceAddress4\"=\"http://a.test/\\tb\"\n", 3, "a backslash that is not"},
      {k + "\"SourceCap4\"=dword:123456789\n", 3, "1 to 8 hexadecimal digits"},
      {k + "\"SourceCap4\"=dword:1 2\n", 3, "only a comment may follow"},
      {k + "\"SourceCap4\"=qword:1\n", 3, "is not \"text\", dword:, hex:"},
      {k + "SourceCap4=dword:1\n", 3, "not a [key] line"},
      {k + "\"SourceCap4\" dword:1\n", 3, "'=' must follow"},
      {k + "\"SourceKind4\"=hex(1):74,00,\\\n", 3, "past the end of the file"},
      {k + "\"SourceKind4\"=hex(1):74,0\n", 3, "two hexadecimal digits"},
      // Text outside ASCII in an 8-bit file: reg import reads it in a code page.
      {k + "\n\"SourceAddress4\"=\"http://b\xF6rse.test/\"\n", 4, "outside ASCII"},
      {k + "\"SourceKind4\"=hex(1):74,f6,00\n", 3, "outside ASCII"},
      // Lines reg import skips, leaving the value as it was.
      {k + "\"SourceCap4\"=DWORD:00000001\n", 3, "not written in lower case"},
      {k + "\"SourceKind4\"=HEX(1):74,00,00,00\n", 3, "not written in lower case"},
      {k + "\"SourceKind4\"=Hex:74,00\n", 3, "not written in lower case"},
      {k + "\"SourceKind4\"=hex(1):74 ,00\n", 3, "a space before a ','"},
      {"Windows Registry Editor Version 5.00 \n", 1, "the first line must be"},
  };
  for (const auto& c : kCases) {
    const std::string file = TempFile("malformed.reg", c.file);
    SCOPED_TRACE(c.file);
    const Outcome o = Tool({"explain", "--row", "4", "--overrides", file, page});
    EXPECT_EQ(o.status, kExitUnreadable);
    // No walk may be printed, since its result would look like that of a run with the overrides
    // applied.
    EXPECT_EQ(o.out, "");
    const std::string where = c.line ? file + ":" + std::to_string(c.line) + ":" : file + ":";
    EXPECT_NE(o.err.find("cannot read the overrides file " + where), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// Each case joins one bad piece to one that would be taken alone. If the good piece were applied
// by itself, the walk would differ from the built-in row's or the address and the taken flag would
// give it away.
TEST(OverridesFileTest, AnOverrideThePluginRejectsIsWalkedBuiltInAndReported) {
  const struct {
    int row;
    std::string lines;  // under the settings key: the bad piece and a good one
    const char* piece;
    const char* says;
  } kCases[] = {
      {16, "\"SourceCap16\"=\"9\"\n\"SourceOrdinals16\"=\"1,1,1,1,1\"\n", "cap", "SourceCap16 \"9\" has the wrong type (REG_SZ; the cap is a REG_DWORD)"},
      {16, "\"SourceCap16\"=hex(4):09,00,00\n\"SourceOrdinals16\"=\"1,1,1,1,1\"\n", "cap", "SourceCap16 (REG_DWORD of 3 bytes) has the wrong size"},
      {16, "\"SourceKind16\"=dword:0\n\"SourceCap16\"=dword:3\n", "kind", "SourceKind16 0 has the wrong type"},
      {16, "\"SourceKind16\"=hex(1):74,00,61,00\n\"SourceCap16\"=dword:3\n", "kind", "is not a text ending with its one terminator"},
      {16, "\"SourceKind16\"=hex(1):74,00,00,00,61,00,00,00\n\"SourceCap16\"=dword:3\n", "kind", "is not a text ending with its one terminator"},
      {16, "\"SourceKind16\"=\"Table\"\n\"SourceCap16\"=dword:3\n", "kind", "SourceKind16 \"Table\" is none of \"table\", \"trade\" and \"text\""},
      {16, "\"SourceAddress16\"=\"ftp://q.test/\"\n\"SourceCap16\"=dword:3\n", "address", "does not start with http:// or https://"},
      {2, "\"SourceAddress2\"=\"http://" + std::string(59, 'x') + "\"\n\"SourceKind2\"=\"table\"\n", "address", "is longer than the row's address field"},
      {16, "\"SourceOrdinals16\"=\"29,2,2,12\"\n\"SourceCap16\"=dword:3\n", "ordinals", "is not five whole numbers"},
      {16, "\"SourceOrdinals16\"=\"29, 2,2,12,1\"\n\"SourceCap16\"=dword:3\n", "ordinals", "is not five whole numbers"},
      {16, "\"SourceOrdinals16\"=\"0,2,2,12,1\"\n\"SourceCap16\"=dword:3\n", "ordinals", "has an ordinal outside its range"},
      {16, "\"SourceCap16\"=dword:0000000a\n\"SourceOrdinals16\"=\"1,1,1,1,1\"\n", "cap", "SourceCap16 10 is outside 1-9"},
      {2, "\"SourceCap2\"=dword:00000009\n\"SourceKind2\"=\"table\"\n", "cap", "SourceCap2 9 is not taken on the stock rows 1-3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines);
    // The page is the one served for the row itself, so the built-in recipe succeeds on it and the
    // fallback can be seen to end in kExitDone.
    const std::string page = TempFile("rejected.html", ServerPage(c.row));
    const std::string file = TempFile("rejected.reg", kHead + c.lines);
    const std::string row = std::to_string(c.row);
    std::vector<std::string> args{"explain", "--json", "--row", row, page};
    // Stock rows need a code to complete their address, and the check of the address further down
    // uses the same one.
    if (c.row <= 3) args.insert(args.end(), {"--code", CodeOf(c.row)});
    const Outcome builtIn = Tool(args);
    // The second run has the same arguments and only the overrides added, so any difference
    // between the two outputs comes from the file.
    args.insert(args.end(), {"--overrides", file});
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, kExitDone) << o.err;
    EXPECT_NE(o.err.find("the plug-in would not take row " + row + "'s override: Source"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("built in"), std::string::npos) << o.err;
    const Json doc = Json::Parse(o.out);
    ASSERT_TRUE(doc.error().empty()) << doc.error();
    EXPECT_FALSE(doc["source"]["override"]["taken"].boolean());
    EXPECT_EQ(doc["source"]["override"]["problem"]["piece"].str(), c.piece);
    EXPECT_EQ(doc["source"]["address"].str(), *RowAddress(c.row, CodeOf(c.row)));
    // The very walk of the built-in row.
    EXPECT_EQ(WalkPart(o.out), WalkPart(builtIn.out));
  }
}

// The same recipe reaches explain as options, as a file and as a file on standard input, and the
// result must not depend on the way it came.
TEST(OverridesExplainTest, AgreesWithExplainGivenTheSameRecipeAsOptions) {
  // Row 4 overridden with row 6's recipe: both share one page, so the walk cuts row 6's number.
  const std::string page = TempFile("agree.html", ServerPage(4));
  const std::string file = TempFile("agree.reg", Tool({"mend", "--row", "4", "--kind", "table", "--ordinals", "3,7,1,1,1", "--cap", "6"}).out);
  const Outcome options = Tool({"explain", "--json", "--row", "4", "--kind", "table", "--ordinals", "3,7,1,1,1", "--cap", "6", page});
  const Outcome fromFile = Tool({"explain", "--json", "--row", "4", "--overrides", file, page});
  // The "-" stands for standard input, and the second argument of Tool names the file to feed
  // there.
  const Outcome fromInput = Tool({"explain", "--json", "--row", "4", "--overrides", "-", page}, file);
  EXPECT_EQ(options.status, kExitDone) << options.err;
  EXPECT_EQ(fromFile.status, kExitDone) << fromFile.err;
  // Only the part from the recipe on is compared, because what comes before it describes the
  // source, where a run with an overrides file has more to report. The two runs that read the file
  // must match in full.
  EXPECT_EQ(WalkPart(fromFile.out), WalkPart(options.out));
  EXPECT_EQ(fromInput.out, fromFile.out);
  const Json doc = Json::Parse(fromFile.out);
  // The cap of 6 cuts the number planted for row 6 to its first six bytes, so a shorter piece of
  // it is expected here than the record holds.
  EXPECT_EQ(doc["value"].Bytes(), Json::Parse(PlantedRecord(6))["value"].Bytes().substr(0, 6));
  EXPECT_EQ(doc["source"]["override"]["pieces"].size(), 3u);

  const Outcome text = Tool({"explain", "--row", "4", "--overrides", file, page});
  EXPECT_EQ(text.out.find("row  4 Indexes:Nikkei \"Nikkei\" (overridden: kind, ordinals, cap), address "), 0u) << text.out;
}

// The three rows cover a stock row, a row with a change and a row with a value only. For each,
// find looks up the planted texts, prints a file, and explain with that file must cut the very
// texts that the built-in recipe missed.
TEST(FindMendTest, PrintsAFileWhoseRecipeCutsTheTextsOnTheRedesignedPage) {
  for (const int row : {2, 4, 18}) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string page = TempFile("redesigned.html", ServerPage(row, {"--redesign"}));
    const Json planted = Json::Parse(PlantedRecord(row, {"--redesign"}));
    // A slot shows no more than the row's cap, so find is asked for the texts as cut to it. A
    // planted number longer than the cap would otherwise be sought at a length that no walk of
    // this row could give.
    const size_t cap = static_cast<size_t>(RowRecipe(row).cap);
    const std::string value = planted["value"].Bytes().substr(0, cap);
    std::vector<std::string> find{"find", "--value", value, "--mend", std::to_string(row), page};
    std::vector<std::string> explain{"explain", "--json", "--row", std::to_string(row), page};
    if (RowSeeksChange(row)) find.insert(find.end(), {"--change", planted["change"].Bytes().substr(0, cap)});
    if (row <= 3) explain.insert(explain.end(), {"--code", CodeOf(row)});
    // The built-in recipe misses the planted number on this page.
    ASSERT_NE(Json::Parse(Tool(explain).out)["value"].Bytes(), value);

    const Outcome mend = Tool(find);
    ASSERT_EQ(mend.status, kExitDone) << mend.err;
    const std::string file = RegFileText(mend.out);
    EXPECT_EQ(file.find("Windows Registry Editor Version 5.00\r\n\r\n"), 0u);
    EXPECT_EQ(file.find("SourceAddress"), std::string::npos) << "the address stays as it is";
    EXPECT_EQ(file.find("\"SourceCap2\""), std::string::npos) << "a stock row's cap is the slot's";
    // The printed bytes are saved exactly as they came, so this also checks that Import accepts
    // find's own output.
    explain.insert(explain.end(), {"--overrides", TempFile("found.reg", mend.out)});
    const Outcome mended = Tool(explain);
    EXPECT_EQ(mended.status, kExitDone) << mended.err;
    EXPECT_EQ(mended.err, "");
    const Json doc = Json::Parse(mended.out);
    EXPECT_TRUE(doc["source"]["override"]["taken"].boolean());
    EXPECT_EQ(doc["value"].Bytes(), value);
    // The slot holds the number without the space the cut ends with.
    std::string change = RowSeeksChange(row) ? planted["change"].Bytes().substr(0, cap) : "";
    while (!change.empty() && change.back() == ' ') change.pop_back();
    // With a cap of 6, a change such as "+1.25 (0.4%)" is cut to "+1.25 " and shown as "+1.25",
    // which is why the expected text loses its trailing spaces first. A row that seeks no change
    // has nothing to compare.
    if (RowSeeksChange(row)) EXPECT_EQ(doc["change"].Bytes(), change);
  }

  // With --address the file stores it too; nothing found: no file.
  const std::string page = TempFile("redesigned.html", ServerPage(18, {"--redesign"}));
  const std::string value = Json::Parse(PlantedRecord(18, {"--redesign"}))["value"].Bytes().substr(0, 6);
  const Outcome withAddress = Tool({"find", "--value", value, "--mend", "18", "--address", "https://fx.test/r", page});
  // The line ends on both sides make sure that the value stands on a line of its own and is not
  // merely mentioned in one of the file's comments.
  EXPECT_NE(RegFileText(withAddress.out).find("\r\n\"SourceAddress18\"=\"https://fx.test/r\"\r\n"), std::string::npos)
      << RegFileText(withAddress.out);
  // Eight bytes that start with a digit are a text a walk could cut, so this run fails because the
  // page lacks it and not because the query is refused beforehand.
  const Outcome none = Tool({"find", "--value", "0.000001", "--mend", "18", page});
  EXPECT_EQ(none.status, kExitNegative);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("no recipe cuts these texts"), std::string::npos);
}

}  // namespace
