// The stand-in market: index levels, stock prices and exchange rates as pure functions
// of a seed and a minute, and the number formats the quote sites print them in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quote_server {

// Thousands separator (0: none) and decimal mark of a site's numbers.
struct NumberStyle {
  char group;
  char decimal;
};
constexpr NumberStyle kEnglish{',', '.'};     // 12,463.15
constexpr NumberStyle kGerman{'.', ','};      // 6.543,21
constexpr NumberStyle kCommaDecimal{0, ','};  // 5541,76 (French board), 5,6497 (Danish list)

// A fixed-point amount: units of 10^-decimals, so that a change is the exact difference
// of the two printed numbers.
struct Fixed {
  int64_t units;
  int decimals;
};

Fixed ToFixed(double value, int decimals);
// "-1,234.56"; a minus sign only.
std::string Format(Fixed value, NumberStyle style);
// "+1,234.56", "-1,234.56", and "0.00" for no change.
std::string FormatSigned(Fixed value, NumberStyle style);
// Change over previous as a percentage with two decimals, signed: "+0.49%".
std::string FormatPercent(Fixed change, Fixed previous, NumberStyle style);

// One day's quote of an index or a stock.
struct Quote {
  Fixed last, previousClose, open, high, low;
  int64_t volume;
  Fixed change() const { return {last.units - previousClose.units, last.decimals}; }
};

// An index by its key (see IndexLevelOf) or a stock by its code: the level of the
// previous close wanders by day, the last price by minute around it.
struct Instrument {
  std::string key;  // what the noise is keyed on
  double base;      // usual magnitude
  int decimals;
};

// The known indexes: "N225", "N300", "TOPIX", "TSE2", "JASDAQ", "MOTHERS", "DJI",
// "COMPX", "INX", "DAX", "MDAX", "SDAX", "TECDAX", "CAC40", "SBF120", "SX5E", "FTSE",
// "FTMC", "HSI", "HSCEI", "HSCCI". Throws std::out_of_range for any other key.
Instrument IndexInstrument(std::string_view key);
// The instrument a quote page shows for a code: index codes ("$INDU", "$GB:FTSE", …)
// give their index, any other code a stock whose price level comes from a hash of it.
Instrument InstrumentForCode(std::string_view code);

Quote QuoteAt(const Instrument& instrument, uint64_t seed, int64_t minute);

// Value of one unit of a currency in US dollars at a minute, and at the day's start.
// Currency codes: see the table in market.cpp; an unknown code throws std::out_of_range.
double UsdValue(std::string_view currency, uint64_t seed, int64_t minute);
double UsdValueAtOpen(std::string_view currency, uint64_t seed, int64_t minute);

struct CurrencyNames {
  const char* english;
  const char* japanese;
  const char* german;
  const char* danish;
};
const CurrencyNames& NamesOf(std::string_view currency);

// A pseudo-random number in [0, 1) from a seed, a key and a counter.
double Unit(uint64_t seed, std::string_view key, int64_t n);

}  // namespace quote_server
