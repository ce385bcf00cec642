// The built-in source catalogue: 46 rows, each a quote page's address and the recipe
// of counts that leads from the top of its HTML to the number.
#pragma once

#include "model/state.h"

// Hosts of the nine quote sites. Every catalogue address is one of them followed by the
// row's path and query.
constexpr const char16_t* kJpPortal = u"http://money.msn.co.jp";         // MSN money, Japan
constexpr const char16_t* kUsPortal = u"http://moneycentral.msn.com";    // MSN money, US
constexpr const char16_t* kDePortal = u"http://de.moneycentral.msn.com"; // MSN money, Germany
constexpr const char16_t* kUkPortal = u"http://uk.moneycentral.msn.com"; // MSN money, UK
constexpr const char16_t* kUsQuotes = u"http://finance.yahoo.com";       // Yahoo! Finance, US
constexpr const char16_t* kFrQuotes = u"http://fr.finance.yahoo.com";    // Yahoo! Finance, France
constexpr const char16_t* kHkExchange = u"http://www.hkex.com.hk";       // HK exchange home
constexpr const char16_t* kFxOverview = u"http://www.fxquotes.de";       // quote overview
constexpr const char16_t* kDkBank = u"http://kurser.danskebank.dk";      // currency fixing list

namespace catalogue_detail {

constexpr void Append(char16_t* field, int capacity, int& length, const char16_t* text) {
  for (; *text; ++text) {
    if (length + 1 >= capacity) throw "catalogue text does not fit its field";
    field[length++] = *text;
  }
  field[length] = 0;
}

constexpr QuoteSource Row(ScanKind kind, int32_t cap, int32_t width, int32_t anchor,
                          int32_t valueCell, int32_t valueTagEnd, int32_t changeCell,
                          int32_t changeTagEnd, const char16_t* host, const char16_t* path,
                          const char16_t* title) {
  QuoteSource row{};
  row.scanKind = kind;
  row.digitCap = cap;
  row.columnWidth = width;
  row.anchorOrdinal = anchor;
  row.valueCellOrdinal = valueCell;
  row.valueTagEndOrdinal = valueTagEnd;
  row.changeCellOrdinal = changeCell;
  row.changeTagEndOrdinal = changeTagEnd;
  int length = 0;
  Append(row.url, kLongTextCapacity, length, host);
  Append(row.url, kLongTextCapacity, length, path);
  length = 0;
  Append(row.title, kShortTextCapacity, length, title);
  return row;
}

constexpr const char16_t* kJpRates0 = u"/investor/market/rates.asp?Region=0&Compare=7";
constexpr const char16_t* kJpRates4 = u"/investor/market/rates.asp?Region=4&Compare=7";
constexpr const char16_t* kJpLeading = u"/investor/market/leading.asp?";
constexpr const char16_t* kFxPage = u"/QuoteOverview.asp?width=450&height=&css=msn";
constexpr const char16_t* kDkFixing =
    u"/DK?gsProdukt=INF&gsNextObj=Valuta&gsNextAkt=VFList0S&gsSprog=DA&gsBrand=DB"
    u"&FixingListegsCurItem=Init&FixingListegsCurItem2=DADKK#";

}  // namespace catalogue_detail

// Columns: kind, cap, width, the five ordinals (anchor, value cell, value tag end,
// change cell, change tag end), host, path and query, title.
inline constexpr QuoteSource kBuiltInCatalogue[kCatalogueRows] = {
    // clang-format off
    QuoteSource{},
    catalogue_detail::Row(TableAnchor,      0, 0,  6,   2, 2, 12, 2, kJpPortal, u"/investor/quotes/quotes.asp?Symbol=", u""),
    catalogue_detail::Row(TradeLabelAnchor, 0, 0,  1,   1, 3,  4, 2, kUsQuotes, u"/q?s=", u""),
    catalogue_detail::Row(TableAnchor,      0, 0, 15,   2, 2, 12, 1, kDePortal, u"/investor/quotes/quotes.asp?Symbol=", u""),
    catalogue_detail::Row(TableAnchor,      9, 8,  3,   3, 1,  1, 1, kJpPortal, catalogue_detail::kJpLeading, u"Nikkei"),
    catalogue_detail::Row(TableAnchor,      9, 8,  3,   3, 1,  1, 1, kJpPortal, catalogue_detail::kJpLeading, u"日経"),
    catalogue_detail::Row(TableAnchor,      6, 7,  3,   7, 1,  1, 1, kJpPortal, catalogue_detail::kJpLeading, u"Nikkei300"),
    catalogue_detail::Row(TableAnchor,      6, 7,  3,   7, 1,  1, 1, kJpPortal, catalogue_detail::kJpLeading, u"日経300"),
    catalogue_detail::Row(TableAnchor,      8, 8,  3,  11, 1,  1, 1, kJpPortal, catalogue_detail::kJpLeading, u"TOPIX"),
    catalogue_detail::Row(TableAnchor,      6, 7,  3,  19, 1,  1, 1, kJpPortal, catalogue_detail::kJpLeading, u"JASDAQ"),
    catalogue_detail::Row(TableAnchor,      9, 8,  7,   1, 8,  0, 3, kUsPortal, u"/scripts/webquote.dll?iPage=qd&Symbol=%24INDU", u"Dow"),
    catalogue_detail::Row(TableAnchor,      8, 8,  7,   1, 8,  0, 3, kUsPortal, u"/scripts/webquote.dll?iPage=qd&Symbol=%24COMPX", u"Nasdaq"),
    catalogue_detail::Row(TableAnchor,      8, 8,  7,   1, 8,  0, 3, kUsPortal, u"/scripts/webquote.dll?iPage=qd&Symbol=%24INX", u"SP"),
    catalogue_detail::Row(TableAnchor,      8, 8, 11,   3, 1,  1, 1, kDePortal, u"/investor/market/leading.asp", u"DAX30"),
    catalogue_detail::Row(TableAnchor,      6, 7, 11,  15, 1,  1, 1, kDePortal, u"/investor/market/leading.asp", u"TecDAX"),
    catalogue_detail::Row(TableAnchor,      7, 8, 12,   3, 2,  1, 3, kFrQuotes, u"/", u"CAC40"),
    catalogue_detail::Row(TableAnchor,      8, 8, 29,   2, 2, 12, 1, kUkPortal, u"/investor/quotes/quotes.asp?Symbol=$GB:FTSE", u"FTSE100"),
    catalogue_detail::Row(TableAnchor,      9, 8, 18,   2, 2,  1, 2, kHkExchange, u"/index.htm", u"HSI"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,   5, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates0, u"USD"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  14, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates0, u"GBP"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  32, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates0, u"CNY"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  44, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates0, u"EUR"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  20, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"TWD"),
    catalogue_detail::Row(TableAnchor,      7, 8, 10,  17, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=4&Compare=1", u"JPY"),
    catalogue_detail::Row(TableAnchor,      6, 7, 10,  11, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=0&Compare=1", u"GBP"),
    catalogue_detail::Row(TableAnchor,      7, 8, 10,   5, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=4&Compare=1", u"CNY"),
    catalogue_detail::Row(TableAnchor,      6, 7, 10,  20, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=0&Compare=1", u"EUR"),
    catalogue_detail::Row(TableAnchor,      7, 8, 10,  38, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=4&Compare=1", u"TWD"),
    catalogue_detail::Row(TableAnchor,      9, 8,  4,  84, 1,  0, 0, kFxOverview, catalogue_detail::kFxPage, u"JPY"),
    catalogue_detail::Row(TableAnchor,      9, 8,  4, 129, 1,  0, 0, kFxOverview, catalogue_detail::kFxPage, u"USD"),
    catalogue_detail::Row(TableAnchor,      9, 8,  4,  57, 1,  0, 0, kFxOverview, catalogue_detail::kFxPage, u"GBP"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,   2, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"INR"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,   5, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"IDR"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,   8, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"AUD"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  11, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"KRW"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  14, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"SGD"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  17, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"THB"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  26, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"NZD"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  29, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"PKR"),
    catalogue_detail::Row(TableAnchor,      7, 8,  5,  32, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"VND"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  35, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"HKD"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  38, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"MYR"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,  41, 1,  1, 0, kJpPortal, catalogue_detail::kJpRates4, u"RUB"),
    catalogue_detail::Row(TableAnchor,      6, 7,  5,   8, 1,  1, 0, kJpPortal, u"/investor/market/rates.asp?Region=2&Compare=7", u"CAD"),
    catalogue_detail::Row(TableAnchor,      9, 8,  8, 208, 1,  0, 0, kDkBank, catalogue_detail::kDkFixing, u"USD"),
    catalogue_detail::Row(TableAnchor,      9, 8,  8,  72, 1,  0, 0, kDkBank, catalogue_detail::kDkFixing, u"EUR"),
    // clang-format on
};
