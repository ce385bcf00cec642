// Tests of todayhost's command line: options, usage errors, the arguments a rerun passes on.
#include "command_line.h"
#include "screen_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs argument lists through ParseArguments and compares the outcome with two tables: kAccepted
// holds the full HostOptions that a list must yield, kRejected a fragment of the error text that
// it must give. Each row is parsed into its own HostOptions and error string, so no row depends on
// another, and Joined puts the row's arguments into the trace of a failure. The last two tests
// call UsageText, for the names and the wait it must mention, and ArgumentsTail, which works on
// the raw command line and not on a split list.
std::wstring Joined(const std::vector<std::wstring>& args) {
  std::wstring line;
  // The brackets keep the edges of an argument visible: --register with an empty value prints as
  // "[--register] [] ".
  for (const std::wstring& a : args) line += L"[" + a + L"] ";
  return line;
}

struct Accepted {
  std::vector<std::wstring> args;
  // Rows fill this by position, so reordering the fields of HostOptions changes what a row means.
  // A row that stops before all users leaves it at its default.
  HostOptions options;  // command, target, snapshot, tap, screen, options, all users
};

// Where no --screen is given, 240 by 320 is expected. Help and version win over whatever else was
// parsed: "--snapshot x.png -h" yields Help with an empty snapshot path, and "--list --version
// --bogus" yields Version although --bogus alone is an error. --all-users may stand before or
// after --register.
const Accepted kAccepted[] = {
    {{}, {HostCommand::Show, L"", L"", L"", {240, 320}, L""}},
    {{L"--screen", L"480x640"}, {HostCommand::Show, L"", L"", L"", {480, 640}, L""}},
    {{L"--screen", L"1X1"}, {HostCommand::Show, L"", L"", L"", {1, 1}, L""}},
    {{L"--snapshot", L"out.png", L"--tap", L"Tickerlet"},
     {HostCommand::Show, L"", L"out.png", L"Tickerlet", {240, 320}, L""}},
    {{L"--tap", L"日経 item"}, {HostCommand::Show, L"", L"", L"日経 item", {240, 320}, L""}},
    {{L"--register", L"C:\\a b\\x.dll"},
     {HostCommand::Register, L"C:\\a b\\x.dll", L"", L"", {240, 320}, L""}},
    {{L"--register", L"x.dll", L"--all-users"},
     {HostCommand::Register, L"x.dll", L"", L"", {240, 320}, L"", true}},
    {{L"--all-users", L"--register", L"x.dll"},
     {HostCommand::Register, L"x.dll", L"", L"", {240, 320}, L"", true}},
    {{L"--unregister", L"Tickerlet"},
     {HostCommand::Unregister, L"Tickerlet", L"", L"", {240, 320}, L""}},
    {{L"--list"}, {HostCommand::List, L"", L"", L"", {240, 320}, L""}},
    {{L"--proxy", L"127.0.0.1:3128"}, {HostCommand::Proxy, L"127.0.0.1:3128", L"", L"", {240, 320}, L""}},
    {{L"--no-proxy"}, {HostCommand::NoProxy, L"", L"", L"", {240, 320}, L""}},
    {{L"--help"}, {HostCommand::Help, L"", L"", L"", {240, 320}, L""}},
    {{L"--snapshot", L"x.png", L"-h"}, {HostCommand::Help, L"", L"", L"", {240, 320}, L""}},
    {{L"--options", L"Tickerlet"}, {HostCommand::Show, L"", L"", L"", {240, 320}, L"Tickerlet"}},
    {{L"--options", L"Tickerlet", L"--snapshot", L"d.png"},
     {HostCommand::Show, L"", L"d.png", L"", {240, 320}, L"Tickerlet"}},
    {{L"--version"}, {HostCommand::Version, L"", L"", L"", {240, 320}, L""}},
    {{L"--list", L"--version", L"--bogus"}, {HostCommand::Version, L"", L"", L"", {240, 320}, L""}},
    {{L"--tap", L"x", L"--version"}, {HostCommand::Version, L"", L"", L"", {240, 320}, L""}},
};

TEST(HostCommandLineTest, AcceptsEveryOption) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(testing::PrintToString(Joined(c.args)));
    // Made anew for each row, so that a default such as 240 by 320 cannot be left over from the
    // row before.
    HostOptions options;
    std::wstring error;
    // ASSERT ends the whole test at the first refused row, because comparing options after a
    // failed parse would say nothing. The checks below use EXPECT, so one run shows every field
    // that differs.
    ASSERT_TRUE(ParseArguments(c.args, &options, &error)) << testing::PrintToString(error);
    EXPECT_EQ(options.command, c.options.command);
    EXPECT_EQ(options.target, c.options.target);
    EXPECT_EQ(options.snapshotPath, c.options.snapshotPath);
    EXPECT_EQ(options.tapName, c.options.tapName);
    EXPECT_EQ(options.screen.cx, c.options.screen.cx);
    EXPECT_EQ(options.screen.cy, c.options.screen.cy);
    EXPECT_EQ(options.optionsName, c.options.optionsName);
    EXPECT_EQ(options.allUsers, c.options.allUsers);
  }
}

struct Rejected {
  std::vector<std::wstring> args;
  // Looked for anywhere in the message, so the text around it may change without breaking the row.
  const wchar_t* errorPart;
};

// An empty value counts as a missing one, and an option given twice is refused even when both
// values agree. Of two commands the message names the later: "--proxy p:3128 --no-proxy" complains
// of --no-proxy, "--no-proxy --list" of --list. A screen side of 0, below 0 or of 4097 is refused.
const Rejected kRejected[] = {
    {{L"--bogus"}, L"unknown option --bogus"},
    {{L"out.png"}, L"unknown option out.png"},
    {{L"--snapshot"}, L"--snapshot needs a value"},
    {{L"--register", L""}, L"--register needs a value"},
    {{L"--tap"}, L"--tap needs a value"},
    {{L"--screen", L"240"}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x"}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"0x320"}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x-320"}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"4097x320"}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x320x1"}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x320", L"--screen", L"240x320"}, L"twice"},
    {{L"--snapshot", L"a.png", L"--snapshot", L"b.png"}, L"twice"},
    {{L"--list", L"--register", L"x.dll"}, L"cannot be combined"},
    {{L"--register", L"x.dll", L"--snapshot", L"a.png"}, L"apply only when showing"},
    {{L"--unregister", L"x", L"--screen", L"10x10"}, L"apply only when showing"},
    {{L"--options"}, L"--options needs a value"},
    {{L"--list", L"--options", L"Tickerlet"}, L"apply only when showing"},
    {{L"--all-users"}, L"--all-users goes only with --register"},
    {{L"--unregister", L"Tickerlet", L"--all-users"}, L"--all-users goes only with --register"},
    {{L"--list", L"--all-users"}, L"--all-users goes only with --register"},
    {{L"--all-users", L"--tap", L"x"}, L"--all-users goes only with --register"},
    {{L"--register", L"x.dll", L"--all-users", L"--all-users"}, L"twice"},
    {{L"--proxy"}, L"--proxy needs a value"},
    {{L"--proxy", L"3128"}, L"--proxy wants HOST:PORT"},
    {{L"--proxy", L"http://p:3128"}, L"--proxy wants HOST:PORT"},
    {{L"--proxy", L"p:3128", L"--no-proxy"}, L"--no-proxy cannot be combined"},
    {{L"--no-proxy", L"--list"}, L"--list cannot be combined"},
    {{L"--proxy", L"p:3128", L"--tap", L"x"}, L"apply only when showing"},
    {{L"--proxy", L"p:3128", L"--all-users"}, L"--all-users goes only with --register"},
};

TEST(HostCommandLineTest, RejectsBadArgumentsWithAReason) {
  for (const Rejected& c : kRejected) {
    SCOPED_TRACE(testing::PrintToString(Joined(c.args)));
    HostOptions options;
    std::wstring error;
    EXPECT_FALSE(ParseArguments(c.args, &options, &error));
    EXPECT_NE(error.find(c.errorPart), std::wstring::npos) << testing::PrintToString(error);
  }
}

TEST(HostCommandLineTest, UsageNamesEveryOption) {
  const std::wstring usage = UsageText();
  // The last two names are not options, yet the usage text has to mention them as well.
  for (const wchar_t* option : {L"--screen", L"--tap", L"--options", L"--snapshot", L"--register",
                                L"--all-users", L"--unregister", L"--list", L"--proxy HOST:PORT",
                                L"--no-proxy", L"--help", L"--version",
                                L"TODAYHOST_INSTANCE", L"TODAYHOST_WAIT_LIMIT"})
    EXPECT_NE(usage.find(option), std::wstring::npos)
        << testing::PrintToString(std::wstring(option));
  // Built from the constant, so the usage text fails here if the limit changes and the text does
  // not follow. The division drops any part of a second.
  EXPECT_NE(usage.find(L"gives up after " + std::to_wstring(kLongestTapMs / 1000) + L" s"),
            std::wstring::npos)
      << "the wait it names is the client's";
}

TEST(HostCommandLineTest, ArgumentsTailDropsOnlyTheProgramName) {
  // The tail is compared to the character: quotes around later arguments and trailing blanks stay,
  // while the blanks and tabs after the program name go. A closing quote ends the name even
  // without a blank, so "C:\a b\todayhost.exe"--list leaves --list.
  const struct {
    const wchar_t* line;
    const wchar_t* tail;
  } cases[] = {
      {L"todayhost.exe --snapshot out.png", L"--snapshot out.png"},
      {L"\"C:\\Program Files\\t\\todayhost.exe\" --tap \"Host Test Item\"",
       L"--tap \"Host Test Item\""},
      {L"\"C:\\a b\\todayhost.exe\"--list", L"--list"},
      {L"Z:\\b\\todayhost.exe \t --screen 240x320  ", L"--screen 240x320  "},
      {L"todayhost.exe", L""},
      {L"\"todayhost.exe\"", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArgumentsTail(c.line), c.tail) << testing::PrintToString(std::wstring(c.line));
}

}  // namespace
