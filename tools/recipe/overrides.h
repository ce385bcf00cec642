// Source overrides in tickerlet-recipe: registry files as `reg import` reads them, the
// values they leave in the settings key, the rows in use built from those values with
// the plug-in's own check (LoadSourceRow), and the files mend writes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/source_override.h"
#include "model/state.h"

namespace recipe {

class JsonWriter;

// "HKEY_CURRENT_USER\Software\Morvek\Tickerlet": the key the plug-in reads its settings from.
extern const char* const kSettingsKeyPath;

// A registry value as `reg import` stores it: its type and bytes.
struct RegistryValue {
  uint32_t type = kRegistryText;
  std::vector<unsigned char> data;
  // A text from an 8-bit file with bytes above 0x7F: the importer reads those in the
  // machine's code page, so the stored units cannot be told here.
  bool codePageText = false;
};

// REG_SZ: the UTF-16LE units and one terminator, (length + 1) * 2 bytes.
RegistryValue TextValue(std::u16string_view text);
// REG_MULTI_SZ: each text's units and its terminator, then one more terminator.
RegistryValue TextListValue(const std::vector<std::u16string>& texts);
// An anchor's value: REG_SZ for one part, REG_MULTI_SZ for more.
RegistryValue AnchorValue(const std::vector<std::string>& partsUtf8);
// REG_DWORD: 4 bytes, little-endian.
RegistryValue NumberValue(uint32_t number);
// The number of a REG_DWORD value.
uint32_t NumberOf(const RegistryValue& v);

// "SourceOrdinals16".
std::string OverrideName(OverridePiece piece, int row);
// "address", "kind", "ordinals", "cap".
const char* PieceName(OverridePiece piece);

// Names, each kept once, in the order first added: their bytes one after another, and a
// table of them by hash. Linear in the names added, and a few bytes a name beyond its
// own, for a file that holds a hundred thousand.
class NameList {
 public:
  // Adds name unless it is there already; returns whether it was added.
  bool Add(std::string_view name);
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const;
  // Keeps the first count names only.
  void Truncate(size_t count);

 private:
  size_t Slot(std::string_view name) const;  // where name is, or the empty slot it would take
  void Rehash(size_t slots);

  std::string bytes_;
  std::vector<uint32_t> ends_;   // where each name ends in bytes_
  std::vector<uint32_t> slots_;  // 1 + a name's index, 0 for none; at most half full
};

// The settings key after importing registry files one after another, later files
// winning value by value. Only the values of the settings key itself are kept; the
// lines of every other key are read and passed over.
class SettingsKey {
 public:
  // Imports a file's bytes (ASCII, or UTF-16LE after its byte order mark; CRLF or LF).
  // Returns "NAME:LINE: why" for a file reg import would not read as written here, or
  // whose override values reg import would store in a way this cannot tell (text
  // outside ASCII in an 8-bit file); the key is then left as it was.
  std::optional<std::string> Import(std::string_view bytes, const std::string& name);

  // The pieces of row's override as the plug-in's read reports them: absent, larger
  // than any valid piece (more than kOverrideValueMaxBytes), or read. data points into
  // this object.
  void Pieces(int row, StoredValue (&stored)[kOverridePieceCount]) const;
  // Names under the settings key that start like an override's but that the plug-in never
  // reads ("SourceCap07", "SourceKind46"), as written in the files, each once.
  const NameList& strays() const { return strays_; }
  // Keys other than the settings key (compared in any case, as the registry compares
  // them) under which the files hold values, as written, in the order read.
  const std::vector<std::string>& otherKeys() const { return otherKeys_; }
  // Each line that deletes a key ([-KEY]), as "NAME:LINE: what reg import would delete",
  // in the order read: any key, and the settings key or one above it above all.
  const std::vector<std::string>& deletions() const { return deletions_; }

 private:
  std::map<std::u16string, RegistryValue> values_;  // by upper-cased name
  NameList strays_;
  std::vector<std::string> otherKeys_;
  std::vector<std::string> deletions_;
};

// One row as the plug-in holds it after loading the settings key.
struct RowInUse {
  QuoteSource source{};  // built in, or with the override laid over it
  TextRecipe text{};     // the anchors, when the kind in use is TextAnchor
  OverrideCheck check{OverrideProblem::None, OverrideAddress, false};
  bool stored[kOverridePieceCount] = {};  // the pieces stored for the row
  std::string problem;                    // why the override is not taken, or ""

  bool Overridden() const { return check.stored && check.problem == OverrideProblem::None; }
  bool Rejected() const { return check.problem != OverrideProblem::None; }
  // "address, ordinals": the stored pieces.
  std::string PieceList() const;
};

// The rows in use 0-45: each row 1-45 built in and then passed through LoadSourceRow with
// its stored pieces, as the plug-in's settings load does.
class RowsInUse {
 public:
  RowsInUse();  // nothing stored: every row built in
  explicit RowsInUse(const SettingsKey& key);
  const RowInUse& operator[](int row) const { return rows_[static_cast<size_t>(row)]; }

 private:
  std::vector<RowInUse> rows_;
};

// Checks row's stored pieces with LoadSourceRow: the row in use, and the message of a
// rejection ("SourceCap4 10 is outside 1-9"). A piece with a text in shownAs is shown so
// in the message in place of its stored value (mend: a number as typed, where the value
// holds a stand-in).
using ShownPieces = std::array<std::optional<std::string>, kOverridePieceCount>;
RowInUse CheckRow(int row, const StoredValue (&stored)[kOverridePieceCount], const ShownPieces& shownAs = {});

// The row's override state as a JSON member "override": null when nothing is stored.
void OverrideJson(JsonWriter& json, const RowInUse& row);
// " (overridden: address, ordinals)", " (override not taken)", or "".
std::string OverrideMark(const RowInUse& row);

// The values mend stores, by piece; nothing for a piece not given.
using MendValues = std::array<std::optional<RegistryValue>, kOverridePieceCount>;

// The pieces as the plug-in's read reports the values once stored; data points into values.
void StoredPieces(const MendValues& values, StoredValue (&stored)[kOverridePieceCount]);

// The registry file that stores values as row's override (the given pieces only), with
// comment lines naming the row and each value, and notes as further comment lines. It is
// ASCII, or UTF-16LE after a byte order mark when a text holds a character outside ASCII
// (an anchor): reg import reads an 8-bit file in the machine's code page.
std::string MendFile(int row, const MendValues& values, const std::vector<std::string>& notes = {});
// Whether a file MendFile wrote is UTF-16LE, and its text in UTF-8.
bool IsUtf16File(std::string_view file);
std::string FileText(std::string_view file);
// The registry file that deletes all six values of row's override.
std::string RemoveFile(int row);

}  // namespace recipe
