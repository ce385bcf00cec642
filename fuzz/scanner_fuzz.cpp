// libFuzzer target: arbitrary pages through ScanPage as the refresh reads them, chunk
// after chunk, for a catalogue row, for a table/trade recipe of the input's own (as a
// source override makes one) and for a text recipe of the input's own. Checks that the
// slot's texts stay terminated and within the row's cap, that reading stops only after
// the "-" case or once the text kind has cut all it seeks, and that nothing but the
// slot's own value and change changes: not its code or title, not the other slots, not
// the catalogue. The input's table/trade recipe is read as a plain row and as an
// override row: the override row's texts are the plain row's where those are numbers.
// For the text kind also that the body cut into chunks gives the same texts and stops at
// the same place as the body in one chunk, and the texts, the slot's staleness and the
// stop that a plain reading of the rules gives.
//
// Input: byte 0 the catalogue row (its upper six bits, modulo 46) and the stock rows'
// cap (its lower two, 6 to 9); byte 1 the chunk size (below 0x80 the
// refresh's 100000 bytes, else 64 x its low 7 bits + 1, as a short read would give);
// bytes 2 to 7 the input's own table/trade recipe (kind and cap, five ordinals);
// bytes 8 to 35 the text recipe and its chunking (see TextInput); with bit 5 of byte 9
// set, bytes 36 to 118 the later parts of its anchors (see TextInput); then the page.
//
// With TICKERLET_FUZZ_STATES set, each input's walks are also observed, and at exit the
// scanner states reached are printed per anchor kind (for a run over a corpus).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "retrieval/scan_walk.h"
#include "retrieval/scanner.h"

namespace {

constexpr size_t kTextBlock = 8;   // where the text recipe's bytes begin
constexpr size_t kHeader = 36;
constexpr size_t kPartBlock = 83;  // the later parts' bytes, after the header when byte 9 has bit 5
constexpr int kStates = ValueOnlyDone + 1;

size_t Length(const char16_t* text, size_t capacity) {
  for (size_t i = 0; i < capacity; ++i)
    if (text[i] == 0) return i;
  return capacity;
}

bool Old(const char16_t* text) { return std::memcmp(text, u"old", sizeof u"old") == 0; }

// Aborts, naming the line, when a check fails.
#define Check(ok) ((ok) ? (void)0 : (std::fprintf(stderr, "scanner_fuzz: check failed at line %d: %s\n", __LINE__, #ok), std::abort()))

// The scanner states entered, per anchor kind, over the whole run.
bool reached[2][kStates];

struct StateObserver : NullScanObserver {
  int kind;
  void Counted(ScanState s, uint32_t, int32_t) { reached[kind][s] = true; }
  void Entered(ScanState s, uint32_t) { reached[kind][s] = true; }
};

bool observeStates = std::getenv("TICKERLET_FUZZ_STATES") != nullptr;

void PrintStates() {
  static const char* const kNames[kStates] = {"anchor", "value cell", "value tag end", "change cell",
                                              "change tag end", "change done", "value only done"};
  for (int kind = 0; kind < 2; ++kind) {
    std::printf("%s:", kind == 0 ? "table anchor" : "trade label");
    for (int s = 0; s < kStates; ++s) std::printf(" %s=%s", kNames[s], reached[kind][s] ? "yes" : "NO");
    std::printf("\n");
  }
}

// The text kind's events, over the whole run; the last three as the plain reading finds
// them, the number rule's over both override kinds.
enum TextEvent { AnchorCounted, AnchorAcrossChunks, PartFound, PartAcrossChunks, PartMissed, NumberStarted,
                 NumberAcrossChunks, NumberCut, NumberMissed, CapRefused, LeadingSeparator, SpacedLead, CutTaken,
                 CutRefused, TextEvents };
bool textReached[TextEvents];

struct TextObserver : NullScanObserver {
  uint32_t chunkStart = 0;  // the current chunk's offset in the body
  const std::vector<std::string>* parts[2] = {};
  uint32_t numberStart[2] = {};
  void TextCounted(bool isChange, uint32_t end, int32_t) {
    textReached[AnchorCounted] = true;
    if (end - (*parts[isChange])[0].size() < chunkStart) textReached[AnchorAcrossChunks] = true;
  }
  void TextPartFound(bool isChange, int32_t part, uint32_t end) {
    textReached[PartFound] = true;
    if (end - (*parts[isChange])[static_cast<size_t>(part)].size() < chunkStart) textReached[PartAcrossChunks] = true;
  }
  void TextPartMissed(bool, int32_t, uint32_t) { textReached[PartMissed] = true; }
  void TextNumberStart(bool isChange, uint32_t at) {
    textReached[NumberStarted] = true;
    numberStart[isChange] = at;
  }
  void TextCut(bool isChange, uint32_t end, uint32_t) {
    textReached[NumberCut] = true;
    if (numberStart[isChange] < chunkStart && end > chunkStart) textReached[NumberAcrossChunks] = true;
  }
  void TextMissedNumber(bool, uint32_t) { textReached[NumberMissed] = true; }
  void TextCapRefused(bool, uint32_t, const char16_t*, uint32_t) { textReached[CapRefused] = true; }
};

void PrintTextEvents() {
  static const char* const kNames[TextEvents] = {"anchor", "anchor across chunks", "part", "part across chunks",
                                                 "part missed", "number", "number across chunks", "cut", "missed",
                                                 "cap cut nothing", "separator before the first digit",
                                                 "number past 64 bytes of whitespace", "override cut taken",
                                                 "override cut refused"};
  std::printf("text anchor:");
  for (int e = 0; e < TextEvents; ++e) std::printf(" %s=%s", kNames[e], textReached[e] ? "yes" : "NO");
  std::printf("\n");
}

const int registered = observeStates ? (std::atexit(PrintTextEvents), std::atexit(PrintStates)) : 0;

// ---- The number rule of override rows, as a plain reading gives it ----

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0'; }
bool Digit16(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number in an override row's cut: the cut without the whitespace around it (space,
// tab, CR, LF, U+00A0) when what stays is an optional sign (+, -, U+2212), an optional
// '.' or ',' right before the first digit, digits that single separators (. , ' space
// U+00A0 U+2009 U+202F) may join, and on a change an optional '%' at the end. Empty when
// the cut is not a number.
std::u16string OverrideNumber(const std::u16string& cut, bool isChange) {
  size_t from = 0, to = cut.size();
  while (from < to && Blank(cut[from])) ++from;
  while (to > from && Blank(cut[to - 1])) --to;
  const std::u16string number = cut.substr(from, to - from);
  std::u16string rest = number;
  if (!rest.empty() && (rest[0] == u'+' || rest[0] == u'-' || rest[0] == u'\u2212')) rest.erase(0, 1);
  if (rest.size() >= 2 && (rest[0] == u'.' || rest[0] == u',') && Digit16(rest[1])) rest.erase(0, 1);
  if (isChange && !rest.empty() && rest.back() == u'%') rest.pop_back();
  if (rest.empty() || !Digit16(rest[0]) || !Digit16(rest.back())) return u"";
  static const std::u16string kSeparators = u".,' \u00A0\u2009\u202F";
  for (size_t i = 1; i + 1 < rest.size(); ++i)
    if (!Digit16(rest[i]) && !(kSeparators.find(rest[i]) != std::u16string::npos && Digit16(rest[i - 1]) &&
                               Digit16(rest[i + 1])))
      return u"";
  return number;
}

// ---- The table and trade kinds ----

// The recipe that bytes 2 to 7 give: small ordinals, so that the walks get far.
QuoteSource InputRecipe(const uint8_t* h, int32_t row) {
  QuoteSource r = BuiltInRow(row);
  r.scanKind = (h[0] & 1) ? TradeLabelAnchor : TableAnchor;
  r.digitCap = 1 + (h[0] >> 1) % 9;
  r.anchorOrdinal = 1 + h[1] % 8;
  r.valueCellOrdinal = 1 + h[2] % 8;
  r.valueTagEndOrdinal = 1 + h[3] % 8;
  r.changeCellOrdinal = h[4] % 9;  // 0: no change cell
  r.changeTagEndOrdinal = 1 + h[5] % 8;
  return r;
}

// A slot's texts after a refresh, the numbers it left stale, and whether the refresh
// ended on the "-" of an empty change cell.
struct SlotTexts {
  std::u16string value, change;
  uint8_t unrenewed;
  bool dash;
};

// Reads the page into slot's row as RefreshItem does: chunk after chunk into the
// PageBuffer, each scanned from the start, until the scanner says stop; checks each step.
SlotTexts Refresh(int32_t row, int32_t cap, const uint8_t* page, size_t size, size_t chunkSize) {
  const int slot = row % kSlotCapacity;
  ItemSlot& item = g.slots[slot];
  g.sourceIndex[slot] = row;
  std::memcpy(item.value, u"old", sizeof u"old");
  std::memcpy(item.change, u"old", sizeof u"old");
  ItemSlot before[kSlotCapacity];
  std::memcpy(before, g.slots, sizeof before);

  bool dash = false;
  BeginPage(slot);
  for (size_t at = 0; at < size;) {
    const size_t n = size - at < chunkSize ? size - at : chunkSize;
    std::memcpy(g.PageBuffer, page + at, n);
    g.PageBuffer[n] = 0;
    at += n;
    const bool goOn = ScanPage(slot, g.PageBuffer, static_cast<uint32_t>(n));
    if (observeStates) {
      StateObserver o;
      o.kind = g.SourceCatalogue[row].scanKind == TradeLabelAnchor ? 1 : 0;
      char16_t value[kShortTextCapacity], change[kShortTextCapacity];
      WalkRecipe(g.SourceCatalogue[row], RowSeeksChange(row), value, change, g.PageBuffer,
                 static_cast<uint32_t>(n), o);
    }

    // A text the scan wrote is within the cap; one it left is still "old". Each chunk
    // may write them again, so they are checked after each.
    Check(Old(item.value) || Length(item.value, kShortTextCapacity) <= static_cast<size_t>(cap));
    Check(Old(item.change) || Length(item.change, kShortTextCapacity) <= static_cast<size_t>(cap));
    if (!RowSeeksChange(row)) Check(goOn && std::memcmp(item.change, u"old", sizeof u"old") == 0);
    if (row == 0) Check(std::memcmp(item.value, u"old", sizeof u"old") == 0);
    if (!goOn) {
      Check(item.change[0] == u'-' && item.change[1] == 0);
      dash = true;
      break;
    }
  }
  if (!dash) EndPage(slot);
  // Nothing else is the scan's to write, and nothing else writes it again: a stray write
  // by any chunk is still there at the end, where one comparison finds it.
  Check(std::memcmp(item.code, before[slot].code, sizeof item.code) == 0);
  Check(std::memcmp(item.title, before[slot].title, sizeof item.title) == 0);
  for (int other = 0; other < kSlotCapacity; ++other)
    if (other != slot) Check(std::memcmp(&g.slots[other], &before[other], sizeof(ItemSlot)) == 0);
  return {std::u16string(item.value, Length(item.value, kShortTextCapacity)),
          std::u16string(item.change, Length(item.change, kShortTextCapacity)), g.unrenewed, dash};
}

// One text of an override row beside the same recipe's on a plain row. The plain row
// keeps whatever the walk wrote last (each chunk walks anew); the override row keeps
// the last write that was a number, without its whitespace, and the "-" of an empty
// change cell. So: nothing written, "old" and stale on both; the last write a number,
// that number and renewed; else "old" and stale, or an earlier number and renewed.
void CompareOverride(const SlotTexts& plain, const SlotTexts& checked, bool isChange) {
  const uint8_t bit = isChange ? 2 : 1;
  const std::u16string& plainText = isChange ? plain.change : plain.value;
  const std::u16string& text = isChange ? checked.change : checked.value;
  const bool renewed = !(checked.unrenewed & bit);
  const std::u16string last = isChange && plain.dash ? u"-" : OverrideNumber(plainText, isChange);
  if (plain.unrenewed & bit) {
    Check(text == u"old" && !renewed);
  } else if (!last.empty()) {
    Check(text == last && renewed);
  } else {
    Check(renewed ? !OverrideNumber(text, isChange).empty() && OverrideNumber(text, isChange) == text : text == u"old");
  }
  if (!(plain.unrenewed & bit)) textReached[last.empty() ? CutRefused : CutTaken] = true;
}

// ---- The text kind ----

// Bytes 8 to 35: t[0] the row (1 + t[0] % 45); t[1] the cap (low four bits: 1 + n % 9; a
// stock row byte 0's), bit 4 a change anchor (rows 1-17) and bit 5 the part block; t[2]
// and t[5] the value's and the change's anchor's first part: its length (low six bits
// n: n + 1 bytes, with bit 7 4n + 4), taken from the page at the offset t[3..4] or
// t[6..7] (16 bits, scaled to the page) with bit 6, else from the bytes t[12..27] (the
// change's from t[20]), or with the part block from its text; t[8] the occurrences (each
// nibble n: n + 1, 15 for 100000); t[9] the chunking (top two bits: the refresh's 100000
// bytes; 1 + the low six bits; 64 x the low six bits + 1; or sizes drawn from 1 to 2 <<
// the low four bits with the seed t[10..11]).
//
// The part block, 83 bytes: e[0] how many later parts each anchor has (low two bits the
// value's, the next two the change's); e[1..9] the value's later parts and e[10..18] the
// change's, three bytes (f, s, x) each; e[19..82] the text. f is a length as t[2] gives
// one; s's low two bits the source: 0 the text, 1 the page at a gap of x + 256 x (s's
// bits 2-3) bytes after the last part taken from the page (so 0-1023), 2 the page at
// the offset x + 256 s (scaled), 3 the page at a gap of 509 + x % 8 bytes. Parts from
// the text take its bytes one after the other, from its start again at its end. A part
// that would begin past the page's end ends the anchor before it.
struct TextInput {
  int32_t row;
  int32_t cap;
  std::vector<std::string> anchor[2];  // the value's and the change's parts (none: not sought)
  int32_t occurrence[2];
  uint8_t chunking;
  uint32_t seed;
};

size_t FormLength(uint8_t form) { return (form & 0x80) ? 4 * (form & 0x3F) + 4 : (form & 0x3F) + 1; }

struct PartText {
  const uint8_t* bytes;
  size_t at;
  std::string Take(size_t length) {
    if (at == 64) at = 0;
    if (length > 64 - at) length = 64 - at;
    at += length;
    return std::string(reinterpret_cast<const char*>(bytes + at - length), length);
  }
};

std::vector<std::string> InputAnchor(const uint8_t* t, const uint8_t* e, PartText& text, int which,
                                     const uint8_t* page, size_t size) {
  std::vector<std::string> parts;
  const uint8_t form = t[which == 0 ? 2 : 5];
  size_t length = FormLength(form);
  const uint8_t* at = t + (which == 0 ? 3 : 6);
  size_t pageEnd = ((at[0] | at[1] << 8) * size) >> 16;  // where the last part from the page ends
  auto fromPage = [&](size_t offset, size_t length) {
    if (length > size - offset) length = size - offset;
    parts.emplace_back(reinterpret_cast<const char*>(page + offset), length);
    pageEnd = offset + length;
  };
  if (form & 0x40) {
    fromPage(pageEnd, length);
  } else if (e) {
    parts.push_back(text.Take(length));
  } else {
    const size_t from = which == 0 ? 12 : 20;
    if (length > 28 - from) length = 28 - from;
    parts.emplace_back(reinterpret_cast<const char*>(t + from), length);
  }
  if (!e) return parts;
  const int later = e[0] >> (2 * which) & 3;
  for (int k = 0; k < later; ++k) {
    const uint8_t* d = e + 1 + 9 * which + 3 * k;
    length = FormLength(d[0]);
    size_t start;
    switch (d[1] & 3) {
      case 0: parts.push_back(text.Take(length)); continue;
      case 1: start = pageEnd + d[2] + 256 * (d[1] >> 2 & 3); break;
      case 2: start = ((d[2] | d[1] << 8) * size) >> 16; break;
      default: start = pageEnd + 509 + d[2] % 8; break;
    }
    if (start >= size) break;
    fromPage(start, length);
  }
  return parts;
}

TextInput ReadTextInput(const uint8_t* t, const uint8_t* e, const uint8_t* page, size_t size, int32_t stockCap) {
  TextInput in;
  in.row = 1 + t[0] % 45;
  in.cap = in.row <= 3 ? stockCap : 1 + (t[1] & 0x0F) % 9;
  PartText text{e ? e + 19 : nullptr, 0};
  in.anchor[0] = InputAnchor(t, e, text, 0, page, size);
  if ((t[1] & 0x10) && RowSeeksChange(in.row)) in.anchor[1] = InputAnchor(t, e, text, 1, page, size);
  for (int k = 0; k < 2; ++k) {
    const int nibble = (t[8] >> (4 * k)) & 0x0F;
    in.occurrence[k] = nibble == 15 ? 100000 : 1 + nibble;
  }
  in.chunking = t[9];
  in.seed = (t[10] | t[11] << 8) * 2654435761u + 1;
  return in;
}

// The chunk sizes, one after the other, that cut the body.
struct Chunker {
  uint8_t mode;
  uint32_t state;
  size_t Next() {
    switch (mode >> 6) {
      case 0: return kPageChunkMax;
      case 1: return 1 + (mode & 0x3F);
      case 2: return 64 * (mode & 0x3F) + 1;
      default:
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const size_t size = 1 + state % (size_t{2} << (mode & 0x0F));
        return size < kPageChunkMax ? size : kPageChunkMax;
    }
  }
};

// What a plain reading of the rules gives for one anchor over the whole body.
struct RuleText {
  std::u16string cut;  // the number as the walk cuts it, at most cap characters; empty: none
  bool known;          // the body shows it: no bytes after it could change the outcome
  bool spacedLead;     // the number begins more than 64 bytes after the anchor
  bool leadingSeparator;  // a '.' or ',' right before the first digit belongs to the number
};

bool ByteDigit(const uint8_t* p, size_t size, size_t i) { return i < size && p[i] >= '0' && p[i] <= '9'; }
bool ByteSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The anchor: its first part's occurrence-th start (every start counts); each later part
// the first start at or after the end of the part before and at most 512 bytes after
// it, else missed. The number: the first digit after the anchor, from a '.' or ',' right
// before it and a sign (+, -, U+2212) right before that, its first byte at most 64 bytes
// on, whitespace (space, tab, CR, LF) aside, else missed; then digits, and separators
// that a digit directly follows; a '%' on the change; at most cap characters, and none
// when those end on a separator or hold no digit.
RuleText RuleCut(const uint8_t* p, size_t size, const std::vector<std::string>& parts, int32_t occurrence,
                 bool isChange, int32_t cap) {
  RuleText r{u"", false, false, false};
  auto at = [&](size_t s, const std::string& part) {
    return s + part.size() <= size && std::memcmp(p + s, part.data(), part.size()) == 0;
  };
  const std::string& first = parts[0];
  size_t end = 0;
  int32_t count = 0;
  for (size_t s = 0; s + first.size() <= size && count < occurrence; ++s) {
    const void* hit = std::memchr(p + s, static_cast<unsigned char>(first[0]), size - first.size() + 1 - s);
    if (!hit) break;
    s = static_cast<size_t>(static_cast<const uint8_t*>(hit) - p);
    if (at(s, first) && ++count == occurrence) end = s + first.size();
  }
  if (count < occurrence) return r;
  for (size_t k = 1; k < parts.size(); ++k) {
    const size_t length = parts[k].size();
    size_t s = end;
    while (s <= end + kPartGapMax && s + length <= size && !at(s, parts[k])) ++s;
    if (s > end + kPartGapMax || s + length > size) {
      // Missed once every start up to 512 bytes on lies in the body.
      r.known = end + kPartGapMax + length <= size;
      return r;
    }
    end = s + length;
  }
  size_t d = end, lead = 0;  // lead: the bytes before the digit that are not whitespace
  for (; d < size && !ByteDigit(p, size, d); ++d) lead += !ByteSpace(p[d]);
  if (d == size) {
    // Too far on even for a sign of three bytes and a separator.
    r.known = lead > static_cast<size_t>(kNumberLeadMax) + 4;
    return r;
  }
  std::u16string text;
  const size_t sep = d - end >= 1 && (p[d - 1] == '.' || p[d - 1] == ',') ? 1 : 0;
  const size_t s = d - sep;  // where the sign would end
  size_t sign = 0;
  if (s - end >= 1 && (p[s - 1] == '+' || p[s - 1] == '-')) sign = 1, text += static_cast<char16_t>(p[s - 1]);
  else if (s - end >= 3 && p[s - 3] == 0xE2 && p[s - 2] == 0x88 && p[s - 1] == 0x92) sign = 3, text += u'-';
  if (sep) text += static_cast<char16_t>(p[d - 1]);
  if (lead - sign - sep > static_cast<size_t>(kNumberLeadMax)) {
    r.known = true;
    return r;
  }
  r.spacedLead = d - sign - sep - end > static_cast<size_t>(kNumberLeadMax);
  r.leadingSeparator = sep != 0;
  bool ended = false;  // a byte of the body ends the number
  for (size_t i = d; i < size;) {
    if (ByteDigit(p, size, i)) {
      text += static_cast<char16_t>(p[i++]);
      continue;
    }
    // A separator, its bytes; 0 for none, or for one that the body's end cuts short.
    size_t sep = 0;
    bool cutShort = false;
    char16_t c = u'\u00A0';
    if (p[i] == '.' || p[i] == ',' || p[i] == '\'') sep = 1, c = p[i];
    else if (p[i] == ' ' || p[i] == 0xA0) sep = 1;
    else if (p[i] == 0xC2) cutShort = i + 1 == size, sep = !cutShort && p[i + 1] == 0xA0 ? 2 : 0;
    else if (p[i] == 0xE2 && (i + 1 == size || p[i + 1] == 0x80))
      cutShort = i + 2 >= size, sep = !cutShort && (p[i + 2] == 0x89 || p[i + 2] == 0xAF) ? 3 : 0;
    if (cutShort || i + sep == size) break;
    if (sep && ByteDigit(p, size, i + sep)) {
      text += c;
      i += sep;
      continue;
    }
    if (!sep && p[i] == '%' && isChange) text += u'%';
    ended = true;
    break;
  }
  r.known = ended || text.size() >= static_cast<size_t>(cap);
  r.cut = text.substr(0, static_cast<size_t>(cap > 0 ? cap : 0));
  // The number ends on a digit or a '%', unless the cap cut it short.
  if (!r.cut.empty() && !Digit16(r.cut.back()) && r.cut.back() != u'%') r.cut.clear();
  return r;
}

// A text the walk cut: an optional sign, an optional '.' or ',', a digit, then digits and
// separators each followed by a digit, and on the change a final '%'. A cap that cuts
// the number short never leaves it ending on a separator.
bool FollowsTheRules(const std::u16string& text, bool isChange) {
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
  size_t i = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (i < text.size() && (text[i] == u'.' || text[i] == u',')) ++i;
  if (!digit(i)) return false;
  for (++i; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (digit(i)) continue;
    if (c == u'.' || c == u',' || c == u'\'' || c == u'\u00A0') {
      if (!digit(i + 1)) return false;
      continue;
    }
    return c == u'%' && isChange && i + 1 == text.size() && digit(i - 1);
  }
  return true;
}

std::u16string Field(const char16_t* field) {
  const size_t n = Length(field, kShortTextCapacity);
  Check(n < kShortTextCapacity);  // terminated within the field
  return std::u16string(field, n);
}

struct TextOutcome {
  std::u16string value, change;
  uint8_t unrenewed;
  bool stopped;
  size_t stopChunkStart, stopChunkEnd;  // body bytes before and after the chunk that said stop
};

// Reads the body through BeginPage, ScanPage, EndPage as the refresh does, in chunks of
// the chunker's sizes (whole: one chunk). Each chunk ends its heap block, where its
// terminator is the block's last byte, so that a read past it is caught.
TextOutcome ReadText(const TextInput& in, const uint8_t* page, size_t size, Chunker* chunker, int32_t slot) {
  ItemSlot& item = g.slots[slot];
  std::memcpy(item.value, u"old", sizeof u"old");
  std::memcpy(item.change, u"old", sizeof u"old");
  static std::vector<char> block(kPageChunkMax + 1);
  std::vector<char> whole;
  TextObserver observer;
  TextScan observed;
  char16_t observedValue[kShortTextCapacity], observedChange[kShortTextCapacity];
  if (observeStates) {
    observer.parts[0] = &in.anchor[0];
    observer.parts[1] = &in.anchor[1];
    BeginTextScan(observed, g.TextRecipes[in.row], RowSeeksChange(in.row));
  }
  TextOutcome out{};
  BeginPage(slot);
  for (size_t at = 0; at < size;) {
    size_t n = chunker ? chunker->Next() : size;
    if (n > size - at) n = size - at;
    char* chunk;
    if (chunker) {
      chunk = block.data() + kPageChunkMax - n;
    } else {
      whole.resize(size + 1);
      chunk = whole.data();
    }
    std::memcpy(chunk, page + at, n);
    chunk[n] = 0;
    const bool goOn = ScanPage(slot, chunk, static_cast<uint32_t>(n));
    if (observeStates) {
      observer.chunkStart = static_cast<uint32_t>(at);
      WalkText(g.TextRecipes[in.row], in.cap, observedValue, observedChange, observed, chunk,
               static_cast<uint32_t>(n), observer);
    }
    out.stopChunkStart = at;
    at += n;
    out.stopChunkEnd = at;
    Check(Old(item.value) || Length(item.value, kShortTextCapacity) <= static_cast<size_t>(in.cap));
    Check(Old(item.change) || Length(item.change, kShortTextCapacity) <= static_cast<size_t>(in.cap));
    if (!goOn) {
      out.stopped = true;
      break;
    }
  }
  if (!out.stopped) EndPage(slot);
  out.value = Field(item.value);
  out.change = Field(item.change);
  out.unrenewed = g.unrenewed;
  return out;
}

void SetAnchor(TextAnchorRecipe& a, const std::vector<std::string>& parts, int32_t occurrence) {
  a = TextAnchorRecipe{};
  for (const std::string& part : parts) Check(AddAnchorPart(a, part.data(), part.size()));
  a.occurrence = occurrence;
}

// The input's text recipe on its row, read whole and in the input's chunks.
void RefreshText(const TextInput& in, const uint8_t* page, size_t size) {
  const int32_t slot = in.row % kSlotCapacity;
  g.sourceIndex[slot] = in.row;
  QuoteSource& row = g.SourceCatalogue[in.row];
  const QuoteSource inUse = row;
  row.scanKind = TextAnchor;
  row.digitCap = in.cap;
  TextRecipe& recipe = g.TextRecipes[in.row];
  SetAnchor(recipe.value, in.anchor[0], in.occurrence[0]);
  SetAnchor(recipe.change, in.anchor[1], in.occurrence[1]);
  ItemSlot before[kSlotCapacity];
  std::memcpy(before, g.slots, sizeof before);

  const TextOutcome whole = ReadText(in, page, size, nullptr, slot);
  Chunker chunker{in.chunking, in.seed};
  const TextOutcome cut = ReadText(in, page, size, &chunker, slot);
  // The stream: the same texts, and the stop in the same chunk.
  Check(whole.value == cut.value && whole.change == cut.change && whole.unrenewed == cut.unrenewed);
  Check(whole.stopped == cut.stopped);
  if (cut.stopped) {
    // The body up to the chunk that said stop does not stop; with that chunk it does,
    // with the same texts.
    if (cut.stopChunkStart > 0) Check(!ReadText(in, page, cut.stopChunkStart, nullptr, slot).stopped);
    const TextOutcome upTo = ReadText(in, page, cut.stopChunkEnd, nullptr, slot);
    Check(upTo.stopped && upTo.value == whole.value && upTo.change == whole.change);
  }
  // The texts the rules give, and their form; "old" and stale where none was cut or the
  // cut is not a number; the stop once both outcomes are known.
  const bool seeksChange = !in.anchor[1].empty();
  const RuleText value = RuleCut(page, size, in.anchor[0], in.occurrence[0], false, in.cap);
  const RuleText change = seeksChange ? RuleCut(page, size, in.anchor[1], in.occurrence[1], true, in.cap)
                                      : RuleText{u"", true, false, false};
  const std::u16string valueNumber = OverrideNumber(value.cut, false);
  const std::u16string changeNumber = OverrideNumber(change.cut, true);
  Check(whole.value == (valueNumber.empty() ? u"old" : valueNumber));
  // A row of 1-17 with no change anchor seeks no change: a renewed value empties it.
  const bool emptiesChange = !seeksChange && RowSeeksChange(in.row) && !valueNumber.empty();
  Check(whole.change == (emptiesChange ? u"" : changeNumber.empty() ? u"old" : changeNumber));
  Check(whole.unrenewed == ((valueNumber.empty() ? 1 : 0) | (seeksChange && changeNumber.empty() ? 2 : 0)));
  Check(whole.stopped == (value.known && change.known));
  Check(valueNumber.empty() || FollowsTheRules(whole.value, false));
  Check(changeNumber.empty() || FollowsTheRules(whole.change, true));
  if (observeStates) {
    if (value.spacedLead || change.spacedLead) textReached[SpacedLead] = true;
    if (value.leadingSeparator || change.leadingSeparator) textReached[LeadingSeparator] = true;
    for (const RuleText* r : {&value, &change})
      if (!r->cut.empty()) textReached[OverrideNumber(r->cut, r == &change).empty() ? CutRefused : CutTaken] = true;
  }
  ItemSlot& item = g.slots[slot];
  Check(std::memcmp(item.code, before[slot].code, sizeof item.code) == 0);
  Check(std::memcmp(item.title, before[slot].title, sizeof item.title) == 0);
  for (int other = 0; other < kSlotCapacity; ++other)
    if (other != slot) Check(std::memcmp(&g.slots[other], &before[other], sizeof(ItemSlot)) == 0);
  row = inUse;
  recipe = TextRecipe{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size <= kHeader) return 0;
  const bool partBlock = data[kTextBlock + 1] & 0x20;
  const size_t header = partBlock ? kHeader + kPartBlock : kHeader;
  if (size <= header) return 0;
  const int32_t stockCap = 6 + (data[0] & 3);
  const size_t chunkSize = data[1] < 0x80 ? kPageChunkMax : 64 * (data[1] & 0x7F) + 1;
  const uint8_t* recipe = data + 2;
  const uint8_t* page = data + header;
  size -= header;
  for (int row = 1; row <= 3; ++row) g.SourceCatalogue[row].digitCap = stockCap;
  static QuoteSource catalogue[kCatalogueRows];
  std::memcpy(catalogue, g.SourceCatalogue, sizeof catalogue);

  const int32_t row = (data[0] >> 2) % kCatalogueRows;
  Refresh(row, row >= 1 && row <= 3 ? stockCap : row == 0 ? kMaxDigitCap : g.SourceCatalogue[row].digitCap, page, size,
          chunkSize);

  // The input's own recipe on an index row (value and change) and on a rate row, plain
  // and as an override row.
  for (const int32_t mended : {17, 45}) {
    g.SourceCatalogue[mended] = InputRecipe(recipe, mended);
    const int32_t cap = g.SourceCatalogue[mended].digitCap;
    const SlotTexts plain = Refresh(mended, cap, page, size, chunkSize);
    g.TextRecipes[mended].overridden = true;
    const SlotTexts checked = Refresh(mended, cap, page, size, chunkSize);
    g.TextRecipes[mended].overridden = false;
    CompareOverride(plain, checked, false);
    if (RowSeeksChange(mended)) CompareOverride(plain, checked, true);
    g.SourceCatalogue[mended] = BuiltInRow(mended);
  }

  // The input's text recipe, on the row it picks.
  RefreshText(ReadTextInput(data + kTextBlock, partBlock ? data + kHeader : nullptr, page, size, stockCap), page, size);
  Check(std::memcmp(catalogue, g.SourceCatalogue, sizeof catalogue) == 0);  // the scan wrote no row
  static const TextRecipe kNone[kCatalogueRows] = {};
  Check(std::memcmp(kNone, g.TextRecipes, sizeof kNone) == 0);  // nor any text recipe
  return 0;
}
