// Quoting of the arguments the tool prints, for a POSIX shell and for Command Prompt.
#include "command_line_text.h"

#include <cstring>

namespace recipe {

namespace {

// What cmd.exe takes for itself outside its quotes: redirections, pipes, command
// separators, its escape, blocks and delayed variables.
bool CmdSpecial(char c) { return c != 0 && std::strchr("&|<>^()!", c) != nullptr; }

// The argument parser's form: in double quotes; backslashes count as escapes only
// before a quote, so there each is doubled and the quote escaped by one more. cmd.exe
// expands a %NAME% even in quotes, and no caret stops it in every cmd.exe, so each '%'
// stands between the quoted stretches, with a quote right after it: a name that starts
// with a quote is no variable's.
std::string ParserQuoted(const std::string& text) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    const bool quote = c == '"' || c == '%';
    out.append(quote ? 2 * backslashes + (c == '"') : backslashes, '\\');
    backslashes = 0;
    out += c == '%' ? "\"%\"" : std::string(1, c);
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

}  // namespace

std::string ShellArgument(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string CmdArgument(const std::string& text) {
  const std::string parsed = ParserQuoted(text);
  // cmd.exe reads every quote as opening or closing its own quoting, the parser's \"
  // too, and a caret before a character as that character and nothing else. With an
  // even number of quotes it reads the argument's quoted stretches as the parser does
  // and ends outside its quotes: a caret goes before each of its characters that it
  // reads unquoted. With an odd number (a text with an odd number of quotes) it would
  // end inside them, so every quote takes a caret too and cmd.exe reads nothing as
  // quoted (Wine's cmd.exe, which nests quotes, reads this form alike).
  size_t quotes = 0;
  for (const char c : parsed) quotes += c == '"';
  const bool even = quotes % 2 == 0;
  std::string out;
  bool quoted = false;  // as cmd.exe reads it
  for (const char c : parsed) {
    if (c == '"' ? !even : !quoted && CmdSpecial(c)) out += '^';
    if (c == '"' && even) quoted = !quoted;
    out += c;
  }
  return out;
}

std::string CommandArgument(const std::string& text) {
#ifdef _WIN32
  return CmdArgument(text);
#else
  return ShellArgument(text);
#endif
}

std::string CommandWord(const std::string& text) {
  bool plain = !text.empty();
  for (const char c : text)
    plain = plain && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      std::strchr("-._:/+,=", c) != nullptr);
  return plain ? text : CommandArgument(text);
}

}  // namespace recipe
