// libFuzzer target: arbitrary pages through ScanPage as the refresh reads them, chunk
// after chunk, for a catalogue row, for a table/trade recipe of the input's own (as a
// source override makes one) and for a text recipe of the input's own. Checks that the
// slot's texts stay terminated and within the row's cap, that reading stops only after
// the "-" case or once the text kind has cut all it seeks, and that nothing but the
// slot's own value and change changes: not its code or title, not the other slots, not
// the catalogue. For the text kind also that the body cut into chunks gives the same
// texts and stops at the same place as the body in one chunk, and the texts that a
// plain reading of the rules gives.
//
// Input: byte 0 the catalogue row (its upper six bits, modulo 46) and the stock rows'
// cap (its lower two, 6 to 9); byte 1 the chunk size (below 0x80 the
// refresh's 100000 bytes, else 64 x its low 7 bits + 1, as a short read would give);
// bytes 2 to 7 the input's own table/trade recipe (kind and cap, five ordinals);
// bytes 8 to 35 the text recipe and its chunking (see TextInput); then the page.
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

// The text kind's events, over the whole run.
enum TextEvent { AnchorCounted, AnchorAcrossChunks, NumberStarted, NumberAcrossChunks, NumberCut, NumberMissed,
                 TextEvents };
bool textReached[TextEvents];

struct TextObserver : NullScanObserver {
  uint32_t chunkStart = 0;  // the current chunk's offset in the body
  uint32_t anchorLength[2] = {};
  uint32_t numberStart[2] = {};
  void TextCounted(bool isChange, uint32_t end, int32_t) {
    textReached[AnchorCounted] = true;
    if (end - anchorLength[isChange] < chunkStart) textReached[AnchorAcrossChunks] = true;
  }
  void TextNumberStart(bool isChange, uint32_t at) {
    textReached[NumberStarted] = true;
    numberStart[isChange] = at;
  }
  void TextCut(bool isChange, uint32_t end, uint32_t) {
    textReached[NumberCut] = true;
    if (numberStart[isChange] < chunkStart && end > chunkStart) textReached[NumberAcrossChunks] = true;
  }
  void TextMissedNumber(bool, uint32_t) { textReached[NumberMissed] = true; }
};

void PrintTextEvents() {
  static const char* const kNames[TextEvents] = {"anchor", "anchor across chunks", "number", "number across chunks",
                                                 "cut", "missed"};
  std::printf("text anchor:");
  for (int e = 0; e < TextEvents; ++e) std::printf(" %s=%s", kNames[e], textReached[e] ? "yes" : "NO");
  std::printf("\n");
}

const int registered = observeStates ? (std::atexit(PrintTextEvents), std::atexit(PrintStates)) : 0;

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

// Reads the page into slot's row as RefreshItem does: chunk after chunk into the
// PageBuffer, each scanned from the start, until the scanner says stop; checks each step.
void Refresh(int32_t row, int32_t cap, const uint8_t* page, size_t size, size_t chunkSize) {
  const int slot = row % kSlotCapacity;
  ItemSlot& item = g.slots[slot];
  g.sourceIndex[slot] = row;
  std::memcpy(item.value, u"old", sizeof u"old");
  std::memcpy(item.change, u"old", sizeof u"old");
  ItemSlot before[kSlotCapacity];
  std::memcpy(before, g.slots, sizeof before);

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
      break;
    }
  }
  // Nothing else is the scan's to write, and nothing else writes it again: a stray write
  // by any chunk is still there at the end, where one comparison finds it.
  Check(std::memcmp(item.code, before[slot].code, sizeof item.code) == 0);
  Check(std::memcmp(item.title, before[slot].title, sizeof item.title) == 0);
  for (int other = 0; other < kSlotCapacity; ++other)
    if (other != slot) Check(std::memcmp(&g.slots[other], &before[other], sizeof(ItemSlot)) == 0);
}

// ---- The text kind ----

// Bytes 8 to 35: t[0] the row (1 + t[0] % 45); t[1] the cap (low four bits: 1 + n % 9; a
// stock row byte 0's) and bit 4 a change anchor (rows 1-17); t[2] and t[5] the value's
// and the change's anchor: its length (low six bits n: n + 1 bytes, with bit 7 4n + 4),
// taken from the page at the offset t[3..4] or t[6..7] (16 bits, scaled to the page) with
// bit 6, else from the bytes t[12..27] (the change's from t[20]); t[8] the occurrences
// (each nibble n: n + 1, 15 for 100000); t[9] the chunking (top two bits: the refresh's
// 100000 bytes; 1 + the low six bits; 64 x the low six bits + 1; or sizes drawn from
// 1 to 2 << the low four bits with the seed t[10..11]).
struct TextInput {
  int32_t row;
  int32_t cap;
  std::string anchor[2];  // the value's and the change's ("" for none)
  int32_t occurrence[2];
  uint8_t chunking;
  uint32_t seed;
};

std::string InputAnchor(const uint8_t* t, int which, const uint8_t* page, size_t size) {
  const uint8_t form = t[which == 0 ? 2 : 5];
  size_t length = (form & 0x80) ? 4 * (form & 0x3F) + 4 : (form & 0x3F) + 1;
  if (form & 0x40) {
    const uint8_t* at = t + (which == 0 ? 3 : 6);
    const size_t offset = ((at[0] | at[1] << 8) * size) >> 16;
    if (length > size - offset) length = size - offset;
    return std::string(reinterpret_cast<const char*>(page + offset), length);
  }
  const size_t from = which == 0 ? 12 : 20;
  if (length > 28 - from) length = 28 - from;
  return std::string(reinterpret_cast<const char*>(t + from), length);
}

TextInput ReadTextInput(const uint8_t* t, const uint8_t* page, size_t size, int32_t stockCap) {
  TextInput in;
  in.row = 1 + t[0] % 45;
  in.cap = in.row <= 3 ? stockCap : 1 + (t[1] & 0x0F) % 9;
  in.anchor[0] = InputAnchor(t, 0, page, size);
  in.anchor[1] = (t[1] & 0x10) && RowSeeksChange(in.row) ? InputAnchor(t, 1, page, size) : "";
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

// The texts as a plain reading of the rules gives them, over the whole body: after the
// anchor's occurrence-th start (every start counts), the first digit no more than 64
// bytes on, or 64 bytes from a sign right before it; then digits, and separators that a
// digit directly follows; a '%' on the change; at most cap characters. Empty: not cut.
std::u16string RuleCut(const uint8_t* p, size_t size, const std::string& anchor, int32_t occurrence,
                       bool isChange, int32_t cap) {
  const size_t len = anchor.size();
  size_t end = 0;
  int32_t count = 0;
  const unsigned char first = static_cast<unsigned char>(anchor[0]);
  for (size_t s = 0; s + len <= size && count < occurrence; ++s) {
    const void* hit = std::memchr(p + s, first, size - len + 1 - s);
    if (!hit) break;
    s = static_cast<size_t>(static_cast<const uint8_t*>(hit) - p);
    if (std::memcmp(p + s, anchor.data(), len) == 0 && ++count == occurrence) end = s + len;
  }
  if (count < occurrence) return u"";
  auto digit = [&](size_t i) { return i < size && p[i] >= '0' && p[i] <= '9'; };
  size_t d = end;
  while (d < size && !digit(d)) ++d;
  if (d == size) return u"";
  std::u16string text;
  size_t sign = 0;
  if (d - end >= 1 && (p[d - 1] == '+' || p[d - 1] == '-')) sign = 1, text += static_cast<char16_t>(p[d - 1]);
  else if (d - end >= 3 && p[d - 3] == 0xE2 && p[d - 2] == 0x88 && p[d - 1] == 0x92) sign = 3, text += u'-';
  if (d - end - sign > kNumberLeadMax) return u"";
  for (size_t i = d; i < size;) {
    if (digit(i)) {
      text += static_cast<char16_t>(p[i++]);
      continue;
    }
    size_t sep = 0;
    char16_t c = u'\u00A0';
    if (p[i] == '.' || p[i] == ',' || p[i] == '\'') sep = 1, c = p[i];
    else if (p[i] == ' ' || p[i] == 0xA0) sep = 1;
    else if (i + 1 < size && p[i] == 0xC2 && p[i + 1] == 0xA0) sep = 2;
    else if (i + 2 < size && p[i] == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0x89 || p[i + 2] == 0xAF)) sep = 3;
    if (sep && digit(i + sep)) {
      text += c;
      i += sep;
      continue;
    }
    if (p[i] == '%' && isChange) text += u'%';
    break;
  }
  return text.substr(0, static_cast<size_t>(cap));
}

// A text the walk cut: an optional sign, a digit, then digits and separators each
// followed by a digit, and on the change a final '%'; a text of cap characters may
// end anywhere in that.
bool FollowsTheRules(const std::u16string& text, bool isChange, int32_t cap) {
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
  const bool full = text.size() == static_cast<size_t>(cap);
  size_t i = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (!digit(i)) return full && i == text.size();
  for (++i; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (digit(i)) continue;
    if (c == u'.' || c == u',' || c == u'\'' || c == u'\u00A0') {
      if (!digit(i + 1) && !(full && i + 1 == text.size())) return false;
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
    observer.anchorLength[0] = static_cast<uint32_t>(in.anchor[0].size());
    observer.anchorLength[1] = static_cast<uint32_t>(in.anchor[1].size());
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
  return out;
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
  for (int k = 0; k < 2; ++k) {
    TextAnchorRecipe& a = k == 0 ? recipe.value : recipe.change;
    std::memcpy(a.bytes, in.anchor[k].data(), in.anchor[k].size());
    a.length = static_cast<int32_t>(in.anchor[k].size());
    a.occurrence = in.occurrence[k];
  }
  ItemSlot before[kSlotCapacity];
  std::memcpy(before, g.slots, sizeof before);

  const TextOutcome whole = ReadText(in, page, size, nullptr, slot);
  Chunker chunker{in.chunking, in.seed};
  const TextOutcome cut = ReadText(in, page, size, &chunker, slot);
  // The stream: the same texts, and the stop in the same chunk.
  Check(whole.value == cut.value && whole.change == cut.change);
  Check(whole.stopped == cut.stopped);
  if (cut.stopped) {
    // The body up to the chunk that said stop does not stop; with that chunk it does,
    // with the same texts.
    if (cut.stopChunkStart > 0) Check(!ReadText(in, page, cut.stopChunkStart, nullptr, slot).stopped);
    const TextOutcome upTo = ReadText(in, page, cut.stopChunkEnd, nullptr, slot);
    Check(upTo.stopped && upTo.value == whole.value && upTo.change == whole.change);
  }
  // The texts the rules give, and their form; "old" where none was cut.
  const bool seeksChange = !in.anchor[1].empty();
  const std::u16string value = RuleCut(page, size, in.anchor[0], in.occurrence[0], false, in.cap);
  const std::u16string change = seeksChange ? RuleCut(page, size, in.anchor[1], in.occurrence[1], true, in.cap) : u"";
  Check(whole.value == (value.empty() ? u"old" : value));
  Check(whole.change == (change.empty() ? u"old" : change));
  Check(value.empty() || FollowsTheRules(whole.value, false, in.cap));
  Check(change.empty() || FollowsTheRules(whole.change, true, in.cap));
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
  const int32_t stockCap = 6 + (data[0] & 3);
  const size_t chunkSize = data[1] < 0x80 ? kPageChunkMax : 64 * (data[1] & 0x7F) + 1;
  const uint8_t* recipe = data + 2;
  const uint8_t* page = data + kHeader;
  size -= kHeader;
  for (int row = 1; row <= 3; ++row) g.SourceCatalogue[row].digitCap = stockCap;
  static QuoteSource catalogue[kCatalogueRows];
  std::memcpy(catalogue, g.SourceCatalogue, sizeof catalogue);

  const int32_t row = (data[0] >> 2) % kCatalogueRows;
  Refresh(row, row >= 1 && row <= 3 ? stockCap : row == 0 ? kMaxDigitCap : g.SourceCatalogue[row].digitCap, page, size,
          chunkSize);

  // The input's own recipe on an index row (value and change) and on a rate row.
  for (const int32_t mended : {17, 45}) {
    g.SourceCatalogue[mended] = InputRecipe(recipe, mended);
    Refresh(mended, g.SourceCatalogue[mended].digitCap, page, size, chunkSize);
    g.SourceCatalogue[mended] = BuiltInRow(mended);
  }

  // The input's text recipe, on the row it picks.
  RefreshText(ReadTextInput(data + kTextBlock, page, size, stockCap), page, size);
  Check(std::memcmp(catalogue, g.SourceCatalogue, sizeof catalogue) == 0);  // the scan wrote no row
  static const TextRecipe kNone[kCatalogueRows] = {};
  Check(std::memcmp(kNone, g.TextRecipes, sizeof kNone) == 0);  // nor any text recipe
  return 0;
}
