// tickerlet-recipe's command line: the commands, their options, help and exit statuses.
#pragma once

#include <string>
#include <vector>

namespace recipe {

// Exit statuses; --help lists them.
enum ExitStatus : int {
  kExitDone = 0,         // the recipe completes; a recipe was found; every row is whole; mend's file
  kExitNegative = 1,     // it completes in no chunk; no recipe found; some row is broken
  kExitUsage = 2,        // unknown command or option, missing or bad value
  kExitBadRow = 3,       // a row that is not 1-45
  kExitBadOrdinals = 4,  // not five whole numbers
  kExitUnreadable = 5,   // a page, overrides or CA file cannot be read; an overrides file is malformed
  kExitDownload = 6,     // a download failed: no connection, a time-out, TLS, a certificate
  kExitRejected = 7,     // mend, find --mend: an override the plug-in would not take
};

// Runs one command line (args without the program name); writes to stdout and stderr.
int RunTool(const std::vector<std::string>& args);

}  // namespace recipe
