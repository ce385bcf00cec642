// The strict check of a stored source override, and the row in use built from it.
#include "model/source_override.h"

#include "model/catalogue.h"
#include "model/text.h"

const char16_t* const kOverrideStems[kOverridePieceCount] = {
    u"SourceAddress",
    u"SourceKind",
    u"SourceOrdinals",
    u"SourceCap",
    u"SourceAnchor",
    u"SourceChangeAnchor",
};

void OverrideValueName(char16_t (&name)[kOverrideNameCapacity], OverridePiece piece, int32_t row) {
  int i = 0;
  for (const char16_t* s = kOverrideStems[piece]; *s; ++s) name[i++] = *s;
  if (row >= 10) name[i++] = static_cast<char16_t>(u'0' + row / 10 % 10);
  name[i++] = static_cast<char16_t>(u'0' + row % 10);
  name[i] = 0;
}

int32_t OverrideRowOfName(const char16_t* name) {
  for (const char16_t* stem : kOverrideStems) {
    int i = 0;
    for (; stem[i]; ++i) {
      const char16_t c = name[i] >= u'A' && name[i] <= u'Z' ? static_cast<char16_t>(name[i] + 32) : name[i];
      const char16_t s = stem[i] >= u'A' && stem[i] <= u'Z' ? static_cast<char16_t>(stem[i] + 32) : stem[i];
      if (c != s) break;
    }
    if (stem[i]) continue;
    // One or two digits, no leading zero: the names OverrideValueName makes.
    const char16_t* digits = name + i;
    int32_t row = 0, count = 0;
    for (; digits[count] >= u'0' && digits[count] <= u'9' && count < 3; ++count) row = row * 10 + (digits[count] - u'0');
    if (digits[count] == 0 && count >= 1 && count <= 2 && digits[0] != u'0' && row < kCatalogueRows) return row;
  }
  return 0;
}

namespace {

constexpr int kTextMaxUnits = kOverrideValueMaxBytes / 2;  // with the terminator

// A stored text, checked and copied out: REG_SZ, an even size, and one terminator, as its
// last unit. Units are little-endian, as the registry stores them. A list (REG_MULTI_SZ,
// for an anchor's parts) keeps its units as stored, terminators and all, in its length.
struct Text {
  char16_t units[kTextMaxUnits];
  uint32_t length;  // without the terminator
};

OverrideProblem ReadTextList(const StoredValue& v, Text& text) {
  if (v.size % 2 != 0 || v.size > kOverrideAnchorMaxBytes) return OverrideProblem::WrongSize;
  const uint32_t count = v.size / 2;
  for (uint32_t i = 0; i < count; ++i) text.units[i] = static_cast<char16_t>(v.data[2 * i] | v.data[2 * i + 1] << 8);
  // The parts, each with its terminator, then the list's own.
  if (count < 2 || text.units[count - 1] != 0 || text.units[count - 2] != 0)
    return count == 1 && text.units[0] == 0 ? OverrideProblem::AnchorEmpty : OverrideProblem::Unterminated;
  text.length = count - 1;
  return OverrideProblem::None;
}

OverrideProblem ReadText(const StoredValue& v, Text& text, bool list = false) {
  if (list && v.type == kRegistryTextList) return ReadTextList(v, text);
  if (v.type != kRegistryText) return OverrideProblem::WrongType;
  if (v.size % 2 != 0 || v.size > kOverrideTextMaxBytes) return OverrideProblem::WrongSize;
  const uint32_t count = v.size / 2;
  if (count == 0) return OverrideProblem::Unterminated;
  for (uint32_t i = 0; i < count; ++i) {
    text.units[i] = static_cast<char16_t>(v.data[2 * i] | v.data[2 * i + 1] << 8);
    if (text.units[i] == 0 && i + 1 != count) return OverrideProblem::Unterminated;
  }
  if (text.units[count - 1] != 0) return OverrideProblem::Unterminated;
  text.length = count - 1;
  return OverrideProblem::None;
}

bool StartsWith(const Text& text, const char16_t* prefix) {
  uint32_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.length || text.units[i] != prefix[i]) return false;
  return true;
}

bool Equals(const Text& text, const char16_t* word) {
  uint32_t i = 0;
  for (; word[i]; ++i)
    if (i >= text.length || text.units[i] != word[i]) return false;
  return i == text.length;
}

// "A,B,...": one to five numbers of one to six decimal digits, separated by commas.
// Returns how many, or 0 for any other text.
int ParseOrdinals(const Text& text, int32_t (&ordinals)[5]) {
  uint32_t i = 0;
  for (int k = 0; k < 5; ++k) {
    if (k > 0 && (i >= text.length || text.units[i++] != u',')) return 0;
    int32_t number = 0;
    uint32_t digits = 0;
    for (; i < text.length && text.units[i] >= u'0' && text.units[i] <= u'9'; ++i, ++digits) {
      if (digits == 6) return 0;
      number = number * 10 + (text.units[i] - u'0');
    }
    if (digits == 0) return 0;
    ordinals[k] = number;
    if (i == text.length) return k + 1;
  }
  return 0;
}

// An anchor: one part, or a list of parts (each ending with a terminator) when list;
// each part 1-64 characters, none a control character (C0, DEL, C1) or a lone
// surrogate, at most four parts; kept as UTF-8, the parts back to back.
OverrideProblem ReadAnchor(const Text& text, bool list, TextAnchorRecipe& anchor) {
  int32_t characters = 0;
  anchor.length = 0;
  anchor.partCount = 0;
  const uint32_t end = list ? text.length : text.length + 1;  // a lone part ends at its terminator
  for (uint32_t i = 0; i < end; ++i) {
    char32_t c = text.units[i];
    if (c == 0) {
      if (characters == 0) return OverrideProblem::AnchorEmpty;
      if (anchor.partCount == kAnchorPartsMax) return OverrideProblem::TooManyParts;
      anchor.partEnd[anchor.partCount++] = anchor.length;
      characters = 0;
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length && text.units[i + 1] >= 0xDC00 && text.units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text.units[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      return OverrideProblem::AnchorControl;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return OverrideProblem::AnchorControl;
    if (characters == kAnchorTextMax) return OverrideProblem::AnchorTooLong;
    ++characters;
    PutUtf8(c, [&](unsigned char b) {
      anchor.bytes[anchor.length++] = b;
      return true;
    });
  }
  return anchor.partCount == 0 ? OverrideProblem::AnchorEmpty : OverrideProblem::None;
}

// The range of each ordinal: the anchor, the value cell and the value's tag end count
// from 1; the change cell may be 0 (no change cell); the change's tag end counts from 1
// on the rows that seek a change and is ignored on the rate rows.
bool OrdinalsInRange(int32_t row, const int32_t (&ordinals)[5]) {
  for (int k = 0; k < 5; ++k) {
    const int32_t min = k == 3 || (k == 4 && !RowSeeksChange(row)) ? 0 : 1;
    if (ordinals[k] < min || ordinals[k] > kOverrideOrdinalMax) return false;
  }
  return true;
}

// The pieces of one row's override, checked; each present piece is valid only when
// the whole check passes.
struct Override {
  bool has[kOverridePieceCount];
  Text address;
  ScanKind kind;
  int32_t ordinals[5];
  int ordinalCount;
  int32_t cap;
  TextRecipe text;
};

OverrideProblem CheckPiece(int32_t row, OverridePiece piece, const StoredValue& v, Override& o) {
  // A text too large to read is an address too long for any row's field.
  const bool partList = (piece == OverrideAnchor || piece == OverrideChangeAnchor) && v.type == kRegistryTextList;
  const bool tooLarge = v.state == StoredValue::Unreadable ||
                        v.size > (partList ? kOverrideAnchorMaxBytes : kOverrideTextMaxBytes);
  if (tooLarge && piece == OverrideAddress && v.type == kRegistryText) return OverrideProblem::AddressTooLong;
  if (tooLarge) return OverrideProblem::WrongSize;
  if (piece == OverrideCap) {
    if (RowClassOf(row) == RowClass::Stock) return OverrideProblem::CapOnStockRow;
    if (v.type != kRegistryNumber) return OverrideProblem::WrongType;
    if (v.size != 4) return OverrideProblem::WrongSize;
    const uint32_t cap = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                         static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24;
    if (cap < 1 || cap > 9) return OverrideProblem::CapRange;
    o.cap = static_cast<int32_t>(cap);
    return OverrideProblem::None;
  }
  Text local;
  Text& text = piece == OverrideAddress ? o.address : local;
  const bool anchor = piece == OverrideAnchor || piece == OverrideChangeAnchor;
  if (const OverrideProblem p = ReadText(v, text, anchor); p != OverrideProblem::None) return p;
  const bool list = anchor && v.type == kRegistryTextList;
  switch (piece) {
    case OverrideAddress: {
      if (!StartsWith(text, u"http://") && !StartsWith(text, u"https://")) return OverrideProblem::BadScheme;
      const uint32_t max = RowClassOf(row) == RowClass::Stock ? kStockPrefixMax : kLongTextCapacity - 1;
      if (text.length > max) return OverrideProblem::AddressTooLong;
      // Printable ASCII only: other units would be sent as other bytes than the tool sends.
      for (uint32_t i = 0; i < text.length; ++i)
        if (static_cast<uint32_t>(text.units[i] - u'!') > u'~' - u'!') return OverrideProblem::AddressNotAscii;
      return OverrideProblem::None;
    }
    case OverrideKind:
      if (Equals(text, OverrideKindText(TableAnchor))) o.kind = TableAnchor;
      else if (Equals(text, OverrideKindText(TradeLabelAnchor))) o.kind = TradeLabelAnchor;
      else if (Equals(text, OverrideKindText(TextAnchor))) o.kind = TextAnchor;
      else return OverrideProblem::UnknownKind;
      return OverrideProblem::None;
    case OverrideAnchor:
      return ReadAnchor(text, list, o.text.value);
    case OverrideChangeAnchor:
      if (!RowSeeksChange(row)) return OverrideProblem::ChangeAnchorOnRateRow;
      return ReadAnchor(text, list, o.text.change);
    default:
      // The kind, if stored, is read by now. The text kind's count of occurrences is
      // checked once the change anchor is read too.
      o.ordinalCount = ParseOrdinals(text, o.ordinals);
      if (o.ordinalCount == 0) return OverrideProblem::BadOrdinals;
      if (o.has[OverrideKind] && o.kind == TextAnchor) {
        for (int k = 0; k < o.ordinalCount; ++k)
          if (o.ordinals[k] < 1 || o.ordinals[k] > kOverrideOrdinalMax) return OverrideProblem::OrdinalRange;
        return OverrideProblem::None;
      }
      if (o.ordinalCount != 5) return OverrideProblem::BadOrdinals;
      if (!OrdinalsInRange(row, o.ordinals)) return OverrideProblem::OrdinalRange;
      return OverrideProblem::None;
  }
}

// The checks between pieces: the ordinals' count and range for the row's kind, and the
// anchors, which only the text kind has and needs.
OverrideProblem CheckWhole(const Override& o, OverridePiece& piece) {
  const bool text = o.has[OverrideKind] && o.kind == TextAnchor;
  if (!text) {
    piece = o.has[OverrideAnchor] ? OverrideAnchor : OverrideChangeAnchor;
    return o.has[piece] ? OverrideProblem::AnchorWithoutText : OverrideProblem::None;
  }
  if (!o.has[OverrideAnchor]) return piece = OverrideAnchor, OverrideProblem::MissingAnchor;
  piece = OverrideOrdinals;
  if (!o.has[OverrideOrdinals]) return OverrideProblem::MissingOccurrences;
  if (o.ordinalCount != (o.has[OverrideChangeAnchor] ? 2 : 1)) return OverrideProblem::BadOccurrences;
  return OverrideProblem::None;
}

}  // namespace

OverrideCheck LoadSourceRow(int32_t row, const StoredValue (&stored)[kOverridePieceCount],
                            QuoteSource& inUse, TextRecipe& inUseText) {
  OverrideCheck check{OverrideProblem::None, OverrideAddress, false};
  if (row < 1 || row >= kCatalogueRows) {
    check.problem = OverrideProblem::BadRow;
    return check;
  }
  inUseText.value.length = 0;
  inUseText.change.length = 0;
  inUseText.overridden = false;
  // The built-in row first, whole; the stock rows keep the cap that the last refresh set.
  const int32_t cap = inUse.digitCap;
  CopyBuiltInRow(row, inUse);
  if (RowClassOf(row) == RowClass::Stock) inUse.digitCap = cap;

  Override o{};
  for (int piece = 0; piece < kOverridePieceCount; ++piece) {
    o.has[piece] = stored[piece].state != StoredValue::Absent;
    if (!o.has[piece]) continue;
    check.stored = true;
    const OverrideProblem p = CheckPiece(row, static_cast<OverridePiece>(piece), stored[piece], o);
    if (p != OverrideProblem::None) {
      check.problem = p;
      check.piece = static_cast<OverridePiece>(piece);
      return check;
    }
  }
  if (check.stored) {
    check.problem = CheckWhole(o, check.piece);
    if (check.problem != OverrideProblem::None) return check;
  }

  if (o.has[OverrideAddress]) {
    for (uint32_t i = 0; i <= o.address.length; ++i) inUse.url[i] = o.address.units[i];
  }
  if (o.has[OverrideKind]) inUse.scanKind = o.kind;
  if (o.has[OverrideOrdinals] && o.kind != TextAnchor) {
    inUse.anchorOrdinal = o.ordinals[0];
    inUse.valueCellOrdinal = o.ordinals[1];
    inUse.valueTagEndOrdinal = o.ordinals[2];
    inUse.changeCellOrdinal = o.ordinals[3];
    inUse.changeTagEndOrdinal = o.ordinals[4];
  }
  if (o.has[OverrideCap]) inUse.digitCap = o.cap;
  if (inUse.scanKind == TextAnchor) {
    inUseText = o.text;
    inUseText.value.occurrence = o.ordinals[0];
    inUseText.change.occurrence = o.has[OverrideChangeAnchor] ? o.ordinals[1] : 0;
  }
  inUseText.overridden = check.stored;
  return check;
}

const char16_t* OverrideKindText(ScanKind kind) {
  switch (kind) {
    case TableAnchor: return u"table";
    case TradeLabelAnchor: return u"trade";
    case TextAnchor: return u"text";
  }
  return nullptr;
}
