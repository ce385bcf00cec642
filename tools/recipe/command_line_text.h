// Arguments of the command lines the tool prints (find's recipes, the commands it
// suggests), quoted so that a line can be pasted back: for a POSIX shell natively, for
// Command Prompt (cmd.exe) and a Windows program's argument parsing on Windows.
#pragma once

#include <string>

namespace recipe {

// For a POSIX shell: in single quotes, a quote in it as '\''.
std::string ShellArgument(const std::string& text);

// For Command Prompt: in double quotes with the argument parser's escapes (\" for a
// quote, the backslashes before one doubled, as CommandLineToArgvW and the C runtimes
// read them), each '%' outside the quotes with a quote right after it (so that no
// %NAME% is expanded), and a caret before each character that cmd.exe would take for
// itself where its own reading of the quotes leaves the character unquoted. cmd.exe is
// outside its quotes after it, so that a "> FILE" typed after it still redirects.
std::string CmdArgument(const std::string& text);

// The quoting of the shell of the system the tool is built for: Command Prompt's on
// Windows, a POSIX shell's elsewhere.
std::string CommandArgument(const std::string& text);

// A word of a command line (a stock code, a file name): as it is when it holds only
// letters, digits and - . _ : / + , =, else as CommandArgument quotes it.
std::string CommandWord(const std::string& text);

}  // namespace recipe
