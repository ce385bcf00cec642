// tickerlet-recipe's option parsing: the command line's failure, the option reader, the
// checks of option values, and the option groups that several commands share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch.h"
#include "overrides.h"
#include "recipe.h"

namespace recipe {

// Why a command line ends early: its exit status (cli.h) and the message. RunTool
// catches it and prints the message.
struct Failure {
  int status;
  std::string message;
};

[[noreturn]] void Fail(int status, const std::string& message);

// The options of one command line: --name VALUE, --name=VALUE, flags, positionals.
class Options {
 public:
  Options(const std::vector<std::string>& args, size_t from) : args_(args), i_(from) {}

  // Steps to the next argument: an option (name() is "--row") or, when name() is "",
  // a positional (in positional()). False at the end.
  bool Next();
  const std::string& name() const { return name_; }
  const std::string& positional() const { return positional_; }
  // The option's value: after its '=', or the next argument (Fail when there is none).
  std::string Value();
  // Fails when a flag came with an '=' value.
  void NoValue() const;

 private:
  const std::vector<std::string>& args_;
  size_t i_;
  std::string name_, positional_;
  std::optional<std::string> inline_;
};

// A whole number on the command line: digits, a sign in front at most (so that a
// negative row or ordinal is refused with the message about its range). Any number of
// digits: one past kBeyondAnyRange is taken as kBeyondAnyRange, with its sign, so that a
// range check refuses it with the message it gives any number outside the range.
constexpr int64_t kBeyondAnyRange = 1'000'000'000'000'000;
std::optional<int64_t> WholeNumber(std::string_view text);

// Option values, checked; each fails with its exit status and a message naming the
// option.
int ParseRow(const std::string& text, const char* option = "--row");   // 1-45
// "A,B,C,D,E": five whole numbers as WholeNumber reads them (mend's, for the plug-in's
// check), or each as a walk counts them (32 bits).
std::array<int64_t, 5> ParseOrdinalList(const std::string& text);
std::array<int32_t, 5> ParseOrdinals(const std::string& text);
// The text kind's --ordinals: "V", or "V,C" when withChange (a change anchor is given).
std::vector<int64_t> ParseOccurrenceList(const std::string& text, bool withChange);
std::vector<int32_t> ParseOccurrences(const std::string& text, bool withChange);
// An anchor of --anchor or --change-anchor: UTF-8 text (the plug-in's check says the rest).
std::string AnchorPiece(const std::string& option, const std::string& text);
int32_t ParseInRange(const std::string& option, const std::string& text, int64_t lo, int64_t hi);
ScanKind ParseKindOption(const std::string& text);                     // table, trade, text, 0, 1, 2
std::string ParseHostPort(const std::string& option, const std::string& text);
// An address for a registry file (mend and find --address): ASCII, no control characters.
std::string AddressPiece(const std::string& address);
// An address fetch can download: http:// or https://; what names it in the message.
std::string CheckAddress(const std::string& address, const char* what);

// A warning on standard error: "tickerlet-recipe COMMAND: TEXT".
void Warn(const std::string& command, const std::string& text);

// Standard input is read at most once: as the page or as one --overrides file.
void TakeStandardInput(const std::string& path, bool& taken);
// Opens the file at a UTF-8 path as std::fopen does (on Windows with its UTF-16 name,
// so that any path works); null with errno set on failure.
std::FILE* OpenPath(const std::string& path, const char* mode);
// A file's bytes (- for standard input); what says what it is in the failure message.
std::string ReadBytes(const std::string& path, const std::string& what);
std::string ReadPage(const std::string& path);

// The --overrides files of a command line, and the rows in use after importing them.
struct OverrideOptions {
  std::vector<std::string> files;

  bool Take(Options& o);

  // Imports the files in order, then builds every row as the plug-in's settings load
  // does; what the plug-in would pass over or not take goes to standard error.
  RowsInUse Load(const std::string& command) const;
};

// The recipe options shared by explain and fetch. The ordinals are read once the kind is
// known: five for table and trade, the occurrences for text.
struct RecipeOptions {
  std::optional<int> row;
  std::optional<std::string> code;
  std::optional<ScanKind> kind;
  std::optional<std::string> ordinals;
  std::optional<std::vector<std::string>> anchor, changeAnchor;  // the parts given, one option each
  std::optional<int32_t> cap, column;
  std::optional<bool> seeksChange;

  bool Take(Options& o);
  void Validate() const;
  // The row's recipe as the plug-in holds the row, with the options laid over it.
  Recipe Resolve(const RowsInUse& rows) const;
};

// The download options shared by fetch and check.
struct DownloadOptions {
  FetchOptions fetch;

  bool Take(Options& o);
  // A CA file that cannot be read is the command line's fault, before any download.
  void CheckFiles() const;
  // The connection of the command's downloads (--proxy and --system-proxy exclude each
  // other).
  Connection Choose() const;
};

}  // namespace recipe
