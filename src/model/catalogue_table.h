// The built-in source catalogue: 46 rows, each a quote page's address and the recipe
// of counts that leads from the top of its HTML to the number. Kept compact (small
// numbers and pointers to the texts); a row becomes a QuoteSource only when it is filled
// into one, so that no file carries the mostly empty 46 records.
#pragma once

#include <cstdint>

#include "model/catalogue.h"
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

// One row as stored. Every count of the built-in rows fits a byte.
struct CompactRow {
  uint8_t kind;         // ScanKind
  uint8_t cap;          // digitCap
  uint8_t width;        // columnWidth
  uint8_t ordinals[5];  // anchor, value cell, value tag end, change cell, change tag end
  const char16_t* host;
  const char16_t* path;  // path and query, appended to the host
  const char16_t* title;
};

void CountDoesNotFitAByte();  // not constexpr: calling it makes the table fail to compile

constexpr uint8_t Byte(int32_t n) {
  if (n < 0 || n > 255) CountDoesNotFitAByte();
  return static_cast<uint8_t>(n);
}

constexpr CompactRow Row(ScanKind kind, int32_t cap, int32_t width, int32_t anchor,
                         int32_t valueCell, int32_t valueTagEnd, int32_t changeCell,
                         int32_t changeTagEnd, const char16_t* host, const char16_t* path,
                         const char16_t* title) {
  return {Byte(kind), Byte(cap), Byte(width),
          {Byte(anchor), Byte(valueCell), Byte(valueTagEnd), Byte(changeCell), Byte(changeTagEnd)},
          host, path, title};
}

constexpr int Length(const char16_t* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

constexpr const char16_t* kJpRates0 = u"/investor/market/rates.asp?Region=0&Compare=7";
constexpr const char16_t* kJpRates4 = u"/investor/market/rates.asp?Region=4&Compare=7";
constexpr const char16_t* kJpLeading = u"/investor/market/leading.asp?";
constexpr const char16_t* kFxPage = u"/QuoteOverview.asp?width=450&height=&css=msn";
constexpr const char16_t* kDkFixing =
    u"/DK?gsProdukt=INF&gsNextObj=Valuta&gsNextAkt=VFList0S&gsSprog=DA&gsBrand=DB"
    u"&FixingListegsCurItem=Init&FixingListegsCurItem2=DADKK#";

// Columns: kind, cap, width, the five ordinals (anchor, value cell, value tag end,
// change cell, change tag end), host, path and query, title. Row 0 is empty.
inline constexpr CompactRow kRows[kCatalogueRows] = {
    // clang-format off
    Row(TableAnchor,      0, 0,  0,   0, 0,  0, 0, u"", u"", u""),
    Row(TableAnchor,      0, 0,  6,   2, 2, 12, 2, kJpPortal, u"/investor/quotes/quotes.asp?Symbol=", u""),
    Row(TradeLabelAnchor, 0, 0,  1,   1, 3,  4, 2, kUsQuotes, u"/q?s=", u""),
    Row(TableAnchor,      0, 0, 15,   2, 2, 12, 1, kDePortal, u"/investor/quotes/quotes.asp?Symbol=", u""),
    Row(TableAnchor,      9, 8,  3,   3, 1,  1, 1, kJpPortal, kJpLeading, u"Nikkei"),
    Row(TableAnchor,      9, 8,  3,   3, 1,  1, 1, kJpPortal, kJpLeading, u"日経"),
    Row(TableAnchor,      6, 7,  3,   7, 1,  1, 1, kJpPortal, kJpLeading, u"Nikkei300"),
    Row(TableAnchor,      6, 7,  3,   7, 1,  1, 1, kJpPortal, kJpLeading, u"日経300"),
    Row(TableAnchor,      8, 8,  3,  11, 1,  1, 1, kJpPortal, kJpLeading, u"TOPIX"),
    Row(TableAnchor,      6, 7,  3,  19, 1,  1, 1, kJpPortal, kJpLeading, u"JASDAQ"),
    Row(TableAnchor,      9, 8,  7,   1, 8,  0, 3, kUsPortal, u"/scripts/webquote.dll?iPage=qd&Symbol=%24INDU", u"Dow"),
    Row(TableAnchor,      8, 8,  7,   1, 8,  0, 3, kUsPortal, u"/scripts/webquote.dll?iPage=qd&Symbol=%24COMPX", u"Nasdaq"),
    Row(TableAnchor,      8, 8,  7,   1, 8,  0, 3, kUsPortal, u"/scripts/webquote.dll?iPage=qd&Symbol=%24INX", u"SP"),
    Row(TableAnchor,      8, 8, 11,   3, 1,  1, 1, kDePortal, u"/investor/market/leading.asp", u"DAX30"),
    Row(TableAnchor,      6, 7, 11,  15, 1,  1, 1, kDePortal, u"/investor/market/leading.asp", u"TecDAX"),
    Row(TableAnchor,      7, 8, 12,   3, 2,  1, 3, kFrQuotes, u"/", u"CAC40"),
    Row(TableAnchor,      8, 8, 29,   2, 2, 12, 1, kUkPortal, u"/investor/quotes/quotes.asp?Symbol=$GB:FTSE", u"FTSE100"),
    Row(TableAnchor,      9, 8, 18,   2, 2,  1, 2, kHkExchange, u"/index.htm", u"HSI"),
    Row(TableAnchor,      6, 7,  5,   5, 1,  1, 0, kJpPortal, kJpRates0, u"USD"),
    Row(TableAnchor,      6, 7,  5,  14, 1,  1, 0, kJpPortal, kJpRates0, u"GBP"),
    Row(TableAnchor,      6, 7,  5,  32, 1,  1, 0, kJpPortal, kJpRates0, u"CNY"),
    Row(TableAnchor,      6, 7,  5,  44, 1,  1, 0, kJpPortal, kJpRates0, u"EUR"),
    Row(TableAnchor,      6, 7,  5,  20, 1,  1, 0, kJpPortal, kJpRates4, u"TWD"),
    Row(TableAnchor,      7, 8, 10,  17, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=4&Compare=1", u"JPY"),
    Row(TableAnchor,      6, 7, 10,  11, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=0&Compare=1", u"GBP"),
    Row(TableAnchor,      7, 8, 10,   5, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=4&Compare=1", u"CNY"),
    Row(TableAnchor,      6, 7, 10,  20, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=0&Compare=1", u"EUR"),
    Row(TableAnchor,      7, 8, 10,  38, 2,  0, 0, kUsPortal, u"/investor/market/rates.asp?Region=4&Compare=1", u"TWD"),
    Row(TableAnchor,      9, 8,  4,  84, 1,  0, 0, kFxOverview, kFxPage, u"JPY"),
    Row(TableAnchor,      9, 8,  4, 129, 1,  0, 0, kFxOverview, kFxPage, u"USD"),
    Row(TableAnchor,      9, 8,  4,  57, 1,  0, 0, kFxOverview, kFxPage, u"GBP"),
    Row(TableAnchor,      6, 7,  5,   2, 1,  1, 0, kJpPortal, kJpRates4, u"INR"),
    Row(TableAnchor,      6, 7,  5,   5, 1,  1, 0, kJpPortal, kJpRates4, u"IDR"),
    Row(TableAnchor,      6, 7,  5,   8, 1,  1, 0, kJpPortal, kJpRates4, u"AUD"),
    Row(TableAnchor,      6, 7,  5,  11, 1,  1, 0, kJpPortal, kJpRates4, u"KRW"),
    Row(TableAnchor,      6, 7,  5,  14, 1,  1, 0, kJpPortal, kJpRates4, u"SGD"),
    Row(TableAnchor,      6, 7,  5,  17, 1,  1, 0, kJpPortal, kJpRates4, u"THB"),
    Row(TableAnchor,      6, 7,  5,  26, 1,  1, 0, kJpPortal, kJpRates4, u"NZD"),
    Row(TableAnchor,      6, 7,  5,  29, 1,  1, 0, kJpPortal, kJpRates4, u"PKR"),
    Row(TableAnchor,      7, 8,  5,  32, 1,  1, 0, kJpPortal, kJpRates4, u"VND"),
    Row(TableAnchor,      6, 7,  5,  35, 1,  1, 0, kJpPortal, kJpRates4, u"HKD"),
    Row(TableAnchor,      6, 7,  5,  38, 1,  1, 0, kJpPortal, kJpRates4, u"MYR"),
    Row(TableAnchor,      6, 7,  5,  41, 1,  1, 0, kJpPortal, kJpRates4, u"RUB"),
    Row(TableAnchor,      6, 7,  5,   8, 1,  1, 0, kJpPortal, u"/investor/market/rates.asp?Region=2&Compare=7", u"CAD"),
    Row(TableAnchor,      9, 8,  8, 208, 1,  0, 0, kDkBank, kDkFixing, u"USD"),
    Row(TableAnchor,      9, 8,  8,  72, 1,  0, 0, kDkBank, kDkFixing, u"EUR"),
    // clang-format on
};

// Each address and title fits its field with the terminator.
constexpr bool TextsFitTheirFields() {
  for (const CompactRow& r : kRows)
    if (Length(r.host) + Length(r.path) >= kLongTextCapacity || Length(r.title) >= kShortTextCapacity)
      return false;
  return true;
}
static_assert(TextsFitTheirFields(), "a catalogue text does not fit its field");

}  // namespace catalogue_detail

// Writes the whole of built-in row (0 to 45; any other counts as row 0) into out: its
// recipe, cap, width, address and title, and zero in every other field and in every unit
// after a text's terminator.
inline void FillBuiltInRow(int32_t row, QuoteSource& out) {
  const catalogue_detail::CompactRow& r = catalogue_detail::kRows[CatalogueRowNumber(row)];
  out = QuoteSource{};
  out.scanKind = static_cast<ScanKind>(r.kind);
  out.digitCap = r.cap;
  out.columnWidth = r.width;
  out.anchorOrdinal = r.ordinals[0];
  out.valueCellOrdinal = r.ordinals[1];
  out.valueTagEndOrdinal = r.ordinals[2];
  out.changeCellOrdinal = r.ordinals[3];
  out.changeTagEndOrdinal = r.ordinals[4];
  int n = 0;
  for (const char16_t* p = r.host; *p; ++p) out.url[n++] = *p;
  for (const char16_t* p = r.path; *p; ++p) out.url[n++] = *p;
  n = 0;
  for (const char16_t* p = r.title; *p; ++p) out.title[n++] = *p;
}

// Built-in row (0 to 45), as FillBuiltInRow writes it.
inline QuoteSource BuiltInRow(int32_t row) {
  QuoteSource out;
  FillBuiltInRow(row, out);
  return out;
}
