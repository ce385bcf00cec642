// todayhost's command line: every option, the usage errors, and the arguments that
// a rerun in a virtual desktop passes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

struct ParseCase {
  std::vector<std::wstring> args;
  bool ok;
  HostCommand command;
  std::wstring target, snapshot, tap;
  SIZE screen;
  std::wstring errorPart;  // for failures: a piece of the message
};

const ParseCase kParseCases[] = {
    {{}, true, HostCommand::Show, L"", L"", L"", {240, 320}, L""},
    {{L"--screen", L"480x640"}, true, HostCommand::Show, L"", L"", L"", {480, 640}, L""},
    {{L"--screen", L"1X1"}, true, HostCommand::Show, L"", L"", L"", {1, 1}, L""},
    {{L"--snapshot", L"out.png", L"--tap", L"Tickerlet"}, true, HostCommand::Show, L"", L"out.png",
     L"Tickerlet", {240, 320}, L""},
    {{L"--tap", L"日経 item"}, true, HostCommand::Show, L"", L"", L"日経 item", {240, 320}, L""},
    {{L"--register", L"C:\\a b\\x.dll"}, true, HostCommand::Register, L"C:\\a b\\x.dll", L"", L"",
     {240, 320}, L""},
    {{L"--unregister", L"Tickerlet"}, true, HostCommand::Unregister, L"Tickerlet", L"", L"",
     {240, 320}, L""},
    {{L"--list"}, true, HostCommand::List, L"", L"", L"", {240, 320}, L""},
    {{L"--help"}, true, HostCommand::Help, L"", L"", L"", {240, 320}, L""},
    {{L"--snapshot", L"x.png", L"-h"}, true, HostCommand::Help, L"", L"", L"", {240, 320}, L""},
    // Usage errors.
    {{L"--bogus"}, false, {}, L"", L"", L"", {}, L"unknown option --bogus"},
    {{L"out.png"}, false, {}, L"", L"", L"", {}, L"unknown option out.png"},
    {{L"--snapshot"}, false, {}, L"", L"", L"", {}, L"--snapshot needs a value"},
    {{L"--register", L""}, false, {}, L"", L"", L"", {}, L"--register needs a value"},
    {{L"--tap"}, false, {}, L"", L"", L"", {}, L"--tap needs a value"},
    {{L"--screen", L"240"}, false, {}, L"", L"", L"", {}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x"}, false, {}, L"", L"", L"", {}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"0x320"}, false, {}, L"", L"", L"", {}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x-320"}, false, {}, L"", L"", L"", {}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"4097x320"}, false, {}, L"", L"", L"", {}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x320x1"}, false, {}, L"", L"", L"", {}, L"WIDTHxHEIGHT"},
    {{L"--screen", L"240x320", L"--screen", L"240x320"}, false, {}, L"", L"", L"", {}, L"twice"},
    {{L"--snapshot", L"a.png", L"--snapshot", L"b.png"}, false, {}, L"", L"", L"", {}, L"twice"},
    {{L"--list", L"--register", L"x.dll"}, false, {}, L"", L"", L"", {}, L"cannot be combined"},
    {{L"--register", L"x.dll", L"--snapshot", L"a.png"}, false, {}, L"", L"", L"", {},
     L"apply only when showing"},
    {{L"--unregister", L"x", L"--screen", L"10x10"}, false, {}, L"", L"", L"", {},
     L"apply only when showing"},
};

std::wstring Joined(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const std::wstring& a : args) line += L"[" + a + L"] ";
  return line;
}

TEST(CommandLineTest, ParsesOptionsAndRejectsBadOnes) {
  for (const ParseCase& c : kParseCases) {
    HostOptions options;
    std::wstring error;
    const bool ok = ParseArguments(c.args, &options, &error);
    const std::wstring args = Joined(c.args);
    ASSERT_EQ(ok, c.ok) << "args " << testing::PrintToString(args) << " error "
                        << testing::PrintToString(error);
    if (!ok) {
      EXPECT_NE(error.find(c.errorPart), std::wstring::npos)
          << "args " << testing::PrintToString(args) << " error " << testing::PrintToString(error);
      continue;
    }
    EXPECT_EQ(options.command, c.command) << testing::PrintToString(args);
    EXPECT_EQ(options.target, c.target) << testing::PrintToString(args);
    EXPECT_EQ(options.snapshotPath, c.snapshot) << testing::PrintToString(args);
    EXPECT_EQ(options.tapName, c.tap) << testing::PrintToString(args);
    EXPECT_EQ(options.screen.cx, c.screen.cx) << testing::PrintToString(args);
    EXPECT_EQ(options.screen.cy, c.screen.cy) << testing::PrintToString(args);
  }
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  const std::wstring usage = UsageText();
  for (const wchar_t* option : {L"--screen", L"--tap", L"--snapshot", L"--register", L"--unregister",
                                L"--list", L"--help"})
    EXPECT_NE(usage.find(option), std::wstring::npos) << testing::PrintToString(std::wstring(option));
}

TEST(CommandLineTest, ArgumentsTailDropsOnlyTheProgramName) {
  const struct {
    const wchar_t* line;
    const wchar_t* tail;
  } cases[] = {
      {L"todayhost.exe --snapshot out.png", L"--snapshot out.png"},
      {L"\"C:\\Program Files\\t\\todayhost.exe\" --tap \"Host Test Item\"", L"--tap \"Host Test Item\""},
      {L"\"C:\\a b\\todayhost.exe\"--list", L"--list"},
      {L"Z:\\b\\todayhost.exe \t --screen 240x320  ", L"--screen 240x320  "},
      {L"todayhost.exe", L""},
      {L"\"todayhost.exe\"", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArgumentsTail(c.line), c.tail) << testing::PrintToString(std::wstring(c.line));
}

}  // namespace
