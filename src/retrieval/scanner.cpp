// BeginPage, ScanPage, EndPage: the page scanner on the slot's own catalogue row and texts.
#include "retrieval/scanner.h"

#include "model/catalogue.h"
#include "retrieval/scan_walk.h"

namespace {

// Notes each number cut (the "-" of an empty change cell too) as renewed.
struct RenewalObserver : NullScanObserver {
  // These hide the base's empty functions by name, not virtually: the walk must receive this type
  // itself, or no cut is noted.
  void Cut(bool isChange, uint32_t, uint32_t, uint32_t) { Renewed(isChange); }
  void NoChange(uint32_t) { Renewed(true); }
  void TextCut(bool isChange, uint32_t, uint32_t) { Renewed(isChange); }
  // Bit 0 stands for the value, bit 1 for the change: from 3, a value cut leaves 2 and a change
  // cut then 0.
  static void Renewed(bool isChange) { g.unrenewed &= static_cast<uint8_t>(isChange ? ~2 : ~1); }
};

}  // namespace

void BeginPage(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  const int32_t row = CatalogueRowNumber(sourceIndex);
  const bool text = g.SourceCatalogue[row].scanKind == TextAnchor;
  // A text row without a change anchor never reports a change cut, so expecting one would keep the
  // slot stale after every refresh.
  const bool seeksChange = RowSeeksChange(sourceIndex) && (!text || g.TextRecipes[row].change.length > 0);
  g.unrenewed = static_cast<uint8_t>(seeksChange ? 3 : 1);
  if (text) BeginTextScan(g.textScan, g.TextRecipes[row], RowSeeksChange(sourceIndex));
}

bool ScanPage(int32_t slot, const char* chunk, uint32_t n) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  ItemSlot& item = g.slots[slot];
  const QuoteSource& row = CatalogueRow(sourceIndex);
  RenewalObserver quiet;
  if (row.scanKind == TextAnchor)
    return WalkText(g.TextRecipes[CatalogueRowNumber(sourceIndex)], row.digitCap, item.value, item.change,
                    g.textScan, chunk, n, quiet);
  return WalkRecipe(row, RowSeeksChange(sourceIndex), item.value, item.change, chunk, n, quiet);
}

void EndPage(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  if (CatalogueRow(sourceIndex).scanKind != TextAnchor) return;
  RenewalObserver quiet;
  // The characters kept so far lie in g.textScan; they are written only if the phase is still
  // TextNumber, so an anchor never found leaves its field untouched.
  EndText(g.slots[slot].value, g.slots[slot].change, g.textScan, quiet);
}
