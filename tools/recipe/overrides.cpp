// Source overrides: the registry file reader, the rows in use, and the files mend writes.
#include "overrides.h"

#include <algorithm>
#include <cstdio>

#include "json.h"
#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "page_text.h"
#include "recipe.h"

namespace recipe {

// The reader compares this path with letter case folded, while the writers and messages print it
// as spelled here.
const char* const kSettingsKeyPath = "HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet";

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
// Accepted from 8-bit files only; a UTF-16 file that starts with it is refused.
constexpr const char* kOldHeader = "REGEDIT4";
constexpr uint32_t kRegistryBinary = 3;

// ---- Text helpers ---------------------------------------------------------------------

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Folds ASCII letters only and keeps the length. Stored names and looked-up names both go through
// it, so they meet whatever case a file uses.
std::u16string UpperOf(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = Upper(c);
  return out;
}

// One unit for each byte, which is right for ASCII only: UTF-8 bytes would come out as separate
// characters.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The copy supplies the terminator that Utf8Of needs; a view into a line has none.
std::string Narrow(std::u16string_view text) {
  const std::u16string copy(text);
  return Utf8Of(copy.c_str());
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Whether a key path names the settings key, or (orAbove) a key that holds it; compared
// upper-cased. short: with the root written "HKCU".
bool IsSettingsKeyOrAbove(std::u16string path, bool orAbove, bool short_ = false) {
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  path = UpperOf(path);
  if (short_) {
    if (path.compare(0, 5, u"HKCU\\") != 0 && path != u"HKCU") return false;
    // Replaces the four letters and keeps the rest: "HKCU\SOFTWARE" becomes
    // "HKEY_CURRENT_USER\SOFTWARE", which the comparison below can then treat like a full path.
    path = u"HKEY_CURRENT_USER" + path.substr(4);
  }
  const std::u16string key = UpperOf(Widen(kSettingsKeyPath));
  if (path == key) return true;
  // A key above must end where the settings key has a backslash, so "HKEY_CURRENT_USER\Soft" does
  // not count as one. A path longer than the key fails the comparison first, so the index stays
  // inside the key.
  return orAbove && !path.empty() && key.compare(0, path.size(), path) == 0 && key[path.size()] == u'\\';
}

// Whether a key path names a root key alone (HKEY_CURRENT_USER, say), which reg import
// does not delete.
bool IsRootKey(std::u16string_view path) {
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return path.find(u'\\') == std::u16string_view::npos;
}

// ---- The override value names ---------------------------------------------------------

struct NamedPiece {
  int row;
  OverridePiece piece;
};

// Built on first use from the same OverrideValueName that names the values elsewhere, for row 1 up
// to the last. Row 0 has no names, so a "SourceCap0" in a file ends up among the strays.
const std::map<std::u16string, NamedPiece>& OverrideNames() {
  static const std::map<std::u16string, NamedPiece> names = [] {
    std::map<std::u16string, NamedPiece> m;
    for (int row = 1; row < kCatalogueRows; ++row)
      for (int p = 0; p < kOverridePieceCount; ++p) {
        char16_t name[kOverrideNameCapacity];
        OverrideValueName(name, static_cast<OverridePiece>(p), row);
        m[UpperOf(name)] = {row, static_cast<OverridePiece>(p)};
      }
    return m;
  }();
  return names;
}

// Must give the same spelling as the keys of OverrideNames, since Import stores values under the
// upper-cased name and Pieces looks them up with this.
std::u16string NameKey(OverridePiece piece, int row) {
  char16_t name[kOverrideNameCapacity];
  OverrideValueName(name, piece, row);
  return UpperOf(name);
}

// ---- The reader -------------------------------------------------------------------------

// One registry file, line by line, as reg import reads it: its bytes (8-bit, or UTF-16LE
// after the byte order mark), each line decoded only as it is read.
class FileReader {
 public:
  FileReader(std::string_view bytes, const std::string& name, bool eightBit)
      : bytes_(bytes), name_(name), eightBit_(eightBit), units_(eightBit ? bytes.size() : bytes.size() / 2) {}

  // Tells sink of each line that matters, in file order: Set(name, value) and Remove(name)
  // for each value line of the settings key, Clear() for a deletion of the key or a key
  // above it (a root key is never deleted), Deletion(path, line) for every key deletion, Stray(name) for another name of
  // the key that starts with "Source", and OtherKey(path) for a key other than the
  // settings key that holds values. Names are
  // upper-cased for Set and Remove, as written otherwise. Returns the error, if any.
  template <class Sink>
  std::optional<std::string> Read(Sink& sink) {
    if (!NextLine()) {
      number_ = 1;
      return Error("the file is empty; its first line must be \"" + std::string(kHeader) + "\"");
    }
    // reg import reads no file whose first line has anything more, spaces included.
    const std::u16string_view header = line_;
    if (header != Widen(kHeader) && !(eightBit_ && header == Widen(kOldHeader)))
      return Error("the first line must be \"" + std::string(kHeader) + "\", not \"" + Escaped(Narrow(header)) + "\"");
    bool inKey = false, anyKey = false;
    while (NextLine()) {
      Skip();
      if (AtEnd() || line_[at_] == u';') continue;
      const char16_t c = line_[at_];
      if (c == u'[') {
        std::u16string_view rest = std::u16string_view(line_).substr(at_ + 1);
        while (!rest.empty() && IsSpace(rest.back())) rest.remove_suffix(1);
        if (rest.empty() || rest.back() != u']') return Error("a key line must end with ']'");
        rest.remove_suffix(1);
        anyKey = true;
        const bool removal = !rest.empty() && rest.front() == u'-';
        const std::u16string path(rest.substr(removal ? 1 : 0));
        // Not every importer reads the short root name: a file that relies on it is refused.
        if (IsSettingsKeyOrAbove(path, removal, true))
          return Error("write the root key HKEY_CURRENT_USER in full, not HKCU: not every importer reads the short name");
        inKey = !removal && IsSettingsKeyOrAbove(path, false);
        if (removal) sink.Deletion(path, number_);
        if (removal && !IsRootKey(path) && IsSettingsKeyOrAbove(path, true)) sink.Clear();
        otherKey_ = removal || inKey ? std::u16string() : path;
        continue;
      }
      if (c != u'"' && c != u'@')
        return Error("not a [key] line, a \"name\"=value line or a ; comment: \"" + Escaped(Narrow(line_)) + "\"");
      if (!anyKey) return Error("a value before any [key] line");
      std::u16string valueName;
      if (c == u'@') {
        ++at_;
      } else if (auto e = Quoted(valueName, nullptr)) {
        return Error("the value name " + *e);
      }
      Skip();
      if (AtEnd() || line_[at_] != u'=') return Error("'=' must follow the value name");
      ++at_;
      Skip();
      std::optional<RegistryValue> value;  // nothing: the value is deleted
      if (auto e = Data(value)) return Error(*e);
      if (!inKey) {
        // Values of another key: a typo in the key's name leaves the plug-in without them.
        if (!otherKey_.empty()) sink.OtherKey(otherKey_);
        otherKey_.clear();
        continue;
      }
      const std::u16string key = UpperOf(valueName);
      if (OverrideNames().count(key) == 0) {
        if (key.compare(0, 6, u"SOURCE") == 0) sink.Stray(valueName);
        continue;
      }
      if (value && value->codePageText)
        return Error(Escaped(Narrow(valueName)) + " holds characters outside ASCII, which reg import reads from an 8-bit file "
                     "in the machine's code page; percent-encode them in an address, or save the file as UTF-16LE");
      if (value) sink.Set(key, std::move(*value));
      else sink.Remove(key);
    }
    return std::nullopt;
  }

 private:
  char16_t Unit(size_t i) const {
    if (eightBit_) return static_cast<unsigned char>(bytes_[i]);
    return static_cast<char16_t>(static_cast<unsigned char>(bytes_[2 * i]) | static_cast<unsigned char>(bytes_[2 * i + 1]) << 8);
  }
  bool NextLine() {
    // A file that ends with a line break has no further, empty line.
    if (next_ >= units_) return false;
    line_.clear();
    size_t i = next_;
    for (; i < units_; ++i) {
      const char16_t c = Unit(i);
      if (c == u'\n') break;
      line_ += c;
    }
    if (!line_.empty() && line_.back() == u'\r') line_.pop_back();
    next_ = i < units_ ? i + 1 : units_;
    ++number_;
    at_ = 0;
    return true;
  }
  bool AtEnd() const { return at_ >= line_.size(); }
  void Skip() {
    while (!AtEnd() && IsSpace(line_[at_])) ++at_;
  }
  std::optional<std::string> Error(const std::string& why) const {
    return name_ + ":" + std::to_string(number_) + ": " + why;
  }
  // After a value: nothing but spaces and a ; comment.
  bool Ends() {
    Skip();
    return AtEnd() || line_[at_] == u';';
  }

  // A quoted text at at_, with the escapes \\ and \". codePage: set when it holds a
  // byte of an 8-bit file above 0x7F.
  std::optional<std::string> Quoted(std::u16string& out, bool* codePage) {
    // Starts on the opening quote and leaves at_ just after the closing one. A text cannot run on
    // to the next line: the end of the line is an error.
    ++at_;
    for (;;) {
      if (AtEnd()) return "has no closing '\"'";
      const char16_t c = line_[at_++];
      if (c == u'"') return std::nullopt;
      if (c == u'\\') {
        if (AtEnd() || (line_[at_] != u'\\' && line_[at_] != u'"'))
          return "holds a backslash that is not \\\\ or \\\" (write a backslash as \\\\)";
        // The character after the backslash is taken as it is, so an escaped quote does not close
        // the text.
        out += line_[at_++];
        continue;
      }
      // Value names pass no flag, so such a byte in a name is not marked.
      if (c >= 0x80 && eightBit_ && codePage) *codePage = true;
      out += c;
    }
  }

  // Returns the error, if any. Success with value still empty means "=-", a deletion; otherwise
  // value holds the type and the bytes as they would be stored.
  std::optional<std::string> Data(std::optional<RegistryValue>& value) {
    if (AtEnd()) return "the value is missing after '='";
    // A view into line_: it must not be used once the hex loop below has called NextLine.
    const std::u16string_view rest = std::u16string_view(line_).substr(at_);
    if (rest[0] == u'-') {
      ++at_;
      if (!Ends()) return "only a comment may follow \"=-\"";
      return std::nullopt;
    }
    RegistryValue v;
    if (rest[0] == u'"') {
      std::u16string text;
      if (auto e = Quoted(text, &v.codePageText)) return "the text " + *e;
      if (!Ends()) return "only a comment may follow the text's closing '\"'";
      // The text becomes UTF-16LE bytes with a terminator whichever encoding the file has, so
      // later checks see one form.
      v = RegistryValue{kRegistryText, TextValue(text).data, v.codePageText};
      value = std::move(v);
      return std::nullopt;
    }
    // reg import reads the type tags in lower case only; a line in another case it skips.
    const std::u16string upper = UpperOf(rest.substr(0, 6));
    // Folding the case first lets "Hex:01" or "DWORD:5" be told from an unknown type and refused
    // with its own message, rather than read here and skipped by the import.
    if ((upper == u"DWORD:" && rest.substr(0, 6) != u"dword:") || (upper.compare(0, 3, u"HEX") == 0 && rest.substr(0, 3) != u"hex"))
      return "reg import skips a value whose type is not written in lower case (dword:, hex:, hex(N):)";
    if (upper == u"DWORD:") {
      at_ += 6;
      Skip();
      uint32_t number = 0;
      int digits = 0;
      // More than 8 digits would push the first ones out of the number, so the digits are counted
      // and refused below. "1f" gives 1, then 1 << 4 | 15 = 31.
      for (; !AtEnd() && HexDigit(line_[at_]) >= 0; ++at_, ++digits)
        number = number << 4 | static_cast<uint32_t>(HexDigit(line_[at_]));
      if (digits == 0 || digits > 8) return "dword: takes 1 to 8 hexadecimal digits";
      if (!Ends()) return "only a comment may follow the dword's digits";
      value = NumberValue(number);
      return std::nullopt;
    }
    if (upper.compare(0, 3, u"HEX") != 0) return "the value is not \"text\", dword:, hex:, hex(N): or -";
    at_ += 3;
    // Plain "hex:" is binary; a type in parentheses replaces this below.
    v.type = kRegistryBinary;
    if (!AtEnd() && line_[at_] == u'(') {
      ++at_;
      uint32_t type = 0;
      int digits = 0;
      for (; !AtEnd() && HexDigit(line_[at_]) >= 0; ++at_, ++digits)
        type = type << 4 | static_cast<uint32_t>(HexDigit(line_[at_]));
      if (digits == 0 || digits > 8 || AtEnd() || line_[at_] != u')') return "hex( takes a hexadecimal type and ')'";
      ++at_;
      v.type = type;
    }
    if (AtEnd() || line_[at_] != u':') return "hex must be followed by ':'";
    ++at_;
    // Bytes of two hexadecimal digits, separated by commas; a line that ends with '\'
    // goes on on the next line.
    bool needByte = false;
    // needByte is true right after a comma and survives a line break. In "01,02,\" followed by
    // "03", the comma after 02 sets it, the backslash brings in the next line, and 03 satisfies
    // it.
    for (;;) {
      Skip();
      if (AtEnd() || line_[at_] == u';') {
        if (needByte) return "a byte must follow the last ','";
        // Also reached by "hex:" with nothing after it, which gives a value of no bytes.
        break;
      }
      if (line_[at_] == u'\\') {
        ++at_;
        if (!Ends()) return "only a comment may follow the '\\' that continues the bytes";
        if (!NextLine()) return "the bytes go on past the end of the file";
        continue;
      }
      // Catches "01 02", and also a line broken without a comma: "01\" and then "02".
      if (!needByte && !v.data.empty()) return "bytes must be separated by ','";
      const int hi = HexDigit(line_[at_]);
      // A lone digit at the end of the line gets -1 here instead of a read past it.
      const int lo = at_ + 1 < line_.size() ? HexDigit(line_[at_ + 1]) : -1;
      if (hi < 0 || lo < 0) return "hex: takes bytes of two hexadecimal digits, separated by ','";
      at_ += 2;
      v.data.push_back(static_cast<unsigned char>(hi << 4 | lo));
      // reg import skips a line with a space between a byte and its comma.
      needByte = !AtEnd() && line_[at_] == u',';
      if (needByte) ++at_;
      else if (Skip(); !AtEnd() && line_[at_] == u',') return "reg import skips a value with a space before a ','";
    }
    if (auto e = StoredText(v)) return *e;
    value = std::move(v);
    return std::nullopt;
  }

  // The bytes of a hex(1), hex(2) or hex(7) value as reg import stores them: from an
  // 8-bit file each byte converted from the machine's code page to one unit, a 0
  // appended when the last byte is not 0; from a UTF-16 file the units as written, a
  // terminator appended when the last unit is not 0. An empty value stays empty.
  std::optional<std::string> StoredText(RegistryValue& v) const {
    // Types other than these three keep their bytes as written, whatever the file's encoding.
    if ((v.type != 1 && v.type != 2 && v.type != 7) || v.data.empty()) return std::nullopt;
    if (eightBit_) {
      // The terminator is added before widening, so it widens too: hex(1):41 becomes 41,00 and
      // then 41 00 00 00.
      if (v.data.back() != 0) v.data.push_back(0);
      std::vector<unsigned char> units;
      for (unsigned char b : v.data) {
        if (b >= 0x80) v.codePageText = true;
        units.push_back(b);
        units.push_back(0);
      }
      v.data = std::move(units);
      return std::nullopt;
    }
    // reg import writes the terminator over an odd size's last byte and keeps a byte
    // it did not write: what it stores cannot be told.
    if (v.data.size() % 2 != 0)
      return "hex(" + std::to_string(v.type) + "): of an odd number of bytes in a UTF-16 file, which reg import stores garbled";
    // Both bytes of the last unit are tested, since either may be 0 in a real character: "A" is 41
    // 00 and U+4100 is 00 41. The size is even and not 0 here, so both exist.
    if (v.data[v.data.size() - 2] != 0 || v.data.back() != 0) v.data.insert(v.data.end(), {0, 0});
    return std::nullopt;
  }

  std::string_view bytes_;
  std::string name_;
  bool eightBit_;
  size_t units_;  // characters of an 8-bit file, units of a UTF-16 one
  std::u16string line_;
  std::u16string otherKey_;  // the key of the lines read, when it is not the settings key
  // next_ is where the following line starts in text_; at_ is the position in line_.
  size_t next_ = 0, at_ = 0;
  int number_ = 0;
};

// ---- Messages ---------------------------------------------------------------------------

const char* TypeName(uint32_t type) {
  // Indexed by the type's number, so the order must stay as it is. Type 12 and above have no name
  // here and come out of TypeText as "type 12".
  static const char* const kNames[] = {"REG_NONE",  "REG_SZ",        "REG_EXPAND_SZ", "REG_BINARY",
                                       "REG_DWORD", "REG_DWORD_BIG_ENDIAN", "REG_LINK", "REG_MULTI_SZ",
                                       "REG_RESOURCE_LIST", "REG_FULL_RESOURCE_DESCRIPTOR",
                                       "REG_RESOURCE_REQUIREMENTS_LIST", "REG_QWORD"};
  return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : nullptr;
}

std::string TypeText(uint32_t type) {
  const char* name = TypeName(type);
  return name ? name : "type " + std::to_string(type);
}

// A stored value for a message: a text in quotes, a number, or its type and size.
std::string Describe(const StoredValue& v) {
  if (v.state == StoredValue::Unreadable) return "(a value of more than " + std::to_string(kOverrideValueMaxBytes) + " bytes)";
  if (v.type == kRegistryText && v.size % 2 == 0 && v.size >= 2) {
    std::u16string text;
    for (uint32_t i = 0; i + 1 < v.size; i += 2) text += static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
    if (text.back() == 0 && text.find(u'\0') == text.size() - 1) {
      text.pop_back();
      std::string shown = Escaped(Narrow(text));
      if (shown.size() > 100) shown = shown.substr(0, 100) + "...";
      return "\"" + shown + "\"";
    }
  }
  if (v.type == kRegistryTextList && v.size % 2 == 0 && v.size >= 4 && v.data[v.size - 1] == 0 && v.data[v.size - 2] == 0 &&
      v.data[v.size - 3] == 0 && v.data[v.size - 4] == 0) {
    // The parts, each in quotes: "a" then "b".
    std::string shown;
    std::u16string part;
    for (uint32_t i = 0; i + 3 < v.size; i += 2) {
      const auto c = static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
      if (c != 0) {
        part += c;
        continue;
      }
      shown += (shown.empty() ? "\"" : " then \"") + Escaped(Narrow(part)) + "\"";
      part.clear();
    }
    if (shown.size() > 200) shown = shown.substr(0, 200) + "...";
    return shown.empty() ? "(an empty REG_MULTI_SZ)" : shown;
  }
  if (v.type == kRegistryNumber && v.size == 4)
    return std::to_string(static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                          static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24);
  return "(" + TypeText(v.type) + " of " + std::to_string(v.size) + (v.size == 1 ? " byte)" : " bytes)");
}

// The characters of an anchor as stored, of its longest part: UTF-16 units, a pair
// counted once.
size_t Characters(const StoredValue& v) {
  size_t count = 0, most = 0;
  for (uint32_t i = 0; i + 1 < v.size; i += 2) {
    const unsigned unit = v.data[i] | v.data[i + 1] << 8;
    if (unit == 0) {
      if (v.type != kRegistryTextList) break;
      count = 0;
      continue;
    }
    if (unit < 0xDC00 || unit >= 0xE000) most = std::max(most, ++count);
  }
  return most;
}

// What the value must be instead, after the problem's text. text: the row's stored kind
// is "text".
std::string Hint(int row, OverridePiece piece, OverrideProblem problem, const StoredValue& v, bool text) {
  switch (problem) {
    case OverrideProblem::AnchorTooLong:
      return v.type == kRegistryTextList ? " (a part has " + std::to_string(Characters(v)) + "; each part holds 1-64)"
                                         : " (it has " + std::to_string(Characters(v)) + "; an anchor holds 1-64)";
    case OverrideProblem::TooManyParts:
      return " (an anchor is one to four parts)";
    case OverrideProblem::AnchorControl:
      return " (tabs, line breaks and other control characters are refused: an anchor is one line of a page's text)";
    case OverrideProblem::BadOccurrences:
      return " (the kind \"text\": \"V\", or \"V,C\" when SourceChangeAnchor" + std::to_string(row) + " is stored)";
    case OverrideProblem::AnchorWithoutText:
      return " (SourceKind" + std::to_string(row) + " must be \"text\" for an anchor to count)";
    case OverrideProblem::WrongType:
      return " (" + TypeText(v.type) + "; " +
             (piece == OverrideCap                                               ? "the cap is a REG_DWORD"
              : piece == OverrideAnchor || piece == OverrideChangeAnchor ? "it must be a REG_SZ text, or a REG_MULTI_SZ of its parts"
                                                                                 : "it must be a REG_SZ text") +
             ")";
    case OverrideProblem::WrongSize:
      return piece == OverrideCap ? " (a REG_DWORD has 4 bytes)" : " (a text of at most 199 characters and its terminator)";
    case OverrideProblem::AddressTooLong:
      return RowClassOf(row) == RowClass::Stock ? " (rows 1-3: at most 65 characters, leaving room for the code)"
                                                : " (at most 199 characters)";
    case OverrideProblem::BadOrdinals:
      return text ? " (\"V\", or \"V,C\" with SourceChangeAnchor" + std::to_string(row) + "; each of one to six decimal digits)"
                  : " (each of one to six decimal digits: no sign, no spaces)";
    case OverrideProblem::OrdinalRange:
      if (text) return " (each occurrence 1-100000)";
      return RowSeeksChange(row) ? " (anchor, value cell, value tag end and change tag end 1-100000, change cell 0-100000)"
                                 : " (anchor, value cell and value tag end 1-100000, the change ordinals 0-100000)";
    case OverrideProblem::CapOnStockRow:
      return " (their cap comes from the slot's \"Column:\" choice)";
    case OverrideProblem::AddressNotAscii:
      return " (percent-encode it: a space as %20, another character as its UTF-8 bytes, \"\xC3\xA9\" as %C3%A9)";
    default:
      return "";
  }
}

// ---- The file writer ---------------------------------------------------------------------

std::string Crlf(const std::string& line) { return line + "\r\n"; }

// The title for a comment line: ASCII, other characters as \uXXXX.
std::string AsciiTitle(int row) {
  std::string out;
  const QuoteSource builtIn = BuiltInRow(row);
  for (const char16_t* p = builtIn.title; *p; ++p) {
    if (*p >= 0x20 && *p < 0x7F) {
      out += static_cast<char>(*p);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(*p));
      out += escaped;
    }
  }
  return out;
}

std::string RowLine(int row) {
  std::string line = "catalogue row " + std::to_string(row) + ", " + RowLabel(row);
  const std::string title = AsciiTitle(row);
  line += title.empty() ? " (the title is the slot's name)" : ", title \"" + title + "\"";
  return line;
}

const char* Meaning(int row, OverridePiece piece, bool text = false) {
  // The text kind changes the meaning of these two pieces only; the others go on to the switch.
  if (text && piece == OverrideOrdinals)
    return RowSeeksChange(row) ? "text kind: which occurrence of each anchor, the value's (and the change's)"
                               : "text kind: which occurrence of the anchor leads to the value";
  if (text && piece == OverrideCap)
    return RowSeeksChange(row) ? "the most characters kept of the value and the change, 1-9" : "the most characters kept of the value, 1-9";
  switch (piece) {
    case OverrideAddress:
      return RowClassOf(row) == RowClass::Stock ? "the address the slot's stock code is appended to (percent-encoded)"
                                                : "the address the row downloads";
    case OverrideKind:
      return "the first anchor: \"table\" (a <table tag), \"trade\" (the text \"Last T\") or \"text\" (an anchor text)";
    case OverrideOrdinals:
      return RowSeeksChange(row) ? "anchor, value cell, value tag end, change cell, change tag end"
                                 : "anchor, value cell, value tag end, then the change ordinals (a rate row reads none)";
    case OverrideCap:
      return RowSeeksChange(row) ? "the most bytes kept of the value and the change, 1-9" : "the most bytes kept of the value, 1-9";
    case OverrideAnchor: return "text kind: the text right before the value, matched byte for byte";
    case OverrideChangeAnchor: return "text kind: the text right before the change";
  }
  return "";
}

std::string Padded(std::string text, size_t width) {
  // Fills up but does not cut: a text already wider is returned whole.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

// ---- Values --------------------------------------------------------------------------

RegistryValue TextValue(std::u16string_view text) {
  // Low byte first, then two zero bytes as the terminator: "V" gives 56 00 00 00, and an empty
  // text gives just the terminator.
  RegistryValue v;
  v.type = kRegistryText;
  for (char16_t c : text) {
    v.data.push_back(static_cast<unsigned char>(c & 0xFF));
    v.data.push_back(static_cast<unsigned char>(c >> 8));
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

RegistryValue TextListValue(const std::vector<std::u16string>& texts) {
  RegistryValue v;
  v.type = kRegistryTextList;
  for (const std::u16string& text : texts) {
    const RegistryValue one = TextValue(text);
    v.data.insert(v.data.end(), one.data.begin(), one.data.end());
  }
  v.data.insert(v.data.end(), {0, 0});
  return v;
}

RegistryValue AnchorValue(const std::vector<std::string>& partsUtf8) {
  std::vector<std::u16string> parts;
  for (const std::string& part : partsUtf8) parts.push_back(Utf16Of(part));
  return parts.size() == 1 ? TextValue(parts[0]) : TextListValue(parts);
}

uint32_t NumberOf(const RegistryValue& v) {
  uint32_t number = 0;
  // Undoes NumberValue. Missing bytes count as 0 and bytes past the fourth are ignored, so data of
  // another size does not read out of bounds.
  for (size_t i = 0; i < 4 && i < v.data.size(); ++i) number |= static_cast<uint32_t>(v.data[i]) << (8 * i);
  return number;
}

RegistryValue NumberValue(uint32_t number) {
  RegistryValue v;
  v.type = kRegistryNumber;
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<unsigned char>(number >> (8 * i)));
  return v;
}

std::string OverrideName(OverridePiece piece, int row) {
  char16_t name[kOverrideNameCapacity];
  OverrideValueName(name, piece, row);
  return Utf8Of(name);
}

const char* PieceName(OverridePiece piece) {
  // OverrideJson writes these words into its output as well as PieceList, so changing one changes
  // both.
  switch (piece) {
    case OverrideAddress: return "address";
    case OverrideKind: return "kind";
    case OverrideOrdinals: return "ordinals";
    case OverrideCap: return "cap";
    case OverrideAnchor: return "anchor";
    case OverrideChangeAnchor: return "change anchor";
  }
  return "";
}

// ---- NameList ----------------------------------------------------------------------------

namespace {

uint64_t NameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

}  // namespace

std::string_view NameList::operator[](size_t i) const {
  const uint32_t start = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(bytes_).substr(start, ends_[i] - start);
}

size_t NameList::Slot(std::string_view name) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = NameHash(name) & mask;; slot = (slot + 1) & mask)
    if (slots_[slot] == 0 || (*this)[slots_[slot] - 1] == name) return slot;
}

void NameList::Rehash(size_t slots) {
  slots_.assign(slots, 0);
  for (size_t i = 0; i < ends_.size(); ++i) slots_[Slot((*this)[i])] = static_cast<uint32_t>(i + 1);
}

bool NameList::Add(std::string_view name) {
  if (slots_.empty()) Rehash(16);
  const size_t slot = Slot(name);
  if (slots_[slot] != 0) return false;
  bytes_ += name;
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  slots_[slot] = static_cast<uint32_t>(ends_.size());
  if (ends_.size() * 2 > slots_.size()) Rehash(slots_.size() * 2);
  return true;
}

void NameList::Truncate(size_t count) {
  if (count >= ends_.size()) return;
  ends_.resize(count);
  bytes_.resize(count == 0 ? 0 : ends_.back());
  Rehash(slots_.size());
}

// ---- SettingsKey -----------------------------------------------------------------------

std::optional<std::string> SettingsKey::Import(std::string_view bytes, const std::string& name) {
  bool eightBit = true;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    if (bytes.size() % 2 != 0) return name + ": a UTF-16LE file of an odd number of bytes";
    bytes.remove_prefix(2);
    eightBit = false;
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    return name + ": a UTF-16 big-endian file; registry files are ASCII or UTF-16LE";
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    return name + ": starts with a UTF-8 byte order mark; save it as ASCII or UTF-16LE";
  }
  {
    const size_t width = eightBit ? 1 : 2;
    size_t line = 1;
    for (size_t i = 0; i + width <= bytes.size(); i += width) {
      const bool zero = bytes[i] == 0 && (eightBit || bytes[i + 1] == 0);
      if (zero) return name + ":" + std::to_string(line) + ": a 0 character; registry files hold none";
      line += bytes[i] == '\n' && (eightBit || bytes[i + 1] == 0);
    }
  }

  // The file's values apply only when the whole file reads: they are staged, and the
  // names it adds to the warnings are taken back if it does not.
  struct Sink {
    SettingsKey& key;
    std::map<std::u16string, RegistryValue> values;
    const std::string& fileName;
    void Set(const std::u16string& name, RegistryValue v) { values[name] = std::move(v); }
    void Remove(const std::u16string& name) { values.erase(name); }
    void Clear() { values.clear(); }
    void Stray(const std::u16string& name) { key.strays_.Add(Narrow(name)); }
    void OtherKey(const std::u16string& path) { key.otherKeys_.push_back(Narrow(path)); }
    // reg import deletes the key and everything under it: said of every such line, and
    // loudest where the settings key goes with it.
    void Deletion(const std::u16string& path, int line) {
      const std::string shown = "[-" + EscapedPath(Narrow(path)) + "]";
      std::string what;
      if (IsRootKey(path))
        what = " names a root key, which reg import leaves in place: the line deletes nothing";
      else if (IsSettingsKeyOrAbove(path, false))
        what = " deletes the settings key: reg import would take every setting, last quote and source override of the "
               "plug-in away";
      else if (IsSettingsKeyOrAbove(path, true))
        what = " deletes that key and every key and value under it, the settings key [" + std::string(kSettingsKeyPath) +
               "] among them: reg import would take all of them away, not the plug-in's settings alone";
      else
        what = " deletes that key and every key and value under it: reg import would take them away";
      key.deletions_.push_back(fileName + ":" + std::to_string(line) + ": " + shown + what);
    }
  } sink{*this, values_, name};
  const size_t strays = strays_.size(), otherKeys = otherKeys_.size(), deletions = deletions_.size();
  FileReader reader(bytes, name, eightBit);
  if (std::optional<std::string> error = reader.Read(sink)) {
    strays_.Truncate(strays);
    otherKeys_.resize(otherKeys);
    deletions_.resize(deletions);
    return error;
  }
  values_ = std::move(sink.values);
  return std::nullopt;
}

namespace {

// One piece as the plug-in's read reports it: absent, too large for its buffer of
// kOverrideValueMaxBytes (the read fails), or read.
StoredValue StoredOf(const RegistryValue* v) {
  // Gives absent and empty values a byte to point at, so data is not null. It is static because
  // the pointer outlives this call.
  static const unsigned char kNothing = 0;
  if (!v) return {StoredValue::Absent, 0, &kNothing, 0};
  const auto size = static_cast<uint32_t>(v->data.size());
  // The result points into v's own bytes, so it holds only while the value it came from stays
  // unchanged.
  return {size > kOverrideValueMaxBytes ? StoredValue::Unreadable : StoredValue::Read, v->type,
          v->data.empty() ? &kNothing : v->data.data(), size};
}

}  // namespace

void SettingsKey::Pieces(int row, StoredValue (&stored)[kOverridePieceCount]) const {
  for (int p = 0; p < kOverridePieceCount; ++p) {
    const auto it = values_.find(NameKey(static_cast<OverridePiece>(p), row));
    stored[p] = StoredOf(it == values_.end() ? nullptr : &it->second);
  }
}

// Does for values about to be written what Pieces does for imported ones, so that CheckRow can
// judge either.
void StoredPieces(const MendValues& values, StoredValue (&stored)[kOverridePieceCount]) {
  for (size_t p = 0; p < kOverridePieceCount; ++p) stored[p] = StoredOf(values[p] ? &*values[p] : nullptr);
}

// ---- Rows in use ----------------------------------------------------------------------

std::string RowInUse::PieceList() const {
  std::string list;
  for (int p = 0; p < kOverridePieceCount; ++p)
    if (stored[p]) list += (list.empty() ? "" : ", ") + std::string(PieceName(static_cast<OverridePiece>(p)));
  return list;
}

RowInUse CheckRow(int row, const StoredValue (&stored)[kOverridePieceCount], const ShownPieces& shownAs) {
  RowInUse r;
  r.source = BuiltInRow(CatalogueRowNumber(row));
  for (int p = 0; p < kOverridePieceCount; ++p) r.stored[p] = stored[p].state != StoredValue::Absent;
  r.check = LoadSourceRow(row, stored, r.source, r.text);
  if (r.Rejected()) {
    const StoredValue& v = stored[r.check.piece];
    const bool text = stored[OverrideKind].state == StoredValue::Read && Describe(stored[OverrideKind]) == "\"text\"";
    // A piece the check found missing has no value to show.
    const std::optional<std::string>& as = shownAs[static_cast<size_t>(r.check.piece)];
    const std::string shown = as ? " " + *as : v.state == StoredValue::Absent ? "" : " " + Describe(v);
    // The five ordinals' text would mislead on the text kind, whose ordinals are occurrences.
    const std::string what = text && r.check.problem == OverrideProblem::BadOrdinals
                                 ? "is not the occurrence of each anchor: whole numbers separated by a comma"
                                 : OverrideProblemText(r.check.problem);
    r.problem = OverrideName(r.check.piece, row) + shown + " " + what + Hint(row, r.check.piece, r.check.problem, v, text);
  }
  return r;
}

RowsInUse::RowsInUse() : rows_(kCatalogueRows) {
  for (int row = 0; row < kCatalogueRows; ++row) rows_[static_cast<size_t>(row)].source = BuiltInRow(row);
}

// The delegated constructor fills all the rows with the ones built in; the loop then replaces
// those from 1 on, which leaves row 0 as it was.
RowsInUse::RowsInUse(const SettingsKey& key) : RowsInUse() {
  for (int row = 1; row < kCatalogueRows; ++row) {
    StoredValue stored[kOverridePieceCount];
    key.Pieces(row, stored);
    rows_[static_cast<size_t>(row)] = CheckRow(row, stored);
  }
}

void OverrideJson(JsonWriter& json, const RowInUse& row) {
  json.Key("override");
  // A row without stored pieces gives null, which a reader can tell from an object whose "taken"
  // is false, an override that was refused.
  if (!row.check.stored) {
    json.Null();
    return;
  }
  json.BeginObject().Key("taken").Bool(row.Overridden()).Key("pieces").BeginArray();
  for (int p = 0; p < kOverridePieceCount; ++p)
    if (row.stored[p]) json.String(PieceName(static_cast<OverridePiece>(p)));
  json.EndArray().Key("problem");
  if (row.Rejected()) {
    json.BeginObject().Key("piece").String(PieceName(row.check.piece));
    json.Key("problem").String(OverrideProblemText(row.check.problem)).Key("message").String(row.problem).EndObject();
  } else {
    json.Null();
  }
  json.EndObject();
}

std::string OverrideMark(const RowInUse& row) {
  if (row.Overridden()) return " (overridden: " + row.PieceList() + ")";
  if (row.Rejected()) return " (override not taken: built in)";
  return "";
}

// ---- Files -------------------------------------------------------------------------------

std::string MendFile(int row, const MendValues& values, const std::vector<std::string>& notes) {
  std::string file = Crlf(kHeader) + Crlf("");
  file += Crlf("; Tickerlet: source override of " + RowLine(row) + ".");
  file += Crlf("; Import it with reg import FILE (Windows, Wine) or a device's registry editor; the");
  file += Crlf("; plug-in reads it at its next settings load and takes it whole or not at all.");
  size_t width = 0;
  for (int p = 0; p < kOverridePieceCount; ++p)
    if (values[static_cast<size_t>(p)]) width = std::max(width, OverrideName(static_cast<OverridePiece>(p), row).size());
  const bool text = values[OverrideKind] && values[OverrideKind]->data == TextValue(u"text").data;
  for (int p = 0; p < kOverridePieceCount; ++p)
    if (values[static_cast<size_t>(p)])
      file += Crlf("; " + Padded(OverrideName(static_cast<OverridePiece>(p), row), width + 2) +
                   Meaning(row, static_cast<OverridePiece>(p), text));
  // Notes may quote a page's bytes or a file name: the file stays ASCII.
  for (std::string note : notes) {
    for (char& c : note)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    file += Crlf("; " + note);
  }
  file += Crlf("[" + std::string(kSettingsKeyPath) + "]");
  // The value lines as UTF-16 units: a text outside ASCII makes the whole file UTF-16LE,
  // which reg import reads as written; an 8-bit file it would read in the machine's code page.
  std::u16string lines;
  bool ascii = true;
  for (int p = 0; p < kOverridePieceCount; ++p) {
    const std::optional<RegistryValue>& v = values[static_cast<size_t>(p)];
    if (!v) continue;
    std::u16string line = Widen("\"" + OverrideName(static_cast<OverridePiece>(p), row) + "\"=");
    if (v->type == kRegistryNumber) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(NumberOf(*v)));
      line += Widen(digits);
    } else if (v->type == kRegistryTextList) {
      // hex(7): the UTF-16LE bytes, as reg import stores them from a UTF-16 file (from an
      // 8-bit one it would take each byte for a character): this makes the file UTF-16.
      ascii = false;
      line += u"hex(7):";
      for (size_t i = 0; i < v->data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", v->data[i]);
        if (i > 0) line += i % 24 == 0 ? u",\\\r\n  " : u",";
        line += Widen(byte);
      }
    } else {
      // The text's units up to the terminator, with \ and " escaped.
      line += u'"';
      for (size_t i = 0; i + 1 < v->data.size() && (v->data[i] | v->data[i + 1]) != 0; i += 2) {
        const auto c = static_cast<char16_t>(v->data[i] | v->data[i + 1] << 8);
        if (c == u'\\' || c == u'"') line += u'\\';
        if (c >= 0x80) ascii = false;
        line += c;
      }
      line += u'"';
    }
    lines += line + u"\r\n";
  }
  if (ascii) return file + Narrow(lines);
  // The comment lines are ASCII: each byte one unit.
  const std::u16string whole = Widen(file) + lines;
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : whole) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  return utf16;
}

bool IsUtf16File(std::string_view file) { return file.size() >= 2 && file.substr(0, 2) == "\xFF\xFE"; }

std::string FileText(std::string_view file) {
  if (!IsUtf16File(file)) return std::string(file);
  std::u16string text;
  // Starts after the byte order mark; a single byte left over at the end is ignored.
  for (size_t i = 2; i + 1 < file.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(file[i]) | static_cast<unsigned char>(file[i + 1]) << 8);
  return Narrow(text);
}

// Deletes value by value, because a "[-KEY]" line would take the plug-in's other settings too. All
// the pieces are listed whether stored or not; in this reader, deleting an absent value changes
// nothing.
std::string RemoveFile(int row) {
  std::string file = Crlf(kHeader) + Crlf("");
  file += Crlf("; Tickerlet: deletes the source override of " + RowLine(row) + ".");
  file += Crlf("; Import it with reg import FILE (Windows, Wine) or a device's registry editor; at");
  file += Crlf("; its next settings load the plug-in reads the row built in again.");
  for (int p = 0; p < kOverridePieceCount; ++p)
    file += Crlf("; " + Padded(OverrideName(static_cast<OverridePiece>(p), row), 22) + Meaning(row, static_cast<OverridePiece>(p)));
  file += Crlf("[" + std::string(kSettingsKeyPath) + "]");
  for (int p = 0; p < kOverridePieceCount; ++p) file += Crlf("\"" + OverrideName(static_cast<OverridePiece>(p), row) + "\"=-");
  return file;
}

}  // namespace recipe
