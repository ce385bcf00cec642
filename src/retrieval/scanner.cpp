// BeginPage, ScanPage, EndPage: the page scanner on the slot's own catalogue row and texts.
#include "retrieval/scanner.h"

#include "model/catalogue.h"
#include "retrieval/scan_walk.h"

void BeginPage(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  if (CatalogueRow(sourceIndex).scanKind == TextAnchor)
    BeginTextScan(g.textScan, g.TextRecipes[CatalogueRowNumber(sourceIndex)], RowSeeksChange(sourceIndex));
}

bool ScanPage(int32_t slot, const char* chunk, uint32_t n) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  ItemSlot& item = g.slots[slot];
  const QuoteSource& row = CatalogueRow(sourceIndex);
  NullScanObserver quiet;
  if (row.scanKind == TextAnchor)
    return WalkText(g.TextRecipes[CatalogueRowNumber(sourceIndex)], row.digitCap, item.value, item.change,
                    g.textScan, chunk, n, quiet);
  return WalkRecipe(row, RowSeeksChange(sourceIndex), item.value, item.change, chunk, n, quiet);
}

void EndPage(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  if (CatalogueRow(sourceIndex).scanKind != TextAnchor) return;
  NullScanObserver quiet;
  EndText(g.slots[slot].value, g.slots[slot].change, g.textScan, quiet);
}
