// tickerlet-recipe's option parsing: the option reader, the checks of option values and
// the shared option groups.
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli.h"
#include "model/catalogue.h"
#include "model/decimal.h"
#include "page_text.h"
#include "retrieval/scan_walk.h"

namespace recipe {

// Strips one sign, then gathers digits into a value that stops growing at kBeyondAnyRange. Nothing
// comes back for an empty text, a lone sign or any other character, spaces included: "+7" gives 7,
// "-" and "7 " give nothing.
std::optional<int64_t> WholeNumber(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Clamping at every digit keeps the next step within 64 bits: the largest product is 10^15 *
    // 10 + 9. Clamping after the loop would be too late, as a text of twenty digits could already
    // have overflowed.
    value = std::min<int64_t>(value * 10 + (c - '0'), kBeyondAnyRange);
  }
  return negative ? -value : value;
}

namespace {

// The items of a comma-separated list of whole numbers; nothing when one is none.
std::optional<std::vector<int64_t>> WholeNumbers(const std::string& text) {
  std::vector<int64_t> numbers;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // An empty item is no number, so "", "1,,2" and "1,2," all fail here, and a list that is
    // returned holds at least one number.
    const std::optional<int64_t> value =
        WholeNumber(std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!value) return std::nullopt;
    numbers.push_back(*value);
    if (comma == std::string::npos) return numbers;
    start = comma + 1;
  }
}

// The list's numbers as a walk counts them, in 32 bits: one beyond that is refused with
// what a walk can count to, showing the item as typed.
std::vector<int32_t> WalkCounts(const std::string& text, const std::vector<int64_t>& numbers) {
  // The numbers must come from this same text: the loop steps through both side by side, so that a
  // refusal can quote the item as typed, not the clamped number.
  std::vector<int32_t> counts;
  size_t start = 0;
  for (const int64_t n : numbers) {
    const size_t comma = text.find(',', start);
    if (n < INT32_MIN || n > INT32_MAX)
      Fail(kExitBadOrdinals, "--ordinals \"" + text + "\": " + text.substr(start, comma - start) +
                                 " is outside what a walk counts to (-2147483648 to 2147483647; the plug-in takes "
                                 "1-100000 from an override)");
    counts.push_back(static_cast<int32_t>(n));
    // After the last item comma is npos and this wraps to 0, but the loop over the numbers ends
    // there too.
    start = comma + 1;
  }
  return counts;
}

}  // namespace

// Splits at the last colon and wants something before it. The length test leaves room for the
// colon and five port digits: in "host:65535" the size 10 less the colon's position 4 is 6, which
// passes, while "host:100000" gives 7 and is refused.
bool IsHostPort(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || text.size() - colon > 6) return false;
  return ParseDecimal(std::string_view(text).substr(colon + 1), 1, 65535) &&
         text.find_first_of("/ ?#@") == std::string::npos;
}

// Since this throws and never returns, callers read an optional right after the check that fails
// on it, with no else branch.
[[noreturn]] void Fail(int status, const std::string& message) { throw Failure{status, message}; }

bool Options::Next() {
  if (i_ >= args_.size()) return false;
  const std::string& a = args_[i_++];
  // Dropped on every step; otherwise the '=' value of one option would be handed to the next one
  // that asks for a value.
  inline_.reset();
  // More than two characters are needed, so "-" (standard input) and a bare "--" are positionals,
  // as is anything with a single dash.
  if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
    const size_t eq = a.find('=');
    name_ = a.substr(0, eq);
    if (eq != std::string::npos) inline_ = a.substr(eq + 1);
  } else {
    name_.clear();
    positional_ = a;
  }
  return true;
}

// Call it once for each option: without an '=' value every call uses up another argument. The next
// argument is taken whatever it looks like, so "--row -5" reaches ParseRow as "-5", and "--row
// --kind" gives "--kind" as the row.
std::string Options::Value() {
  if (inline_) return *inline_;
  if (i_ >= args_.size()) Fail(kExitUsage, name_ + " needs a value");
  return args_[i_++];
}

// A flag's '=' value would otherwise be dropped silently, as nothing else reads it: "--change=no"
// would turn the change on.
void Options::NoValue() const {
  if (inline_) Fail(kExitUsage, name_ + " takes no value");
}

int ParseRow(const std::string& text, const char* option) {
  const std::optional<int64_t> row = WholeNumber(text);
  if (!row) Fail(kExitBadRow, std::string(option) + " takes a catalogue row from 1 to 45, not \"" + text + "\"");
  // Tested before the range so that row 0 gets its own explanation; the range check would refuse
  // it too.
  if (*row == 0) Fail(kExitBadRow, "row 0 is \"No Display\": it fetches nothing; give a row from 1 to 45");
  if (*row < 1 || *row >= kCatalogueRows)
    Fail(kExitBadRow, "the catalogue has rows 0 to 45; give a row from 1 to 45, not " + text);
  return static_cast<int>(*row);
}

// Checks the form and the count but no range, so numbers up to kBeyondAnyRange in size can come
// back.
std::array<int64_t, 5> ParseOrdinalList(const std::string& text) {
  const std::optional<std::vector<int64_t>> numbers = WholeNumbers(text);
  // More than five items fail here with the list of what each position means; one to four get past
  // and are told their count below.
  if (!numbers || numbers->size() > 5)
    Fail(kExitBadOrdinals, "--ordinals takes five whole numbers separated by commas (anchor, value cell, value tag end, "
                           "change cell, change tag end), not \"" + text + "\"");
  if (numbers->size() != 5)
    Fail(kExitBadOrdinals, "--ordinals takes five whole numbers, not " + std::to_string(numbers->size()) + " (\"" + text + "\")");
  std::array<int64_t, 5> ordinals{};
  std::copy(numbers->begin(), numbers->end(), ordinals.begin());
  return ordinals;
}

// Adds the 32-bit check to ParseOrdinalList. The array goes through a vector because WalkCounts
// also serves the text kind's lists of one or two.
std::array<int32_t, 5> ParseOrdinals(const std::string& text) {
  const std::array<int64_t, 5> list = ParseOrdinalList(text);
  const std::vector<int32_t> counts = WalkCounts(text, std::vector<int64_t>(list.begin(), list.end()));
  std::array<int32_t, 5> ordinals{};
  std::copy(counts.begin(), counts.end(), ordinals.begin());
  return ordinals;
}

// The count must match exactly: "3" with a change anchor is refused, and so is "3,1" without one.
// Callers can therefore index the result by withChange alone.
std::vector<int64_t> ParseOccurrenceList(const std::string& text, bool withChange) {
  const std::optional<std::vector<int64_t>> numbers = WholeNumbers(text);
  if (!numbers || numbers->size() != (withChange ? 2u : 1u))
    Fail(kExitBadOrdinals, std::string("--ordinals with --kind text takes the occurrence of each anchor: ") +
                               (withChange ? "V,C (the value's anchor, then the change's)" : "V (one whole number; V,C with --change-anchor)") +
                               ", not \"" + text + "\"");
  return *numbers;
}

std::vector<int32_t> ParseOccurrences(const std::string& text, bool withChange) {
  return WalkCounts(text, ParseOccurrenceList(text, withChange));
}

// Converts to UTF-16 and back and compares: a text that does not survive the round trip unchanged
// is refused. The message shows it escaped, since its bytes may not be printable.
std::string AnchorPiece(const std::string& option, const std::string& text) {
  if (Utf8Of(Utf16Of(text).c_str()) != text)
    Fail(kExitUsage, option + " must be UTF-8 text, not \"" + Escaped(text) + "\"");
  return text;
}

// Both bounds must fit in 32 bits, as the result is narrowed after the range check. A number
// clamped by WholeNumber fails as long as hi is below kBeyondAnyRange.
int32_t ParseInRange(const std::string& option, const std::string& text, int64_t lo, int64_t hi) {
  const std::optional<int64_t> value = WholeNumber(text);
  if (!value || *value < lo || *value > hi)
    Fail(kExitUsage, option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not \"" + text + "\"");
  return static_cast<int32_t>(*value);
}

ScanKind ParseKindOption(const std::string& text) {
  const std::optional<ScanKind> kind = ParseKind(text);
  if (!kind) Fail(kExitUsage, "--kind takes table or trade (0 or 1), or text (2), not \"" + text + "\"");
  return *kind;
}

std::string ParseHostPort(const std::string& option, const std::string& text) {
  if (!IsHostPort(text)) Fail(kExitUsage, option + " takes HOST:PORT, not \"" + text + "\"");
  return text;
}

std::string AddressPiece(const std::string& address) {
  // Read as unsigned: where char is signed, a byte such as 0xC3 would be negative, miss the test
  // for non-ASCII and be reported as a control character.
  for (const unsigned char c : address) {
    if (c >= 0x80)
      Fail(kExitUsage, "--address must be ASCII, as a registry file for every importer holds it: percent-encode each "
                       "other character's UTF-8 bytes (\"\xC3\xA9\" as %C3%A9), not \"" + Escaped(address) + "\"");
    if (c < 0x20 || c == 0x7F) Fail(kExitUsage, "--address holds a control character: \"" + Escaped(address) + "\"");
  }
  return address;
}

std::string CheckAddress(const std::string& address, const char* what) {
  const std::optional<AddressParts> parts = SplitAddress(address);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https"))
    Fail(kExitUsage, std::string(what) + " takes an http:// address or an https:// one, not \"" + address + "\"");
  return address;
}

// The text is passed as an argument and not as the format, so a '%' in it, as in an address with
// %20, prints as it is.
void Warn(const std::string& command, const std::string& text) {
  std::fprintf(stderr, "tickerlet-recipe %s: %s\n", command.c_str(), text.c_str());
}

// One flag has to be shared by all the paths of a command line. The second "-" fails here, before
// a read that would find the input already used up.
void TakeStandardInput(const std::string& path, bool& taken) {
  if (path != "-") return;
  if (taken) Fail(kExitUsage, "standard input (-) can be read once: as the page or as one --overrides file");
  taken = true;
}

// The text in what goes straight before the path in the message, so it ends in a space or is
// empty.
std::string ReadBytes(const std::string& path, const std::string& what) {
  // Binary mode keeps the bytes as stored; a text mode on Windows would turn CR LF into LF and
  // shift every offset.
  std::FILE* f = path == "-" ? stdin : OpenPath(path, "rb");
  if (!f) Fail(kExitUnreadable, "cannot read " + what + path + ": " + std::strerror(errno));
  std::string bytes;
  // A file's size, where it has one, so that the bytes are held once and not in a
  // buffer grown to twice their size.
  if (f != stdin && std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    // Only a hint: the loop below reads until fread gives nothing, so a size of -1 or one that
    // changes meanwhile does not alter the result.
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    // The seek left the position at the end, where the first read would find nothing.
    std::rewind(f);
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  // fread gives 0 at the end and on an error alike; without this test a failed read would pass for
  // a shorter file.
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may set errno itself.
  const int error = errno;
  if (f != stdin) std::fclose(f);
  if (failed) Fail(kExitUnreadable, "cannot read " + what + path + ": " + std::strerror(error));
  return bytes;
}

std::string ReadPage(const std::string& path) { return ReadBytes(path, ""); }

// False means the option is not this group's and nothing was consumed, so the caller can offer it
// to another group. The other groups' Take methods work the same way.
bool OverrideOptions::Take(Options& o) {
  if (o.name() != "--overrides") return false;
  files.push_back(o.Value());
  return true;
}

RowsInUse OverrideOptions::Load(const std::string& command) const {
  if (files.empty()) return RowsInUse();
  // One key takes all the files, so a later file overwrites or deletes values that an earlier one
  // set.
  SettingsKey key;
  // How many entries of the key's growing lists have been printed. The loops go on from there
  // after each file, so a warning appears once and under the name of the file that brought it.
  size_t strays = 0, others = 0, deletions = 0;
  for (const std::string& file : files) {
    const std::string name = file == "-" ? "standard input" : file;
    // A file that fails ends the command before its own warnings are printed; the error already
    // holds the file's name.
    if (const std::optional<std::string> error = key.Import(ReadBytes(file, "the overrides file "), name))
      Fail(kExitUnreadable, "cannot read the overrides file " + *error);
    // These entries carry their file name and line number already, unlike the strays and other
    // keys below.
    for (; deletions < key.deletions().size(); ++deletions) Warn(command, "warning: " + key.deletions()[deletions]);
    for (; strays < key.strays().size(); ++strays)
      Warn(command, "warning: " + name + ": the plug-in reads no value named \"" + Escaped(key.strays()[strays]) +
                        "\" (it reads SourceAddressN, SourceKindN, SourceOrdinalsN, SourceCapN, SourceAnchorN and "
                        "SourceChangeAnchorN, N = 1 to 45)");
    for (; others < key.otherKeys().size(); ++others)
      Warn(command, "warning: " + name + ": [" + EscapedPath(key.otherKeys()[others]) + "] is not the settings key [" +
                        kSettingsKeyPath + "]: the plug-in reads none of its values");
  }
  // Built after the last file, since the pieces of one row may be spread over several files and
  // are checked together.
  RowsInUse rows(key);
  for (int row = 1; row < kCatalogueRows; ++row)
    if (rows[row].Rejected())
      Warn(command, "warning: the plug-in would not take row " + std::to_string(row) + "'s override: " + rows[row].problem +
                        "; it keeps the row built in, and so does this walk");
  return rows;
}

bool RecipeOptions::Take(Options& o) {
  const std::string& n = o.name();
  if (n == "--row") row = ParseRow(o.Value());
  else if (n == "--code") code = o.Value();
  else if (n == "--kind") kind = ParseKindOption(o.Value());
  else if (n == "--ordinals") ordinals = o.Value();
  else if (n == "--anchor" || n == "--change-anchor") {
    // Each repeat adds a part, in the order given; for the options that store a single value, a
    // repeat replaces the one before.
    auto& parts = n == "--anchor" ? anchor : changeAnchor;
    if (!parts) parts.emplace();
    parts->push_back(AnchorPiece(n, o.Value()));
  }
  else if (n == "--cap") cap = ParseInRange(n, o.Value(), 0, kMaxDigitCap);
  else if (n == "--column") column = ParseInRange(n, o.Value(), 0, 3);
  else if (n == "--change" || n == "--no-change") {
    o.NoValue();
    // Three states: left unset, Resolve keeps what the row says; otherwise the last of the two
    // flags wins.
    seeksChange = n == "--change";
  } else {
    return false;
  }
  return true;
}

void RecipeOptions::Validate() const {
  if (cap && column) Fail(kExitUsage, "give --cap or --column, not both");
  // Must come before the next check, which reads the row.
  if (code && !row) Fail(kExitUsage, "--code goes with a stock row (--row 1 to 3)");
  if (code && RowClassOf(*row) != RowClass::Stock)
    Fail(kExitUsage, "--code is for the stock rows 1-3; row " + std::to_string(*row) + " has its own address");
  if (!row && !ordinals) Fail(kExitUsage, "give --row N or --ordinals A,B,C,D,E");
  // With no --kind given, anchors pass here, because the row's override may be of the text kind;
  // Resolve checks that once it knows the rows.
  if (kind && *kind != TextAnchor && (anchor || changeAnchor))
    Fail(kExitUsage, "--anchor and --change-anchor go with --kind text");
  if (ordinals && !(kind == TextAnchor || anchor || changeAnchor)) ParseOrdinals(*ordinals);
}

Recipe RecipeOptions::Resolve(const RowsInUse& rows) const {
  Validate();
  // Without a row the recipe starts blank; Validate has made sure that --ordinals was then given.
  Recipe r = row ? RecipeOf(*row, rows[*row].source, rows[*row].text) : Recipe{};
  // Laid over first, as everything below branches on the resulting kind and not on the option.
  if (kind) r.kind = *kind;
  if (r.kind != TextAnchor && (anchor || changeAnchor))
    Fail(kExitUsage, "--anchor and --change-anchor go with --kind text (or a row whose override is of the text kind)");
  if (r.kind == TextAnchor) {
    // The plug-in's bounds, which mend's check of the stored form says for a file.
    for (const auto* parts : {&anchor, &changeAnchor}) {
      if (!*parts) continue;
      const char* option = parts == &anchor ? "--anchor" : "--change-anchor";
      if ((*parts)->size() > static_cast<size_t>(kAnchorPartsMax))
        Fail(kExitUsage, std::string(option) + " given more than four times: an anchor is one to four parts");
      // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so the two
      // bytes of "\xC3\xA9" count as one.
      for (const std::string& part : **parts)
        if (part.empty() || std::count_if(part.begin(), part.end(), [](char c) { return (c & 0xC0) != 0x80; }) > kAnchorTextMax)
          Fail(kExitUsage, std::string(option) + " \"" + Escaped(part) + "\": each part holds 1-64 characters");
    }
    // The new anchor keeps the occurrence the row already had, so a text row's anchor can be
    // replaced without repeating --ordinals.
    if (anchor) r.text.value = MakeAnchor(*anchor, r.text.value.occurrence);
    if (changeAnchor) r.text.change = MakeAnchor(*changeAnchor, r.text.change.occurrence);
    if (r.text.value.length == 0) Fail(kExitUsage, "--kind text needs --anchor TEXT: the text right before the value");
    if (ordinals) {
      // Whether "V" or "V,C" is expected depends on the merged recipe: a change anchor that comes
      // from the row's override asks for C as well.
      const std::vector<int32_t> o = ParseOccurrences(*ordinals, r.text.change.length > 0);
      r.text.value.occurrence = o[0];
      if (o.size() > 1) r.text.change.occurrence = o[1];
    } else if (r.text.value.occurrence == 0 || (r.text.change.length > 0 && r.text.change.occurrence == 0)) {
      Fail(kExitUsage, "--kind text needs --ordinals V (or V,C with --change-anchor): which occurrence of each anchor");
    }
  } else if (ordinals) {
    const std::array<int32_t, 5> five = ParseOrdinals(*ordinals);
    std::copy(five.begin(), five.end(), r.ordinals);
  }
  if (cap) r.cap = *cap;
  // Validate refuses --cap together with --column, so this replaces only the row's own cap. Unlike
  // --cap, --column alone does not mark the recipe as overridden below.
  if (column) r.cap = DigitCapForColumn(*column);
  if (seeksChange) r.seeksChange = *seeksChange;
  // A recipe given on the command line is one a mend would store: the plug-in takes
  // only numbers from it.
  if (kind || ordinals || anchor || changeAnchor || cap) r.text.overridden = true;
  return r;
}

bool DownloadOptions::Take(Options& o) {
  const std::string& n = o.name();
  // Asked before any value is read, so an option that is unavailable is refused with its reason
  // even when its value is missing.
  if (const char* why = UnavailableOption(n)) Fail(kExitUsage, why);
  if (n == "--proxy") fetch.proxy = ParseHostPort(n, o.Value());
  else if (n == "--connect-to") fetch.connectTo = ParseHostPort(n, o.Value());
  else if (n == "--timeout") fetch.stallSeconds = ParseInRange(n, o.Value(), 1, 3600);
  else if (n == "--cacert") fetch.caFile = o.Value();
  else if (n == "--system-proxy") {
    o.NoValue();
    fetch.systemProxy = true;
  } else return false;
  return true;
}

// Reads the whole file just for the failure it may raise; the bytes are dropped.
void DownloadOptions::CheckFiles() const {
  if (fetch.caFile) ReadBytes(*fetch.caFile, "the CA file ");
}

Connection DownloadOptions::Choose() const {
  // Checked here and not in Take, since the two options may come in either order.
  if (fetch.proxy && fetch.systemProxy) Fail(kExitUsage, "give --proxy HOST:PORT or --system-proxy, not both");
  return ChooseConnection(fetch);
}

}  // namespace recipe
