// BeginPage, ScanPage, EndPage: the page scanner on the slot's own catalogue row and texts.
#include "retrieval/scanner.h"

#include "model/catalogue.h"
#include "model/number_rule.h"
#include "model/text.h"
#include "retrieval/scan_walk.h"

namespace {

// Notes each number written (the "-" of an empty change cell too) as renewed. On an
// override row the walk writes into the cut fields instead of the slot, and a cut goes
// into the slot, and counts, only when it is a number (the "-" always). A text row of
// 1-17 without a change anchor seeks no change: its renewed value takes the change that
// an earlier recipe left away with it, so that no old change stands beside it.
struct RenewalObserver : NullScanObserver {
  ItemSlot* item = nullptr;  // the slot a checked cut goes into; null: the walk writes it itself
  bool clearsChange = false;
  bool dash = false;
  void Cut(bool isChange, uint32_t, uint32_t, uint32_t) {
    if (item) (isChange ? g.cutChange : g.cutValue)[0] = 0;  // a rejected conversion leaves no older cut
  }
  void NoChange(uint32_t) { dash = true; }
  void Written(bool isChange) {
    const bool isDash = dash;
    dash = false;
    if (item && !isDash && !TakeOverrideNumber(isChange ? item->change : item->value, kShortTextCapacity,
                                               isChange ? g.cutChange : g.cutValue, isChange)) {
      g.refusedCuts |= static_cast<uint8_t>(isChange ? 2 : 1);
      return;
    }
    if (item && isDash) CopyText(item->change, kShortTextCapacity, g.cutChange);
    if (!isChange && clearsChange) item->change[0] = 0;
    g.unrenewed &= static_cast<uint8_t>(isChange ? ~2 : ~1);
  }
};

// The row's fields for the walk: the cut fields on an override row, else the slot's.
RenewalObserver ObserverFor(int32_t slot, char16_t*& value, char16_t*& change) {
  RenewalObserver observer;
  const int32_t sourceIndex = g.sourceIndex[slot];
  const int32_t row = CatalogueRowNumber(sourceIndex);
  const bool text = g.SourceCatalogue[row].scanKind == TextAnchor;
  if (g.TextRecipes[row].overridden || text) {
    observer.item = &g.slots[slot];
    observer.clearsChange = text && RowSeeksChange(sourceIndex) && g.TextRecipes[row].change.length == 0;
    value = g.cutValue;
    change = g.cutChange;
  } else {
    value = g.slots[slot].value;
    change = g.slots[slot].change;
  }
  return observer;
}

// A text a built-in recipe wrote, as the number rule sees it; a separator last is where the
// digit cap ended the number, and the "-" of a change is the page's own "no change".
bool ShowsNumber(const char16_t* text, bool isChange) {
  size_t length = 0, begin, end;
  while (text[length]) ++length;
  if (isChange && length == 1 && text[0] == u'-') return true;
  if (length > 1 && (text[length - 1] == u'.' || text[length - 1] == u',')) --length;
  return FindOverrideNumber(text, length, isChange, begin, end);
}

}  // namespace

void BeginPage(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  const int32_t row = CatalogueRowNumber(sourceIndex);
  const bool text = g.SourceCatalogue[row].scanKind == TextAnchor;
  const bool seeksChange = RowSeeksChange(sourceIndex) && (!text || g.TextRecipes[row].change.length > 0);
  g.unrenewed = g.sought = static_cast<uint8_t>(seeksChange ? 3 : 1);
  g.refusedCuts = 0;
  g.cutValue[0] = g.cutChange[0] = 0;
  if (text) BeginTextScan(g.textScan, g.TextRecipes[row], RowSeeksChange(sourceIndex));
}

bool ScanPage(int32_t slot, const char* chunk, uint32_t n) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  const QuoteSource& row = CatalogueRow(sourceIndex);
  char16_t *value, *change;
  RenewalObserver observer = ObserverFor(slot, value, change);
  if (row.scanKind == TextAnchor)
    return WalkText(g.TextRecipes[CatalogueRowNumber(sourceIndex)], row.digitCap, value, change, g.textScan,
                    chunk, n, observer);
  return WalkRecipe(row, RowSeeksChange(sourceIndex), value, change, chunk, n, observer);
}

void EndPage(int32_t slot) {
  const int32_t sourceIndex = g.sourceIndex[slot];
  if (CatalogueRow(sourceIndex).scanKind != TextAnchor) return;
  char16_t *value, *change;
  RenewalObserver observer = ObserverFor(slot, value, change);
  EndText(value, change, g.textScan, observer);
}

RefreshOutcome PageOutcome(int32_t slot) {
  if (g.unrenewed) return g.unrenewed & g.refusedCuts ? CutNotNumber : RecipeIncomplete;
  // An override's cuts are numbers already, or they did not count: only a built-in
  // recipe's texts can fail here.
  const ItemSlot& item = g.slots[slot];
  const bool numbers = ShowsNumber(item.value, false) && (!(g.sought & 2) || ShowsNumber(item.change, true));
  return numbers ? Renewed : RenewedNotNumber;
}
