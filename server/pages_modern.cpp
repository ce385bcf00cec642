// The modern pages: every layout in the shapes of today's quote pages, the numbers in
// markup and script data that text recipes read.
#include <algorithm>
#include <string>
#include <vector>

#include "pages_internal.h"

namespace quote_server::page_parts {

namespace {

// ---- Modern pages ------------------------------------------------------------------
//
// The same numbers in the shapes of today's quote pages: in spans and divs with classes,
// custom elements, data- attributes, unquoted ids, and JSON in scripts (plain and inside
// a script string, its quotes escaped). Every number of a page comes before its first
// table, so that no built-in recipe lands on it; the old furniture tables follow at the
// end. Each planted number follows an anchor of markup (PlantedNumbers::valueAnchor) that
// a text recipe reads it after: unique, or at a known occurrence when the same class or
// key also serves other numbers earlier. Some pages put 100000-byte chunk boundaries
// through an anchor or a number.

// A number with a grouping text of its own ("\xC2\xA0", "\xA0") every three digits.
std::string Grouped(Fixed value, std::string_view group, char decimal) {
  std::string text = Format(value, {0, decimal});
  const size_t sign = text[0] == '-' ? 1 : 0;
  size_t end = text.find(decimal);
  if (end == std::string::npos) end = text.size();
  for (size_t at = end; at > sign + 3; at -= 3) text.insert(at - 3, group);
  return text;
}

// A number as a script's data prints it: no grouping, no trailing zeros.
std::string JsonNumber(Fixed value) {
  std::string text = Format(value, kPlainPoint);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

// A signed text with U+2212 in place of the hyphen.
std::string WithMinusSign(std::string text) {
  if (!text.empty() && text[0] == '-') text.replace(0, 1, "\xE2\x88\x92");
  return text;
}

// A code as page text inside a script's string: no markup, no quote, no backslash.
std::string ScriptText(std::string_view code) {
  std::string out;
  for (char c : EscapeHtml(code)) out += c == '\\' ? '/' : c;
  return out;
}

void ModernHead(Builder& b, const Site& s, const std::string& title) {
  b.Add(std::string("<!DOCTYPE html>\n<html lang=\"") + s.lang + "\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + title + "</title>\n"
        "<link rel=\"preload\" href=\"/_next/static/css/app.css\" as=\"style\">"
        "<link rel=\"stylesheet\" href=\"/_next/static/css/app.css\">\n"
        "<script>window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments);}"
        "gtag('js',new Date());gtag('config','G-QUOTES');</script>\n"
        "</head>\n<body class=\"theme-light\"><div id=\"__app\">\n<header class=\"site-header\">"
        "<a class=\"site-header__logo\" href=\"/\" aria-label=\"" + s.name + "\"></a><nav class=\"site-nav\">");
  for (const Link& l : s.nav) b.Add(std::string("<a class=\"site-nav__link\" href=\"") + l.href + "\">" + l.label + "</a>");
  b.Add(std::string("</nav><form class=\"search\" role=\"search\" action=\"/search\"><input type=\"search\" name=\"q\" "
                    "placeholder=\"") + s.searchHint + "\"><button type=\"submit\">" + s.go + "</button></form></header>\n"
        "<main class=\"page\">\n");
}

// After every number: the old furniture tables, so that a built-in recipe's table count
// stops short or lands on one of them, then the footer.
void ModernTail(Builder& b, const Site& s) {
  b.Add("</main>\n<aside class=\"legacy\">\n");
  for (int n = 0; n < 16; ++n) b.Add(FurnitureTable(s, n, b.minute()));
  b.Add(std::string("</aside>\n<footer class=\"site-footer\"><p>") + s.footer + "</p><p class=\"site-footer__note\">" +
        s.delayed + "</p></footer>\n</div>\n<!-- page built for minute " + std::to_string(b.minute()) +
        " -->\n</body></html>\n");
}

// A change through Builder::Text, or the anchor and lead alone and "-" when the change is
// left empty.
void ModernChange(Builder& b, const std::vector<int>& rows, std::string_view anchor, std::string_view lead,
                  const std::string& printed) {
  if (b.ChangeIsEmpty(rows)) {
    b.Add(anchor);
    b.Add(lead);
    b.NoChange(rows);
    return;
  }
  b.Text(rows, true, anchor, lead, printed);
}

// Rows 1, 3 and 16: a markets strip of custom elements (one at the quote's own price,
// for a peer), the Tokyo quote in the same elements with its data-value read, the Xetra
// quote in spans with a U+2212 change, its number across a chunk boundary, and the
// London quote behind data-testid attributes, the change with a unit.
void ModernQuotes(Builder& b, const std::string& code) {
  const Site& s = kIntlSite;
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  const Fixed change = q.change();
  ModernHead(b, s, "Quote: " + EscapeHtml(code) + " - Money Portal International");
  b.Add("<section class=\"markets-strip\" aria-label=\"Markets\">");
  for (const char* key : {"N225", "DJI", "FTSE"}) {
    const Quote m = QuoteAt(IndexInstrument(key), b.seed(), b.minute());
    b.Add(std::string("<a class=\"strip-item\" href=\"/quote/%5E") + key + "\"><span class=\"strip-item__name\">" + key +
          "</span><fin-streamer data-symbol=\"^" + key + "\" data-field=\"regularMarketPrice\" data-value=\"" +
          JsonNumber(m.last) + "\">" + Format(m.last, kEnglish) + "</fin-streamer><fin-streamer data-symbol=\"^" + key +
          "\" data-field=\"regularMarketChange\" data-value=\"" + JsonNumber(m.change()) + "\">" +
          FormatSigned(m.change(), kEnglish) + "</fin-streamer></a>");
  }
  b.Add("<a class=\"strip-item\" href=\"/compare/peers\"><span class=\"strip-item__name\">Peer median</span>"
        "<fin-streamer data-symbol=\"PEERS\" data-field=\"regularMarketPrice\" data-value=\"" + JsonNumber(q.last) +
        "\">" + Format(q.last, kEnglish) + "</fin-streamer></a></section>\n");

  const std::vector<int> tokyo{1}, xetra{3}, london{16};
  b.Add("<section class=\"quote\" data-exchange=\"TYO\"><h1 class=\"quote__title\">" + EscapeHtml(code) +
        " <small>東京証券取引所</small></h1><div class=\"quote__price\"><fin-streamer data-symbol=\"" +
        EscapeHtml(code) + "\" ");
  b.Text(tokyo, false, "data-field=\"regularMarketPrice\" data-value=\"", "", JsonNumber(q.last));
  b.Add("\">" + Format(q.last, kEnglish) + "</fin-streamer><fin-streamer data-symbol=\"" + EscapeHtml(code) + "\" ");
  ModernChange(b, tokyo, "data-field=\"regularMarketChange\" data-value=\"", "", JsonNumber(change));
  b.Add("\">" + (b.ChangeIsEmpty(tokyo) ? std::string() : FormatSigned(change, kEnglish)) +
        "</fin-streamer></div></section>\n");

  const std::string xetraOpen = "<section class=\"price-section\" data-exchange=\"XETR\"><span "
                                "class=\"price-section__label\">Xetra</span>";
  const std::string xetraAnchor = "<span class=\"price-section__current-value\">";
  b.PadTo(b.NextBoundary() - xetraOpen.size() - xetraAnchor.size() - 2);  // the number across the boundary
  b.Add(xetraOpen);
  b.Text(xetra, false, xetraAnchor, "", Format(q.last, kGerman));
  b.Add("</span><span class=\"price-section__currency\">EUR</span>");
  ModernChange(b, xetra, "<span class=\"price-section__absolute-value\">", "",
               WithMinusSign(FormatSigned(change, kGerman)));
  b.Add("</span><span class=\"price-section__relative-value\">(" +
        WithMinusSign(FormatPercent(change, q.previousClose, kGerman)) + ")</span></section>\n");

  b.Add("<section class=\"lse-quote\"><div class=\"price-tag\">");
  b.Text(london, false, "<span data-testid=\"lse-price\">", "", Format(q.last, kEnglish));
  b.Add(" </span><span class=\"price-tag__unit\">GBX</span></div><div class=\"change-tag\">");
  ModernChange(b, london, "<span data-testid=\"lse-change\">", "", FormatSigned(change, kEnglish));
  b.Add(std::string(b.ChangeIsEmpty(london) ? "" : "p") + "</span> <span data-testid=\"lse-change-pct\">(" + FormatPercent(change, q.previousClose, kEnglish) +
        ")</span></div></section>\n");
  ModernTail(b, s);
}

// Row 2: the quote's data as plain JSON in a script, after a related-quotes block with
// the same keys; the price shown with its currency sign in a div.
void ModernTrade(Builder& b, const std::string& code) {
  const Site& s = kUsQuoteSite;
  const std::vector<int>& rows = RowsServedBy(PageKind::UsTrade);
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  ModernHead(b, s, EscapeHtml(code) + " Stock Price, News &amp; Quote - Finance");
  b.Add("<script type=\"application/json\" id=\"__QUOTE_DATA__\">{\"related\":[");
  const char* const peers[] = {"AAPL", "NVDA", "AMZN"};
  for (const char* peer : peers) {
    const Quote p = QuoteAt(InstrumentForCode(peer), b.seed(), b.minute());
    b.Add(std::string(peer == peers[0] ? "" : ",") + "{\"symbol\":\"" + peer + "\",\"trade\":{\"price\":" +
          JsonNumber(p.last) + "},\"change\":{\"value\":" + JsonNumber(p.change()) + "}}");
  }
  b.Add("],\"quote\":{\"symbol\":\"" + ScriptText(code) + "\",\"exchange\":\"NasdaqGS\",");
  b.Text(rows, false, "\"trade\":{\"price\":", "", JsonNumber(q.last));
  b.Add("},");
  ModernChange(b, rows, "\"change\":{\"value\":", "", JsonNumber(q.change()));
  b.Add(std::string(b.ChangeIsEmpty(rows) ? "null" : "") + "},\"volume\":" + std::to_string(q.volume) + "}}</script>\n");
  b.Add("<section class=\"quote-hero\"><h1 class=\"quote-hero__title\">" + EscapeHtml(code) +
        "</h1><div class=\"YMlKec fxKbKc\">$" + Format(q.last, kEnglish) + "</div><div class=\"quote-hero__time\">" +
        UsClock(b.minute()) + " EST</div></section>\n");
  b.Add("<table class=\"ks\"><tr><th>Last Trade Size:</th><td class=\"d\">" + std::to_string(100 * (1 + q.volume % 9)) +
        "</td></tr></table>\n");
  ModernTail(b, s);
}

// Rows 10-12: the quote in a script string whose JSON has its quotes escaped, after a
// related block with the same keys; the anchor lies across a chunk boundary.
void ModernIndexDetail(Builder& b, const std::string& code) {
  const Site& s = kUsSite;
  const std::vector<int>& rows = RowsServedBy(PageKind::UsIndexDetail);
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  ModernHead(b, s, DisplayName(code) + " - Quote - Money Portal");
  auto quoteJson = [](const Quote& x) {
    return "\\\"regularMarketPrice\\\":{\\\"raw\\\":" + JsonNumber(x.last) + ",\\\"fmt\\\":\\\"" +
           Format(x.last, kEnglish) + "\\\"},\\\"regularMarketChange\\\":{\\\"raw\\\":" + JsonNumber(x.change()) +
           ",\\\"fmt\\\":\\\"" + FormatSigned(x.change(), kEnglish) + "\\\"}";
  };
  b.Add("<script>self.__next_f.push([1,\"{\\\"related\\\":[");
  const char* const others[] = {"$INDU", "$COMPX", "$INX"};
  for (const char* other : others)
    b.Add(std::string(other == others[0] ? "" : ",") + "{\\\"symbol\\\":\\\"" + other + "\\\"," +
          quoteJson(QuoteAt(InstrumentForCode(other), b.seed(), b.minute())) + "}");
  b.Add("]}\"])</script>\n<section class=\"quote-header\"><h1>" + DisplayName(code) + "</h1></section>\n");
  const std::string open = "<script>self.__next_f.push([1,\"{\\\"price\\\":{\\\"symbol\\\":\\\"" + ScriptText(code) + "\\\",";
  const std::string anchor = "\\\"regularMarketPrice\\\":{\\\"raw\\\":";
  b.PadTo(b.NextBoundary() - open.size() - anchor.size() / 2);  // the anchor across the boundary
  b.Add(open);
  b.Text(rows, false, anchor, "", JsonNumber(q.last));
  b.Add(",\\\"fmt\\\":\\\"" + Format(q.last, kEnglish) + "\\\"},");
  ModernChange(b, rows, "\\\"regularMarketChange\\\":{\\\"raw\\\":", "", JsonNumber(q.change()));
  b.Add(std::string(b.ChangeIsEmpty(rows) ? "null" : "") + "},\\\"regularMarketTime\\\":" +
        std::to_string(b.minute() * 60) + "}}\"])</script>\n");
  ModernTail(b, s);
}

// Rows 4-9: an index board in spans of class "price", between two halves of a ranking
// of a hundred stocks in the same spans; the levels grouped with U+00A0 (C2 A0).
void ModernJpLeading(Builder& b, const BoardPage& p, const std::map<int, std::vector<int>>& spots) {
  const Site& s = p.site;
  ModernHead(b, s, p.title);
  auto ranking = [&](int from, int to) {
    b.Add("<ol class=\"ranking\" start=\"" + std::to_string(from + 1) + "\">");
    for (int i = from; i < to; ++i) {
      const std::string code = std::to_string(1301 + 37 * i);
      const Quote r = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
      b.Add("<li class=\"ranking__item\"><a href=\"/investor/quotes/quotes.asp?Symbol=" + code + "\">" + code +
            "</a><span class=\"price\">" + Format(r.last, kEnglish) + "</span><span class=\"change\">" +
            FormatSigned(r.change(), kEnglish) + "</span></li>");
    }
    b.Add("</ol>\n");
  };
  b.Add("<section class=\"ranking-box\"><h2>値上がり率ランキング</h2>");
  ranking(0, 50);
  b.Add("</section>\n<section class=\"index-board\"><h2>国内主要指数</h2><ul class=\"index-list\">\n");
  for (size_t k = 0; k < p.entries.size(); ++k) {
    const BoardEntry& e = p.entries[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const Quote q = QuoteAt(IndexInstrument(e.key), b.seed(), b.minute());
    b.Add(std::string("<li class=\"index-item\" data-symbol=\"") + e.symbol + "\"><a class=\"index-item__name\" href=\"" +
          "/investor/market/index.asp?Symbol=" + e.symbol + "\">" + e.name + "</a>");
    b.Text(rows, false, "<span class=\"price\">", "", Grouped(q.last, "\xC2\xA0", '.'));
    b.Add("</span>");
    ModernChange(b, rows, "<span class=\"change\">", "", FormatSigned(q.change(), kEnglish));
    b.Add("</span></li>\n");
  }
  b.Add("</ul></section>\n<section class=\"ranking-box\"><h2>値下がり率ランキング</h2>");
  ranking(50, 100);
  b.Add("</section>\n");
  ModernTail(b, s);
}

// Rows 13-14: the levels behind unquoted ids, German numbers.
void ModernDeLeading(Builder& b, const BoardPage& p, const std::map<int, std::vector<int>>& spots) {
  const Site& s = p.site;
  ModernHead(b, s, p.title);
  b.Add("<div class=quote-list role=table>\n");
  for (size_t k = 0; k < p.entries.size(); ++k) {
    const BoardEntry& e = p.entries[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const Quote q = QuoteAt(IndexInstrument(e.key), b.seed(), b.minute());
    std::string id = e.key;
    for (char& c : id) c = static_cast<char>(c | 0x20);
    b.Add(std::string("<div class=row role=row><span class=name><a href=/investor/quotes/quotes.asp?Symbol=") + e.symbol +
          ">" + e.name + "</a></span>");
    b.Text(rows, false, "<span id=aq_" + id + "_c2>", "", Format(q.last, kGerman));
    b.Add("</span>");
    ModernChange(b, rows, "<span id=aq_" + id + "_c3>", "", FormatSigned(q.change(), kGerman));
    b.Add("</span><span id=aq_" + id + "_c4>" + FormatPercent(q.change(), q.previousClose, kGerman) +
          "</span><span id=aq_" + id + "_c5>" + Clock(b.minute(), s.utcOffset) + "</span></div>\n");
  }
  b.Add("</div>\n");
  ModernTail(b, s);
}

// Row 15: levels grouped with the Latin-1 byte A0, the change as a percentage in words
// with U+2212 before it.
void ModernFrHome(Builder& b, const BoardPage& p, const std::map<int, std::vector<int>>& spots) {
  const Site& s = p.site;
  ModernHead(b, s, p.title);
  b.Add("<section class=\"indices\">\n");
  for (size_t k = 0; k < p.entries.size(); ++k) {
    const BoardEntry& e = p.entries[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const Quote q = QuoteAt(IndexInstrument(e.key), b.seed(), b.minute());
    const Fixed change = q.change();
    b.Add(std::string("<div class=\"indice\" data-symbol=\"") + e.symbol + "\"><h3 class=\"indice__name\">" + e.name +
          "</h3>");
    b.Text(rows, false, "<div class=\"indice__last\">", "", Grouped(q.last, "\xA0", ','));
    b.Add("</div><div class=\"indice__var\">");
    const char* words = change.units > 0 ? "increased by " : change.units < 0 ? "decreased by " : "unchanged at ";
    ModernChange(b, rows, "<span class=\"sr-chg\">", words,
                 WithMinusSign(FormatPercent(change, q.previousClose, kCommaDecimal)));
    b.Add("</span></div></div>\n");
  }
  b.Add("</section>\n");
  ModernTail(b, s);
}

// Row 17: cards of divs with classes; the change behind a span of its direction.
void ModernHkHome(Builder& b, const BoardPage& p, const std::map<int, std::vector<int>>& spots) {
  const Site& s = p.site;
  ModernHead(b, s, p.title);
  b.Add("<section class=\"market-cards\">\n");
  for (size_t k = 0; k < p.entries.size(); ++k) {
    const BoardEntry& e = p.entries[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const Quote q = QuoteAt(IndexInstrument(e.key), b.seed(), b.minute());
    b.Add(std::string("<div class=\"market-card\" data-index=\"") + e.symbol + "\"><span class=\"market-card__name\">" +
          e.name + "</span>");
    b.Text(rows, false, "<div class=\"market-card__last\">", "", Format(q.last, kEnglish));
    b.Add("</div>");
    ModernChange(b, rows, "<div class=\"market-card__change\">",
                 std::string("<span class=\"") + Arrow(q.change()) + "\">", FormatSigned(q.change(), kEnglish));
    b.Add("</span> (" + FormatPercent(q.change(), q.previousClose, kEnglish) + ")</div></div>\n");
  }
  b.Add("</section>\n");
  ModernTail(b, s);
}

void ModernBoard(Builder& b, const BoardPage& p) {
  const std::vector<BoardCell>& built = p.built.cells;
  const auto level = std::find(built.begin(), built.end(), BoardCell::Value);
  const auto spots = ByTableRow(p.kind, static_cast<int>(level - built.begin()) + 1, static_cast<int>(built.size()));
  switch (p.kind) {
    case PageKind::JpLeading: ModernJpLeading(b, p, spots); break;
    case PageKind::DeLeading: ModernDeLeading(b, p, spots); break;
    case PageKind::FrHome: ModernFrHome(b, p, spots); break;
    default: ModernHkHome(b, p, spots); break;
  }
}

// Rows 18-21: yen rates as plain JSON in a script, one key per pair.
void ModernJpRatesMajor(Builder& b) {
  const auto spots = ByTableRow(PageKind::JpRatesMajor, 2, 3);
  const std::vector<std::string> lines =
      RateLines(spots, {"CHF", "USD", "CAD", "AUD", "GBP", "NZD", "HKD", "SGD", "SEK", "NOK", "CNY", "DKK", "ZAR",
                        "MXN", "EUR", "KRW", "THB", "TWD", "INR"}, 2);
  const Site& s = kJpSite;
  ModernHead(b, s, "外国為替 主要通貨 - マネー ポータル");
  const double yen = UsdValue("JPY", b.seed(), b.minute());
  b.Add("<div id=\"fx-board\" data-region=\"major\"></div>\n<script>window.__FX__={\"base\":\"JPY\",\"updated\":\"" +
        Clock(b.minute(), 9) + "\",\"rates\":{");
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = UsdValue(c, b.seed(), b.minute()) / yen;
    const Fixed bid = ToFixed(v, JpDecimals(v));
    b.Add(k ? "," : "");
    b.Text(At(spots, static_cast<int>(k)), false, "\"" + c + "JPY\":{\"bid\":", "", JsonNumber(bid));
    b.Add(",\"ask\":" + JsonNumber({bid.units + 3, bid.decimals}) + ",\"name\":\"" + NamesOf(c).japanese + "\"}");
  }
  b.Add("}};</script>\n");
  ModernTail(b, s);
}

// Rows 22 and 31-42: a list of spans, each rate behind its currency's data attribute and
// followed by its unit; row 35's anchor and row 40's number lie across chunk boundaries.
// Row 43 (the Americas page): custom elements.
void ModernJpRates(Builder& b, PageKind kind) {
  const auto spots = ByTableRow(kind, 2, 3);
  const bool asia = kind == PageKind::JpRatesAsia;
  const std::vector<std::string> lines = asia ? RateLines(spots, {"PHP", "LKR", "MOP", "BND", "CNY"}, 2)
                                              : RateLines(spots, {"USD", "BRL", "MXN", "ARS", "CLP"}, 3);
  const Site& s = kJpSite;
  ModernHead(b, s, std::string("外国為替 ") + (asia ? "アジア・オセアニア" : "南北アメリカ") + " - マネー ポータル");
  const double yen = UsdValue("JPY", b.seed(), b.minute());
  const double yenOpen = UsdValueAtOpen("JPY", b.seed(), b.minute());
  b.Add(asia ? "<ul class=\"fx-list\">\n" : "<div class=\"fx-grid\">\n");
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const double v = UsdValue(c, b.seed(), b.minute()) / yen;
    const int d = JpDecimals(v);
    const Fixed value = ToFixed(v, d);
    const Fixed change{value.units - ToFixed(UsdValueAtOpen(c, b.seed(), b.minute()) / yenOpen, d).units, d};
    if (!asia) {
      b.Add("<div class=\"fx-grid__cell\"><span class=\"fx-grid__name\">" + std::string(NamesOf(c).japanese) +
            "</span>");
      b.Text(rows, false, "<fx-quote data-pair=\"" + c + "JPY\" data-field=\"mid\">", "", Format(value, kEnglish));
      b.Add("</fx-quote><fx-quote data-pair=\"" + c + "JPY\" data-field=\"change\">" + FormatSigned(change, kEnglish) +
            "</fx-quote></div>\n");
      continue;
    }
    const std::string open = "<li class=\"fx-row\"><span class=\"fx-row__name\">" + std::string(NamesOf(c).japanese) +
                             "</span>";
    const std::string anchor = "<span class=\"fx-row__rate\" data-code=\"" + c + "\">";
    const bool anchorAcross = std::count(rows.begin(), rows.end(), 35) > 0;
    const bool numberAcross = std::count(rows.begin(), rows.end(), 40) > 0;
    if (anchorAcross) b.PadTo(b.NextBoundary() - open.size() - anchor.size() / 2);
    if (numberAcross) b.PadTo(b.NextBoundary() - open.size() - anchor.size() - 1);
    b.Add(open);
    b.Text(rows, false, anchor, "", Format(value, kEnglish));
    b.Add("円</span><span class=\"fx-row__chg\">" + FormatSigned(change, kEnglish) + "</span></li>\n");
  }
  b.Add(asia ? "</ul>\n" : "</div>\n");
  ModernTail(b, s);
}

// Rows 23-27: the value of one unit in US dollars, in words as a converter shows it, to
// more places than any cap keeps (Asia); behind a dollar sign in divs of one class, at a
// known occurrence (major currencies).
void ModernUsRates(Builder& b, PageKind kind) {
  const auto spots = ByTableRow(kind, 2, 3);
  const bool asia = kind == PageKind::UsRatesAsia;
  const std::vector<std::string> lines =
      asia ? RateLines(spots, {"AUD", "CNY", "HKD", "INR", "IDR", "JPY", "KRW", "MYR", "NZD", "PHP", "PKR",
                               "SGD", "LKR", "TWD", "THB", "VND"}, 2)
           : RateLines(spots, {"CAD", "EUR", "GBP", "JPY", "MXN", "CHF", "CNY", "AUD", "SEK", "NOK", "DKK", "HKD",
                              "NZD", "ZAR"}, 2);
  const Site& s = kUsSite;
  ModernHead(b, s, std::string("Currency Converter: ") + (asia ? "Asia/Pacific" : "Major Currencies") +
                       " - Money Portal");
  b.Add("<section class=\"converters\">\n");
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const double v = UsdValue(c, b.seed(), b.minute());
    if (asia) {
      b.Add(std::string("<div class=\"conv\"><span class=\"conv__from\">One ") + NamesOf(c).english +
            " equals</span><span class=\"conv__to\" ");
      b.Text(rows, false, "data-from=\"" + c + "\" data-to=\"USD\">", "", Format(ToFixed(v, v >= 10 ? 7 : 8), kPlainPoint));
      b.Add(" US dollars</span></div>\n");
      continue;
    }
    b.Add(std::string("<div class=\"fx-card\" data-code=\"") + c + "\"><div class=\"fx-card__pair\">" + c +
          " / USD</div>");
    b.Text(rows, false, "<div class=\"YMlKec fxKbKc\">", "$", Format(ToFixed(v, v >= 1 ? 4 : 5), kEnglish));
    b.Add("</div><div class=\"fx-card__name\">" + std::string(NamesOf(c).english) + "</div></div>\n");
  }
  b.Add("</section>\n");
  ModernTail(b, s);
}

// Rows 28-30: EUR/xxx bid and ask behind data-testid attributes, a space after each number.
void ModernFxOverview(Builder& b) {
  const auto spots = ByTableRow(PageKind::FxOverview, 3, 9);
  const std::vector<std::string> lines =
      RateLines(spots, {"AUD", "CAD", "CHF", "CNY", "CZK", "DKK", "GBP", "HKD", "HUF", "JPY", "NOK", "NZD",
                        "PLN", "SEK", "USD", "ZAR"}, 1);
  const Site& s = kFxSite;
  ModernHead(b, s, "Kurs&uuml;bersicht EUR");
  const double euro = UsdValue("EUR", b.seed(), b.minute());
  b.Add("<div class=\"pairs\">\n");
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = euro / UsdValue(c, b.seed(), b.minute());
    const Fixed bid = ToFixed(v, v >= 100 ? 2 : 4);
    b.Add("<div class=\"pair\"><span class=\"pair__name\">EUR/" + c + "</span>");
    b.Text(At(spots, static_cast<int>(k)), false, "<span data-testid=\"EUR" + c + "-price\">", "", Format(bid, kPlainPoint));
    b.Add(" </span><span data-testid=\"EUR" + c + "-ask\">" + Format({bid.units + 3, bid.decimals}, kPlainPoint) +
          " </span></div>\n");
  }
  b.Add("</div>\n");
  ModernTail(b, s);
}

// Rows 44-45: kroner per unit in divs behind a data attribute of the currency.
void ModernDkFixing(Builder& b) {
  const auto spots = ByTableRow(PageKind::DkFixing, 8, 8);
  const std::vector<std::string> lines = RateLines(
      spots, {"AUD", "BGN", "BRL", "CAD", "CHF", "CNY", "CZK", "EEK", "GBP", "HKD", "HUF", "ISK", "JPY",
              "KRW", "LTL", "LVL", "MXN", "NOK", "NZD", "PLN", "SEK", "SGD", "THB", "TRY", "ZAR"}, 1);
  const Site& s = kDkSite;
  ModernHead(b, s, "Valutakurser - Fixingliste");
  const double krone = UsdValue("DKK", b.seed(), b.minute());
  b.Add("<div class=\"fixing-list\" data-date=\"" + FixingDate(b.minute()) + "\">\n");
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = UsdValue(c, b.seed(), b.minute()) / krone;
    b.Add(std::string("<div class=\"fixing\"><span class=\"fixing__name\">") + NamesOf(c).danish + "</span>");
    b.Text(At(spots, static_cast<int>(k)), false, "<div class=\"rate-value\" data-iso=\"" + c + "\">", "",
           Format(ToFixed(v, 4), kCommaDecimal));
    b.Add("</div></div>\n");
  }
  b.Add("</div>\n");
  ModernTail(b, s);
}

}  // namespace

void BuildModern(Builder& b, const Route& route) {
  switch (route.kind) {
    case PageKind::Quotes: ModernQuotes(b, route.code); break;
    case PageKind::UsTrade: ModernTrade(b, route.code); break;
    case PageKind::UsIndexDetail: ModernIndexDetail(b, route.code); break;
    case PageKind::JpLeading:
    case PageKind::DeLeading:
    case PageKind::FrHome:
    case PageKind::HkHome: ModernBoard(b, BoardOf(route.kind)); break;
    case PageKind::JpRatesMajor: ModernJpRatesMajor(b); break;
    case PageKind::JpRatesAsia:
    case PageKind::JpRatesAmericas: ModernJpRates(b, route.kind); break;
    case PageKind::UsRatesAsia:
    case PageKind::UsRatesMajor: ModernUsRates(b, route.kind); break;
    case PageKind::FxOverview: ModernFxOverview(b); break;
    case PageKind::DkFixing: ModernDkFixing(b); break;
  }
}

}  // namespace quote_server::page_parts
