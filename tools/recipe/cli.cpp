// tickerlet-recipe's commands: explain, find, fetch, check and mend, each run and its
// text and JSON output, and the dispatch of a command line to them.
#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <array>
#include <optional>
#include <string_view>

#include "command_line_text.h"
#include "explain.h"
#include "fetch.h"
#include "find.h"
#include "help.h"
#include "json.h"
#include "nearest.h"
#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "options.h"
#include "overrides.h"
#include "page_source.h"
#include "page_text.h"
#include "recipe.h"
#include "version.h"

namespace recipe {

namespace {

// Writes by length and not as a C string, so a text holding a zero byte still goes out whole. No
// newline is added: callers end their own lines.
void Out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Escapes first and adds the quotes after, so the two outer quotes are never themselves escaped.
std::string Quote(std::string_view bytes) { return "\"" + Escaped(bytes) + "\""; }

// A row's line head for the terminal: "row  4 Indexes:Nikkei".
std::string RowName(int row) {
  // The width of two keeps the labels in one column: row 4 gives "row  4 " and row 45 "row 45 ",
  // seven characters and the closing zero, within the 16.
  char head[16];
  std::snprintf(head, sizeof head, "row %2d ", row);
  return head + RowLabel(row);
}

// Adds the "source" member to an object the caller has open, for explain and fetch. Code, address
// and target are written as null when there is none, so their keys stay present.
void SourceJson(JsonWriter& json, int row, const std::optional<std::string>& code, const std::optional<std::string>& address,
                const RowInUse& inUse) {
  json.Key("source").BeginObject().Key("row").Int(row).Key("label").String(RowLabel(row)).Key("title").String(RowTitle(row));
  json.Key("code");
  // The conditional stands as a statement for its effect: exactly one arm runs, so the key just
  // written gets exactly one value. The same form is used for the other values that may be null.
  code ? json.String(*code) : json.Null();
  json.Key("address");
  address ? json.String(*address) : json.Null();
  // The target ends up null in two cases: there is no address, or SplitAddress cannot take the
  // address apart.
  const std::optional<AddressParts> parts = address ? SplitAddress(*address) : std::nullopt;
  json.Key("target");
  parts ? json.String(parts->target) : json.Null();
  OverrideJson(json, inUse);
  json.EndObject();
}

// Where a saved page came from, for a line: "fetch --row 2 --code AAPL from URL". The
// file's texts with their control bytes escaped: it is any file beside the page.
std::string SavedText(const PageSource& s) {
  std::string text = "fetch --row " + std::to_string(s.row);
  if (s.code) text += " --code " + Escaped(*s.code);
  text += " from " + EscapedPath(s.address);
  // The final address is named only when it differs, so a page fetched without a redirect gives
  // one address and not the same one twice.
  if (s.finalAddress != s.address) text += ", redirected to " + EscapedPath(s.finalAddress);
  return text;
}

// The key is written even without a saved source, with null, so a reader of the JSON can tell "not
// known" from a member that was forgotten.
void SavedJson(JsonWriter& j, const std::optional<PageSource>& s) {
  j.Key("saved");
  if (!s) {
    j.Null();
    return;
  }
  j.BeginObject().Key("row").Int(s->row).Key("code");
  s->code ? j.String(*s->code) : j.Null();
  j.Key("address").String(s->address).Key("final_address").String(s->finalAddress).Key("address_from");
  // An empty origin means the source does not say where its address came from; that goes out as
  // null, not as an empty string. NoteOtherAddress then falls back on comparing addresses.
  s->addressFrom.empty() ? j.Null() : j.String(s->addressFrom);
  j.EndObject();
}

// The file beside a page that says where it was saved from; a file that does not read
// as one is warned of and passed over.
std::optional<PageSource> SavedSource(const std::string& command, const std::string& path) {
  std::string problem;
  std::optional<PageSource> s = ReadPageSource(path, problem);
  // A problem is warned of but does not stop the command. The caller gets what was read, and an
  // empty result just means that the checks against the page's origin do not run.
  if (!problem.empty()) Warn(command, "warning: " + problem + "; passed over");
  return s;
}

// Whether a page saved for one row is the page of another: rows that share an address
// (4-9, say) read the same page.
bool SamePageAs(const PageSource& s, int row, const std::string& code) {
  // The comparison is of the complete address text. A row that has no address for this code
  // matches nothing, so the page then counts as another's.
  const std::optional<std::string> own = RowAddress(row, code);
  return own && *own == s.address;
}

// ---- explain -------------------------------------------------------------------------

int Explain(const std::vector<std::string>& args, bool json) {
  // Parses and checks the command line before it reads anything, then loads the overrides,
  // resolves the recipe and walks the page with it. The 1 starts the options after the command's
  // own name in args[0].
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
      // Reached when neither option group took the option. Both are tried from left to right, so
      // the override options are asked only about what the recipe options declined.
      Fail(kExitUsage, "explain has no option " + o.name());
    }
  }
  ro.Validate();
  // An override belongs to a numbered row. Without --row there would be no entry of the loaded
  // rows to look up, here or in the output.
  if (!ov.files.empty() && !ro.row) Fail(kExitUsage, "--overrides goes with --row N: the row walked as the plug-in holds it");
  if (!path) Fail(kExitUsage, "explain needs a PAGE (a file, or - for standard input)");
  // One flag goes through the override files and then the page, as they would all draw on the same
  // standard input. This comes before ov.Load and ReadPage, which do the reading.
  bool stdinTaken = false;
  for (const std::string& f : ov.files) TakeStandardInput(f, stdinTaken);
  TakeStandardInput(*path, stdinTaken);
  const RowsInUse rows = ov.Load("explain");
  const Recipe recipe = ro.Resolve(rows);
  const PageText page(ReadPage(*path));
  // This is not a recursive call: the command above takes the argument list, while this overload,
  // found through the types of its arguments, walks a page with a recipe.
  const Explanation e = Explain(page, recipe);
  std::optional<std::string> address;
  // Built from the row's source as loaded, so an overridden address is the one shown. It stays
  // empty without --row, and also when the row's address cannot be built with this code.
  if (ro.row) address = AddressOf(*ro.row, rows[*ro.row].source, ro.code.value_or(""));
  const std::optional<PageSource> saved = SavedSource("explain", *path);
  // A different row number alone is no reason to warn: rows can share an address. If row 5 is
  // explained on a page saved for row 4 and both have the same address, the second test keeps the
  // warning back.
  if (saved && ro.row && saved->row != *ro.row && !(address && *address == saved->address))
    Warn("explain", "warning: " + *path + " was saved by " + SavedText(*saved) + ": it is row " +
                        std::to_string(saved->row) + "'s page, not row " + std::to_string(*ro.row) + "'s");
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("explain").Key("page").String(*path);
    SavedJson(j, saved);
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
      // A stock row without --code has no complete address to show, so the part before the code is
      // printed with the word CODE in its place. It must be tested first, as the address built
      // with an empty code is also present here.
      if (RowClassOf(*ro.row) == RowClass::Stock && !ro.code)
        head += ", address " + *AddressOf(*ro.row, source, "") + "CODE";
      else if (address)
        head += ", address " + *address;
      else
        head += ": with this code the address does not fit the plug-in's 100-unit buffer; it fetches nothing";
      head += "\n";
    }
    Out(head + "page: " + *path + (saved ? " (saved by " + SavedText(*saved) + ")" : "") + "\n" + ExplanationText(page, e));
  }
  // A walk that is not whole is a normal result with its own exit status, so a script can tell it
  // from a usage error. The explanation has been printed by then in both cases.
  return e.Whole() ? kExitDone : kExitNegative;
}

// ---- mend ----------------------------------------------------------------------------

// The pieces of an override as given on a command line: the text kind's occurrences in
// place of the five ordinals. Numbers as typed, whatever their size: the plug-in's check
// says which it takes.
struct MendPieces {
  std::optional<std::string> address;
  // Decides how --ordinals is read: with the text kind as occurrences, otherwise, also when no
  // kind is given, as five ordinals.
  std::optional<ScanKind> kind;
  std::optional<std::array<int64_t, 5>> ordinals;
  // The value anchor's occurrence first, then the change anchor's if there is one. At most one of
  // this and ordinals is filled, as ValuesOf stores both under the same piece.
  std::optional<std::vector<int64_t>> occurrences;
  // Wider than the REG_DWORD it becomes, so that a number too large or below zero is still known
  // when StoredCap and StandIns look at it.
  std::optional<int64_t> cap;
  std::optional<std::vector<std::string>> anchor, changeAnchor;  // the parts, UTF-8
  // Needed only for messages, by StandIns. Pieces made from a found recipe leave both empty.
  std::string ordinalsTyped, capTyped;                             // as on the command line

  // The typed texts do not count as pieces. Mend keeps its --ordinals text outside this struct
  // until the kind is known, and so tests it beside this where it matters.
  bool Any() const { return address || kind || ordinals || occurrences || cap || anchor || changeAnchor; }
};

// A number as stored for the plug-in's check. One that its value cannot hold, or that
// the check would read as no number (an ordinal of seven digits or more, a cap beyond a
// REG_DWORD), is stored as a stand-in out of range as it is: 999999 (or -1 below), a cap
// 0xFFFFFFFF. The check then says of it what it says of 100001 or of a cap of 10, with
// the number as typed (StandIns); a stand-in is never written to a file, as the check
// refuses it.
int64_t StoredOrdinal(int64_t n) { return std::clamp<int64_t>(n, -1, 999999); }
// A cap of 10 is stored as it is and left for the check to judge; -1 and 4294967296 both become
// 4294967295.
uint32_t StoredCap(int64_t n) { return n >= 0 && n <= 0xFFFFFFFFLL ? static_cast<uint32_t>(n) : 0xFFFFFFFFu; }

std::string OrdinalText(const std::vector<int64_t>& numbers) {
  std::string text;
  // Joins with commas and no spaces, each number limited on the way: 3 and 1234567 give
  // "3,999999".
  for (size_t k = 0; k < numbers.size(); ++k) text += (k ? "," : "") + std::to_string(StoredOrdinal(numbers[k]));
  return text;
}

// The values the registry stores for the pieces: texts as REG_SZ, the cap as REG_DWORD.
MendValues ValuesOf(const MendPieces& p) {
  // Indexed by override piece. A piece that was not given keeps an empty entry, which is how
  // "leave this one alone" differs from a stored value.
  MendValues v;
  if (p.address) v[OverrideAddress] = TextValue(Utf16Of(*p.address));
  if (p.kind) v[OverrideKind] = TextValue(OverrideKindText(*p.kind));
  if (p.ordinals) v[OverrideOrdinals] = TextValue(Utf16Of(OrdinalText({p.ordinals->begin(), p.ordinals->end()})));
  // Writes the same entry as the line above. No ordinals are lost by it, because Mend and PiecesOf
  // fill one of the two lists and not both.
  if (p.occurrences) v[OverrideOrdinals] = TextValue(Utf16Of(OrdinalText(*p.occurrences)));
  if (p.cap) v[OverrideCap] = NumberValue(StoredCap(*p.cap));
  if (p.anchor) v[OverrideAnchor] = AnchorValue(*p.anchor);
  if (p.changeAnchor) v[OverrideChangeAnchor] = AnchorValue(*p.changeAnchor);
  return v;
}

// The pieces stored as a stand-in, shown in the check's message as typed.
ShownPieces StandIns(const MendPieces& p) {
  ShownPieces shown;
  std::vector<int64_t> list;
  if (p.ordinals) list.assign(p.ordinals->begin(), p.ordinals->end());
  if (p.occurrences) list = *p.occurrences;
  // One changed number is enough to show the whole list as typed. For "1,2,3,4,1234567" the last
  // is stored as 999999, so the message quotes the full typed text; 999999 itself is stored
  // unchanged and makes no entry.
  for (const int64_t n : list)
    if (StoredOrdinal(n) != n) shown[OverrideOrdinals] = "\"" + p.ordinalsTyped + "\"";
  // For a typed -1 the stored 4294967295 differs, so the message shows -1. A typed 4294967295 fits
  // as it is and needs no entry.
  if (p.cap && StoredCap(*p.cap) != *p.cap) shown[OverrideCap] = p.capTyped;
  return shown;
}

// The pieces of a found recipe, with the address given.
MendPieces PiecesOf(const Recipe& r, const std::optional<std::string>& address) {
  // The cap is left out on purpose here: whether a file may store one depends on the row's class,
  // which FindMend knows and this function does not.
  MendPieces pieces;
  pieces.address = address;
  pieces.kind = r.kind;
  if (r.kind == TextAnchor) {
    pieces.anchor = AnchorParts(r.text.value);
    pieces.occurrences = std::vector<int64_t>{r.text.value.occurrence};
    // A change anchor of length zero means the recipe cuts no change; then the list holds one
    // occurrence and no change anchor is stored.
    if (r.text.change.length > 0) {
      pieces.changeAnchor = AnchorParts(r.text.change);
      // Appended after the value's, which gives the order V,C that mend's --ordinals uses as well.
      pieces.occurrences->push_back(r.text.change.occurrence);
    }
  } else {
    // The array has to exist before the copy below writes through its iterator; the optional
    // starts out empty.
    pieces.ordinals.emplace();
    std::copy(std::begin(r.ordinals), std::end(r.ordinals), pieces.ordinals->begin());
  }
  return pieces;
}

// A note when an anchor given to mend holds a registry file's escape of a quote (\"):
// the text is the page's, taken as given, and the file escapes it again.
void NoteRegistryEscapes(const std::string& option, const std::string& part) {
  // Only a backslash directly before a quote sets off the note. Other backslashes can well be part
  // of a page's text and pass without a word.
  if (part.find("\\\"") == std::string::npos) return;
  std::string unescaped;
  for (size_t i = 0; i < part.size(); ++i) {
    // Skips the backslash so that the next line copies the character it escapes: class=\"p\"
    // becomes class="p", and a doubled backslash becomes one. A backslash before another
    // character, or at the very end, is kept.
    if (part[i] == '\\' && i + 1 < part.size() && (part[i + 1] == '"' || part[i + 1] == '\\')) ++i;
    unescaped += part[i];
  }
  Warn("mend", "note: " + option + " " + CommandArgument(part) +
                   " holds \\\" (a backslash, then a quote): taken literally, as text the page holds. A registry file "
                   "writes a quote as \\\", but mend takes the page's text and escapes the file itself: for the page's " +
                   unescaped + " give " + option + " " + CommandArgument(unescaped));
}

// The plug-in's own check of the values as stored: exits 7 when it would not take them.
void CheckMend(int row, const MendValues& values, const ShownPieces& shownAs = {}) {
  // Mend and FindMend both call this before they build the file, so values the check rejects never
  // reach the output.
  StoredValue stored[kOverridePieceCount];
  StoredPieces(values, stored);
  const RowInUse r = CheckRow(row, stored, shownAs);
  if (r.Rejected()) Fail(kExitRejected, "the plug-in would not take this override: " + r.problem);
}

// The mend document's members: the row, the values, the file.
void MendJson(JsonWriter& j, int row, const MendValues* values, const std::string& file) {
  j.Key("row").Int(row).Key("label").String(RowLabel(row)).Key("title").String(RowTitle(row));
  // A null values pointer stands for removal. The values array then names every piece with
  // "delete" true, while a mend lists just the pieces it stores.
  j.Key("remove").Bool(values == nullptr).Key("values").BeginArray();
  for (int p = 0; p < kOverridePieceCount; ++p) {
    const std::string name = OverrideName(static_cast<OverridePiece>(p), row);
    if (!values) {
      j.BeginObject().Key("name").String(name).Key("delete").Bool(true).EndObject();
      continue;
    }
    const std::optional<RegistryValue>& v = (*values)[static_cast<size_t>(p)];
    // A piece that was not given is left out of the list, since the file does not touch it.
    if (!v) continue;
    j.BeginObject().Key("name").String(name);
    if (v->type == kRegistryNumber) {
      j.Key("type").String("REG_DWORD").Key("number").Int(NumberOf(*v));
    } else {
      std::u16string text;
      // Rebuilds UTF-16 units from little-endian byte pairs and stops at the closing zero unit: 41
      // 00 42 00 00 00 gives "AB". The test of i + 1 keeps an odd last byte from being read as
      // half of a pair.
      for (size_t i = 0; i + 1 < v->data.size() && (v->data[i] | v->data[i + 1]) != 0; i += 2)
        text += static_cast<char16_t>(v->data[i] | v->data[i + 1] << 8);
      j.Key("type").String("REG_SZ").Key("text").String(Utf8Of(text.c_str()));
    }
    j.EndObject();
  }
  // A UTF-16LE file goes out as its text; its encoding said.
  j.EndArray().Key("file").String(FileText(file));
  // The file member is text in any case; this tells a reader that the text has to be encoded as
  // UTF-16LE again if it is to equal the file mend writes.
  if (IsUtf16File(file)) j.Key("encoding").String("utf-16le");
}

// Collects the pieces, checks that they go together, has the plug-in's check judge them as stored,
// and only then builds the registry file. No page is read and nothing is installed: the file goes
// to standard output, or into the JSON.
int Mend(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  std::optional<int> row;
  MendPieces pieces;
  // Kept as text until the options are all read: what the numbers mean depends on --kind and
  // --change-anchor, which may come later on the command line.
  std::optional<std::string> ordinals;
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
      ordinals = o.Value();
    } else if (n == "--anchor" || n == "--change-anchor") {
      // Each one more part of the anchor.
      auto& parts = n == "--anchor" ? pieces.anchor : pieces.changeAnchor;
      // The first use makes the list and later ones add to it, so the parts keep the order they
      // have on the command line. The other options with a value keep their last use.
      if (!parts) parts.emplace();
      parts->push_back(AnchorPiece(n, o.Value()));
      // Looks at the part as AnchorPiece returned it, which is what will be stored.
      NoteRegistryEscapes(n, parts->back());
    } else if (n == "--cap") {
      // Any whole number; the plug-in's check says which it takes.
      pieces.capTyped = o.Value();
      pieces.cap = WholeNumber(pieces.capTyped);
      if (!pieces.cap) Fail(kExitUsage, "--cap takes a whole number, not \"" + pieces.capTyped + "\"");
    } else if (n == "--remove") {
      o.NoValue();
      remove = true;
    } else {
      Fail(kExitUsage, "mend has no option " + n);
    }
  }
  if (!row) Fail(kExitUsage, "mend needs --row N (1 to 45)");
  // The raw ordinals are tested by name because they are not in the pieces yet. Past this point,
  // removal and pieces exclude each other.
  if (remove && (pieces.Any() || ordinals))
    Fail(kExitUsage, "--remove deletes the whole override; give it no --address, --kind, --ordinals, --cap, --anchor or --change-anchor");
  // An optional without a value compares unequal to any kind, so a command line without --kind
  // counts as not text.
  const bool text = pieces.kind == TextAnchor;
  if ((pieces.anchor || pieces.changeAnchor) && !text)
    Fail(kExitUsage, "--anchor and --change-anchor go with --kind text: the plug-in takes an anchor only with SourceKind" +
                         std::to_string(*row) + " \"text\"");
  if (text && !remove && !pieces.anchor) Fail(kExitUsage, "--kind text needs --anchor TEXT: the text right before the value");
  if (text && !remove && !ordinals)
    Fail(kExitUsage, "--kind text needs --ordinals V (V,C with --change-anchor): which occurrence of each anchor leads to its number");
  // The flag tells the parser whether a change anchor calls for a second number: "2" for a value
  // alone, "2,1" for a value at its second occurrence and a change at its first.
  if (ordinals && text) pieces.occurrences = ParseOccurrenceList(*ordinals, pieces.changeAnchor.has_value());
  else if (ordinals) pieces.ordinals = ParseOrdinalList(*ordinals);
  if (ordinals) pieces.ordinalsTyped = *ordinals;
  // Comes after the ordinals are parsed into the pieces, so --ordinals alone is enough to pass.
  if (!remove && !pieces.Any())
    Fail(kExitUsage, "give at least one of --address, --kind, --ordinals and --cap (with --kind text: --anchor), or --remove");
  const MendValues values = ValuesOf(pieces);
  // A removal stores no values and so has nothing to check. StandIns goes along so that a number
  // out of range is reported as it was typed.
  if (!remove) CheckMend(*row, values, StandIns(pieces));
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

// What lies nearest to texts that no recipe cuts, as lines for the terminal.
std::string NearestText(const PageText& page, const FindQuery& q, const NearReport& near) {
  // Takes the value first and then the change, so the report has the same order whatever order the
  // places come in. For each text it either says that it is absent or lists its places.
  std::string out;
  for (const bool change : {false, true}) {
    // Without a change in the query the second round has no text to report on, and q.change must
    // not be read.
    if (change && !q.change) break;
    const std::string& typed = change ? *q.change : q.value;
    const std::string what = std::string(change ? "the change " : "the value ") + Quote(typed);
    if (change ? near.changeAbsent : near.valueAbsent) {
      out += what + " is not in the page, nor its digits \"" + DigitsOf(typed) + "\"\n";
      continue;
    }
    out += "nearest to " + what + ":\n";
    for (const NearPlace& p : near.places) {
      // Both texts share one list of places; the flag picks out those of the text this round is
      // about.
      if (p.isChange != change) continue;
      const PageText::Position at = page.PositionOf(p.offset);
      std::string line = "  at " + std::to_string(p.offset) + " (line " + std::to_string(at.line) + ", col " +
                         std::to_string(at.column) + "): ";
      for (size_t k = 0; k < p.differs.size(); ++k) line += (k ? ", " : "") + DifferenceText(p.differs[k]);
      if (!p.after.empty()) line += "; followed by \"" + AsciiEscaped(p.after) + "\"";
      line += "; ";
      // Puts commas between the kinds and "or" before the last: three give "a, b or c", two give
      // "a or b". A single kind is worded on its own below, as the only one that reaches the
      // place.
      for (size_t k = 0; k < p.kinds.size(); ++k) line += (k ? (k + 1 == p.kinds.size() ? " or " : ", ") : "") + p.kinds[k];
      line += p.kinds.size() == 1 ? " recipes alone reach it\n" : " recipes reach it\n";
      out += line + "    " + AsciiExcerpt(page.ExcerptAt(p.offset, p.length, 24)) + "\n";
    }
  }
  return out;
}

void NearestJson(JsonWriter& j, const PageText& page, const NearReport& near) {
  // Unlike the terminal text, this puts the places of both texts into one array, in the order of
  // the report, and marks each with "of". The texts that are not in the page are named in a
  // separate "absent" array.
  j.Key("nearest").BeginArray();
  for (const NearPlace& p : near.places) {
    const PageText::Position at = page.PositionOf(p.offset);
    j.BeginObject().Key("of").String(p.isChange ? "change" : "value").Key("offset").Int(p.offset);
    // The page's bytes and what follows them go out through Bytes and not String, as a slice of a
    // page need not be valid text.
    j.Key("line").Int(at.line).Key("column").Int(at.column).Key("text").Bytes(page.bytes().substr(p.offset, p.length));
    j.Key("after").Bytes(p.after).Key("differs").BeginArray();
    for (const std::string& d : p.differs) j.String(d);
    j.EndArray().Key("kinds").BeginArray();
    for (const std::string& k : p.kinds) j.String(k);
    j.EndArray().Key("excerpt").String(AsciiExcerpt(page.ExcerptAt(p.offset, p.length, 24))).EndObject();
  }
  j.EndArray().Key("absent").BeginArray();
  if (near.valueAbsent) j.String("value");
  if (near.changeAbsent) j.String("change");
  j.EndArray();
}

// find --mend N on a page saved for another row (whose address is not row N's), or for
// another stock code than --code: refused, with the ways on.
void RefuseOtherPage(int row, const std::optional<std::string>& code, const PageSource& s, const std::string& path) {
  // Two refusals, one for another row and one for another code, each with a fetch command ready to
  // copy. Find calls this before it reads the page, and skips it with --force.
  const std::string n = std::to_string(row);
  const std::string fetchRow =
      "tickerlet-recipe fetch --row " + n + (code ? " --code " + CommandWord(*code) : std::string()) + " --save row" + n + ".html";
  // Another row's page is accepted when its address is the same. Where no --code was given, the
  // code the page was saved with is used for that comparison.
  if (s.row != row && !SamePageAs(s, row, code.value_or(s.code.value_or(""))))
    Fail(kExitUsage, path + " was saved by " + SavedText(s) + ": it is row " + std::to_string(s.row) + "'s page, not row " +
                         n + "'s. Fetch row " + n + "'s page (" + fetchRow + ") and find on it, or give --force to mend row " +
                         n + " from this page all the same");
  // Applies only when a code was given: without one, Find takes over the page's own code and there
  // is nothing to contradict. A page saved without a code counts as having an empty one.
  if (s.row == row && code && !SameCode(*code, s.code.value_or("")))
    Fail(kExitUsage, path + " was saved by " + SavedText(s) + ": it is the page of " +
                         (s.code ? "the code " + Escaped(*s.code) : std::string("no code")) + ", not of " + *code + ". Fetch it (" +
                         fetchRow + ") and find on it, or give --force to mend row " + n + " from this page all the same");
}

// A note when the page came from another address than the one the file leaves the row
// with: the row's own (or an override's, when fetch read one), or --address. A stock
// row's address is compared with the page's code after it: a code of its own is refused
// or forced before.
void NoteOtherAddress(int row, const std::optional<std::string>& address, const PageSource& s, const std::string& path) {
  // Only notes, never refuses. It runs after the search and before the file is built, so the note
  // goes ahead of the registry file.
  const std::optional<std::string>& code = s.code;
  const std::string came = path + " came from " + EscapedPath(s.address) +
                           (s.finalAddress != s.address ? " (redirected to " + EscapedPath(s.finalAddress) + ")" : "");
  if (address) {
    // The stored address of a stock row ends where the code begins. An address ending in "q=" with
    // the page's code ABC is compared as "q=ABC"; for other rows the address is complete as it
    // stands.
    const std::string stored = RowClassOf(row) == RowClass::Stock ? *address + code.value_or("") : *address;
    if (stored != s.address) Warn("find", "note: " + came + "; the file stores the address " + *address);
    // With --address the file replaces the row's address, so how the row's own compares with the
    // page no longer matters.
    return;
  }
  const std::optional<std::string> own = RowAddress(row, code.value_or(""));
  // A page fetched with --address is always noted, one fetched with an override's address never.
  // For others the address decides: no note if it equals the row's own, a note if it differs or
  // the row has none for this code.
  const bool other = s.addressFrom == "--address" || (s.addressFrom != "overrides" && (!own || *own != s.address));
  if (other)
    Warn("find", "note: " + came + ", not from row " + std::to_string(row) + "'s own address" + (own ? " " + *own : std::string()) +
                     ": the file leaves the row's address as it is (give --address URL to store one)");
}

// ---- what find's recipes name -----------------------------------------------------

const char* NamingName(Naming n) {
  // Has no default, so that a compiler which warns about unhandled enumerators points here when
  // one is added. A value outside the list leaves the switch and reads "nothing".
  switch (n) {
    case Naming::SymbolAndWord: return "symbol and word";
    case Naming::Word: return "word";
    case Naming::Symbol: return "symbol";
    case Naming::OwnName: return "own name";
    case Naming::OtherQuantity: return "another quantity";
    case Naming::Nothing: break;
  }
  return "nothing";
}

std::string Ordinal(int64_t n) {
  // The name tens holds the last two digits, because 11 to 13 break the rule for the last one: 112
  // gives 12 and so "112th", while 22 gives "22nd" and 101 "101st".
  const int64_t tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

// One anchor's names for the list: "symbol AAPL, price word \"regularMarketPrice\"", and
// its occurrence when it takes a later one.
std::string AnchorNamingText(const AnchorNaming& n, int32_t occurrence) {
  std::string text;
  for (const std::string& by : n.by) text += (text.empty() ? "" : ", ") + by;
  if (text.empty()) text = "nothing";
  // A first occurrence is not mentioned, as it is the ordinary case; from 2 on the text gets, for
  // example, " (2nd occurrence)".
  if (occurrence > 1) text += " (" + Ordinal(occurrence) + " occurrence)";
  return text;
}

// Why a positional recipe does not name its number, for find --mend's warning.
std::string PositionalText(const FoundRecipe& f) {
  // Picks one reason out of three: a counting recipe, an anchor taken at a later occurrence, or an
  // anchor that names nothing.
  const Recipe& r = f.recipe;
  if (r.kind != TextAnchor)
    return std::string("it counts to it (the ") + Ordinal(r.ordinals[0]) + (r.kind == TableAnchor ? " <table" : " \"Last T\"") +
           ", then cells and tag ends)";
  // Finds the anchor to blame. A value anchor at its first occurrence that names something is not
  // the cause, so the change anchor is described; otherwise the value anchor is, even if the
  // change anchor is weak too.
  const bool valueNamed = r.text.value.occurrence <= 1 && f.valueNaming.naming != Naming::Nothing;
  const TextAnchorRecipe& a = valueNamed ? r.text.change : r.text.value;
  std::string shown;
  for (const std::string& part : AnchorParts(a)) shown += (shown.empty() ? "" : " then ") + CommandArgument(part);
  if (a.occurrence > 1) return "it takes the " + Ordinal(a.occurrence) + " " + shown;
  return "its anchor " + shown + " could stand before any number";
}

// The registry file of row's override with the found recipe (and the address given).
int FindMend(int row, const FindQuery& q, const FindResult& r, const std::optional<std::string>& address,
             const std::string& path, const std::optional<PageSource>& saved, const PageText& page, bool json) {
  // With no recipe there is nothing to store. The reason and the nearest places go to the error
  // stream, so without --json standard output stays empty and no half-made registry file can end
  // up in a redirected one.
  if (r.recipes.empty()) {
    const NearReport near = Nearest(page, q);
    std::fprintf(stderr, "tickerlet-recipe find: no recipe cuts these texts: no file for row %d\n%s", row,
                 NearestText(page, q, near).c_str());
    if (json) {
      JsonWriter j;
      j.BeginObject().Key("command").String("find").Key("mend").Int(row);
      SavedJson(j, saved);
      j.Key("recipe").Null().Key("file").Null();
      NearestJson(j, page, near);
      j.EndObject();
      Out(j.str() + "\n");
    }
    return kExitNegative;
  }
  // The result is ranked, so its first recipe is the one to store; the rest are not looked at.
  const FoundRecipe& best = r.recipes.front();
  MendPieces pieces = PiecesOf(best.recipe, address);
  std::vector<std::string> notes;
  std::string texts = "value " + Quote(q.value);
  if (q.change) texts += ", change " + Quote(*q.change);
  // The extra words about markup need both anchors at their first occurrence. The sum shows it: 1
  // + 1 = 2 with a change, 1 without.
  if (best.recipe.kind == TextAnchor)
    notes.push_back("Found by tickerlet-recipe find in " + path + ": of the recipes that cut " + texts +
                    ", the one most likely to survive the page's next version (text anchors" +
                    (best.markupAnchors && best.sum == (q.change ? 2 : 1) ? " of markup, each at its first occurrence" : "") +
                    ").");
  else
    notes.push_back("Found by tickerlet-recipe find in " + path + ": the simplest recipe that cuts " + texts + ".");
  const std::string caps = std::to_string(best.recipe.cap) + "-" + std::to_string(best.capMax);
  // A stock row gets no cap in its file, since the slot's own column choice sets it. The exact
  // caps are only noted, for whoever makes that choice.
  if (RowClassOf(row) == RowClass::Stock) {
    notes.push_back("The cap is the slot's \"Column:\" choice (0-3: caps 6-9); caps " + caps + " cut these texts exactly.");
  } else {
    // The row's own cap when it cuts the texts exactly, else the nearest that does.
    const int32_t own = BuiltInRow(row).digitCap;
    // With caps 6 to 8 an own cap of 9 becomes 8, while an own cap of 7 stays 7. Any cap in that
    // range cuts the texts exactly, so the clamp changes the row no more than it has to.
    pieces.cap = static_cast<uint32_t>(std::clamp(own, best.recipe.cap, best.capMax));
    notes.push_back("Caps " + caps + " cut these texts exactly; the row's own cap is " + std::to_string(own) + ".");
  }
  const MendValues values = ValuesOf(pieces);
  // Found recipes go through the same check as typed ones. No typed texts are passed along,
  // because these numbers did not come from the command line.
  CheckMend(row, values);
  const std::string file = MendFile(row, values, notes);
  // The warning goes to the error stream, so a registry file redirected from standard output holds
  // nothing but the file.
  if (best.positional)
    std::fprintf(stderr,
                 "tickerlet-recipe find: warning: this recipe does not name the number: %s.\n"
                 "  After the site's next release, check that row %d still shows the quote: tickerlet-recipe check "
                 "--overrides FILE\n",
                 PositionalText(best).c_str(), row);
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("find").Key("mend").Int(row);
    SavedJson(j, saved);
    j.Key("recipe");
    RecipeJson(j, best.recipe);
    MendJson(j, row, &values, file);
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    Out(file);
  }
  return kExitDone;
}

// Checks the query and how its options go together, compares the page's origin with the row, and
// then searches. The one search result ends either as a registry file, through FindMend, or as a
// list in text or JSON. The order keeps a usage error from costing a search.
int Find(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  FindQuery q;
  // Tracked apart from q.value, so that an empty --value is told from a missing one.
  bool haveValue = false;
  std::optional<std::string> path, address, code;
  std::optional<int> mend, row;
  bool force = false;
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
    } else if (n == "--row") {
      row = ParseRow(o.Value(), "--row");
    } else if (n == "--address") {
      address = AddressPiece(o.Value());
    } else if (n == "--code") {
      code = o.Value();
    } else if (n == "--force") {
      o.NoValue();
      force = true;
    } else if (n == "--json") {
      o.NoValue();
    } else {
      Fail(kExitUsage, "find has no option " + n);
    }
  }
  if (!haveValue) Fail(kExitUsage, "find needs --value TEXT");
  {
    // The texts must be cut by some kind the search may use.
    const std::optional<std::string> counting = ImpossibleQuery(q), text = ImpossibleTextQuery(q);
    // With a kind given, only the reason for that kind counts. Without one, the query is refused
    // only if both counting and text recipes are impossible, with the counting reason; if either
    // kind could cut the texts, the search goes ahead.
    const std::optional<std::string>& why = q.kind == TextAnchor ? text : q.kind ? counting : counting && text ? counting : std::nullopt;
    if (why) {
      // Advice on how the text was typed is shown in place of the general reason when there is
      // some.
      const std::optional<std::string> advice = TypingAdvice(q);
      Fail(kExitUsage, advice ? *advice : "no walk can cut these texts: " + *why);
    }
  }
  if (address && !mend) Fail(kExitUsage, "--address goes with --mend N: the address the file stores for row N");
  // The file must fit how the row reads: a row that seeks a change needs a recipe that leads to
  // one, and a rate row has no use for it. Both directions are refused before the search.
  if (mend && RowSeeksChange(*mend) && !q.change)
    Fail(kExitUsage, "row " + std::to_string(*mend) + " reads a change after the value (rows 1-17): give --change TEXT too");
  if (mend && !RowSeeksChange(*mend) && q.change)
    Fail(kExitUsage, "row " + std::to_string(*mend) + " is a rate row: it reads no change; give no --change");
  // Both options name the page's row, so giving both could contradict. Alone, --row only supplies
  // symbols for the ranking.
  if (row && mend) Fail(kExitUsage, "--row goes without --mend: with --mend N the page is row N's");
  if (code && mend && RowClassOf(*mend) != RowClass::Stock)
    Fail(kExitUsage, "--code goes with --mend 1 to 3: the stock code the page is for");
  if (code && row && RowClassOf(*row) != RowClass::Stock)
    Fail(kExitUsage, "--code goes with --row 1 to 3: the stock code the page is for");
  if (force && !mend) Fail(kExitUsage, "--force goes with --mend N: it mends row N from a page saved for another row");
  if (!path) Fail(kExitUsage, "find needs a PAGE (a file, or - for standard input)");
  const std::optional<PageSource> saved = SavedSource("find", *path);
  // Done before the page is read and searched, so a page of the wrong row is refused at once.
  if (mend && saved && !force) RefuseOtherPage(*mend, code, *saved, *path);
  // The quote's symbols name its number: the row's (given, or the one the page was saved
  // for) and the stock code.
  const std::optional<int> pageRow = mend ? mend : row ? row : saved && saved->row > 0 ? std::optional<int>(saved->row) : std::nullopt;
  // The page's code is taken over only when the page is treated as its own row's. With --force on
  // another row's page, the code would name the wrong quote and spoil the ranking.
  if (!code && saved && saved->code && (!pageRow || *pageRow == saved->row)) code = saved->code;
  const std::vector<std::string> symbols = RowSymbols(pageRow.value_or(0), code.value_or(""));
  const PageText page(ReadPage(*path));
  const FindResult r = FindRanked(page, q, symbols);
  if (mend) {
    if (saved) NoteOtherAddress(*mend, address, *saved, *path);
    return FindMend(*mend, q, r, address, *path, saved, page, json);
  }

  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("find").Key("page").String(*path).Key("bytes").Int(static_cast<int64_t>(page.size()));
    SavedJson(j, saved);
    // The query's texts are written as bytes, because they are matched against the page as bytes
    // and need not be valid UTF-8.
    j.Key("value").Bytes(q.value).Key("change");
    q.change ? j.Bytes(*q.change) : j.Null();
    j.Key("kind");
    q.kind ? j.String(KindName(*q.kind)) : j.Null();
    j.Key("limit").Int(static_cast<int64_t>(q.limit)).Key("recipes").BeginArray();
    for (const FoundRecipe& f : r.recipes) {
      const PageText::Position v = page.PositionOf(f.valueOffset);
      // Text recipes give anchors and occurrences, the other kinds give ordinals; the members
      // after this block are common to both.
      if (f.recipe.kind == TextAnchor) {
        const bool change = f.recipe.text.change.length > 0;
        j.BeginObject().Key("kind").String("text");
        AnchorJson(j, f.recipe.text.value, change ? &f.recipe.text.change : nullptr);
        j.Key("occurrences").BeginArray().Int(f.recipe.text.value.occurrence);
        if (change) j.Int(f.recipe.text.change.occurrence);
        j.EndArray().Key("survival").String(f.survival == kSurvivalMarkup ? "markup" : "weaker");
        j.Key("markup").Bool(f.markupAnchors);
      } else {
        j.BeginObject().Key("kind").String(KindName(f.recipe.kind)).Key("ordinals").BeginArray();
        for (int32_t x : f.recipe.ordinals) j.Int(x);
        j.EndArray();
      }
      j.Key("names").String(NamingName(f.naming)).Key("positional").Bool(f.positional).Key("named_by").BeginObject();
      j.Key("value").BeginArray();
      for (const std::string& by : f.valueNaming.by) j.String(by);
      j.EndArray().Key("change");
      // Names exist only for an anchor's text, so a counting recipe has null here even if it does
      // cut a change. "change_at" below tells whether one was found.
      if (f.recipe.kind == TextAnchor && f.recipe.text.change.length > 0) {
        j.BeginArray();
        for (const std::string& by : f.changeNaming.by) j.String(by);
        j.EndArray();
      } else {
        j.Null();
      }
      j.EndObject();
      j.Key("cap").Int(f.recipe.cap).Key("cap_max").Int(f.capMax).Key("sum").Int(f.sum);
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
    j.Key("value_sites").Int(static_cast<int64_t>(r.valueSites));
    // The nearest places are worked out only when nothing was found, so the "nearest" and "absent"
    // members are missing from a result with recipes.
    if (r.recipes.empty()) NearestJson(j, page, Nearest(page, q));
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    std::string out = "find: value " + Quote(q.value);
    if (q.change) out += ", change " + Quote(*q.change);
    out += " in " + *path + " (" + std::to_string(page.size()) + " bytes)";
    if (q.kind) out += std::string(", ") + KindName(*q.kind) + " anchors only";
    out += "\n";
    if (saved) out += "page saved by " + SavedText(*saved) + "\n";
    bool anyText = false;
    // The list may mix kinds. One text recipe is enough to make the ranking's explanation the
    // right heading, as the plain ordinal order then no longer describes the list.
    for (const FoundRecipe& f : r.recipes) anyText = anyText || f.recipe.kind == TextAnchor;
    if (r.recipes.empty()) {
      // Tells two failures apart: the value is at no place a walk could cut, or it is there but no
      // recipe leads to it together with the rest of the query.
      out += r.valueSites == 0 ? "no recipe: the value occurs nowhere a walk could cut it\n" : "no recipe cuts these texts\n";
      out += NearestText(page, q, Nearest(page, q));
    } else if (anyText) {
      out += std::to_string(r.recipes.size()) + (r.recipes.size() == 1 ? " recipe" : " recipes") +
             ", most likely to survive the page's next version first (by what the anchors name: the quote's symbol "
             "and a word for the number, such a word, the symbol, a name of the site's own; then positional recipes: later "
             "occurrences, markup that names nothing, table and trade counts; names of another quantity last):\n";
    } else {
      out += std::to_string(r.recipes.size()) + (r.recipes.size() == 1 ? " recipe" : " recipes") +
             ", simplest first (smallest ordinal sum, then smallest largest ordinal, then ordinal by ordinal):\n";
    }
    for (size_t i = 0; i < r.recipes.size(); ++i) {
      const FoundRecipe& f = r.recipes[i];
      const Recipe& rc = f.recipe;
      char line[200];
      std::string text;
      if (rc.kind == TextAnchor) {
        // Only the number and the kind go through the fixed buffer. Anchor texts can be of any
        // length, so they are appended to the string instead.
        std::snprintf(line, sizeof line, "%3zu. --kind text ", i + 1);
        text = line;
        for (const std::string& part : AnchorParts(rc.text.value)) text += " --anchor " + CommandArgument(part);
        // Runs without a test for a change anchor, unlike the occurrence below, which must be left
        // out when its length is zero: a recipe at occurrence 2 gives "--ordinals 2" and not
        // "2,0".
        for (const std::string& part : AnchorParts(rc.text.change)) text += " --change-anchor " + CommandArgument(part);
        text += " --ordinals " + std::to_string(rc.text.value.occurrence);
        if (rc.text.change.length > 0) text += "," + std::to_string(rc.text.change.occurrence);
        text += " --cap " + std::to_string(rc.cap);
      } else {
        std::snprintf(line, sizeof line, "%3zu. --kind %-5s --ordinals %d,%d,%d,%d,%d --cap %d", i + 1, KindName(rc.kind),
                      rc.ordinals[0], rc.ordinals[1], rc.ordinals[2], rc.ordinals[3], rc.ordinals[4], rc.cap);
        text = line;
      }
      // Pads short recipes to 60 columns so that the notes line up. Taking the larger size
      // matters: a plain resize to 60 would cut a longer recipe off.
      text.resize(std::max<size_t>(text.size(), 60), ' ');
      const PageText::Position v = page.PositionOf(f.valueOffset);
      if (rc.kind == TextAnchor) {
        text += " names " + AnchorNamingText(f.valueNaming, rc.text.value.occurrence);
        if (rc.text.change.length > 0) text += "; change: " + AnchorNamingText(f.changeNaming, rc.text.change.occurrence);
        if (f.positional) text += "; positional";
        std::snprintf(line, sizeof line, "; %s, caps %d-%d; value at %u (line %u, col %u)",
                      f.survival == kSurvivalMarkup ? "markup" : f.markupAnchors ? "markup, later occurrence" : "page text",
                      rc.cap, f.capMax, f.valueOffset, v.line, v.column);
      } else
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
    // Two different reasons for an incomplete list: the limit, which the user can raise, and the
    // search's work bound, which may have left out recipes simpler than those shown.
    if (r.more) out += "more recipes lie beyond the limit of " + std::to_string(q.limit) + " (--limit N)\n";
    if (r.budgetSpent) out += "the search stopped at its work bound: simpler recipes may be missing from this list\n";
    Out(out);
  }
  return r.recipes.empty() ? kExitNegative : kExitDone;
}

// ---- fetch and check -----------------------------------------------------------------

bool GoodStatus(long status) { return status >= 200 && status <= 299; }

// The connection's members: "proxy" (the proxy used, null: direct or the system's
// automatic configuration) and "connection".
void ConnectionJson(JsonWriter& j, const Connection& c) {
  j.Key("proxy");
  // The proxy is written twice, here beside "connection" and again inside it, so a reader can use
  // either place.
  c.proxy ? j.String(*c.proxy) : j.Null();
  j.Key("connection").BeginObject().Key("from").String(c.from).Key("proxy");
  c.proxy ? j.String(*c.proxy) : j.Null();
  j.Key("automatic").Bool(c.automatic).Key("text").String(c.text).EndObject();
}

std::string ConnectionText(const Connection& c) { return "connection: " + c.text + "\n"; }

void RequestJson(JsonWriter& j, const FetchResult& f, const Connection& connection) {
  j.Key("request").BeginObject().Key("addresses").BeginArray();
  for (const std::string& a : f.addresses) j.String(a);
  j.EndArray().Key("targets").BeginArray();
  for (const std::string& t : f.targets) j.String(t);
  j.EndArray();
  ConnectionJson(j, connection);
  j.Key("http_status").Int(f.status).Key("ok").Bool(f.ok).Key("error");
  f.ok ? j.Null() : j.String(f.error);
  j.Key("bytes").Int(static_cast<int64_t>(f.body.size())).Key("cut").Bool(f.cut).Key("announced_bytes");
  // A negative count means that the server announced no length, which null says and 0 would not.
  f.announced >= 0 ? j.Int(f.announced) : j.Null();
  j.EndObject();
}

std::string RequestText(const FetchResult& f, const Connection& connection) {
  std::string out = ConnectionText(connection);
  // The first target is the request itself, later ones are redirects. They are listed even when
  // the download failed, so the text shows how far it got.
  for (size_t i = 0; i < f.targets.size(); ++i) {
    // A redirect's target is the server's text.
    out += (i == 0 ? "GET " : "redirected: GET ") + EscapedPath(f.targets[i]);
    if (connection.proxy) out += " via proxy " + *connection.proxy;
    out += "\n";
  }
  if (f.ok) {
    out += "HTTP " + std::to_string(f.status) + ", " + std::to_string(f.body.size()) + " bytes";
    // The status does not make a download fail: f.ok is set here although the status is not good,
    // and the body is walked as usual.
    if (!GoodStatus(f.status)) out += "; a status outside 200-299: the plug-in walks the body all the same";
    out += "\n";
  }
  return out;
}

// Writes a downloaded body to a file, byte for byte.
void SaveBody(const std::string& file, const std::string& body) {
  std::FILE* f = OpenPath(file, "wb");
  // A short write counts as a failure. An empty body passes, with 0 of 0 bytes written, and leaves
  // an empty file.
  const bool written = f && std::fwrite(body.data(), 1, body.size(), f) == body.size();
  // The order matters: fclose runs whenever the file was opened, also after a short write, so the
  // handle is released. Its own result is checked because buffered bytes may reach the disk only
  // then.
  if (!f || std::fclose(f) != 0 || !written)
    Fail(kExitUnreadable, "cannot write " + file + ": " + std::strerror(errno));
}

// Settles the row, its code, the recipe and the address first, then downloads once, saves the body
// if asked, and walks it as explain would.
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
  // A stock row without --code fetches the page check fetches for it.
  const bool defaultCode = !ro.code && !address && RowClassOf(*ro.row) == RowClass::Stock;
  // Set before Validate and Resolve, so that both see the same code as if it had been typed. With
  // --address no code is filled in, as the address is then complete.
  if (defaultCode) ro.code = DefaultCode(*ro.row);
  ro.Validate();
  bool stdinTaken = false;
  for (const std::string& f : ov.files) TakeStandardInput(f, stdinTaken);
  d.CheckFiles();
  const RowsInUse rows = ov.Load("fetch");
  const RowInUse& inUse = rows[*ro.row];
  const Recipe recipe = ro.Resolve(rows);
  // Remembered now, because the block below fills address and the two cases could not be told
  // apart afterwards.
  const bool given = address.has_value();
  if (!address) {
    address = AddressOf(*ro.row, inUse.source, ro.code.value_or(""));
    if (!address)
      Fail(kExitUsage, "with this code the address of row " + std::to_string(*ro.row) +
                           " does not fit the plug-in's 100-unit buffer: the plug-in fetches nothing");
    // An address from the catalogue or an override passes the same check as a typed one; the
    // second argument only names its origin for the message.
    CheckAddress(*address, inUse.stored[OverrideAddress] ? "the overridden address" : "the row's address");
  }

  // This word is saved beside the page, and NoteOtherAddress reads it back: there "--address"
  // always brings a note and "overrides" never does.
  const std::string addressFrom = given ? "--address" : inUse.stored[OverrideAddress] ? "overrides" : "row";
  const Connection connection = d.Choose();
  const FetchResult f = recipe::Fetch(*address, d.fetch, connection);
  // A failed download writes nothing, so a page saved earlier under this name stays. A body with a
  // status outside 200-299 is saved, since the download itself worked.
  if (save && f.ok) {
    // The page, and beside it where it came from, for find and explain.
    SaveBody(*save, f.body);
    // The code is stored for stock rows only. The last address of the request is the one after
    // redirects; without a list, the address asked for stands in.
    PageSource source{*ro.row, RowClassOf(*ro.row) == RowClass::Stock ? ro.code : std::nullopt, *address,
                      f.addresses.empty() ? *address : f.addresses.back(), addressFrom};
    SaveBody(PageSourcePath(*save), PageSourceText(source));
  }
  // After a failed download the walk runs over an empty page. Its result is not shown, and the
  // exit status below is decided before it is asked.
  const PageText page(f.ok ? f.body : std::string());
  const Explanation e = Explain(page, recipe);
  if (json) {
    JsonWriter j;
    j.BeginObject().Key("command").String("fetch");
    SourceJson(j, *ro.row, ro.code, address, inUse);
    RequestJson(j, f, connection);
    if (f.ok) ExplanationJson(j, page, e);
    j.EndObject();
    Out(j.str() + "\n");
  } else {
    const std::string code = defaultCode ? " (code " + *ro.code + ", as check fetches it; --code C for another)" : "";
    Out(RowName(*ro.row) + OverrideMark(inUse) + code + ", address " + *address + "\n" + RequestText(f, connection) +
        (f.ok ? ExplanationText(page, e) : ""));
  }
  if (!f.ok) {
    std::fprintf(stderr, "tickerlet-recipe fetch: download failed: %s (%s)\n", f.error.c_str(),
                 EscapedPath(f.addresses.back()).c_str());
    return kExitDownload;
  }
  return e.Whole() ? kExitDone : kExitNegative;
}

// For a walk that renewed one number of two: which, as the plug-in keeps it.
std::string RenewedNote(const Explanation& e) {
  // Says something only when exactly one number was renewed. When neither was, both tests fail on
  // their first half; when the renewal is complete, on their second.
  if (e.valueRenewed && !e.Renewed()) return "; the value " + Quote(*e.value) + " is renewed, the change is not (drawn gray as stale)";
  if (e.changeRenewed && !e.Renewed()) return "; the change " + Quote(*e.change) + " is renewed, the value is not (drawn gray as stale)";
  return "";
}

// Downloads the pages of the catalogue's rows one after another and sorts each row into whole,
// broken or failed. A failure in one row does not stop the others. JSON and text grow side by side
// in the loop, and the last step prints one of them.
int Check(const std::vector<std::string>& args, bool json) {
  Options o(args, 1);
  DownloadOptions d;
  OverrideOptions ov;
  // Indexed by row number, so entry 0 is only a filler; rows 1 to 3 are the ones that take a code.
  std::string codes[4] = {"", DefaultCode(1), DefaultCode(2), DefaultCode(3)};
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
  // Tests the three codes before the first download, so a code that is too long ends the command
  // at once and not after some rows. It also makes sure that the address these rows need in the
  // loop below exists.
  for (int row = 1; row <= 3; ++row)
    if (!AddressOf(row, rows[row].source, codes[row]))
      Fail(kExitUsage, "the code \"" + codes[row] + "\" makes row " + std::to_string(row) +
                           "'s address too long for the plug-in's 100-unit buffer");

  const Connection connection = d.Choose();
  JsonWriter j;
  j.BeginObject().Key("command").String("check");
  ConnectionJson(j, connection);
  j.Key("rows").BeginArray();
  std::string text = ConnectionText(connection);
  int whole = 0, broken = 0, failed = 0;
  for (int row = 1; row < kCatalogueRows; ++row) {
    const RowInUse& inUse = rows[row];
    const std::string code = row <= 3 ? codes[row] : "";
    const std::string address = *AddressOf(row, inUse.source, code);
    const Recipe recipe = RecipeOf(row, inUse.source, inUse.text);
    const FetchResult f = recipe::Fetch(address, d.fetch, connection);
    std::string line = RowName(row);
    if (row <= 3) line += " (" + code + ")";
    // Pads the row's name to 36 columns so that the states line up; a longer name is kept whole.
    line.resize(std::max<size_t>(line.size(), 36), ' ');
    j.BeginObject().Key("row").Int(row).Key("label").String(RowLabel(row)).Key("code");
    row <= 3 ? j.String(code) : j.Null();
    // The last target is the one that answered after redirects. It is an empty string if no
    // request was made.
    j.Key("address").String(address).Key("target").String(f.targets.empty() ? "" : f.targets.back());
    j.Key("http_status").Int(f.status).Key("cut").Bool(f.cut);
    OverrideJson(j, inUse);
    // Collected apart from the line, because the state is not known yet and has to come first.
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
      SlotTextJson(j, recipe, e.value);
      j.Key("change");
      SlotTextJson(j, recipe, e.change);
      // A built-in row takes any cut: one that has no number's shape is a recipe that no
      // longer fits. An override row's cuts that are no numbers are refused (below).
      if (e.notANumber) {
        // This case comes before the test for a whole walk, because a walk can reach its end and
        // still cut something that is not a number. Such a row must not be counted as whole.
        ++broken;
        const std::string reason = "cuts " + Quote(*e.notANumber) + ", which is no number";
        line += "  broken  " + reason;
        j.Key("state").String("broken").Key("stopped").BeginObject().Key("stop").String("not_a_number");
        j.Key("reason").String(reason).EndObject();
      } else if (!e.Whole() && (e.valueRefused || e.changeRefused)) {
        ++broken;
        // If both numbers were refused, the value is the one reported.
        const bool value = e.valueRefused.has_value();
        const std::string reason = std::string(value ? "value" : "change") + " cut as " +
                                   Quote(value ? *e.valueRefused : *e.changeRefused) +
                                   ", which is no number: the plug-in keeps the slot's text" + RenewedNote(e);
        line += "  broken  " + reason;
        j.Key("state").String("broken").Key("stopped").BeginObject().Key("part").String(value ? "value" : "change");
        j.Key("stop").String("not_a_number").Key("reason").String(reason).EndObject();
      } else if (e.Whole()) {
        ++whole;
        line += "  whole   value " + Quote(e.value.value_or(""));
        // A change is mentioned only where the recipe looks for one; a text recipe without a
        // change anchor does not, whatever its row reads. If it was looked for and not found, the
        // line says "not cut".
        if (recipe.seeksChange && (recipe.kind != TextAnchor || recipe.text.change.length > 0))
          line += ", change " + (e.change ? Quote(*e.change) : std::string("not cut"));
        j.Key("state").String("whole");
      } else if (recipe.kind == TextAnchor) {
        ++broken;
        const std::string reason = BrokenReason(page, e) + RenewedNote(e);
        line += "  broken  " + reason;
        // A value that was cut puts the blame on the change, and the anchor passed on below has to
        // be chosen by the same test.
        const bool value = !e.textValue.Cut();
        j.Key("state").String("broken").Key("stopped").BeginObject().Key("part").String(value ? "value" : "change");
        j.Key("stop").String(TextStopName(TextStopOf(value ? e.textValue : e.textChange,
                                                       value ? recipe.text.value : recipe.text.change))).Key("reason").String(reason).EndObject();
      } else {
        ++broken;
        // An empty page has no chunks, so a blank walk stands in and nothing is read from the
        // empty list. Otherwise the walk that got furthest gives the reason, as it is the closest
        // to working.
        const ChunkWalk& w = e.chunks.empty() ? ChunkWalk{} : e.chunks[e.furthestChunk];
        const std::string reason = (e.chunks.empty() ? "the page is empty" : StopReason(w, recipe)) + RenewedNote(e);
        // Chunks are counted from 0 inside and from 1 in the output: furthestChunk 2 is shown as
        // chunk 3. The JSON below counts in the same way.
        line += "  broken  chunk " + std::to_string(e.furthestChunk + 1) + " of " + std::to_string(page.ChunkCount()) + ": " + reason;
        j.Key("state").String("broken").Key("stopped").BeginObject().Key("chunk").Int(static_cast<int64_t>(e.furthestChunk + 1));
        j.Key("stop").String(e.chunks.empty() ? "empty_page" : StopName(w.stop)).Key("reason").String(reason).EndObject();
      }
    }
    j.EndObject();
    text += line + notes + OverrideMark(inUse) + "\n";
  }
  // Row 0 is not a quote row, and the loop starts at 1, so the total is one less than the table's
  // size. Whole, broken and failed add up to it.
  const int total = kCatalogueRows - 1;
  j.EndArray().Key("summary").BeginObject().Key("rows").Int(total).Key("whole").Int(whole);
  j.Key("broken").Int(broken).Key("failed").Int(failed).EndObject().EndObject();
  text += std::to_string(total) + " rows: " + std::to_string(whole) + " whole, " + std::to_string(broken) + " broken, " +
          std::to_string(failed) + " failed";
  Out((json ? j.str() : text) + "\n");
  // A failed download outranks a broken recipe, since rows that could not be fetched leave the
  // result open. Only a run with neither ends as done.
  return failed ? kExitDownload : broken ? kExitNegative : kExitDone;
}

}  // namespace

// Handles help and version first, then passes the arguments to one command and returns its exit
// status. Usage errors and other failures are thrown as Failure from any depth and become a
// message and a status here.
int RunTool(const std::vector<std::string>& args) {
  bool json = false;
  // Looked for before any option is parsed, so that an error in the options themselves can already
  // be reported as JSON. The commands still accept --json in their own loops, or they would call
  // it unknown.
  for (const std::string& a : args) json = json || a == "--json";
  const std::string command = args.empty() ? "" : args[0];
  try {
    if (command.empty()) Fail(kExitUsage, "give a command: explain, find, fetch, check or mend");
    if (command == "--help" || command == "-h" || command == "help") {
      const char* help = args.size() > 1 ? HelpOf(args[1]) : MainHelp();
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
    // HelpOf also serves as the list of known commands: no help text means no such command.
    if (!help) Fail(kExitUsage, "no command \"" + command + "\"; the commands are explain, find, fetch, check and mend");
    // A request for help wins wherever it stands after the command, even beside options that would
    // be refused, and nothing is read or downloaded.
    for (size_t i = 1; i < args.size(); ++i)
      if (args[i] == "--help" || args[i] == "-h") {
        Out(help);
        return kExitDone;
      }
    if (command == "explain") return Explain(args, json);
    if (command == "find") return Find(args, json);
    if (command == "fetch") return Fetch(args, json);
    if (command == "mend") return Mend(args, json);
    // Check is what remains once HelpOf has accepted the name. A command added to the help texts
    // needs a line of its own above, or it would run check.
    return Check(args, json);
  } catch (const Failure& f) {
    // Names the command in the message only if it is a known one; otherwise the hint points to the
    // general help.
    const std::string who = HelpOf(command) ? "tickerlet-recipe " + command : std::string("tickerlet-recipe");
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), f.message.c_str(), who.c_str());
    // The JSON goes to standard output in addition to the message on the error stream, so a reader
    // that expects JSON gets a document for a failure too.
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
