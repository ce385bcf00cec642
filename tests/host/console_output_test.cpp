// Tests of todayhost as a GUI-subsystem program started by a console program that gives
// it no standard handles: its text still reaches that console, its exit code the starter.
#include "console_output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/beside_test.h"

namespace {

struct ConsoleRun {
  DWORD code = 0xDEADBEEF;
  std::wstring text;  // the console's first rows, their trailing blanks dropped
};

// Runs todayhost with the arguments and no standard handles, while this process has a
// console of its own, and reads back what that console shows.
ConsoleRun RunOnOwnConsole(const std::wstring& arguments, DWORD creationFlags) {
  const DWORD streams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE kept[3];
  for (int i = 0; i < 3; ++i) kept[i] = GetStdHandle(streams[i]);
  ConsoleRun run;
  FreeConsole();
  EXPECT_TRUE(AllocConsole()) << GetLastError();
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  std::wstring line = L"\"" + BesideTest(L"todayhost.exe") + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                     &startup, &process)) {
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0) << "todayhost ended";
    GetExitCodeProcess(process.hProcess, &run.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    ADD_FAILURE() << "CreateProcessW failed with " << GetLastError();
  }
  CONSOLE_SCREEN_BUFFER_INFO buffer = {};
  GetConsoleScreenBufferInfo(console, &buffer);
  for (SHORT row = 0; row < 4; ++row) {
    std::wstring text(static_cast<size_t>(buffer.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), COORD{0, row},
                                &read);
    std::wstring shown = text.substr(0, read);
    shown.erase(shown.find_last_not_of(L' ') + 1);
    run.text += shown + L"\n";
  }
  CloseHandle(console);
  FreeConsole();
  for (int i = 0; i < 3; ++i) SetStdHandle(streams[i], kept[i]);
  return run;
}

TEST(ConsoleOutputTest, TheHostWritesToTheConsoleOfItsStarter) {
  // Started plainly (Wine attaches it to the starter's console) and detached (as Windows
  // starts a GUI program: it attaches itself).
  for (DWORD flags : {DWORD{0}, DWORD{DETACHED_PROCESS}}) {
    const struct {
      const wchar_t* arguments;
      DWORD code;
      const wchar_t* text;
    } cases[] = {
        {L"--version", 0, L"todayhost "},
        {L"--help", 0, L"usage: todayhost"},
        {L"--bogus", 2, L"todayhost: unknown option --bogus\nTry 'todayhost --help'.\n"},
        {L"--unregister Nobody-Console-Test", 1, L"todayhost: no item entry named"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.arguments)) + " flags " +
                   std::to_string(flags));
      const ConsoleRun run = RunOnOwnConsole(c.arguments, flags);
      EXPECT_EQ(run.code, c.code);
      EXPECT_NE(run.text.find(c.text), std::wstring::npos) << testing::PrintToString(run.text);
    }
  }
}

TEST(ConsoleOutputTest, OnlyHandlesThatLeadSomewhereAreUsable) {
  HANDLE file = CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  EXPECT_TRUE(StdHandleUsable(file));
  EXPECT_TRUE(StdHandleUsable(write));
  EXPECT_FALSE(StdHandleUsable(nullptr));
  EXPECT_FALSE(StdHandleUsable(INVALID_HANDLE_VALUE));
  CloseHandle(write);
  EXPECT_FALSE(StdHandleUsable(write)) << "a closed handle";
  CloseHandle(read);
  CloseHandle(file);
}

}  // namespace
