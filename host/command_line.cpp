// todayhost's command line: the options, their parsing, the usage text.
#include "command_line.h"

#include <cstring>
#include <optional>

#include "model/decimal.h"
#include "proxy_entries.h"
#include "version.h"

namespace {

// Turns the arguments of one run into a HostOptions, or into a one-line reason why they are
// refused, and builds the usage, version and error texts as strings, printing nothing itself.
// ParseArguments walks the list once into a local HostOptions and leaves single values to helpers
// such as ParseScreenSize and SetCommand. Rules that span several options are checked after the
// walk, so they hold whatever the order of the options. ArgumentsTail works on the raw command
// line instead of the split list. No state is kept between calls.
constexpr LONG kMaxScreenSide = 4096;

// At most four digits, as the screen's sides have.
bool ParseSide(const std::wstring& text, LONG* side) {
  // The length is tested on the text, not the number, so 00240 is refused for its five characters.
  // No allowed side is lost, as 4096 has four digits.
  if (text.size() > 4) return false;
  const std::optional<int64_t> value = ParseDecimal(std::wstring_view(text), 1, kMaxScreenSide);
  if (!value) return false;
  *side = static_cast<LONG>(*value);
  return true;
}

// Sets a command once; a second command on the same line is a usage error.
bool SetCommand(HostOptions* options, HostCommand command, const std::wstring& option,
                std::wstring* error) {
  // Show doubles as "no command yet", so the same command given twice is refused as well, with the
  // same message.
  if (options->command != HostCommand::Show) {
    *error = option + L" cannot be combined with another command";
    return false;
  }
  options->command = command;
  return true;
}

}  // namespace

bool ParseScreenSize(const std::wstring& text, SIZE* size) {
  // Splits at the first x: 240x320 gives 240 and 320. A further x stays in the height, so
  // 240x320x2 leaves "320x2", which ParseSide refuses for its length.
  const size_t x = text.find_first_of(L"xX");
  if (x == std::wstring::npos) return false;
  // Filled locally, so that a good width followed by a bad height leaves *size as it was.
  SIZE parsed;
  if (!ParseSide(text.substr(0, x), &parsed.cx) || !ParseSide(text.substr(x + 1), &parsed.cy))
    return false;
  *size = parsed;
  return true;
}

bool ParseArguments(const std::vector<std::wstring>& args, HostOptions* options,
                    std::wstring* error) {
  HostOptions parsed;
  bool screenGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& option = args[i];
    if (option == L"--help" || option == L"-h" || option == L"/?" || option == L"--version") {
      *options = HostOptions();
      options->command = option == L"--version" ? HostCommand::Version : HostCommand::Help;
      return true;
    }
    if (option == L"--list" || option == L"--no-proxy") {
      const HostCommand command = option == L"--list" ? HostCommand::List : HostCommand::NoProxy;
      if (!SetCommand(&parsed, command, option, error)) return false;
      continue;
    }
    if (option == L"--all-users") {
      if (parsed.allUsers) {
        *error = L"--all-users given twice";
        return false;
      }
      parsed.allUsers = true;
      continue;
    }
    const bool takesValue = option == L"--register" || option == L"--unregister" ||
                            option == L"--snapshot" || option == L"--tap" || option == L"--screen" ||
                            option == L"--options" || option == L"--proxy";
    if (!takesValue) {
      *error = L"unknown option " + option;
      return false;
    }
    if (i + 1 == args.size() || args[i + 1].empty()) {
      *error = option + L" needs a value";
      return false;
    }
    const std::wstring& value = args[++i];
    if (option == L"--proxy" && !IsProxyHostPort(value)) {
      *error = L"--proxy wants HOST:PORT, the proxy's host name or address and its port (1 to "
               L"65535), at most 99 characters, not " + value;
      return false;
    }
    if (option == L"--register" || option == L"--unregister" || option == L"--proxy") {
      const HostCommand command = option == L"--register"   ? HostCommand::Register
                                  : option == L"--unregister" ? HostCommand::Unregister
                                                              : HostCommand::Proxy;
      if (!SetCommand(&parsed, command, option, error)) return false;
      parsed.target = value;
    } else if (option == L"--snapshot" || option == L"--tap" || option == L"--options") {
      std::wstring& field = option == L"--snapshot" ? parsed.snapshotPath
                            : option == L"--tap"    ? parsed.tapName
                                                    : parsed.optionsName;
      if (!field.empty()) {
        *error = option + L" given twice";
        return false;
      }
      field = value;
    } else {
      if (screenGiven) {
        *error = L"--screen given twice";
        return false;
      }
      if (!ParseScreenSize(value, &parsed.screen)) {
        *error = L"--screen wants WIDTHxHEIGHT in pixels (1 to 4096 each), not " + value;
        return false;
      }
      screenGiven = true;
    }
  }
  const bool showOptions = screenGiven || !parsed.snapshotPath.empty() || !parsed.tapName.empty() ||
                           !parsed.optionsName.empty();
  if (parsed.allUsers && parsed.command != HostCommand::Register) {
    *error = L"--all-users goes only with --register";
    return false;
  }
  if (parsed.command != HostCommand::Show && showOptions) {
    *error = L"--screen, --snapshot, --tap and --options apply only when showing the screen";
    return false;
  }
  *options = parsed;
  return true;
}

const wchar_t* UsageText() {
  return L"usage: todayhost [--screen WxH] [--tap NAME] [--options NAME] [--snapshot FILE.png]\n"
         L"       todayhost --register DLL [--all-users] | --unregister NAME | --list\n"
         L"       todayhost --proxy HOST:PORT | --no-proxy\n"
         L"       todayhost --help | --version\n"
         L"\n"
         L"Shows a Today screen that loads the Today item plug-ins listed under\n"
         L"HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Items (the current user's) and\n"
         L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items (every user's), stacked by\n"
         L"Order; where both have an item of one name, the current user's entry counts.\n"
         L"\n"
         L"  --screen WxH       screen size in pixels (default 240x320); under Wine with a\n"
         L"                     display, todayhost reruns itself in a virtual desktop of\n"
         L"                     that size so that the items see it as the screen\n"
         L"  --tap NAME         taps the centre of item NAME once it is shown, and prints\n"
         L"                     what the item says of its refresh: how many slots it\n"
         L"                     renewed, why not the others, which texts are no numbers\n"
         L"  --options NAME     opens item NAME's options dialog once it is shown (as the\n"
         L"                     \"Settings\" soft key at the bottom of the screen does);\n"
         L"                     when it ends the items are loaded anew from their entries\n"
         L"                     (one whose entry went, as an uninstall deletes it, leaves\n"
         L"                     the screen); with --snapshot the snapshot is of the dialog,\n"
         L"                     which is then closed\n"
         L"  --snapshot FILE    writes the screen as a PNG once the items are shown (and\n"
         L"                     tapped), then exits; run it with a display (e.g. under\n"
         L"                     xvfb-run) so that the items see the screen's size\n"
         L"  --register DLL     adds the plug-in DLL as an item of the current user: named\n"
         L"                     by its string resource 1 (or its file name), enabled, last\n"
         L"                     in Order; registering a name again keeps its Order\n"
         L"  --all-users        with --register: the entry is every user's, under\n"
         L"                     HKEY_LOCAL_MACHINE (on Windows, run it as administrator)\n"
         L"  --unregister NAME  deletes the item entry NAME, the current user's and every\n"
         L"                     user's (an administrator's task for the latter), and says\n"
         L"                     which it deleted\n"
         L"  --list             prints one line per item entry in Order:\n"
         L"                     NAME<tab>DLL<tab>ENABLED<tab>ORDER\n"
         L"  --proxy HOST:PORT  writes the Connection Manager's entries that the plug-in\n"
         L"                     takes its HTTP proxy from, as on the device: under\n"
         L"                     HKEY_LOCAL_MACHINE\\Software\\Microsoft\\ConnMgr\\Providers,\n"
         L"                     the current network's DestId \"Internet\" and its entry\n"
         L"                     HTTP-Internet, Proxy HOST:PORT and Type 1. They are the\n"
         L"                     machine's: on Windows, run it as administrator\n"
         L"  --no-proxy         deletes those entries (and the keys above them left\n"
         L"                     empty): the plug-in connects directly from its next start\n"
         L"  --version          prints todayhost's version\n"
         L"\n"
         L"One Today screen runs at a time for a user in a Wine prefix (on Windows, in a\n"
         L"session).\n"
         L"While one runs, --tap NAME and --options NAME ask it to tap the item or to open\n"
         L"its options (--screen is then ignored) and exit at once: 0 when it accepted, 1\n"
         L"with its reason when it refused, or when it cannot be reached, its pipe is\n"
         L"served by another process, or it says nothing for 4 s (while it works on a\n"
         L"request it says \"busy\" each second: todayhost says once that it waits, and\n"
         L"gives up after 630 s, the longest a tap of ten slots can take;\n"
         L"TODAYHOST_WAIT_LIMIT=SECONDS waits less). A second screen is not started: without\n"
         L"--tap or --options, and with --snapshot, todayhost says so and exits 1. When\n"
         L"another process holds the screen's mutex, record or pipe, todayhost says so.\n"
         L"TODAYHOST_INSTANCE=NAME (letters, digits, '.', '-', '_') keeps screens apart\n"
         L"instead, one per name, e.g. for tests that share a prefix.\n"
         L"\n"
         L"Exit codes: 0 done; 1 failed (a missing or unusable DLL, an unknown item, an\n"
         L"item that failed to load in --snapshot mode, a snapshot not written, a request\n"
         L"that the running screen refused or did not answer, proxy entries that could not\n"
         L"be written or removed); 2 bad arguments.\n";
}

std::wstring VersionText() {
  const char* version = TICKERLET_VERSION;
  // Widens the version char by char, which is right for ASCII text only.
  return L"todayhost " + std::wstring(version, version + strlen(version)) + L"\n";
}

std::wstring UsageErrorText(const std::wstring& reason) {
  return L"todayhost: " + reason + L"\nTry 'todayhost --help'.\n";
}

// Quotes and spacing in the result stay as typed, so it can be appended to a new command line
// without quoting it again, as RelaunchInDesktop does with its arguments.
std::wstring ArgumentsTail(const wchar_t* commandLine) {
  // As CommandLineToArgvW reads it: a quoted program name ends at the closing quote,
  // an unquoted one at white space; no escapes apply to it.
  const wchar_t* p = commandLine;
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    // Without a closing quote p already stands on the terminator, and a further step would leave
    // the string.
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}
