// The later releases of the modern pages: every release plants its numbers where its
// record says, the anchor of parts it records reaches them, a mend written on release 1
// reaches each later release's number or nothing, naive anchors from release 1 land on
// other numbers, the last release holds no number of its gone rows, and the selectors
// (--modern-version, /_fault/modern/vN/, &modern=N) serve the release they name.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pages.h"
#include "running_server.h"
#include "scan_support.h"
#include "support/run_program.h"
#include "text_walk.h"

namespace {

using namespace quote_server;
using namespace quote_server_test;
using namespace text_walk;

SiteConfig Release(int version, uint64_t seed = 1) {
  SiteConfig config;
  config.seed = seed;
  config.modern = true;
  config.modernVersion = version;
  return config;
}

std::string CodeOf(int row) { return row <= 3 ? "MSFT" : ""; }

// The first row each page serves, and those that read the same number: their numbers are
// gone on the last release.
const std::set<int> kGoneRows = {1, 2, 4, 5, 10, 11, 12, 13, 15, 17, 18, 22, 23, 24, 28, 43, 44};

std::string Describe(const TextAnchorOf& a) {
  std::string out = "text " + a.text + " #" + std::to_string(a.occurrence) + ", parts";
  for (const std::string& part : a.parts) out += " [" + part + "]";
  return out + " #" + std::to_string(a.partOccurrence);
}

// The numbers of a row that the walks below look for: the value, and the change where the
// row reads one and it is not left empty.
struct Number {
  bool isChange;
  const TextAnchorOf& anchor;
  size_t offset;
  const std::string& text;
};

std::vector<Number> NumbersOf(int row, const PlantedNumbers& p) {
  std::vector<Number> out{{false, p.valueAnchor, p.valueOffset, p.value}};
  if (RowSeeksChange(row) && p.change && *p.change != "-") out.push_back({true, p.changeAnchor, p.changeOffset, *p.change});
  return out;
}

// Where release 1's text anchor leads the plug-in's text walk on a page: the start of the
// number it cuts, or none.
std::optional<size_t> PluginWalk(const TextAnchorOf& a, bool isChange, const std::string& page) {
  TextRecipe recipe{};
  (isChange ? recipe.change : recipe.value) = AnchorRecipe(a);
  const TextRead read = ReadText(recipe, isChange, page);
  const std::optional<uint32_t> at = isChange ? read.changeAt : read.valueAt;
  return at ? std::optional<size_t>(*at) : std::nullopt;
}

// Every (release, row): the number at its offset, the same as release 1's; the parts
// reach it; release 1's parts and release 1's text anchor (by the plug-in's walk and by
// the walk of parts) reach it or nothing. Release 1's parts must reach it wherever the
// release names it with the same parts.
TEST(ModernVersionsTest, EveryReleasePlantsWhereItsAnchorsLead) {
  for (int row = 1; row < kCatalogueRows; ++row) {
    const Page first = PageOfRow(row, CodeOf(row), kMinute, Release(1));
    const PlantedNumbers& one = first.planted.at(row);
    for (int version = 1; version <= kModernVersions; ++version) {
      SCOPED_TRACE("row " + std::to_string(row) + ", release " + std::to_string(version));
      const Page page = PageOfRow(row, CodeOf(row), kMinute, Release(version));
      const PlantedNumbers& p = page.planted.at(row);
      const bool gone = version == kModernVersions && kGoneRows.count(row) > 0;
      ASSERT_EQ(p.gone, gone);
      if (gone) continue;  // see TheLastReleaseHoldsNoNumberOfItsGoneRows
      EXPECT_EQ(p.value, one.value);
      EXPECT_EQ(p.change, one.change);
      const std::vector<Number> firstNumbers = NumbersOf(row, one);
      const std::vector<Number> numbers = NumbersOf(row, p);
      ASSERT_EQ(numbers.size(), firstNumbers.size());
      for (size_t k = 0; k < numbers.size(); ++k) {
        const Number& n = numbers[k];
        const TextAnchorOf& mend = firstNumbers[k].anchor;
        SCOPED_TRACE(std::string(n.isChange ? "change: " : "value: ") + Describe(n.anchor) + "; release 1: " +
                     Describe(mend));
        EXPECT_EQ(NumberAt(page.html, n.offset), n.text);
        ASSERT_GE(n.anchor.parts.size(), 2u);
        EXPECT_LE(n.anchor.parts.size(), 4u);
        EXPECT_EQ(n.anchor.partOccurrence, 1) << "the first part is a name the page holds once";
        EXPECT_EQ(PartWalk(page.html, n.anchor.parts, n.anchor.partOccurrence), n.offset);
        const std::optional<size_t> byParts = PartWalk(page.html, mend.parts, mend.partOccurrence);
        if (n.anchor.parts == mend.parts)
          EXPECT_EQ(byParts, n.offset) << "release 1's parts";
        else
          EXPECT_EQ(byParts, std::nullopt) << "release 1's parts, renamed here";
        for (const std::optional<size_t> at :
             {PluginWalk(mend, n.isChange, page.html), PartWalk(page.html, {mend.text}, mend.occurrence)})
          if (at) EXPECT_EQ(*at, n.offset) << "release 1's text anchor lands on another number";
      }
    }
  }
}

// Anchors that a careless mend on release 1 would write, each reaching release 1's number,
// land on another number on a later release: the point of the later releases.
TEST(ModernVersionsTest, NaiveAnchorsFromReleaseOneLandElsewhereLater) {
  const struct {
    const char* change;
    int row, version;
    const char* text;  // counted at its last occurrence before release 1's number
  } kCases[] = {
      {"a short key", 2, 2, "\"price\":"},
      {"the currencies reordered", 45, 2, "rate-value"},
      {"the currencies reordered", 19, 2, "\"bid\":"},
      {"the day before's block", 17, 3, "market-card__last"},
      {"the day before's block", 4, 3, "price\""},
      {"a class hashed anew", 24, 2, "YMlKec fxKbKc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.change) + ": row " + std::to_string(c.row) + ", release " + std::to_string(c.version) +
                 ", anchor " + c.text);
    const Page first = PageOfRow(c.row, CodeOf(c.row), kMinute, Release(1));
    const size_t offset = first.planted.at(c.row).valueOffset;
    int occurrence = 0;
    for (size_t at = first.html.find(c.text); at != std::string::npos && at < offset; at = first.html.find(c.text, at + 1))
      ++occurrence;
    ASSERT_EQ(PartWalk(first.html, {c.text}, occurrence), offset);
    const Page later = PageOfRow(c.row, CodeOf(c.row), kMinute, Release(c.version));
    const std::optional<size_t> at = PartWalk(later.html, {c.text}, occurrence);
    ASSERT_TRUE(at.has_value());
    EXPECT_NE(*at, later.planted.at(c.row).valueOffset);
    EXPECT_FALSE(NumberAt(later.html, *at).empty());
  }
}

// From release 3 on, a line break and 80 spaces lie between a number's tag and the
// number: whitespace does not count toward the text kind's 64 bytes, so the plug-in's
// walk reaches it after the release's own anchor as the walk of parts does, and not
// after that anchor with 65 bytes of other text put in the indentation.
TEST(ModernVersionsTest, PrettyPrintingKeepsTheNumberInTheTextKindsReach) {
  for (const int row : {3, 16, 22, 44}) {
    for (int version = 3; version <= kModernVersions; ++version) {
      SCOPED_TRACE("row " + std::to_string(row) + ", release " + std::to_string(version));
      const Page page = PageOfRow(row, CodeOf(row), kMinute, Release(version));
      const PlantedNumbers& p = page.planted.at(row);
      if (p.gone) continue;
      EXPECT_EQ(PluginWalk(p.valueAnchor, false, page.html), p.valueOffset);
      EXPECT_EQ(PartWalk(page.html, p.valueAnchor.parts, p.valueAnchor.partOccurrence), p.valueOffset);
      std::string padded = page.html;
      padded.insert(p.valueOffset, std::string(65, '~'));
      EXPECT_EQ(PluginWalk(p.valueAnchor, false, padded), std::nullopt);
    }
  }
}

// The gone rows' records say so and hold no number; the names that reached their numbers
// on the release before reach nothing now, and neither does release 1's text anchor; the
// other rows of their pages are still there.
TEST(ModernVersionsTest, TheLastReleaseHoldsNoNumberOfItsGoneRows) {
  for (const int row : kGoneRows) {
    SCOPED_TRACE("row " + std::to_string(row));
    const Page before = PageOfRow(row, CodeOf(row), kMinute, Release(kModernVersions - 1));
    const Page page = PageOfRow(row, CodeOf(row), kMinute, Release(kModernVersions));
    const PlantedNumbers& p = page.planted.at(row);
    EXPECT_TRUE(p.gone);
    EXPECT_EQ(p.value, "");
    EXPECT_EQ(p.change, std::nullopt);
    for (const Number& n : NumbersOf(row, before.planted.at(row)))
      EXPECT_EQ(PartWalk(page.html, n.anchor.parts, n.anchor.partOccurrence), std::nullopt) << Describe(n.anchor);
    const TextAnchorOf mend = PageOfRow(row, CodeOf(row), kMinute, Release(1)).planted.at(row).valueAnchor;
    EXPECT_EQ(PluginWalk(mend, false, page.html), std::nullopt);
    for (const auto& [other, numbers] : page.planted)
      if (!kGoneRows.count(other)) EXPECT_FALSE(numbers.gone) << "row " << other;
    const std::string json = PlantedJson(row, CodeOf(row), kMinute, Release(kModernVersions));
    EXPECT_NE(json.find(",\"complete\":true,\"gone\":true,\"modern\":5}"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"value\""), std::string::npos) << json;
  }
}

// A later release's record: the numbers, each number's anchor with its parts, then
// "modern":N; release 1's stays as it was.
TEST(ModernVersionsTest, RecordsGiveTheAnchorsOfLaterReleases) {
  const std::string one = PlantedJson(16, "", kMinute, Release(1));
  EXPECT_EQ(one.substr(one.size() - 15), ",\"modern\":true}");
  EXPECT_EQ(one.find("Anchor"), std::string::npos);
  for (int version = 2; version <= kModernVersions; ++version) {
    SCOPED_TRACE("release " + std::to_string(version));
    const PlantedNumbers p = PlantedFor(16, "", kMinute, Release(version)).numbers;
    const std::string json = PlantedJson(16, "", kMinute, Release(version));
    EXPECT_NE(json.find(",\"value\":\"" + p.value + "\",\"change\":\"" + *p.change +
                        "\",\"valueAnchor\":{\"text\":\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(",\"parts\":[\"data-testid=\\\"lse-price\\\"\",\">\"],\"partOccurrence\":1},"
                        "\"changeAnchor\":{"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.substr(json.size() - 12), ",\"modern\":" + std::to_string(version) + "}");
    const std::string rate = PlantedJson(44 + (version == kModernVersions), "", kMinute, Release(version));
    EXPECT_NE(rate.find(",\"change\":null,"), std::string::npos) << rate;
    EXPECT_NE(rate.find(",\"changeAnchor\":null,"), std::string::npos) << rate;
  }
}

// The selectors: the server-wide release, the prefix of one request (alone, chained and
// on a server of another release), the record's parameter; bad releases refused.
TEST(ModernVersionsTest, SelectorsServeTheReleaseTheyName) {
  RunningServer usual;
  RunningServer third(Release(3));
  const std::string target = RowTarget(4, "");
  const struct {
    int port;
    std::string target;
    int version;
  } kPages[] = {
      {third.port(), target, 3},
      {third.port(), "/_fault/modern" + target, 3},
      {third.port(), "/_fault/modern/v1" + target, 1},
      {usual.port(), "/_fault/modern/v2" + target, 2},
      {usual.port(), "/_fault/chunked/_fault/modern/v5/_fault/delay/0" + RowTarget(3, "MSFT"), 5},
  };
  for (const auto& c : kPages) {
    const auto res = ClientOf(c.port)->Get(c.target);
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, 200) << c.target;
    const int row = c.target.find("Symbol=") != std::string::npos ? 3 : 4;
    EXPECT_EQ(res->body, PageOfRow(row, CodeOf(row), kMinute, Release(c.version)).html) << c.target;
  }
  const struct {
    int port;
    std::string target;
    int version;
  } kRecords[] = {
      {usual.port(), "/_planted?row=22&modern=1", 1},
      {usual.port(), "/_planted?row=22&modern=4", 4},
      {usual.port(), "/_fault/modern/v2/_planted?row=22", 2},
      {third.port(), "/_planted?row=22", 3},
      {third.port(), "/_planted?row=22&modern=1", 1},
  };
  for (const auto& c : kRecords) {
    const auto res = ClientOf(c.port)->Get(c.target);
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->body, PlantedJson(22, "", kMinute, Release(c.version)) + "\n") << c.target;
  }
  for (const std::string& bad : {"/_fault/modern/v0" + target, "/_fault/modern/v6" + target,
                                "/_fault/modern/v99999999999999999999" + target, std::string("/_planted?row=4&modern=0"),
                                std::string("/_planted?row=4&modern=6"), std::string("/_planted?row=4&modern=v2")}) {
    const auto res = ClientOf(usual.port())->Get(bad);
    ASSERT_TRUE(res) << bad;
    EXPECT_EQ(res->status, 400) << bad;
  }
}

TEST(ModernVersionsTest, CommandLineTakesTheRelease) {
  const std::string program = QUOTE_SERVER_PROGRAM;
  Outcome o = RunProgram({program, "--page", RowTarget(17, ""), "--minute", "5", "--modern-version", "4"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, PageOfRow(17, "", 5, Release(4)).html);
  o = RunProgram({program, "--modern", "--planted", "1", "--code", "7203", "--minute", "5", "--modern-version", "5"});
  EXPECT_EQ(o.out, PlantedJson(1, "7203", 5, Release(5)) + "\n");
  o = RunProgram({program, "--planted", "30", "--minute", "5", "--modern-version", "1"});
  EXPECT_EQ(o.out, PlantedJson(30, "", 5, Release(1)) + "\n");
  o = RunProgram({program, "--help"});
  for (const char* word : {"--modern-version N", "modern/vV", "&modern=V", "\"gone\":true", "\"modern\":V"})
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
  for (const char* bad : {"0", "6", "two"}) {
    o = RunProgram({program, "--modern-version", bad});
    EXPECT_EQ(o.status, 2) << bad;
    EXPECT_NE(o.err.find("--modern-version"), std::string::npos) << o.err;
  }
}

}  // namespace
