// The item grid layout: cell widths from the font size, placement in grid rows.
#include "today/layout.h"

#include "model/catalogue.h"
#include "model/state.h"

namespace {

// A stock cell's width in thirds of the font size, by its "Width:" choice.
constexpr int32_t kStockWidthThirds[3] = {12, 14, 16};

// A widthChoice outside 0 to 2 (possible only from the registry) counts as 0.
int32_t StockWidthThirds(int32_t widthChoice) {
  return kStockWidthThirds[widthChoice >= 0 && widthChoice <= 2 ? widthChoice : 0];
}

// Stock cells by the slot's choice; index and rate cells by their row's column width,
// given in units of two thirds of the font size.
int32_t CellWidth(int32_t slot, RowClass rowClass, int32_t size) {
  if (rowClass == RowClass::Stock) return StockWidthThirds(g.slots[slot].widthChoice) * size / 3;
  return CatalogueRow(g.sourceIndex[slot]).columnWidth * size * 2 / 3;
}

}  // namespace

void ComputeLayout() {
  const int32_t size = FontSizePixels();
  const int32_t lineHeight = size + 2;
  const int32_t rowLimit = g.screenWidth - 13;
  int32_t x = 0;
  int32_t line = 0;
  bool threeLine = false;  // the current grid row holds a cell with a change line

  for (int32_t slot = 0; slot < kSlotCapacity; ++slot) {
    const RowClass rowClass = RowClassOf(g.sourceIndex[slot]);
    if (rowClass == RowClass::None) continue;
    const int32_t width = CellWidth(slot, rowClass, size);
    const bool hasChangeLine = rowClass != RowClass::Rate;
    if (x + width > rowLimit) {
      line += threeLine ? 3 : 2;
      x = 0;
      threeLine = hasChangeLine;
    } else if (hasChangeLine) {
      threeLine = true;
    }

    const int32_t top = line * lineHeight;
    const int32_t right = x + width - 1;
    ItemLayout& cell = g.layout[slot];
    cell.titleRect = PixelRect{x, top, right, top + size + 1};
    cell.valueRect = PixelRect{x, top + lineHeight, right, top + 2 * size + 3};
    cell.changeRect = PixelRect{x, top + 2 * lineHeight, right, top + 3 * size + 5};  // rates too
    x += width;
  }
  g.lineCount = line + (threeLine ? 3 : 2);
}
