// tickerlet-recipe's help texts: the tool's and each command's.
#pragma once

#include <string>

namespace recipe {

// The text of tickerlet-recipe --help: the commands, overrides, JSON and exit statuses.
const char* MainHelp();

// A command's help (explain, find, fetch, check, mend); null for any other word, so that
// it also says which words are commands.
const char* HelpOf(const std::string& command);

}  // namespace recipe
