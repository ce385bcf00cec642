// The one block of global state, its initial contents and the source option labels.
#include "model/state.h"

#include "model/catalogue.h"
#include "model/catalogue_table.h"

namespace {

constexpr PluginState MakeInitialState() {
  PluginState s{};
  for (int row = 0; row < kCatalogueRows; ++row) s.SourceCatalogue[row] = kBuiltInCatalogue[row];
  for (int i = 0; i < kFontSizeCount; ++i) s.FontSizeTable[i] = 5 + i;
  s.slotCount = kSlotCapacity;
  return s;
}

}  // namespace

constinit PluginState g = MakeInitialState();

void ResetPluginState() { g = MakeInitialState(); }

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
