// libFuzzer target: arbitrary pages through ScanPage as the refresh reads them, chunk
// after chunk, for a catalogue row and for a recipe of the input's own (as a source
// override makes one, either anchor kind). Checks that the slot's texts stay terminated
// and within the row's cap, that reading stops only after the "-" case, and that nothing
// but the slot's own value and change changes: not its code or title, not the other
// slots, not the catalogue.
//
// Input: byte 0 the catalogue row (its upper six bits, modulo 46) and the stock rows'
// cap (its lower two, 6 to 9); byte 1 the chunk size (below 0x80 the
// refresh's 100000 bytes, else 64 x its low 7 bits + 1, as a short read would give);
// bytes 2 to 7 the input's own recipe (kind and cap, five ordinals); then the page.
//
// With TICKERLET_FUZZ_STATES set, each input's walks are also observed, and at exit the
// scanner states reached are printed per anchor kind (for a run over a corpus).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "retrieval/scan_walk.h"
#include "retrieval/scanner.h"

namespace {

constexpr size_t kHeader = 8;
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

const int registered = observeStates ? std::atexit(PrintStates) : 0;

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
  Check(std::memcmp(catalogue, g.SourceCatalogue, sizeof catalogue) == 0);  // the scan wrote no row
  return 0;
}
