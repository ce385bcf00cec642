// tickerlet-recipe as a program: the errors and their exit statuses, --help, and explain
// and find on page files and standard input, as text and as JSON.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cli.h"
#include "tool_support.h"
#include "version.h"

namespace {

using namespace recipe;

// Runs the tool once for each argument list in the table and checks the exit status, then a
// fragment of standard error. Several cases sit right on a limit: ports 0 and 65536 lie on either
// side of what a port can be, and row 1's address with a 43-character code comes to 57 + 43 = 100
// characters, one more than the 99 that fit.
TEST(CommandLineTest, ErrorsExitWithTheirStatusAndSayWhy) {
  // A page that exists and can be read, so the cases naming it fail for their options, row or
  // ordinals and not because the file could not be opened.
  const std::string page = TempFile("cli-page.html", "<table><td>1.5</td><td>+2</td>");
  // Just a name: nothing here creates the file. The cases that expect kExitUnreadable depend on
  // its absence from the test's temporary directory.
  const std::string missing = ::testing::TempDir() + "recipe-no-such-page.html";
  const struct {
    std::vector<std::string> args;
    int status;
    // A fragment to be found somewhere in standard error, not the whole message. A case should
    // quote the part that tells its error from the others that share its status.
    const char* says;
  } kCases[] = {
      {{}, kExitUsage, "give a command"},
      {{"frobnicate"}, kExitUsage, "no command \"frobnicate\""},
      {{"help", "frobnicate"}, kExitUsage, "no command \"frobnicate\""},
      {{"--version", "explain"}, kExitUsage, "--version takes nothing after it"},
      {{"explain", "--row", "4"}, kExitUsage, "needs a PAGE"},
      {{"explain", page}, kExitUsage, "give --row N or --ordinals"},
      {{"explain", "--row", "4", page, page}, kExitUsage, "one too many"},
      {{"explain", "--bogus", page}, kExitUsage, "no option --bogus"},
      {{"explain", "--row"}, kExitUsage, "--row needs a value"},
      {{"explain", "--row", "4", "--cap", "10", page}, kExitUsage, "--cap takes a whole number from 0 to 9"},
      {{"explain", "--row", "2", "--column", "4", page}, kExitUsage, "--column takes a whole number from 0 to 3"},
      {{"explain", "--row", "2", "--cap", "7", "--column", "1", page}, kExitUsage, "not both"},
      {{"explain", "--row", "4", "--code", "X", page}, kExitUsage, "--code is for the stock rows"},
      {{"explain", "--kind", "div", "--ordinals", "1,1,1,1,1", page}, kExitUsage, "--kind takes table or trade"},
      {{"explain", "--change=yes", "--ordinals", "1,1,1,1,1", page}, kExitUsage, "--change takes no value"},
      {{"explain", "--row", "0", page}, kExitBadRow, "row 0 is \"No Display\""},
      {{"explain", "--row", "46", page}, kExitBadRow, "rows 0 to 45"},
      {{"explain", "--row", "-1", page}, kExitBadRow, "rows 0 to 45"},
      {{"explain", "--row", "four", page}, kExitBadRow, "--row takes a catalogue row"},
      {{"fetch", "--row", "0"}, kExitBadRow, "row 0 is \"No Display\""},
      {{"explain", "--ordinals", "1,2,3", page}, kExitBadOrdinals, "five whole numbers, not 3"},
      {{"explain", "--ordinals", "1,2,3,4,5,6", page}, kExitBadOrdinals, "five whole numbers separated by commas"},
      {{"explain", "--ordinals", "1,2,,4,5", page}, kExitBadOrdinals, "five whole numbers"},
      {{"explain", "--ordinals", "1,2,x,4,5", page}, kExitBadOrdinals, "five whole numbers"},
      // A walk counts in 32 bits; the plug-in takes far less from an override.
      {{"explain", "--ordinals", "1,2,3,4,99999999999", page}, kExitBadOrdinals,
       "--ordinals \"1,2,3,4,99999999999\": 99999999999 is outside what a walk counts to (-2147483648 to 2147483647"},
      {{"explain", "--kind", "text", "--anchor", "<td>", "--ordinals", "99999999999", page}, kExitBadOrdinals,
       "99999999999 is outside what a walk counts to"},
      {{"explain", "--row", "4", missing}, kExitUnreadable, "cannot read"},
      {{"find", "--value", "1.5", missing}, kExitUnreadable, "cannot read"},
      {{"find", page}, kExitUsage, "needs --value"},
      {{"find", "--value", "n/a", page}, kExitUsage, "starts with a digit or '.'"},
      {{"find", "--value", "1", "--limit", "0", page}, kExitUsage, "--limit takes a whole number from 1"},
      {{"fetch"}, kExitUsage, "needs --row"},
      {{"fetch", "--row", "4", "--proxy", "localhost"}, kExitUsage, "--proxy takes HOST:PORT"},
      {{"fetch", "--row", "4", "--proxy", "localhost:0"}, kExitUsage, "--proxy takes HOST:PORT"},
      {{"fetch", "--row", "4", "--proxy", "localhost:65536"}, kExitUsage, "--proxy takes HOST:PORT"},
      {{"fetch", "--row", "4", "--proxy", "localhost:8o80"}, kExitUsage, "--proxy takes HOST:PORT"},
      {{"fetch", "--row", "4", "--proxy", ":8080"}, kExitUsage, "--proxy takes HOST:PORT"},
      // The system's settings are the Windows build's: this one takes no proxy but --proxy.
      {{"fetch", "--row", "4", "--system-proxy"}, kExitUsage, "--system-proxy is for the Windows build"},
      {{"check", "--system-proxy", "--proxy", "127.0.0.1:1"}, kExitUsage, "--system-proxy is for the Windows build"},
      {{"fetch", "--row", "4", "--address", "http://x.test:65536/"}, kExitUsage, "http:// address"},
      {{"fetch", "--row", "4", "--address", "http://x.test:/"}, kExitUsage, "http:// address"},
      {{"fetch", "--row", "4", "--address", "ftp://x/y"}, kExitUsage, "http:// address"},
            // Row 1's address is 57 characters before the code; the plug-in's buffer holds 99.
      {{"fetch", "--row", "1", "--code", std::string(43, 'X')}, kExitUsage, "does not fit"},
      {{"check", "--code-jp", std::string(43, 'X')}, kExitUsage, "too long"},
      {{"check", "page.html"}, kExitUsage, "takes no PAGE"},
      {{"fetch", "--row", "4", "--cacert", missing}, kExitUnreadable, "cannot read the CA file"},
      {{"fetch", "--row", "4", "--address", "https:///x"}, kExitUsage, "https:// one"},
      {{"explain", "--row", "4", "--overrides", missing, page}, kExitUnreadable, "cannot read the overrides file"},
      {{"explain", "--ordinals", "1,1,1,1,1", "--overrides", page, page}, kExitUsage, "--overrides goes with --row"},
      {{"explain", "--row", "4", "--overrides", "-", "-"}, kExitUsage, "standard input (-) can be read once"},
      {{"check", "--overrides", missing}, kExitUnreadable, "cannot read the overrides file"},
      {{"find", "--value", "1.5", "--address", "http://x.test/", page}, kExitUsage, "--address goes with --mend"},
      {{"find", "--value", "1.5", "--mend", "0", page}, kExitBadRow, "row 0 is \"No Display\""},
      {{"find", "--value", "1.5", "--mend", "x", page}, kExitBadRow, "--mend takes a catalogue row"},
      {{"find", "--value", "1.5", "--mend", "4", page}, kExitUsage, "give --change TEXT too"},
      {{"find", "--value", "1.5", "--change", "+2", "--mend", "18", page}, kExitUsage, "give no --change"},
      {{"mend", "page.html"}, kExitUsage, "mend reads no page"},
      // Nothing listens on port 1 of the loopback: the connection is refused at once.
      {{"fetch", "--row", "4", "--proxy", "127.0.0.1:1"}, kExitDownload, "download failed"},
  };
  for (const auto& c : kCases) {
    std::string line;
    // The joined arguments serve as the trace, so a failure in this long table shows which command
    // line caused it.
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Outcome o = Tool(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // A failed download is left out of the two checks below: such a run had a valid command line
    // and got as far as connecting, so neither an empty standard output nor a pointer to the help
    // is asked of it.
    if (c.status != kExitDownload) {
      // A refused command line leaves standard output empty, so a caller that redirects it to a
      // file or a pipe gets no partial result mixed with the error.
      EXPECT_EQ(o.out, "");
      EXPECT_NE(o.err.find("--help"), std::string::npos) << o.err;
    }
  }
}

// A number too long for any range is refused as any number outside the range is: the
// same status and message, the number as typed.
TEST(CommandLineTest, ANumberOfAnyLengthIsRefusedWithItsRangesMessage) {
  // Has to exist for the same reason as in the test above: the number should be what is wrong with
  // the command line, not the page.
  const std::string page = TempFile("cli-range.html", "<table><td>1.5</td><td>+2</td>");
  // Each entry is a template that is run twice, with the placeholder filled by one number and then
  // the other. The two runs are compared with each other, so the table needs no message text and
  // no status.
  const struct {
    std::vector<std::string> args;  // "{N}" stands for the number
    // To keep the comparison meaningful, both numbers of an entry have to lie on the same side of
    // the range, as 46 and twenty nines do for a row, or -1 and its long negative counterpart.
    std::string outside, huge;      // a number just outside the range, and one of any length
  } kCases[] = {
      {{"explain", "--row", "{N}", page}, "46", "99999999999999999999"},
      {{"explain", "--row", "{N}", page}, "-1", "-99999999999999999999"},
      {{"find", "--value", "1.5", "--mend", "{N}", page}, "46", "99999999999999999999"},
      {{"find", "--value", "1.5", "--limit", "{N}", page}, "100001", "99999999999999999999"},
      {{"explain", "--row", "4", "--cap", "{N}", page}, "10", "99999999999999999999"},
      {{"explain", "--row", "2", "--column", "{N}", page}, "4", "99999999999999999999"},
      {{"fetch", "--row", "4", "--timeout", "{N}"}, "3601", "99999999999999999999"},
      {{"fetch", "--row", "4", "--proxy", "localhost:{N}"}, "65536", "99999999999999999999"},
      // mend: the plug-in's own check names the value.
      {{"mend", "--row", "16", "--cap", "{N}"}, "10", "99999999999999999999"},
      {{"mend", "--row", "16", "--cap", "{N}"}, "-1", "-99999999999999999999"},
      {{"mend", "--row", "2", "--cap", "{N}"}, "10", "99999999999999999999"},
      {{"mend", "--row", "16", "--ordinals", "{N},2,2,12,1"}, "100001", "99999999999999999999"},
      {{"mend", "--row", "16", "--ordinals", "29,2,2,{N},1"}, "100001", "1000000"},
      {{"mend", "--row", "18", "--ordinals", "5,5,1,0,{N}"}, "100001", "4294967296"},
      {{"mend", "--row", "16", "--ordinals", "{N},2,2,12,1"}, "-2", "-99999999999999999999"},
      {{"mend", "--row", "16", "--kind", "text", "--anchor", "x", "--ordinals", "{N}"}, "100001", "99999999999999999999"},
  };
  for (const auto& c : kCases) {
    // Fills the template with one number and runs the tool. It reads the current entry through its
    // capture by reference, so it belongs inside the loop.
    auto run = [&](const std::string& number) {
      std::vector<std::string> args;
      for (const std::string& a : c.args) {
        const size_t at = a.find("{N}");
        // The 3 is the length of the placeholder. For "29,2,2,{N},1" and 1000000, at is 7: the
        // first 7 characters stay, the number goes in, and the text from 10 on follows, giving
        // "29,2,2,1000000,1". One placeholder per argument is replaced; a second one would be
        // passed to the tool as it stands.
        args.push_back(at == std::string::npos ? a : a.substr(0, at) + number + a.substr(at + 3));
      }
      return Tool(args);
    };
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line + "with {N} = " + c.outside + " and " + c.huge);
    const Outcome outside = run(c.outside), huge = run(c.huge);
    // Without this line an option that accepted both numbers would pass the test, since two
    // successes have equal statuses and equal, possibly empty, messages.
    EXPECT_NE(outside.status, kExitDone) << outside.err;
    EXPECT_EQ(huge.status, outside.status) << huge.err;
    // The message expected for the long number is made from the message for the near one, by
    // putting the long number wherever the near one stands. An entry's outside number must
    // therefore not occur elsewhere in its message, for example in a range's bound or in the
    // page's path.
    std::string expected = outside.err;
    // The search resumes behind the number just put in. If it resumed at the same place, a long
    // number that contained the short one would be found again and the loop would not end.
    for (size_t at = 0; (at = expected.find(c.outside, at)) != std::string::npos; at += c.huge.size())
      expected.replace(at, c.outside.size(), c.huge);
    EXPECT_EQ(huge.err, expected);
  }
}

// find with a number typed as the page shows it but as no slot holds it: a currency sign,
// more characters than any cap keeps, a '%' the page's change lacks. It says what to type,
// and what it says to type finds a recipe.
TEST(CommandLineTest, FindSaysHowToTypeANumberAsTheSlotHoldsIt) {
  // Spelled as UTF-8 bytes: the no-break space takes two bytes and the euro sign three. The
  // difference between characters and bytes matters to the case that runs with --kind table.
  const std::string nbsp = "\xC2\xA0", euro = "\xE2\x82\xAC";
  // The positions in this text are part of the test. In the first line, 7 characters of the table
  // tag, 4 of the cell tag, 14 of the value, 5 of the closing tag and 4 of the next cell tag put
  // the change at offset 34, counted from 0, which the last case expects to be reported as column
  // 35.
  const std::string page = TempFile("cli-typed.html", "<table><td>$16,937,123.00</td><td>-1.48</td><td>" + euro + "1" + nbsp +
                                                          "234" + nbsp + "567,89</td><td>+0,5</td></table>\n"
                                                          "<span class=\"price\">$288.63</span> <span class=\"chg\">-$1.48</span>\n");
  // Two steps are checked per case: the advice given for a number typed as the page shows it, and
  // then that following the advice works. The shortened numbers follow from the cap of 9:
  // "16,937,123.00" has 13 characters and becomes "16,937,12", while "1", a no-break space, "234",
  // a no-break space and "5" come to 1 + 2 + 3 + 2 + 1 = 9 bytes.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;                   // on standard error, or for status 1 on standard output
    // Has to repeat what the message tells the user to type, since nothing derives it from the
    // message. Empty where there is no number to type instead, which skips the second run.
    std::vector<std::string> typedSo;   // the options that say follows, which find a recipe
  } kCases[] = {
      {{"--value", "$288.63"}, kExitUsage,
       "find: --value \"$288.63\": no walk cuts a currency sign: type the number without it, --value \"288.63\"\n",
       {"--value", "288.63"}},
      {{"--value", "16,937,123.00", "--change", "-1.48"}, kExitUsage,
       "find: --value \"16,937,123.00\": the slot keeps at most 9 characters of a number, and this one has 13: type its "
       "first 9, --value \"16,937,12\"\n",
       {"--value", "16,937,12", "--change", "-1.48"}},
      {{"--value", "$16,937,123.00", "--change", "-1.48"}, kExitUsage,
       "--value \"$16,937,123.00\": no walk cuts a currency sign, and the slot keeps at most 9 characters of a number: "
       "type it without the sign and only its first 9, --value \"16,937,12\"\n",
       {"--value", "16,937,12", "--change", "-1.48"}},
      // A sign before the currency sign stays.
      {{"--kind", "text", "--value", "288.63", "--change", "-$1.48"}, kExitUsage,
       "--change \"-$1.48\": no walk cuts a currency sign: type the number without it, --change \"-1.48\"\n",
       {"--kind", "text", "--value", "288.63", "--change", "-1.48"}},
      // The table and trade kinds keep bytes: U+00A0 is two.
      {{"--kind", "table", "--value", euro + "1" + nbsp + "234" + nbsp + "567,89", "--change", "+0,5"}, kExitUsage,
       "no walk cuts a currency sign, and the slot keeps at most 9 bytes of a number: type it without the sign and only "
       "its first 9, --value \"1" + nbsp + "234" + nbsp + "5\"\n",
       {"--kind", "table", "--value", "1" + nbsp + "234" + nbsp + "5", "--change", "+0,5"}},
      // Nothing to type instead: the reason stands.
      {{"--value", "n/a"}, kExitUsage, "find: no walk can cut these texts: a cut value starts with a digit or '.'\n", {}},
      {{"--value", "288.63", "--change", "-1.48%"}, kExitNegative,
       "nearest to the change \"-1.48%\":\n  at 34 (line 1, col 35): the page's change has no % after it: type the change "
       "without it; text or table recipes reach it\n",
       {"--value", "288.63", "--change", "-1.48"}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args{"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The page goes last, after the case's options, so the table can leave it out.
    args.push_back(page);
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const Outcome o = Tool(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    // A search that ran and found nothing reports on standard output, because that is its result;
    // a refused number is an error and goes to standard error. The status decides which of the two
    // is searched.
    EXPECT_NE((c.status == kExitNegative ? o.out : o.err).find(c.says), std::string::npos) << o.out << o.err;
    if (c.typedSo.empty()) continue;
    // Takes the message at its word: the same page is searched again with the suggested options,
    // and this time a recipe has to turn up. Advice that named a number the walk cannot cut would
    // fail here.
    std::vector<std::string> again{"find"};
    again.insert(again.end(), c.typedSo.begin(), c.typedSo.end());
    again.push_back(page);
    const Outcome found = Tool(again);
    EXPECT_EQ(found.status, kExitDone) << found.out << found.err;
  }
}

TEST(CommandLineTest, ErrorsWithJsonAlsoPutOneDocumentOnStandardOutput) {
  // The test creates no page.html. The row is refused before the page matters, so the status is
  // the one for a bad row and not the one for an unreadable page.
  const Outcome o = Tool({"explain", "--json", "--row", "46", "page.html"});
  EXPECT_EQ(o.status, kExitBadRow);
  const Json doc = Json::Parse(o.out);
  // Stops the test if the output does not parse, because the checks below read fields of the
  // document.
  ASSERT_TRUE(doc.error().empty()) << doc.error() << o.out;
  // The document repeats the exit status, so a program reading the JSON can tell the errors apart
  // without the process status; the two must agree.
  EXPECT_EQ(doc["error"]["status"].number(), kExitBadRow);
  EXPECT_NE(doc["error"]["message"].str().find("rows 0 to 45"), std::string::npos);
}

// Checks fragments of the help texts rather than their full wording, and that the different ways
// of asking for help give identical output.
TEST(CommandLineTest, HelpDocumentsTheCommandsAndTheExitStatuses) {
  const Outcome main = Tool({"--help"});
  EXPECT_EQ(main.status, 0);
  for (const char* part : {"explain", "find", "fetch", "check", "mend", "--overrides FILE", "find --mend N", "Exit status",
                           "2  bad usage", "3  bad row", "4  bad ordinal list", "5  the page file", "6  a download failed",
                           "7  mend, find --mend: the plug-in would not take", "byte strings"})
    EXPECT_NE(main.out.find(part), std::string::npos) << part;
  EXPECT_EQ(Tool({"help"}).out, main.out);
  for (const char* command : {"explain", "find", "fetch", "check", "mend"}) {
    SCOPED_TRACE(command);
    const Outcome own = Tool({command, "--help"});
    EXPECT_EQ(own.status, 0);
    // Position 0 means that the text begins with the usage line, with nothing printed before it.
    EXPECT_EQ(own.out.find(std::string("usage: tickerlet-recipe ") + command), 0u) << own.out;
    EXPECT_NE(own.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(Tool({"help", command}).out, own.out);
    // --help wins over whatever else is on the line.
    EXPECT_EQ(Tool({command, "--row", "0", "--help"}).out, own.out);
  }
  // Ties the documented order of find's results to the sum of the ordinals: 3,3,1,1,1 sums to 9
  // and is listed before a recipe that sums to 10.
  EXPECT_NE(Tool({"find", "--help"}).out.find("Simplest first: the smallest sum of the five ordinals"), std::string::npos);
  // Exit status 7 is documented wherever it can come.
  EXPECT_NE(Tool({"mend", "--help"}).out.find("7 the plug-in would not take"), std::string::npos);
  EXPECT_NE(Tool({"find", "--help"}).out.find("7 (--mend) the plug-in would not take"), std::string::npos);
  EXPECT_EQ(Tool({"fetch", "--help"}).out.find("HTTP only"), std::string::npos);
}

TEST(CommandLineTest, VersionPrintsTheReleaseAndExits) {
  const Outcome o = Tool({"--version"});
  EXPECT_EQ(o.status, kExitDone);
  EXPECT_EQ(o.out, std::string("tickerlet-recipe ") + TICKERLET_VERSION + "\n");
  EXPECT_EQ(o.err, "");
  // regex_match has to match the whole string, so three numbers joined by two dots pass, while
  // "1.2" or a version with a suffix does not.
  EXPECT_TRUE(std::regex_match(TICKERLET_VERSION, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)"))) << TICKERLET_VERSION;
  EXPECT_NE(Tool({"--help"}).out.find("--version"), std::string::npos);
}

TEST(CommandLineTest, ExplainReadsAFileOrStandardInput) {
  const std::string path = TempFile("row16.html", ServerPage(16));
  const Outcome file = Tool({"explain", "--row", "16", path});
  EXPECT_EQ(file.status, kExitDone) << file.err;
  // With "-" as the page the tool reads standard input, which Tool fills from the file given as
  // its second argument. The outputs are then compared from the recipe line on; if one lacked that
  // line, substr would throw and the test would fail.
  const Outcome input = Tool({"explain", "--row", "16", "-"}, path);
  EXPECT_EQ(input.status, kExitDone) << input.err;
  // The same walk: only the page's name differs.
  EXPECT_EQ(input.out.substr(input.out.find("\nrecipe:")), file.out.substr(file.out.find("\nrecipe:")));
  // The expected value comes from the record of what was planted in the page. The quote placed
  // after its first 8 bytes checks the cap as well: a walk that cut a ninth byte would not match.
  const Json planted = Json::Parse(PlantedRecord(16));
  EXPECT_NE(file.out.find("result: value \"" + planted["value"].Bytes().substr(0, 8) + "\""), std::string::npos) << file.out;
}

TEST(CommandLineTest, ExplainAsJsonAndItsStatusWhenTheRecipeDoesNotComplete) {
  const std::string path = TempFile("small.html", "<table>\n<td>1</td><td>-2.5</td>");
  // The cap of 4 is exactly the length of "-2.5", so the change is still cut in full; the run
  // further down lowers it by one.
  const Outcome done = Tool({"explain", "--json", "--ordinals", "1,1,1,1,1", "--cap", "4", path});
  EXPECT_EQ(done.status, kExitDone) << done.err;
  const Json doc = Json::Parse(done.out);
  ASSERT_TRUE(doc.error().empty()) << doc.error() << done.out;
  EXPECT_EQ(doc["command"].str(), "explain");
  // The recipe came from --ordinals and not from a catalogue row, so there is no address to report
  // as its source.
  EXPECT_TRUE(doc["source"].isNull());
  EXPECT_EQ(doc["value"].Bytes(), "1");
  EXPECT_EQ(doc["change"].Bytes(), "-2.5");
  EXPECT_TRUE(doc["complete"].boolean());
  EXPECT_TRUE(doc["whole"].boolean());
  // A cap that leaves "-2.": the walk completes, but a recipe of one's own takes numbers
  // only, so the plug-in would renew the value and keep the change.
  const Outcome capped = Tool({"explain", "--json", "--ordinals", "1,1,1,1,1", "--cap", "3", path});
  // Completing the walk is not enough for success. The status follows "whole", which also needs
  // the texts cut to be acceptable as numbers.
  EXPECT_EQ(capped.status, kExitNegative) << capped.err;
  const Json cappedDoc = Json::Parse(capped.out);
  EXPECT_TRUE(cappedDoc["complete"].boolean());
  EXPECT_FALSE(cappedDoc["whole"].boolean());
  EXPECT_TRUE(cappedDoc["value_renewed"].boolean());
  EXPECT_FALSE(cappedDoc["change_renewed"].boolean());
  // The refused text is kept apart from "change", which stays null, so a reader of the JSON cannot
  // take "-2." for a result.
  EXPECT_EQ(cappedDoc["change_refused"].Bytes(), "-2.");
  EXPECT_TRUE(cappedDoc["change"].isNull());
  const Outcome cappedText = Tool({"explain", "--ordinals", "1,1,1,1,1", "--cap", "3", path});
  for (const char* part : {"change \"-2.\" is not a number: the plug-in does not take it",
                           "result: value \"1\" (chunk 1), change not a number; the value is renewed, the change is not"})
    EXPECT_NE(cappedText.out.find(part), std::string::npos) << part << "\n" << cappedText.out;
  const Json& steps = doc["chunks"][0]["steps"];
  // Checked before the steps are indexed. Seven is the anchor, then for each of the two numbers
  // its cell, the end of that tag and the cut: 1 + 3 + 3.
  ASSERT_EQ(steps.size(), 7u);  // anchor, cell, '>', the value's cut, change cell, '>', the change's cut
  EXPECT_EQ(steps[0]["state"].str(), "anchor");
  EXPECT_EQ(steps[1]["line"].number(), 2);
  EXPECT_EQ(steps[1]["excerpt"]["token"].Bytes(), "<td");

  // The first ordinal asks for the second table, and the page holds one, so the walk stops at the
  // anchor and neither number is reached.
  const Outcome short_ = Tool({"explain", "--json", "--ordinals", "2,1,1,1,1", path});
  EXPECT_EQ(short_.status, kExitNegative);
  const Json stopped = Json::Parse(short_.out);
  EXPECT_FALSE(stopped["complete"].boolean());
  EXPECT_EQ(stopped["stopped"]["stop"].str(), "anchor_count");
  EXPECT_TRUE(stopped["value"].isNull());
}

TEST(CommandLineTest, ExplainOverridesARowsFields) {
  const std::string path = TempFile("override.html", "<table><td>12.345</td><td>+1</td>");
  // Row 2 supplies the address, and the options replace its kind, ordinals and cap. Column 1
  // stands for a cap of 7, as the check below shows, which leaves room for the 6 characters of
  // "12.345".
  const Json doc = Json::Parse(Tool({"explain", "--json", "--row", "2", "--code", "A&B", "--kind", "table",
                                     "--ordinals", "1,1,1,1,1", "--column", "1", path}).out);
  EXPECT_EQ(doc["recipe"]["cap"].number(), 7);
  EXPECT_EQ(doc["recipe"]["kind"].str(), "table");
  EXPECT_EQ(doc["value"].Bytes(), "12.345");
  // The "&" of the code has to be sent as %26: left as it is, it would end the parameter and start
  // another one.
  EXPECT_EQ(doc["source"]["target"].str(), "/q?s=A%26B");
  // With --no-change the walk ends after the value, so the change stays null although the page has
  // a second cell that could be cut.
  const Json valueOnly = Json::Parse(Tool({"explain", "--json", "--row", "4", "--no-change", "--ordinals", "1,1,1,1,1", path}).out);
  EXPECT_FALSE(valueOnly["recipe"]["seeks_change"].boolean());
  EXPECT_TRUE(valueOnly["change"].isNull());
}

TEST(CommandLineTest, FindListsRecipesAsOptionsForExplain) {
  const std::string path = TempFile("find.html", ServerPage(4));
  const Json planted = Json::Parse(PlantedRecord(4));
  // Cut to 9 characters, the most a slot keeps. find refuses a longer number, as the test of typed
  // numbers shows.
  const std::string value = planted["value"].Bytes().substr(0, 9), change = planted["change"].Bytes().substr(0, 9);
  // The limit is set below the number of recipes the page offers, so the run also shows how find
  // reports that it left some out.
  const Outcome text = Tool({"find", "--value", value, "--change", change, "--limit", "3", path});
  EXPECT_EQ(text.status, kExitDone) << text.err;
  EXPECT_NE(text.out.find("3 recipes, simplest first"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("--kind table --ordinals 3,3,1,1,1 --cap 9"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("more recipes lie beyond the limit of 3"), std::string::npos) << text.out;

  const Json doc = Json::Parse(Tool({"find", "--json", "--value", value, "--change", change, "--limit", "3", path}).out);
  ASSERT_TRUE(doc.error().empty()) << doc.error();
  ASSERT_EQ(doc["recipes"].size(), 3u);
  EXPECT_TRUE(doc["more"].boolean());
  // Each listed recipe, given back to explain, cuts the texts.
  for (size_t i = 0; i < doc["recipes"].size(); ++i) {
    const Json& r = doc["recipes"][i];
    // Joins the five ordinals with commas into the form that --ordinals takes, such as 3,3,1,1,1;
    // the comma goes before each one but the first.
    std::string ordinals;
    for (size_t k = 0; k < 5; ++k) ordinals += (k ? "," : "") + std::to_string(r["ordinals"][k].number());
    // Closes the circle between the two commands: kind, ordinals and cap are taken from find's
    // answer as they are, and explain has to cut exactly the texts that find was asked for.
    const Json e = Json::Parse(Tool({"explain", "--json", "--kind", r["kind"].str(), "--ordinals", ordinals, "--cap",
                                     std::to_string(r["cap"].number()), path}).out);
    EXPECT_EQ(e["value"].Bytes(), value) << ordinals;
    EXPECT_EQ(e["change"].Bytes(), change) << ordinals;
  }

  const Outcome none = Tool({"find", "--value", "0.000001", path});
  // The number is well formed but not on the page. That is a negative answer and not a usage
  // error, so the message is looked for on standard output.
  EXPECT_EQ(none.status, kExitNegative);
  EXPECT_NE(none.out.find("no recipe"), std::string::npos);
}

}  // namespace
