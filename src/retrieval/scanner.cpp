// ScanPage: the page scanner on the slot's own catalogue row and texts.
#include "retrieval/scanner.h"

#include "model/catalogue.h"
#include "retrieval/scan_walk.h"

bool ScanPage(int32_t slot, const char* chunk, uint32_t n) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  ItemSlot& item = g.slots[slot];
  NullScanObserver quiet;
  return WalkRecipe(CatalogueRow(sourceIndex), RowSeeksChange(sourceIndex), item.value,
                    item.change, chunk, n, quiet);
}
