// todayhost's command line: the options, their parsing, the usage text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What one run of todayhost does. Show is the Today screen itself (or, while one runs in
// this prefix, a request to it).
enum class HostCommand { Show, Register, Unregister, List, Proxy, NoProxy, Help, Version };

struct HostOptions {
  HostCommand command = HostCommand::Show;
  std::wstring target;        // --register DLL, --unregister NAME, --proxy HOST:PORT
  std::wstring snapshotPath;  // --snapshot FILE.png; empty: stay on screen
  std::wstring tapName;       // --tap NAME; empty: no tap
  SIZE screen = {240, 320};   // --screen WxH
  std::wstring optionsName;   // --options NAME; empty: no options dialog
  bool allUsers = false;      // --all-users: --register writes the machine's entry
};

// Parses the arguments after the program name. On a usage error returns false with
// a one-line reason in *error.
bool ParseArguments(const std::vector<std::wstring>& args, HostOptions* options,
                    std::wstring* error);

// Parses "WxH" (each side 1 to 4096 pixels).
bool ParseScreenSize(const std::wstring& text, SIZE* size);

const wchar_t* UsageText();

// "todayhost VERSION".
std::wstring VersionText();

// What a usage error prints: the reason and where the usage is, two lines.
std::wstring UsageErrorText(const std::wstring& reason);

// The arguments of a raw command line, as typed, after the program name.
std::wstring ArgumentsTail(const wchar_t* commandLine);
