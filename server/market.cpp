// The stand-in market's numbers and formats.
#include "market.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace quote_server {

namespace {

// Derives every price, rate and volume from a hash of a seed, a text key and a counter, so the
// same arguments give the same number again and no state is kept between calls. Unit makes the raw
// fraction and Noise stretches it to both signs; QuoteAt and the dollar-value functions scale it
// around base levels from constant tables, using the minute for fast moves and DayOf's day for
// slow ones. Prices are rounded to Fixed first and turned into text from those integers.
constexpr int64_t kMinutesPerDay = 1440;

// Each step can be undone (odd multipliers, xor with a right shift), so two different inputs never
// give the same output; nearby seeds and counters still come out far apart.
uint64_t Mix(uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Bytes are read as unsigned char: with a signed char, bytes from 0x80 up would be sign-extended
// and change the hash from platform to platform.
uint64_t HashText(std::string_view text) {  // FNV-1a
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// In [-1, 1).
double Noise(uint64_t seed, std::string_view key, int64_t n) { return 2 * Unit(seed, key, n) - 1; }

// Rounds down, where plain division would round towards zero and merge the days on both sides of
// minute 0. Minute -1 gives -1440 / 1440 = -1, and minute -1441 gives -2.
int64_t DayOf(int64_t minute) {
  return minute >= 0 ? minute / kMinutesPerDay : (minute - kMinutesPerDay + 1) / kMinutesPerDay;
}

int64_t Power10(int n) {
  // Zero or negative n leaves 1. The result fits int64_t up to n = 18.
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Works on a magnitude without sign. 123456 units with 2 decimals split into "1234" and 56; a
// separator goes in wherever a multiple of three digits remains, giving "1,234.56".
std::string Digits(uint64_t units, int decimals, NumberStyle style) {
  const uint64_t scale = static_cast<uint64_t>(Power10(decimals));
  const std::string whole = std::to_string(units / scale);
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (style.group && i > 0 && (whole.size() - i) % 3 == 0) out += style.group;
    out += whole[i];
  }
  if (decimals > 0) {
    std::string fraction = std::to_string(units % scale);
    out += style.decimal;
    // Restores the zeros that to_string drops: 5 units with 2 decimals have the fraction "5",
    // which becomes "05", so the result is "0.05" and not "0.5".
    out += std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return out;
}

struct IndexEntry {
  const char* key;
  double base;
};

// Levels of the winter of 2006/07.
constexpr IndexEntry kIndexes[] = {
    {"N225", 17200}, {"N300", 285},    {"TOPIX", 1700}, {"TSE2", 3600},  {"JASDAQ", 88},
    {"MOTHERS", 1050}, {"DJI", 12400}, {"COMPX", 2430}, {"INX", 1420},   {"DAX", 6600},
    {"MDAX", 9500},  {"SDAX", 5100},   {"TECDAX", 720}, {"CAC40", 5540}, {"SBF120", 4000},
    {"SX5E", 4100},  {"FTSE", 6220},   {"FTMC", 10900}, {"HSI", 19900},  {"HSCEI", 9800},
    {"HSCCI", 3600},
};

// Codes the quote pages know as indexes.
struct IndexCode {
  const char* code;
  const char* key;
};
// Each key here must also stand in kIndexes, or InstrumentForCode throws for that code.
constexpr IndexCode kIndexCodes[] = {
    {"$INDU", "DJI"}, {"$COMPX", "COMPX"}, {"$INX", "INX"},   {"$GB:FTSE", "FTSE"},
    {"$DE:DAX", "DAX"}, {"$JP:N225", "N225"}, {"$FR:PX1", "CAC40"}, {"$HK:HSI", "HSI"},
};

struct CurrencyEntry {
  const char* code;
  double usd;  // one unit in US dollars
  CurrencyNames names;
};

// Rates are dollars per unit, so 0.008460 for JPY means about 118.2 yen to the dollar. CurrencyOf
// takes the first entry with an equal code, compared case-sensitively.
constexpr CurrencyEntry kCurrencies[] = {
    {"USD", 1.0, {"US Dollar", "米ドル", "US-Dollar", "Amerikanske dollar"}},
    {"EUR", 1.3190, {"Euro", "ユーロ", "Euro", "Euro"}},
    {"JPY", 0.008460, {"Japanese Yen", "日本円", "Japanischer Yen", "Japanske yen"}},
    {"GBP", 1.9620, {"British Pound", "英ポンド", "Britisches Pfund", "Britiske pund"}},
    {"CHF", 0.8180, {"Swiss Franc", "スイスフラン", "Schweizer Franken", "Schweiziske franc"}},
    {"CAD", 0.8600, {"Canadian Dollar", "カナダドル", "Kanadischer Dollar", "Canadiske dollar"}},
    {"AUD", 0.7860, {"Australian Dollar", "豪ドル", "Australischer Dollar", "Australske dollar"}},
    {"NZD", 0.6870, {"New Zealand Dollar", "NZドル", "Neuseeland-Dollar", "New Zealandske dollar"}},
    {"CNY", 0.12800, {"Chinese Yuan", "人民元", "Chinesischer Yuan", "Kinesiske yuan"}},
    {"HKD", 0.12820, {"Hong Kong Dollar", "香港ドル", "Hongkong-Dollar", "Hongkong dollar"}},
    {"TWD", 0.03060, {"Taiwan Dollar", "台湾ドル", "Taiwan-Dollar", "Taiwanske dollar"}},
    {"KRW", 0.0010680, {"South Korean Won", "韓国ウォン", "Südkoreanischer Won", "Sydkoreanske won"}},
    {"SGD", 0.6520, {"Singapore Dollar", "シンガポールドル", "Singapur-Dollar", "Singapore dollar"}},
    {"THB", 0.02800, {"Thai Baht", "タイバーツ", "Thailändischer Baht", "Thailandske baht"}},
    {"INR", 0.02260, {"Indian Rupee", "インドルピー", "Indische Rupie", "Indiske rupee"}},
    {"IDR", 0.0001110, {"Indonesian Rupiah", "インドネシアルピア", "Indonesische Rupiah", "Indonesiske rupiah"}},
    {"PKR", 0.01650, {"Pakistan Rupee", "パキスタンルピー", "Pakistanische Rupie", "Pakistanske rupee"}},
    {"VND", 0.0000623, {"Vietnamese Dong", "ベトナムドン", "Vietnamesischer Dong", "Vietnamesiske dong"}},
    {"MYR", 0.2840, {"Malaysian Ringgit", "マレーシアリンギ", "Malaysischer Ringgit", "Malaysiske ringgit"}},
    {"PHP", 0.02030, {"Philippine Peso", "フィリピンペソ", "Philippinischer Peso", "Filippinske peso"}},
    {"RUB", 0.03770, {"Russian Ruble", "ロシアルーブル", "Russischer Rubel", "Russiske rubel"}},
    {"LKR", 0.00930, {"Sri Lanka Rupee", "スリランカルピー", "Sri-Lanka-Rupie", "Srilankanske rupee"}},
    {"MOP", 0.12450, {"Macau Pataca", "マカオパタカ", "Macao-Pataca", "Macaoske pataca"}},
    {"BND", 0.6520, {"Brunei Dollar", "ブルネイドル", "Brunei-Dollar", "Bruneiske dollar"}},
    {"SEK", 0.1440, {"Swedish Krona", "スウェーデンクローナ", "Schwedische Krone", "Svenske kroner"}},
    {"NOK", 0.1600, {"Norwegian Krone", "ノルウェークローネ", "Norwegische Krone", "Norske kroner"}},
    {"DKK", 0.1770, {"Danish Krone", "デンマーククローネ", "Dänische Krone", "Danske kroner"}},
    {"ZAR", 0.1400, {"South African Rand", "南アフリカランド", "Südafrikanischer Rand", "Sydafrikanske rand"}},
    {"MXN", 0.0920, {"Mexican Peso", "メキシコペソ", "Mexikanischer Peso", "Mexicanske peso"}},
    {"BRL", 0.4680, {"Brazilian Real", "ブラジルレアル", "Brasilianischer Real", "Brasilianske real"}},
    {"ARS", 0.3230, {"Argentine Peso", "アルゼンチンペソ", "Argentinischer Peso", "Argentinske peso"}},
    {"CLP", 0.001870, {"Chilean Peso", "チリペソ", "Chilenischer Peso", "Chilenske peso"}},
    {"CZK", 0.04700, {"Czech Koruna", "チェココルナ", "Tschechische Krone", "Tjekkiske koruna"}},
    {"HUF", 0.005200, {"Hungarian Forint", "ハンガリーフォリント", "Ungarischer Forint", "Ungarske forint"}},
    {"PLN", 0.3400, {"Polish Zloty", "ポーランドズロチ", "Polnischer Zloty", "Polske zloty"}},
    {"ISK", 0.01440, {"Iceland Krona", "アイスランドクローナ", "Isländische Krone", "Islandske kroner"}},
    {"TRY", 0.7000, {"Turkish Lira", "トルコリラ", "Türkische Lira", "Tyrkiske lira"}},
    {"BGN", 0.6740, {"Bulgarian Lev", "ブルガリアレフ", "Bulgarischer Lew", "Bulgarske lev"}},
    {"EEK", 0.08430, {"Estonian Kroon", "エストニアクローン", "Estnische Krone", "Estiske kroner"}},
    {"LTL", 0.3820, {"Lithuanian Litas", "リトアニアリタス", "Litauischer Litas", "Litauiske litas"}},
    {"LVL", 1.8900, {"Latvian Lats", "ラトビアラッツ", "Lettischer Lats", "Lettiske lats"}},
    {"RON", 0.3870, {"Romanian Leu", "ルーマニアレウ", "Rumänischer Leu", "Rumænske lei"}},
    {"SKK", 0.03850, {"Slovak Koruna", "スロバキアコルナ", "Slowakische Krone", "Slovakiske koruna"}},
};

const CurrencyEntry& CurrencyOf(std::string_view code) {
  for (const CurrencyEntry& c : kCurrencies)
    if (code == c.code) return c;
  throw std::out_of_range("unknown currency " + std::string(code));
}

}  // namespace

double Unit(uint64_t seed, std::string_view key, int64_t n) {
  // The three inputs are mixed separately before they are joined, so a step in the seed cannot
  // simply cancel a step in the counter. A negative n wraps to a large unsigned value, which is
  // well defined.
  const uint64_t h = Mix(Mix(seed) ^ HashText(key) ^ Mix(static_cast<uint64_t>(n) * 0xD1B54A32D192ED03ull));
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
  // result is therefore (2^53 - 1) / 2^53, still below 1.
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

Fixed ToFixed(double value, int decimals) {
  // llround rounds halves away from zero: with 0 decimals, 2.5 gives 3 and -2.5 gives -3.
  return {std::llround(value * static_cast<double>(Power10(decimals))), decimals};
}

std::string Format(Fixed value, NumberStyle style) {
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
  // counterpart does not fit the signed type.
  const uint64_t magnitude =
      value.units < 0 ? 0 - static_cast<uint64_t>(value.units) : static_cast<uint64_t>(value.units);
  return (value.units < 0 ? "-" : "") + Digits(magnitude, value.decimals, style);
}

std::string FormatSigned(Fixed value, NumberStyle style) {
  return (value.units > 0 ? "+" : "") + Format(value, style);
}

std::string FormatPercent(Fixed change, Fixed previous, NumberStyle style) {
  // The units are divided directly, so both amounts must have the same decimals. A change of 6050
  // on 1240000 is 0.4879, printed "+0.49%". A zero previous gives "0.00%", as does a change too
  // small to survive rounding, since the sign is taken from the rounded percentage.
  const double percent = previous.units == 0 ? 0.0
                                             : 100.0 * static_cast<double>(change.units) /
                                                   static_cast<double>(previous.units);
  return FormatSigned(ToFixed(percent, 2), style) + "%";
}

Instrument IndexInstrument(std::string_view key) {
  for (const IndexEntry& e : kIndexes)
    if (key == e.key) return {e.key, e.base, 2};
  throw std::out_of_range("unknown index " + std::string(key));
}

Instrument InstrumentForCode(std::string_view code) {
  for (const IndexCode& c : kIndexCodes)
    if (code == c.code) return IndexInstrument(c.key);
  // A stock: a price level from 5 to 800, spread evenly over the decades.
  const double u = Unit(0, code, -1);
  // The exponent is uniform, so u = 0.5 gives 5 * sqrt(160), about 63.2. Seed 0 ties the level to
  // the code alone, whatever seed QuoteAt gets later. The prefix keeps a stock coded "DAX" off the
  // noise of the index with that key.
  return {"stock:" + std::string(code), 5.0 * std::pow(160.0, u), 2};
}

Quote QuoteAt(const Instrument& instrument, uint64_t seed, int64_t minute) {
  const int64_t day = DayOf(minute);
  // The key suffixes give each quantity its own noise sequence. Previous close and open depend on
  // the day, so they hold still while last moves by the minute. For a base of 17200 the previous
  // close lies between 16856 and 17544.
  const double previous = instrument.base * (1 + 0.02 * Noise(seed, instrument.key + "/day", day));
  const double open = previous * (1 + 0.004 * Noise(seed, instrument.key + "/open", day));
  const double last = previous * (1 + 0.015 * Noise(seed, instrument.key, minute));
  const double wick = 0.003 * Unit(seed, instrument.key + "/wick", minute);
  Quote q{};
  q.previousClose = ToFixed(previous, instrument.decimals);
  q.open = ToFixed(open, instrument.decimals);
  q.last = ToFixed(last, instrument.decimals);
  // The wick widens the range beyond both open and last, so low <= open, last <= high holds, also
  // after rounding.
  q.high = ToFixed(std::max(open, last) * (1 + wick), instrument.decimals);
  q.low = ToFixed(std::min(open, last) * (1 - wick), instrument.decimals);
  q.volume = 100 * static_cast<int64_t>(20000 + 60000 * Unit(seed, instrument.key + "/vol", minute));
  return q;
}

double UsdValueAtOpen(std::string_view currency, uint64_t seed, int64_t minute) {
  // Looked up before the USD shortcut so that an unknown code throws. The dollar stays at exactly
  // 1, and other currencies move up to 0.8% by day.
  const CurrencyEntry& c = CurrencyOf(currency);
  if (currency == "USD") return 1.0;
  return c.usd * (1 + 0.008 * Noise(seed, std::string(c.code) + "/day", DayOf(minute)));
}

double UsdValue(std::string_view currency, uint64_t seed, int64_t minute) {
  if (currency == "USD") return 1.0;
  // Moves up to 0.4% around the day's value; the bare code as key keeps this sequence apart from
  // the "/day" one.
  return UsdValueAtOpen(currency, seed, minute) * (1 + 0.004 * Noise(seed, currency, minute));
}

const CurrencyNames& NamesOf(std::string_view currency) { return CurrencyOf(currency).names; }

}  // namespace quote_server
