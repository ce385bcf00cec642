// tickerlet-recipe's commands: explain, find, fetch, check and mend, their options and texts.
#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <array>
#include <optional>
#include <string_view>

#include "explain.h"
#include "fetch.h"
#include "find.h"
#include "json.h"
#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "overrides.h"
#include "page_text.h"
#include "recipe.h"
#include "version.h"

namespace recipe {

namespace {

constexpr const char* kMainHelp = R"(usage: tickerlet-recipe COMMAND [OPTIONS]

Reads quote pages as the plug-in reads them: chunk after chunk of at most 100000 bytes,
each walked from the top with a recipe of counts (the n-th "<table" or "Last T" anchor,
then the n-th "<td", then the n-th '>'; the number follows). For whoever keeps the
catalogue of recipes working when a quote site changes its pages.

Commands:
  explain  every step of a recipe's walk over a page file: what it counts, where it cuts,
           where and why it stops
  find     the recipes that cut a given value (and change) from a page file, simplest
           first; with --mend N the best one as a registry file for row N
  fetch    downloads a catalogue row's page as the plug-in does and explains it
  check    downloads every catalogue row's page (1-45): whole, broken or failed, one
           line each
  mend     prints the registry file of a row's source override (or of its removal): a
           broken row mended without a new build of the plug-in
  help [COMMAND]   this text, or a command's (also: COMMAND --help)
  --version        prints "tickerlet-recipe VERSION"

Source overrides are registry values under HKEY_CURRENT_USER\Software\Morvek\Tickerlet
(SourceAddressN, SourceKindN, SourceOrdinalsN, SourceCapN for row N) that the plug-in
lays over a built-in row at its settings load, taking each row's override whole or not
at all. mend writes them as a file for reg import; explain, fetch and check take such
files with --overrides FILE and walk each row as the plug-in would after importing them
(an override it would not take is reported on standard error, and the row walked built
in); find --mend N prints its best recipe as such a file.

Every command takes --json: one JSON document on standard output instead of the text.
In it, texts taken from a page (excerpts, values, changes) are byte strings: printable
ASCII stands for itself and any other byte for the code point of its number ("\u00e9" is
the byte 0xE9), so that each code point is one byte of the page.

Exit status:
  0  explain, fetch: the recipe completes; find: a recipe was found; check: every row is
     whole; mend: the file was printed
  1  explain, fetch: the recipe completes in no chunk; find: no recipe cuts the texts;
     check: some row's recipe does not complete on its page (and every download worked)
  2  bad usage: unknown command or option, a missing or bad value
  3  bad row: not a whole number from 1 to 45 (row 0, "No Display", fetches nothing)
  4  bad ordinal list: not five whole numbers separated by commas
  5  the page file cannot be read, nor an --overrides or --cacert file; or an
     --overrides file is not a registry file as reg import reads it (FILE:LINE: why)
  6  a download failed: no connection, a time-out, a TLS or certificate failure (check:
     any row's). A status outside 200-299 is no failure: the plug-in walks that body too
  7  mend, find --mend: the plug-in would not take this override (its own check names
     the value and why)
)";

constexpr const char* kExplainHelp = R"(usage: tickerlet-recipe explain [--row N [--code C] [--overrides FILE]...] [--kind K]
                                [--ordinals A,B,C,D,E] [--cap C | --column N]
                                [--change | --no-change] [--json] PAGE

Walks PAGE (a file, or - for standard input) as the plug-in does, chunk by chunk of at
most 100000 bytes, each from the start of the recipe and ended by a 0 byte, and prints
every step that counts: each anchor, <td and '>' counted (its count of the ordinal, byte
offset in the page, line, column (in bytes), and an excerpt with the counted bytes in
[ ]; '[', ']' and '\' of the page show as \[, \], \\, control bytes and bytes that
form no whole UTF-8 character as \xNN); then the value and change cut (what the cap
keeps and drops, and what the forward move to the number passed over), or where and why
the walk stopped: the chunk ended before an ordinal was reached, before the number, or
the change cell held no number (the change reads "-" and the plug-in reads no further
chunk).

Options:
  --row N             catalogue row 1-45: its kind, ordinals, cap and class
  --code C            stock rows 1-3: the code, for the address the row fetches with it
  --overrides FILE    a registry file of source overrides, as mend writes it (- for
                      standard input); repeatable, later files win value by value. Row
                      N is the row the plug-in holds after importing them: its override
                      taken whole, or not at all (said on standard error)
  --kind K            table (a "<table" tag, letters in any case) or trade (the text
                      "Last T"); also 0 or 1 as in the catalogue
  --ordinals A,B,C,D,E  anchor, value cell, value tag end, change cell, change tag end
  --cap C             most bytes kept of the value and the change, 0-9. Default: the
                      row's; 9 for the stock rows (their widest column) and without a row
  --column N          a stock slot's "Column:" choice 0-3, as the cap 6, 7, 8 or 9
  --change            the walk goes on from the value to the change (default without a
                      row, and for stock and index rows 1-17)
  --no-change         the walk stops at the value (rate rows 18-45)
  --json              one JSON document on standard output
With --row, the other options override the row's fields. Without --row, --ordinals is
needed; the kind defaults to table.

Exit status: 0 when a chunk's walk completes, 1 when none does, 2 bad usage, 3 bad row,
4 bad ordinal list, 5 unreadable page file, or an --overrides file unreadable or
malformed. An override the plug-in would not take is no error: it is reported and the
row walked built in, as the plug-in would.
)";

constexpr const char* kFindHelp = R"(usage: tickerlet-recipe find --value TEXT [--change TEXT] [--kind K] [--limit N]
                             [--json] PAGE
       tickerlet-recipe find --value TEXT [--change TEXT] [--kind K] --mend N
                             [--address URL] [--json] PAGE

Lists the recipes (kind, the five ordinals, cap) with which the plug-in's walk over PAGE
(a file, or - for standard input) leaves the slot with exactly these texts: for mending
a catalogue row after a site changed its pages. TEXT is what the slot shows: the bytes
the walk keeps, after the forward move to the first digit or '.' (for a change: digit,
sign or '.'), up to the first '<' (for a change: '<' or '('), cut at the cap. A change of
"-" also finds the empty change cell. Without --change the recipes seek no change (rate
rows); their change ordinals are 0. A recipe is listed when the slot ends with exactly
these texts after the whole page, and one chunk's walk cut both.

Simplest first: the smallest sum of the five ordinals, then the smallest largest
ordinal, then ordinal by ordinal (anchor, value cell, value tag end, change cell, change
tag end), then "<table" anchors before "Last T". Each recipe is shown with the range of
caps that cut the texts exactly, as options for explain, and with where the texts start.

The search starts from the places where the texts can be cut and the tag ends whose
forward move lands there, not from ordinal combinations, and checks every recipe it
reports with the plug-in's walk over the whole page.

Options:
  --value TEXT        the value as the slot shows it (1-9 bytes)
  --change TEXT       the change as the slot shows it (1-9 bytes)
  --kind K            only recipes with this anchor: table or trade (0 or 1)
  --limit N           at most N recipes (default 20)
  --mend N            instead of the list, the best (first) recipe as the registry file
                      of row N's source override, as mend prints it: its kind and
                      ordinals, and for rows 4-45 a cap (the row's own when that cuts
                      the texts exactly, else the nearest that does; rows 1-3 take
                      theirs from the slot's "Column:" choice). The row's address stays
                      as it is. Rows 1-17 seek a change: give --change; rate rows 18-45
                      take none
  --address URL       with --mend: the file also stores this address, as mend --address
  --json              one JSON document on standard output

Exit status: 0 when a recipe was found (with --mend: the file was printed), 1 when none
cuts the texts (with --mend: no file), 2 bad usage (also a text no walk can cut: it must
start with a digit or '.', hold no '<', and so on), 3 bad row (--mend), 5 unreadable page
file, 7 (--mend) the plug-in would not take the override.
)";

constexpr const char* kFetchHelp = R"(usage: tickerlet-recipe fetch --row N [--code C] [--address URL] [--overrides FILE]...
                              [--proxy HOST:PORT] [--connect-to HOST:PORT] [--cacert FILE]
                              [--timeout S] [--save FILE] [recipe options] [--json]

Downloads row N's page with the GET the plug-in sends, then explains it as explain does.
The request: the row's address (for stock rows 1-3 followed by the code, percent-encoded
as the plug-in does it, within its 100-unit address buffer), user agent "tickerlet",
Accept */*, the request target exactly as the plug-in sends it (path and query, an empty
"?" kept, a "#" fragment dropped; for http:// through a proxy the absolute address, for
https:// a CONNECT tunnel); http:// or https://, the server's certificate and its host
name checked against the system's CAs (or --cacert's); redirects are followed (at most 5).
As the plug-in does, the body of an answer of any status is walked (the status is
shown), and a body that ends before its announced length is walked as far as it came.

Options:
  --row N             catalogue row 1-45 (required)
  --code C            stock rows 1-3: the stock code (default: none)
  --address URL       fetch this address instead of the row's, still with the row's recipe
  --overrides FILE    registry files of source overrides, as for explain: the row's
                      address and recipe are those the plug-in holds after importing them
  --proxy HOST:PORT   through this HTTP proxy (default: straight to the site)
  --connect-to HOST:PORT   connect here whatever the address's host (a mirror, a test server)
  --cacert FILE       https://: trust the CA certificates of this PEM file instead of
                      the system's (a private CA); the checks stay on
  --timeout S         seconds without data before the download fails (default 30); the
                      connection itself may take 60 s
  --save FILE         also write the body as it came to FILE, for find and explain
  --kind, --ordinals, --cap, --column, --change, --no-change   override the row's recipe,
                      as for explain
  --json              one JSON document on standard output

Exit status: 0 when a chunk's walk completes, 1 when none does, 2 bad usage (also a code
whose address does not fit the plug-in's buffer), 3 bad row, 4 bad ordinal list, 5 an
--overrides or --cacert file unreadable, or an --overrides file malformed, or the --save
file cannot be written, 6 the
download failed (no connection, time-out, a TLS or certificate failure, more than 5
redirects, a page over 64 MiB).
)";

constexpr const char* kCheckHelp = R"(usage: tickerlet-recipe check [--overrides FILE]... [--proxy HOST:PORT]
                              [--connect-to HOST:PORT] [--cacert FILE] [--timeout S]
                              [--code-jp C] [--code-us C] [--code-de C] [--json]

The catalogue's health check: downloads the page of every row 1-45 as fetch does and
walks it with the row's recipe. One line per row: the value and change it finds (the
row is whole), or that the recipe completes in no chunk and where the walk got furthest,
or that it cuts a text with no number's shape (digits, the separators . , ' and
spaces, a sign in front, a % behind) (broken), or the download's failure (failed); a status outside 200-299 and a body cut
short are shown, and the body walked all the same, as the plug-in walks it. Then a
summary: "45 rows: 40 whole, 3 broken, 2 failed". The stock rows use the widest
column's cap, 9.

Options:
  --overrides FILE    registry files of source overrides, as for explain: each row is
                      downloaded and walked as the plug-in holds it after importing them
                      (its line says so), or built in when it would not take the override
  --proxy HOST:PORT, --connect-to HOST:PORT, --cacert FILE, --timeout S   as for fetch
  --code-jp C         the stock code of row 1 (default 7203)
  --code-us C         the stock code of row 2 (default MSFT)
  --code-de C         the stock code of row 3 (default SIE)
  --json              one JSON document on standard output

Exit status: 0 when every row is whole, 1 when a row is broken and every download
worked, 6 when a download failed, 2 bad usage, 5 an --overrides or --cacert file
unreadable, or an --overrides file malformed.
)";

constexpr const char* kMendHelp = R"(usage: tickerlet-recipe mend --row N [--address URL] [--kind K] [--ordinals A,B,C,D,E]
                             [--cap C] [--json]
       tickerlet-recipe mend --row N --remove [--json]

Prints on standard output a registry file that stores row N's source override, for
"reg import FILE" on Windows or Wine, or a device's registry editor: the values
SourceAddressN, SourceKindN, SourceOrdinalsN and SourceCapN under
HKEY_CURRENT_USER\Software\Morvek\Tickerlet, those given here. The plug-in reads them
at its next settings load and lays them over the built-in row, taking the override
whole or not at all; pieces not given stay built in. The pieces are checked with the
plug-in's own check before the file is printed, so that the file holds an override the
plug-in takes. With --remove the file deletes all four values: the row is read built in
again. Give at least one piece, or --remove.

The file is ASCII with CRLF line ends: "Windows Registry Editor Version 5.00", a blank
line, ; comments naming the row and what each value means, the key line, then one line
per value ("SourceAddressN"="...", with \ and " escaped by a backslash;
"SourceCapN"=dword:00000009; "SourceKindN"=- to delete).

explain, fetch and check read such files with --overrides FILE, and the same syntax in
general, as reg import reads it: ASCII, or UTF-16LE after its byte order mark; CRLF or
LF; the header line (or REGEDIT4), blank lines, ; comments, [KEY] and [-KEY] lines,
"Name"="text" (with \\ and \"), "Name"=dword:XXXXXXXX, "Name"=hex(N):bytes (lines
continued with \), "Name"=-. Only the values of the key above count. A file that does
not read so is refused (exit 5, "FILE:LINE: why"), and so is an override's text outside
ASCII in an 8-bit file (the importer would read it in the machine's code page).

Options:
  --row N             catalogue row 1-45
  --address URL       http:// or https://, in ASCII (percent-encode other characters);
                      rows 1-3: the prefix the slot's code is appended to, at most 65
                      characters; rows 4-45: the page's address, at most 199
  --kind K            table (a "<table" tag) or trade (the text "Last T"); also 0 or 1.
                      Written as "table" or "trade"
  --ordinals A,B,C,D,E  anchor, value cell, value tag end, change cell, change tag end:
                      each 1-100000, the change cell from 0, and on the rate rows 18-45
                      (which read no change) the change tag end from 0 too
  --cap C             rows 4-45: the most bytes kept of the value and the change, 1-9
                      (rows 1-3 take their cap from the slot's "Column:" choice)
  --remove            the file deletes the row's override
  --json              one JSON document: the row, the values and the file's text

Exit status: 0 the file was printed, 2 bad usage (no piece, --remove with a piece, a
kind other than table or trade, a cap that is no whole number, an address outside
ASCII or with control characters), 3 bad row, 4 bad ordinal list (not five whole
numbers), 7 the plug-in would not take this override: the message names the value and
why (an address that is not http:// or https:// or too long, an ordinal or cap out of
range, a cap on a stock row).
)";

struct Failure {
  int status;
  std::string message;
};

[[noreturn]] void Fail(int status, const std::string& message) { throw Failure{status, message}; }

void Out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The options of one command line: --name VALUE, --name=VALUE, flags, positionals.
class Options {
 public:
  Options(const std::vector<std::string>& args, size_t from) : args_(args), i_(from) {}

  // The next option name ("--row"), or "" for a positional (then in positional()).
  bool Next() {
    if (i_ >= args_.size()) return false;
    const std::string& a = args_[i_++];
    inline_.reset();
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
  const std::string& name() const { return name_; }
  const std::string& positional() const { return positional_; }
  std::string Value() {
    if (inline_) return *inline_;
    if (i_ >= args_.size()) Fail(kExitUsage, name_ + " needs a value");
    return args_[i_++];
  }
  void NoValue() const {
    if (inline_) Fail(kExitUsage, name_ + " takes no value");
  }

 private:
  const std::vector<std::string>& args_;
  size_t i_;
  std::string name_, positional_;
  std::optional<std::string> inline_;
};

std::optional<int64_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -value : value;
}

int ParseRow(const std::string& text, const char* option = "--row") {
  const std::optional<int64_t> row = WholeNumber(text);
  if (!row) Fail(kExitBadRow, std::string(option) + " takes a catalogue row from 1 to 45, not \"" + text + "\"");
  if (*row == 0) Fail(kExitBadRow, "row 0 is \"No Display\": it fetches nothing; give a row from 1 to 45");
  if (*row < 1 || *row >= kCatalogueRows)
    Fail(kExitBadRow, "the catalogue has rows 0 to 45; give a row from 1 to 45, not " + text);
  return static_cast<int>(*row);
}

std::array<int32_t, 5> ParseOrdinals(const std::string& text) {
  std::array<int32_t, 5> ordinals{};
  size_t start = 0, n = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view item = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::optional<int64_t> value = WholeNumber(item);
    if (n == 5 || !value || *value < INT32_MIN || *value > INT32_MAX)
      Fail(kExitBadOrdinals, "--ordinals takes five whole numbers separated by commas (anchor, value cell, value tag end, "
                             "change cell, change tag end), not \"" + text + "\"");
    ordinals[n++] = static_cast<int32_t>(*value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (n != 5)
    Fail(kExitBadOrdinals, "--ordinals takes five whole numbers, not " + std::to_string(n) + " (\"" + text + "\")");
  return ordinals;
}

int32_t ParseInRange(const std::string& option, const std::string& text, int64_t lo, int64_t hi) {
  const std::optional<int64_t> value = WholeNumber(text);
  if (!value || *value < lo || *value > hi)
    Fail(kExitUsage, option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not \"" + text + "\"");
  return static_cast<int32_t>(*value);
}

ScanKind ParseKindOption(const std::string& text) {
  const std::optional<ScanKind> kind = ParseKind(text);
  if (!kind) Fail(kExitUsage, "--kind takes table or trade (0 or 1), not \"" + text + "\"");
  return *kind;
}

std::string ParseHostPort(const std::string& option, const std::string& text) {
  if (!IsHostPort(text)) Fail(kExitUsage, option + " takes HOST:PORT, not \"" + text + "\"");
  return text;
}

void Warn(const std::string& command, const std::string& text) {
  std::fprintf(stderr, "tickerlet-recipe %s: %s\n", command.c_str(), text.c_str());
}

// Standard input is read at most once: as the page or as one --overrides file.
void TakeStandardInput(const std::string& path, bool& taken) {
  if (path != "-") return;
  if (taken) Fail(kExitUsage, "standard input (-) can be read once: as the page or as one --overrides file");
  taken = true;
}

std::string ReadBytes(const std::string& path, const std::string& what) {
  std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) Fail(kExitUnreadable, "cannot read " + what + path + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  if (f != stdin) std::fclose(f);
  if (failed) Fail(kExitUnreadable, "cannot read " + what + path + ": " + std::strerror(error));
  return bytes;
}

std::string ReadPage(const std::string& path) { return ReadBytes(path, ""); }

// The --overrides files of a command line, and the rows in use after importing them.
struct OverrideOptions {
  std::vector<std::string> files;

  bool Take(Options& o) {
    if (o.name() != "--overrides") return false;
    files.push_back(o.Value());
    return true;
  }

  // Imports the files in order, then builds every row as the plug-in's settings load
  // does; what the plug-in would pass over or not take goes to standard error.
  RowsInUse Load(const std::string& command) const {
    if (files.empty()) return RowsInUse();
    SettingsKey key;
    size_t strays = 0;
    for (const std::string& file : files) {
      const std::string name = file == "-" ? "standard input" : file;
      if (const std::optional<std::string> error = key.Import(ReadBytes(file, "the overrides file "), name))
        Fail(kExitUnreadable, "cannot read the overrides file " + *error);
      for (; strays < key.strays().size(); ++strays)
        Warn(command, "warning: " + name + ": the plug-in reads no value named \"" + key.strays()[strays] +
                          "\" (it reads SourceAddressN, SourceKindN, SourceOrdinalsN and SourceCapN, N = 1 to 45)");
    }
    RowsInUse rows(key);
    for (int row = 1; row < kCatalogueRows; ++row)
      if (rows[row].Rejected())
        Warn(command, "warning: the plug-in would not take row " + std::to_string(row) + "'s override: " + rows[row].problem +
                          "; it keeps the row built in, and so does this walk");
    return rows;
  }
};

// The recipe options shared by explain and fetch.
struct RecipeOptions {
  std::optional<int> row;
  std::optional<std::string> code;
  std::optional<ScanKind> kind;
  std::optional<std::array<int32_t, 5>> ordinals;
  std::optional<int32_t> cap, column;
  std::optional<bool> seeksChange;

  bool Take(Options& o) {
    const std::string& n = o.name();
    if (n == "--row") row = ParseRow(o.Value());
    else if (n == "--code") code = o.Value();
    else if (n == "--kind") kind = ParseKindOption(o.Value());
    else if (n == "--ordinals") ordinals = ParseOrdinals(o.Value());
    else if (n == "--cap") cap = ParseInRange(n, o.Value(), 0, kMaxDigitCap);
    else if (n == "--column") column = ParseInRange(n, o.Value(), 0, 3);
    else if (n == "--change" || n == "--no-change") {
      o.NoValue();
      seeksChange = n == "--change";
    } else {
      return false;
    }
    return true;
  }

  void Validate() const {
    if (cap && column) Fail(kExitUsage, "give --cap or --column, not both");
    if (code && !row) Fail(kExitUsage, "--code goes with a stock row (--row 1 to 3)");
    if (code && RowClassOf(*row) != RowClass::Stock)
      Fail(kExitUsage, "--code is for the stock rows 1-3; row " + std::to_string(*row) + " has its own address");
    if (!row && !ordinals) Fail(kExitUsage, "give --row N or --ordinals A,B,C,D,E");
  }

  // The row's recipe as the plug-in holds the row, with the options laid over it.
  Recipe Resolve(const RowsInUse& rows) const {
    Validate();
    Recipe r = row ? RecipeOf(*row, rows[*row].source) : Recipe{};
    if (kind) r.kind = *kind;
    if (ordinals) std::copy(ordinals->begin(), ordinals->end(), r.ordinals);
    if (cap) r.cap = *cap;
    if (column) r.cap = CapOfColumn(*column);
    if (seeksChange) r.seeksChange = *seeksChange;
    return r;
  }
};

std::string Quote(std::string_view bytes) { return "\"" + Escaped(bytes) + "\""; }

// A row's line head for the terminal: "row  4 Indexes:Nikkei".
std::string RowName(int row) {
  char head[16];
  std::snprintf(head, sizeof head, "row %2d ", row);
  return head + RowLabel(row);
}

void SourceJson(JsonWriter& json, int row, const std::optional<std::string>& code, const std::optional<std::string>& address,
                const RowInUse& inUse) {
  json.Key("source").BeginObject().Key("row").Int(row).Key("label").String(RowLabel(row)).Key("title").String(RowTitle(row));
  json.Key("code");
  code ? json.String(*code) : json.Null();
  json.Key("address");
  address ? json.String(*address) : json.Null();
  const std::optional<AddressParts> parts = address ? SplitAddress(*address) : std::nullopt;
  json.Key("target");
  parts ? json.String(parts->target) : json.Null();
  OverrideJson(json, inUse);
  json.EndObject();
}

// ---- explain -------------------------------------------------------------------------

int Explain(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  RecipeOptions ro;
  OverrideOptions ov;
  std::optional<std::string> path;
  while (o.Next()) {
    if (o.name().empty()) {
      if (path) Fail(kExitUsage, "explain reads one page; \"" + o.positional() + "\" is one too many");
      path = o.positional();
    } else if (o.name() == "--json") {
      o.NoValue();
    } else if (!ro.Take(o) && !ov.Take(o)) {
      Fail(kExitUsage, "explain has no option " + o.name());
    }
  }
  ro.Validate();
  if (!ov.files.empty() && !ro.row) Fail(kExitUsage, "--overrides goes with --row N: the row walked as the plug-in holds it");
  if (!path) Fail(kExitUsage, "explain needs a PAGE (a file, or - for standard input)");
  bool stdinTaken = false;
  for (const std::string& f : ov.files) TakeStandardInput(f, stdinTaken);
  TakeStandardInput(*path, stdinTaken);
  const RowsInUse rows = ov.Load("explain");
  const Recipe recipe = ro.Resolve(rows);
  const PageText page(ReadPage(*path));
  const Explanation e = Explain(page, recipe);
  std::optional<std::string> address;
  if (ro.row) address = AddressOf(*ro.row, rows[*ro.row].source, ro.code.value_or(""));
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("explain").Key("page").String(*path);
    if (ro.row) {
      SourceJson(j, *ro.row, ro.code, address, rows[*ro.row]);
    } else {
      j.Key("source").Null();
    }
    ExplanationJson(j, page, e);
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    std::string head;
    if (ro.row) {
      const QuoteSource& source = rows[*ro.row].source;
      head = RowName(*ro.row);
      if (!RowTitle(*ro.row).empty()) head += " \"" + RowTitle(*ro.row) + "\"";
      head += OverrideMark(rows[*ro.row]);
      if (RowClassOf(*ro.row) == RowClass::Stock && !ro.code)
        head += ", address " + *AddressOf(*ro.row, source, "") + "CODE";
      else if (address)
        head += ", address " + *address;
      else
        head += ": with this code the address does not fit the plug-in's 100-unit buffer; it fetches nothing";
      head += "\n";
    }
    Out(head + "page: " + *path + "\n" + ExplanationText(page, e));
  }
  return e.complete ? kExitDone : kExitNegative;
}

// ---- mend ----------------------------------------------------------------------------

// The pieces of an override as given on a command line.
struct MendPieces {
  std::optional<std::string> address;
  std::optional<ScanKind> kind;
  std::optional<std::array<int32_t, 5>> ordinals;
  std::optional<uint32_t> cap;

  bool Any() const { return address || kind || ordinals || cap; }
};

std::string AddressPiece(const std::string& address) {
  for (const unsigned char c : address) {
    if (c >= 0x80)
      Fail(kExitUsage, "--address must be ASCII, as a registry file for every importer holds it: percent-encode each "
                       "other character's UTF-8 bytes (\"\xC3\xA9\" as %C3%A9), not \"" + Escaped(address) + "\"");
    if (c < 0x20 || c == 0x7F) Fail(kExitUsage, "--address holds a control character: \"" + Escaped(address) + "\"");
  }
  return address;
}

// The values the registry stores for the pieces: texts as REG_SZ, the cap as REG_DWORD.
MendValues ValuesOf(const MendPieces& p) {
  MendValues v;
  if (p.address) v[OverrideAddress] = TextValue(Utf16Of(*p.address));
  if (p.kind) v[OverrideKind] = TextValue(OverrideKindText(*p.kind));
  if (p.ordinals) {
    std::string text;
    for (size_t k = 0; k < 5; ++k) text += (k ? "," : "") + std::to_string((*p.ordinals)[k]);
    v[OverrideOrdinals] = TextValue(Utf16Of(text));
  }
  if (p.cap) v[OverrideCap] = NumberValue(*p.cap);
  return v;
}

// The plug-in's own check of the values as stored: exits 7 when it would not take them.
void CheckMend(int row, const MendValues& values) {
  StoredValue stored[kOverridePieceCount];
  StoredPieces(values, stored);
  const RowInUse r = CheckRow(row, stored);
  if (r.Rejected()) Fail(kExitRejected, "the plug-in would not take this override: " + r.problem);
}

// The mend document's members: the row, the values, the file.
void MendJson(JsonWriter& j, int row, const MendValues* values, const std::string& file) {
  j.Key("row").Int(row).Key("label").String(RowLabel(row)).Key("title").String(RowTitle(row));
  j.Key("remove").Bool(values == nullptr).Key("values").BeginArray();
  for (int p = 0; p < kOverridePieceCount; ++p) {
    const std::string name = OverrideName(static_cast<OverridePiece>(p), row);
    if (!values) {
      j.BeginObject().Key("name").String(name).Key("delete").Bool(true).EndObject();
      continue;
    }
    const std::optional<RegistryValue>& v = (*values)[static_cast<size_t>(p)];
    if (!v) continue;
    j.BeginObject().Key("name").String(name);
    if (v->type == kRegistryNumber) {
      j.Key("type").String("REG_DWORD").Key("number").Int(NumberOf(*v));
    } else {
      std::string text;
      for (size_t i = 0; i + 1 < v->data.size() && v->data[i] != 0; i += 2) text += static_cast<char>(v->data[i]);
      j.Key("type").String("REG_SZ").Key("text").String(text);
    }
    j.EndObject();
  }
  j.EndArray().Key("file").String(file);
}

int Mend(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  std::optional<int> row;
  MendPieces pieces;
  bool remove = false;
  while (o.Next()) {
    const std::string& n = o.name();
    if (n.empty()) Fail(kExitUsage, "mend reads no page; \"" + o.positional() + "\" is not an option");
    if (n == "--json") {
      o.NoValue();
    } else if (n == "--row") {
      row = ParseRow(o.Value());
    } else if (n == "--address") {
      pieces.address = AddressPiece(o.Value());
    } else if (n == "--kind") {
      pieces.kind = ParseKindOption(o.Value());
    } else if (n == "--ordinals") {
      pieces.ordinals = ParseOrdinals(o.Value());
    } else if (n == "--cap") {
      // Any number a REG_DWORD holds; the plug-in's check says which it takes.
      pieces.cap = static_cast<uint32_t>(ParseInRange(n, o.Value(), 0, 0xFFFFFFFFLL));
    } else if (n == "--remove") {
      o.NoValue();
      remove = true;
    } else {
      Fail(kExitUsage, "mend has no option " + n);
    }
  }
  if (!row) Fail(kExitUsage, "mend needs --row N (1 to 45)");
  if (remove && pieces.Any()) Fail(kExitUsage, "--remove deletes the whole override; give it no --address, --kind, --ordinals or --cap");
  if (!remove && !pieces.Any()) Fail(kExitUsage, "give at least one of --address, --kind, --ordinals and --cap, or --remove");
  const MendValues values = ValuesOf(pieces);
  if (!remove) CheckMend(*row, values);
  const std::string file = remove ? RemoveFile(*row) : MendFile(*row, values);
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("mend");
    MendJson(j, *row, remove ? nullptr : &values, file);
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    Out(file);
  }
  return kExitDone;
}

// ---- find ----------------------------------------------------------------------------

// The registry file of row's override with the found recipe (and the address given).
int FindMend(int row, const FindQuery& q, const FindResult& r, const std::optional<std::string>& address,
             const std::string& path, bool json) {
  if (r.recipes.empty()) {
    std::fprintf(stderr, "tickerlet-recipe find: no recipe cuts these texts: no file for row %d\n", row);
    if (json) {
      JsonWriter j;
      j.BeginObject().Key("command").String("find").Key("mend").Int(row).Key("recipe").Null().Key("file").Null().EndObject();
      Out(j.str() + "\n");
    }
    return kExitNegative;
  }
  const FoundRecipe& best = r.recipes.front();
  MendPieces pieces;
  pieces.address = address;
  pieces.kind = best.recipe.kind;
  pieces.ordinals.emplace();
  std::copy(std::begin(best.recipe.ordinals), std::end(best.recipe.ordinals), pieces.ordinals->begin());
  std::vector<std::string> notes;
  std::string texts = "value " + Quote(q.value);
  if (q.change) texts += ", change " + Quote(*q.change);
  notes.push_back("Found by tickerlet-recipe find in " + path + ": the simplest recipe that cuts " + texts + ".");
  const std::string caps = std::to_string(best.recipe.cap) + "-" + std::to_string(best.capMax);
  if (RowClassOf(row) == RowClass::Stock) {
    notes.push_back("The cap is the slot's \"Column:\" choice (0-3: caps 6-9); caps " + caps + " cut these texts exactly.");
  } else {
    // The row's own cap when it cuts the texts exactly, else the nearest that does.
    const int32_t own = kBuiltInCatalogue[row].digitCap;
    pieces.cap = static_cast<uint32_t>(std::clamp(own, best.recipe.cap, best.capMax));
    notes.push_back("Caps " + caps + " cut these texts exactly; the row's own cap is " + std::to_string(own) + ".");
  }
  const MendValues values = ValuesOf(pieces);
  CheckMend(row, values);
  const std::string file = MendFile(row, values, notes);
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("find").Key("mend").Int(row).Key("recipe");
    RecipeJson(j, best.recipe);
    MendJson(j, row, &values, file);
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    Out(file);
  }
  return kExitDone;
}

int Find(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  FindQuery q;
  bool haveValue = false;
  std::optional<std::string> path, address;
  std::optional<int> mend;
  while (o.Next()) {
    const std::string& n = o.name();
    if (n.empty()) {
      if (path) Fail(kExitUsage, "find reads one page; \"" + o.positional() + "\" is one too many");
      path = o.positional();
    } else if (n == "--value") {
      q.value = o.Value();
      haveValue = true;
    } else if (n == "--change") {
      q.change = o.Value();
    } else if (n == "--kind") {
      q.kind = ParseKindOption(o.Value());
    } else if (n == "--limit") {
      q.limit = static_cast<size_t>(ParseInRange(n, o.Value(), 1, 100000));
    } else if (n == "--mend") {
      mend = ParseRow(o.Value(), "--mend");
    } else if (n == "--address") {
      address = AddressPiece(o.Value());
    } else if (n == "--json") {
      o.NoValue();
    } else {
      Fail(kExitUsage, "find has no option " + n);
    }
  }
  if (!haveValue) Fail(kExitUsage, "find needs --value TEXT");
  if (const std::optional<std::string> why = ImpossibleQuery(q))
    Fail(kExitUsage, "no walk can cut these texts: " + *why);
  if (address && !mend) Fail(kExitUsage, "--address goes with --mend N: the address the file stores for row N");
  if (mend && RowSeeksChange(*mend) && !q.change)
    Fail(kExitUsage, "row " + std::to_string(*mend) + " reads a change after the value (rows 1-17): give --change TEXT too");
  if (mend && !RowSeeksChange(*mend) && q.change)
    Fail(kExitUsage, "row " + std::to_string(*mend) + " is a rate row: it reads no change; give no --change");
  if (!path) Fail(kExitUsage, "find needs a PAGE (a file, or - for standard input)");
  if (mend) q.limit = 1;
  const PageText page(ReadPage(*path));
  const FindResult r = FindRecipes(page, q);
  if (mend) return FindMend(*mend, q, r, address, *path, json);

  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("find").Key("page").String(*path).Key("bytes").Int(static_cast<int64_t>(page.size()));
    j.Key("value").Bytes(q.value).Key("change");
    q.change ? j.Bytes(*q.change) : j.Null();
    j.Key("kind");
    q.kind ? j.String(KindName(*q.kind)) : j.Null();
    j.Key("limit").Int(static_cast<int64_t>(q.limit)).Key("recipes").BeginArray();
    for (const FoundRecipe& f : r.recipes) {
      const PageText::Position v = page.PositionOf(f.valueOffset);
      j.BeginObject().Key("kind").String(KindName(f.recipe.kind)).Key("ordinals").BeginArray();
      for (int32_t x : f.recipe.ordinals) j.Int(x);
      j.EndArray().Key("cap").Int(f.recipe.cap).Key("cap_max").Int(f.capMax).Key("sum").Int(f.sum);
      j.Key("seeks_change").Bool(f.recipe.seeksChange);
      j.Key("value_at").BeginObject().Key("offset").Int(f.valueOffset).Key("line").Int(v.line).Key("column").Int(v.column).EndObject();
      j.Key("change_at");
      if (f.changeOffset) {
        const PageText::Position c = page.PositionOf(*f.changeOffset);
        j.BeginObject().Key("offset").Int(*f.changeOffset).Key("line").Int(c.line).Key("column").Int(c.column);
        j.Key("empty_cell").Bool(f.changeIsDash).EndObject();
      } else {
        j.Null();
      }
      j.EndObject();
    }
    j.EndArray().Key("more").Bool(r.more).Key("exhausted").Bool(r.exhausted).Key("stopped_early").Bool(r.budgetSpent);
    j.Key("value_sites").Int(static_cast<int64_t>(r.valueSites)).EndObject();
    Out(j.str() + "\n");
  } else {
    std::string out = "find: value " + Quote(q.value);
    if (q.change) out += ", change " + Quote(*q.change);
    out += " in " + *path + " (" + std::to_string(page.size()) + " bytes)";
    if (q.kind) out += std::string(", ") + KindName(*q.kind) + " anchors only";
    out += "\n";
    if (r.recipes.empty()) {
      out += r.valueSites == 0 ? "no recipe: the value occurs nowhere a walk could cut it\n" : "no recipe cuts these texts\n";
    } else {
      out += std::to_string(r.recipes.size()) + (r.recipes.size() == 1 ? " recipe" : " recipes") +
             ", simplest first (smallest ordinal sum, then smallest largest ordinal, then ordinal by ordinal):\n";
    }
    for (size_t i = 0; i < r.recipes.size(); ++i) {
      const FoundRecipe& f = r.recipes[i];
      const Recipe& rc = f.recipe;
      char line[200];
      std::snprintf(line, sizeof line, "%3zu. --kind %-5s --ordinals %d,%d,%d,%d,%d --cap %d", i + 1, KindName(rc.kind),
                    rc.ordinals[0], rc.ordinals[1], rc.ordinals[2], rc.ordinals[3], rc.ordinals[4], rc.cap);
      std::string text = line;
      text.resize(std::max<size_t>(text.size(), 60), ' ');
      const PageText::Position v = page.PositionOf(f.valueOffset);
      std::snprintf(line, sizeof line, " sum %lld, caps %d-%d; value at %u (line %u, col %u)", static_cast<long long>(f.sum),
                    rc.cap, f.capMax, f.valueOffset, v.line, v.column);
      text += line;
      if (f.changeOffset) {
        const PageText::Position c = page.PositionOf(*f.changeOffset);
        std::snprintf(line, sizeof line, ", %s at %u (line %u, col %u)", f.changeIsDash ? "empty change cell" : "change",
                      *f.changeOffset, c.line, c.column);
        text += line;
      }
      out += text + "\n";
    }
    if (r.more) out += "more recipes lie beyond the limit of " + std::to_string(q.limit) + " (--limit N)\n";
    if (r.budgetSpent) out += "the search stopped at its work bound: simpler recipes may be missing from this list\n";
    Out(out);
  }
  return r.recipes.empty() ? kExitNegative : kExitDone;
}

// ---- fetch and check -----------------------------------------------------------------

struct DownloadOptions {
  FetchOptions fetch;
  bool Take(Options& o) {
    const std::string& n = o.name();
    if (n == "--proxy") fetch.proxy = ParseHostPort(n, o.Value());
    else if (n == "--connect-to") fetch.connectTo = ParseHostPort(n, o.Value());
    else if (n == "--timeout") fetch.stallSeconds = ParseInRange(n, o.Value(), 1, 3600);
    else if (n == "--cacert") fetch.caFile = o.Value();
    else return false;
    return true;
  }
  // A CA file that cannot be read is the command line's fault, before any download.
  void CheckFiles() const {
    if (fetch.caFile) ReadBytes(*fetch.caFile, "the CA file ");
  }
};

bool GoodStatus(long status) { return status >= 200 && status <= 299; }

// What became of the answer's body, beyond its status: "" for a whole body.
std::string CutText(const FetchResult& f) {
  if (!f.cut) return "";
  std::string text = "the connection closed after " + std::to_string(f.body.size());
  if (f.announced >= 0) text += " of " + std::to_string(f.announced) + " announced";
  return text + " bytes: walked as far as it came, as the plug-in walks it";
}

void RequestJson(JsonWriter& j, const FetchResult& f, const FetchOptions& options) {
  j.Key("request").BeginObject().Key("addresses").BeginArray();
  for (const std::string& a : f.addresses) j.String(a);
  j.EndArray().Key("targets").BeginArray();
  for (const std::string& t : f.targets) j.String(t);
  j.EndArray().Key("proxy");
  options.proxy ? j.String(*options.proxy) : j.Null();
  j.Key("http_status").Int(f.status).Key("ok").Bool(f.ok).Key("error");
  f.ok ? j.Null() : j.String(f.error);
  j.Key("bytes").Int(static_cast<int64_t>(f.body.size())).Key("cut").Bool(f.cut).Key("announced_bytes");
  f.announced >= 0 ? j.Int(f.announced) : j.Null();
  j.EndObject();
}

std::string RequestText(const FetchResult& f, const FetchOptions& options) {
  std::string out;
  for (size_t i = 0; i < f.targets.size(); ++i) {
    out += (i == 0 ? "GET " : "redirected: GET ") + f.targets[i];
    if (options.proxy) out += " via proxy " + *options.proxy;
    out += "\n";
  }
  if (f.ok) {
    out += "HTTP " + std::to_string(f.status) + ", " + std::to_string(f.body.size()) + " bytes";
    if (!GoodStatus(f.status)) out += "; a status outside 200-299: the plug-in walks the body all the same";
    out += "\n";
    if (f.cut) out += CutText(f) + "\n";
  }
  return out;
}

std::string CheckAddress(const std::string& address, const char* what) {
  const std::optional<AddressParts> parts = SplitAddress(address);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https"))
    Fail(kExitUsage, std::string(what) + " takes an http:// address or an https:// one, not \"" + address + "\"");
  return address;
}

// Writes a downloaded body to a file, byte for byte.
void SaveBody(const std::string& file, const std::string& body) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  const bool written = f && std::fwrite(body.data(), 1, body.size(), f) == body.size();
  if (!f || std::fclose(f) != 0 || !written)
    Fail(kExitUnreadable, "cannot write " + file + ": " + std::strerror(errno));
}

int Fetch(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  RecipeOptions ro;
  DownloadOptions d;
  OverrideOptions ov;
  std::optional<std::string> address;
  std::optional<std::string> save;
  while (o.Next()) {
    if (o.name().empty()) Fail(kExitUsage, "fetch takes no PAGE; \"" + o.positional() + "\" is not an option");
    if (o.name() == "--json") o.NoValue();
    else if (o.name() == "--address") address = CheckAddress(o.Value(), "--address");
    else if (o.name() == "--save") save = o.Value();
    else if (!ro.Take(o) && !d.Take(o) && !ov.Take(o)) Fail(kExitUsage, "fetch has no option " + o.name());
  }
  if (!ro.row) Fail(kExitUsage, "fetch needs --row N (1 to 45)");
  ro.Validate();
  bool stdinTaken = false;
  for (const std::string& f : ov.files) TakeStandardInput(f, stdinTaken);
  d.CheckFiles();
  const RowsInUse rows = ov.Load("fetch");
  const RowInUse& inUse = rows[*ro.row];
  const Recipe recipe = ro.Resolve(rows);
  if (!address) {
    address = AddressOf(*ro.row, inUse.source, ro.code.value_or(""));
    if (!address)
      Fail(kExitUsage, "with this code the address of row " + std::to_string(*ro.row) +
                           " does not fit the plug-in's 100-unit buffer: the plug-in fetches nothing");
    CheckAddress(*address, inUse.stored[OverrideAddress] ? "the overridden address" : "the row's address");
  }

  const FetchResult f = recipe::Fetch(*address, d.fetch);
  if (save && f.ok) SaveBody(*save, f.body);
  const PageText page(f.ok ? f.body : std::string());
  const Explanation e = Explain(page, recipe);
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("fetch");
    SourceJson(j, *ro.row, ro.code, address, inUse);
    RequestJson(j, f, d.fetch);
    if (f.ok) ExplanationJson(j, page, e);
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    Out(RowName(*ro.row) + OverrideMark(inUse) + ", address " + *address + "\n" + RequestText(f, d.fetch) +
        (f.ok ? ExplanationText(page, e) : ""));
  }
  if (!f.ok) {
    std::fprintf(stderr, "tickerlet-recipe fetch: download failed: %s (%s)\n", f.error.c_str(), f.addresses.back().c_str());
    return kExitDownload;
  }
  return e.complete ? kExitDone : kExitNegative;
}

// Whether a cut text has a number's shape: digits with the separators . , ' and spaces
// (0xA0 too), a sign in front and a % behind at most. The change "-" (an empty change
// cell) counts. A recipe that completes on a page whose structure changed mostly cuts
// some other text; one that cuts another number is not seen here.
bool NumberShaped(std::string_view text, bool change) {
  if (change && text == "-") return true;
  bool digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '+' || c == '-') { if (i != 0) return false; }
    else if (c == '%') { if (i + 1 != text.size()) return false; }
    else if (c != '.' && c != ',' && c != '\'' && c != ' ' && c != 0xA0) return false;
  }
  return digit;
}

// The first text of a completed walk that has no number's shape, if any.
std::optional<std::string> NotANumber(const Explanation& e, const Recipe& recipe) {
  if (e.value && !NumberShaped(*e.value, false)) return e.value;
  if (recipe.seeksChange && e.change && !NumberShaped(*e.change, true)) return e.change;
  return std::nullopt;
}

int Check(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  DownloadOptions d;
  OverrideOptions ov;
  std::string codes[4] = {"", "7203", "MSFT", "SIE"};
  while (o.Next()) {
    const std::string& n = o.name();
    if (n.empty()) Fail(kExitUsage, "check takes no PAGE; \"" + o.positional() + "\" is not an option");
    if (n == "--json") o.NoValue();
    else if (n == "--code-jp") codes[1] = o.Value();
    else if (n == "--code-us") codes[2] = o.Value();
    else if (n == "--code-de") codes[3] = o.Value();
    else if (!d.Take(o) && !ov.Take(o)) Fail(kExitUsage, "check has no option " + n);
  }
  bool stdinTaken = false;
  for (const std::string& f : ov.files) TakeStandardInput(f, stdinTaken);
  d.CheckFiles();
  const RowsInUse rows = ov.Load("check");
  for (int row = 1; row <= 3; ++row)
    if (!AddressOf(row, rows[row].source, codes[row]))
      Fail(kExitUsage, "the code \"" + codes[row] + "\" makes row " + std::to_string(row) +
                           "'s address too long for the plug-in's 100-unit buffer");

  JsonWriter j;
  j.BeginObject().Key("command").String("check").Key("proxy");
  d.fetch.proxy ? j.String(*d.fetch.proxy) : j.Null();
  j.Key("rows").BeginArray();
  std::string text;
  int whole = 0, broken = 0, failed = 0;
  for (int row = 1; row < kCatalogueRows; ++row) {
    const RowInUse& inUse = rows[row];
    const std::string code = row <= 3 ? codes[row] : "";
    const std::string address = *AddressOf(row, inUse.source, code);
    const Recipe recipe = RecipeOf(row, inUse.source);
    const FetchResult f = recipe::Fetch(address, d.fetch);
    std::string line = RowName(row);
    if (row <= 3) line += " (" + code + ")";
    line.resize(std::max<size_t>(line.size(), 36), ' ');
    j.BeginObject().Key("row").Int(row).Key("label").String(RowLabel(row)).Key("code");
    row <= 3 ? j.String(code) : j.Null();
    j.Key("address").String(address).Key("target").String(f.targets.empty() ? "" : f.targets.back());
    j.Key("http_status").Int(f.status).Key("cut").Bool(f.cut);
    OverrideJson(j, inUse);
    std::string notes;  // after the row's state: the status, a cut body, the override
    if (!f.ok) {
      ++failed;
      line += "  failed  " + f.error;
      j.Key("state").String("failed").Key("error").String(f.error);
    } else {
      const PageText page(f.body);
      const Explanation e = Explain(page, recipe);
      if (!GoodStatus(f.status)) notes += "; HTTP " + std::to_string(f.status);
      if (f.cut) notes += "; cut after " + std::to_string(f.body.size()) + " bytes";
      j.Key("bytes").Int(static_cast<int64_t>(page.size()));
      j.Key("value");
      e.value ? j.Bytes(*e.value) : j.Null();
      j.Key("change");
      e.change ? j.Bytes(*e.change) : j.Null();
      const std::optional<std::string> junk = e.complete ? NotANumber(e, recipe) : std::nullopt;
      if (junk) {
        ++broken;
        const std::string reason = "cuts " + Quote(*junk) + ", which is no number";
        line += "  broken  " + reason;
        j.Key("state").String("broken").Key("stopped").BeginObject().Key("stop").String("not_a_number");
        j.Key("reason").String(reason).EndObject();
      } else if (e.complete) {
        ++whole;
        line += "  whole   value " + Quote(e.value.value_or(""));
        if (recipe.seeksChange) line += ", change " + (e.change ? Quote(*e.change) : std::string("not cut"));
        j.Key("state").String("whole");
      } else {
        ++broken;
        const ChunkWalk& w = e.chunks.empty() ? ChunkWalk{} : e.chunks[e.furthestChunk];
        const std::string reason = e.chunks.empty() ? "the page is empty" : StopReason(w, recipe);
        line += "  broken  chunk " + std::to_string(e.furthestChunk + 1) + " of " + std::to_string(page.ChunkCount()) + ": " + reason;
        j.Key("state").String("broken").Key("stopped").BeginObject().Key("chunk").Int(static_cast<int64_t>(e.furthestChunk + 1));
        j.Key("stop").String(e.chunks.empty() ? "empty_page" : StopName(w.stop)).Key("reason").String(reason).EndObject();
      }
    }
    j.EndObject();
    text += line + notes + OverrideMark(inUse) + "\n";
  }
  const int total = kCatalogueRows - 1;
  j.EndArray().Key("summary").BeginObject().Key("rows").Int(total).Key("whole").Int(whole);
  j.Key("broken").Int(broken).Key("failed").Int(failed).EndObject().EndObject();
  text += std::to_string(total) + " rows: " + std::to_string(whole) + " whole, " + std::to_string(broken) + " broken, " +
          std::to_string(failed) + " failed";
  Out((json ? j.str() : text) + "\n");
  return failed ? kExitDownload : broken ? kExitNegative : kExitDone;
}

const char* HelpOf(const std::string& command) {
  if (command == "explain") return kExplainHelp;
  if (command == "find") return kFindHelp;
  if (command == "fetch") return kFetchHelp;
  if (command == "check") return kCheckHelp;
  if (command == "mend") return kMendHelp;
  return nullptr;
}

}  // namespace

int RunTool(const std::vector<std::string>& args) {
  bool json = false;
  for (const std::string& a : args) json = json || a == "--json";
  const std::string command = args.empty() ? "" : args[0];
  try {
    if (command.empty()) Fail(kExitUsage, "give a command: explain, find, fetch, check or mend");
    if (command == "--help" || command == "-h" || command == "help") {
      const char* help = args.size() > 1 ? HelpOf(args[1]) : kMainHelp;
      if (!help) Fail(kExitUsage, "no command \"" + args[1] + "\"");
      Out(help);
      return kExitDone;
    }
    if (command == "--version") {
      if (args.size() > 1) Fail(kExitUsage, "--version takes nothing after it");
      Out(std::string("tickerlet-recipe ") + TICKERLET_VERSION + "\n");
      return kExitDone;
    }
    const char* help = HelpOf(command);
    if (!help) Fail(kExitUsage, "no command \"" + command + "\"; the commands are explain, find, fetch, check and mend");
    for (size_t i = 1; i < args.size(); ++i)
      if (args[i] == "--help" || args[i] == "-h") {
        Out(help);
        return kExitDone;
      }
    if (command == "explain") return Explain(args, json);
    if (command == "find") return Find(args, json);
    if (command == "fetch") return Fetch(args, json);
    if (command == "mend") return Mend(args, json);
    return Check(args, json);
  } catch (const Failure& f) {
    const std::string who = HelpOf(command) ? "tickerlet-recipe " + command : std::string("tickerlet-recipe");
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), f.message.c_str(), who.c_str());
    if (json) {
      JsonWriter j;
      j.BeginObject().Key("error").BeginObject().Key("status").Int(f.status).Key("message").String(f.message);
      j.EndObject().EndObject();
      Out(j.str() + "\n");
    }
    return f.status;
  }
}

}  // namespace recipe
