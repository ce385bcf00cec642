// The one block of global state, its initial contents and the source option labels.
#include "model/state.h"

#include <cstring>

#include "model/catalogue.h"
#include "model/catalogue_table.h"

// Zero-initialised storage: the file carries none of it.
PluginState g;

namespace {

// What the block holds beyond zero when the module is loaded.
void FillInitialState() {
  for (int row = 0; row < kCatalogueRows; ++row) FillBuiltInRow(row, g.SourceCatalogue[row]);
  for (int i = 0; i < kFontSizeCount; ++i) g.FontSizeTable[i] = 5 + i;
  g.slotCount = kSlotCapacity;
}

// Runs when the module is loaded: in the DLL before DllMain, in a program before main.
struct InitialStateFill {
  InitialStateFill() { FillInitialState(); }
} initialStateFill;

}  // namespace

void CopyBuiltInRow(int32_t row, QuoteSource& out) { FillBuiltInRow(row, out); }

void ResetPluginState() {
  std::memset(&g, 0, sizeof g);
  FillInitialState();
}

const char16_t* const kSourceOptionLabels[kCatalogueRows] = {
    u"No Display",
    u"Stock:Japan",
    u"Stock:USA",
    u"Stock:Germany",
    u"Indexes:Nikkei",
    u"Indexes:NikkeiJ",
    u"Indexes:Nikkei300",
    u"Indexes:Nikkei300J",
    u"Indexes:TOPIX",
    u"Indexes:JASDAQ",
    u"Indexes:Dow",
    u"Indexes:NASDAQ",
    u"Indexes:S&P",
    u"Indexes:DAX30",
    u"Indexes:TecDAX",
    u"Indexes:CAC40",
    u"Indexes:FTSE100",
    u"Indexes:HSI",
    u"Rates:[Japan]JPY/USD",
    u"Rates:[Japan]JPY/GBP",
    u"Rates:[Japan]JPY/CNY",
    u"Rates:[Japan]JPY/EUR",
    u"Rates:[Japan]JPY/TWD",
    u"Rates:[USA]USD/JPY",
    u"Rates:[USA]USD/GBP",
    u"Rates:[USA]USD/CNY",
    u"Rates:[USA]USD/EUR",
    u"Rates:[USA]USD/TWD",
    u"Rates:[Germany]EUR/JPY",
    u"Rates:[Germany]EUR/USD",
    u"Rates:[Germany]EUR/GBP",
    u"Rates:[Japan]JPY/INR",
    u"Rates:[Japan]JPY/IDR",
    u"Rates:[Japan]JPY/AUD",
    u"Rates:[Japan]JPY/KRW",
    u"Rates:[Japan]JPY/SGD",
    u"Rates:[Japan]JPY/THB",
    u"Rates:[Japan]JPY/NZD",
    u"Rates:[Japan]JPY/PKR",
    u"Rates:[Japan]JPY/VND",
    u"Rates:[Japan]JPY/HKD",
    u"Rates:[Japan]JPY/MYR",
    u"Rates:[Japan]JPY/RUB",
    u"Rates:[Japan]JPY/CAD",
    u"Rates:[Danish]USD/DKK",
    u"Rates:[Danish]EUR/DKK",
};

const char16_t* SourceOptionLabel(int32_t row, int32_t slot) {
  if (row == 12 && slot == 9) return u"Indexes:S&&P";
  return kSourceOptionLabels[CatalogueRowNumber(row)];
}
