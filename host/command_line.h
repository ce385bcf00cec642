// todayhost's command line: the options, their parsing, the usage text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What one run of todayhost does. Show is the Today screen itself; a later command
// that runs an item's options dialog joins this list.
enum class HostCommand { Show, Register, Unregister, List, Help };

struct HostOptions {
  HostCommand command = HostCommand::Show;
  std::wstring target;        // --register DLL, --unregister NAME
  std::wstring snapshotPath;  // --snapshot FILE.png; empty: stay on screen
  std::wstring tapName;       // --tap NAME; empty: no tap
  SIZE screen = {240, 320};   // --screen WxH
  std::wstring optionsName;   // --options NAME; empty: no options dialog
};

// Parses the arguments after the program name. On a usage error returns false with
// a one-line reason in *error.
bool ParseArguments(const std::vector<std::wstring>& args, HostOptions* options,
                    std::wstring* error);

// Parses "WxH" (each side 1 to 4096 pixels).
bool ParseScreenSize(const std::wstring& text, SIZE* size);

const wchar_t* UsageText();

// The arguments of a raw command line, as typed, after the program name.
std::wstring ArgumentsTail(const wchar_t* commandLine);
