// Source overrides: a user's mend of one catalogue row, kept as registry values in the
// settings key, and the one strict check that decides whether it is taken. The plug-in
// (at every settings load) and the recipe tool (for the files it writes and reads) both
// go through LoadSourceRow, so that what the tool accepts is exactly what the plug-in takes.
//
// Values, for row N from 1 to 45, each optional:
//   SourceAddressN   REG_SZ     "http://..." or "https://...", printable ASCII (rows 1-3: the prefix that
//                               the slot's code is appended to, at most 65 characters;
//                               rows 4-45: at most 199)
//   SourceKindN      REG_SZ     "table" (a "<table" tag), "trade" (the text "Last T") or
//                               "text" (an anchor text of the user's)
//   SourceOrdinalsN  REG_SZ     table and trade: "A,B,C,D,E": anchor, value cell, value tag
//                               end, change cell, change tag end, in decimal;
//                               text: "V" or, with a change anchor, "V,C": which
//                               occurrence of each anchor (1-100000)
//   SourceCapN       REG_DWORD  the digit cap 1-9 (rows 4-45 only)
//   SourceAnchorN    REG_SZ     text only: the value's anchor, 1-64 printable characters;
//                    or REG_MULTI_SZ: an anchor of 1-4 such parts, each ending with its
//                               terminator, the list with one more
//   SourceChangeAnchorN         text only, rows 1-17, optional: the change's anchor, the same way
// The text kind needs its anchor and its occurrences; the anchors belong to it alone.
// A row's override is taken whole or not at all: one value of the wrong type or size, or
// out of range, and the row keeps its built-in recipe. The label, title, column width and
// row class always stay built in.
#pragma once

#include <cstdint>

#include "model/state.h"

// Registry value types, numbered as the registry numbers them.
constexpr uint32_t kRegistryText = 1;    // REG_SZ
constexpr uint32_t kRegistryNumber = 4;  // REG_DWORD
constexpr uint32_t kRegistryTextList = 7;  // REG_MULTI_SZ

enum OverridePiece : int32_t {
  OverrideAddress,
  OverrideKind,
  OverrideOrdinals,
  OverrideCap,
  OverrideAnchor,
  OverrideChangeAnchor,
};
constexpr int kOverridePieceCount = 6;

// "SourceAddress", "SourceKind", "SourceOrdinals", "SourceCap", "SourceAnchor",
// "SourceChangeAnchor".
extern const char16_t* const kOverrideStems[kOverridePieceCount];

constexpr int kOverrideNameCapacity = 24;  // "SourceChangeAnchor45" and its terminator
constexpr int kOverrideOrdinalMax = 100000;
constexpr int kStockPrefixMax = 65;  // the longest built-in stock prefix: 34 units stay for the code

// The most bytes a valid stored text can have: an address of 199 units and its
// terminator; an anchor of four parts of 64 characters, each of two units at most, with
// their terminators and the list's.
constexpr uint32_t kOverrideTextMaxBytes = kLongTextCapacity * 2;
constexpr uint32_t kOverrideAnchorMaxBytes = (kAnchorPartsMax * (2 * kAnchorTextMax + 1) + 1) * 2;
constexpr uint32_t kOverrideValueMaxBytes =
    kOverrideAnchorMaxBytes > kOverrideTextMaxBytes ? kOverrideAnchorMaxBytes : kOverrideTextMaxBytes;

// The value name of one piece of row's override: the stem and the row in decimal.
void OverrideValueName(char16_t (&name)[kOverrideNameCapacity], OverridePiece piece, int32_t row);
// The row (1-45) whose override piece a value name names, as the registry matches names
// (letters in any case), or 0 for any other name.
int32_t OverrideRowOfName(const char16_t* name);

// One stored value as read from the registry (or from a registry file).
struct StoredValue {
  enum State : int32_t {
    Absent,      // no such value
    Unreadable,  // stored, but larger than any valid form: not read; type holds its type
    Read,        // type, data and size hold it
  } state;
  uint32_t type;
  const unsigned char* data;  // size bytes, no alignment assumed
  uint32_t size;
};

enum class OverrideProblem : int32_t {
  None,
  WrongType,       // not REG_SZ for a text (or REG_MULTI_SZ for an anchor), not REG_DWORD for the cap
  WrongSize,       // a number of other than 4 bytes, a text of an odd or too large size
  Unterminated,    // a text whose terminator is not its last unit, or that has none
  BadScheme,       // an address that starts with neither http:// nor https://
  AddressTooLong,  // longer than the row's field (rows 1-3: 65 characters)
  AddressNotAscii,  // a unit outside printable ASCII: a space, a control character, a letter outside ASCII
  UnknownKind,     // none of "table", "trade", "text"
  BadOrdinals,     // not five decimal numbers separated by commas
  BadOccurrences,  // text: not one occurrence, or two with a change anchor
  OrdinalRange,    // an ordinal outside its range
  CapRange,        // a cap outside 1-9
  CapOnStockRow,   // rows 1-3 take their cap from the slot's "Column:" choice
  BadRow,          // a row outside 1-45
  AnchorEmpty,     // an anchor, or a part of one, of no characters
  AnchorTooLong,   // an anchor, or a part of one, of more than 64 characters
  AnchorControl,   // an anchor with a control character or a lone surrogate
  ChangeAnchorOnRateRow,  // rows 18-45 seek no change
  AnchorWithoutText,      // an anchor on a row whose kind is not "text"
  MissingAnchor,          // the text kind without SourceAnchorN
  MissingOccurrences,     // the text kind without SourceOrdinalsN
  TooManyParts,           // an anchor of more than four parts
};

// What the check found: the problem and the piece that has it.
struct OverrideCheck {
  OverrideProblem problem;
  OverridePiece piece;
  bool stored;  // at least one piece is stored (taken or not)
};

// Puts row (1-45) of the rows in use back to its built-in recipe, then lays the stored
// override over it when every stored piece is valid. stored is indexed by OverridePiece.
// With nothing stored the row is exactly the built-in one and its text recipe empty.
// Reads no byte past a stored value's size.
OverrideCheck LoadSourceRow(int32_t row, const StoredValue (&stored)[kOverridePieceCount],
                            QuoteSource& inUse, TextRecipe& inUseText);

// A short English text for a problem, for the tool's messages: "is not REG_SZ".
const char* OverrideProblemText(OverrideProblem problem);
// The text of a kind in SourceKindN: "table", "trade" or "text"; nullptr for any other kind.
const char16_t* OverrideKindText(ScanKind kind);
