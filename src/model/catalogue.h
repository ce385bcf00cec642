// How a slot is handled, decided by its catalogue row number alone; the font size in
// pixels; the option labels.
#pragma once

#include "model/state.h"

enum class RowClass { None, Stock, Index, Rate };

// A sourceIndex outside 0 to 45 (possible only from the registry) counts as row 0,
// "No Display", wherever a table is indexed by it.
constexpr int32_t CatalogueRowNumber(int32_t sourceIndex) {
  return sourceIndex < 0 || sourceIndex >= kCatalogueRows ? 0 : sourceIndex;
}

constexpr RowClass RowClassOf(int32_t sourceIndex) {
  const int32_t row = CatalogueRowNumber(sourceIndex);
  if (row == 0) return RowClass::None;
  if (row <= 3) return RowClass::Stock;
  if (row <= 17) return RowClass::Index;
  return RowClass::Rate;
}

// Stock and index rows: the scan goes on from the value to the change.
constexpr bool RowSeeksChange(int32_t sourceIndex) {
  const RowClass c = RowClassOf(sourceIndex);
  return c == RowClass::Stock || c == RowClass::Index;
}

inline QuoteSource& CatalogueRow(int32_t sourceIndex) {
  return g.SourceCatalogue[CatalogueRowNumber(sourceIndex)];
}

// The item font size in pixels. A fontSizeIndex outside 0 to 7 (possible only from the
// registry) counts as 0, font size 5, wherever FontSizeTable is indexed by it.
inline int32_t FontSizePixels() {
  const int32_t i = g.settings.fontSizeIndex;
  return g.FontSizeTable[i >= 0 && i < kFontSizeCount ? i : 0];
}

// A stock row's digit cap from the slot's "Column:" choice: "6", "7", "8", and 9 for
// every other value (-1 included).
constexpr int32_t DigitCapForColumn(int32_t columnChoice) {
  return columnChoice >= 0 && columnChoice <= 2 ? 6 + columnChoice : 9;
}

// The source list's entries, in row order: entry n selects row n.
extern const char16_t* const kSourceOptionLabels[kCatalogueRows];

// The label of a row on the item page of a slot: the tenth page lists row 12 as
// "Indexes:S&&P", every other page as "Indexes:S&P".
const char16_t* SourceOptionLabel(int32_t row, int32_t slot);
