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

// ---- Releases ----------------------------------------------------------------------
//
// Release 1 is the pages as above. Each later release changes them as a site's next
// release does, while the names a site keeps for a number stay: data-testid values,
// script keys such as "regularMarketPrice", currency and exchange codes in attributes,
// ids. What changes, by release:
//
//   2  the number's element: its attributes reordered (the others reversed, the class
//      after them), a generated class first in its class list and aria-live added; the
//      generated class names hashed anew (the first release's "YMlKec fxKbKc" now styles
//      the per-unit value of the dollar cards); the currencies of the rate pages in the
//      reverse order; the stock's JSON gains "preMarket":{"price":…} before "trade", and
//      the yen pairs' keys come in another order
//   3  as 2, names hashed anew; the main part pretty-printed: a line break (LF) and 24
//      spaces between tags, a line break and 80 spaces between a number's tag and the
//      number; a hidden block of the day before's numbers, in the same elements and
//      classes but without the names, before today's; the script JSON of the stock and
//      the yen pairs inside a script string, its quotes escaped (the index detail's was
//      escaped already)
//   4  as 3, names hashed anew, translate="no" on the number's element; the line breaks
//      CRLF; the script JSON plain, the index detail's too; the currencies rotated by half
//      a list in place of reversed
//   5  as 4 with LF line breaks, names hashed anew; the numbers of the first row each
//      page serves (and of the rows that read the same number) are gone, their element
//      or key with them; the record says "gone":true for those rows
//
// Every release plants the same numbers as release 1 at the same minute; the day
// before's block shows the numbers of 1440 minutes earlier. Each number records the
// parts of an anchor that names it (TextAnchorOf::parts): a kept name first, the markup
// right before the number last; they reach the number on every release that has it.

struct Release {
  int version;
  bool Reworked() const { return version >= 2; }
  bool Pretty() const { return version >= 3; }
  bool DayBefore() const { return version >= 3; }
  bool Escaped(bool inFirst) const { return version == 3 || (version < 3 && inFirst); }
  bool HasGoneRows() const { return version == kModernVersions; }
  const char* LineEnd() const { return version == 4 ? "\r\n" : "\n"; }
};

Release ReleaseOf(const Builder& b) { return {b.version()}; }

// The first release's generated class names, where its pages have one.
constexpr std::string_view kFirstGenerated = "YMlKec fxKbKc";

// A generated class name for an element's role in a release, "css-1x2y3z4" or "yf-1a2b3c":
// the same in one release, another in the next.
std::string Generated(int version, std::string_view role) {
  if (version == 2 && role == "fx-inverse") return std::string(kFirstGenerated);
  uint64_t h = 14695981039346656037ull;
  for (const char c : std::to_string(version) + "/" + std::string(role)) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out = version % 2 ? "css-" : "yf-";
  out += kDigits[1 + h % 9];
  for (int i = 0; i < (version % 2 ? 6 : 5); ++i) {
    h /= 36;
    out += kDigits[h % 36];
  }
  return out;
}

// The attributes of a start tag (or of its beginning, up to an open attribute value).
struct TagParts {
  std::string name;
  std::vector<std::string> attributes;  // as written: name="value", name=value or name
};

TagParts SplitTag(std::string_view tag) {
  TagParts t;
  size_t at = tag.find_first_of(" >", 1);
  t.name = std::string(tag.substr(1, at - 1));
  while (at < tag.size() && tag[at] == ' ') {
    const size_t start = at + 1;
    const size_t stop = std::min(tag.find_first_of(" >", start), tag.size());
    const size_t equals = tag.find('=', start);
    size_t end = stop;
    if (equals < stop && equals + 1 < tag.size() && tag[equals + 1] == '"')
      end = std::min(tag.find('"', equals + 2), tag.size() - 1) + 1;
    t.attributes.emplace_back(tag.substr(start, end - start));
    at = end;
  }
  return t;
}

// The start tag of a number's element in a release: from the second on, the attributes
// but the class reversed, then the class with a generated name first (the first
// release's generated names replaced), then aria-live (and translate="no" from the
// fourth on).
std::string NumberTag(const Builder& b, std::string_view tag, std::string_view role) {
  if (!ReleaseOf(b).Reworked()) return std::string(tag);
  const TagParts t = SplitTag(tag);
  std::string classes, out = "<" + t.name;
  for (auto it = t.attributes.rbegin(); it != t.attributes.rend(); ++it) {
    if (it->rfind("class=\"", 0) == 0)
      classes = it->substr(7, it->size() - 8);
    else
      out += " " + *it;
  }
  if (classes == kFirstGenerated) classes.clear();
  out += " class=\"" + Generated(b.version(), role) + (classes.empty() ? "" : " " + classes) + "\" aria-live=\"polite\"";
  if (b.version() >= 4) out += " translate=\"no\"";
  return out + ">";
}

// The attributes that name a number; the day before's block goes without them.
bool IsName(std::string_view attribute) {
  for (const char* name : {"id=", "data-testid=", "data-code=", "data-iso=", "data-pair=", "data-from=", "data-to=",
                           "data-symbol=", "data-exchange="})
    if (attribute.rfind(name, 0) == 0) return true;
  return false;
}

// The day before's numbers: each number of the page built for that day that follows a
// tag, in the same element without its names, inside a hidden block. Script data keeps
// no day before.
std::string DayBeforeBlock(const Builder& day) {
  std::string elements;
  for (const Builder::Placed& p : day.placed) {
    if (p.anchor.empty() || p.anchor.front() != '<') continue;
    const bool inAttribute = p.anchor.back() == '"';
    const TagParts t = SplitTag(p.anchor);
    elements += "<" + t.name;
    for (const std::string& a : t.attributes)
      if (!IsName(a)) elements += " " + a;
    elements += (inAttribute ? "" : ">") + p.lead + p.printed + (inAttribute ? "\">" : "") + "</" + t.name + ">";
  }
  if (elements.empty()) return "";
  return "<div class=\"" + Generated(day.version(), "day-before") + "\" hidden aria-hidden=\"true\">" + elements +
         "</div>\n";
}

// JSON written with plain quotes, as the release puts it: its quotes escaped inside a
// script string, or as written.
std::string Json(bool escaped, std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (escaped && c == '"') out += '\\';
    out += c;
  }
  return out;
}

// The order in which a release lists the n currencies of a rate page.
std::vector<size_t> LineOrder(const Builder& b, size_t n) {
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  if (b.version() == 2 || b.version() == 3) std::reverse(order.begin(), order.end());
  if (b.version() >= 4) std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n / 2), order.end());
  return order;
}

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
  const Release r = ReleaseOf(b);
  if (r.Pretty()) {
    b.lineBreak = r.LineEnd() + std::string(24, ' ');
    b.numberGap = r.LineEnd() + std::string(80, ' ');
  }
  b.Add(b.preface);
}

// After every number: the old furniture tables, so that a built-in recipe's table count
// stops short or lands on one of them, then the footer.
void ModernTail(Builder& b, const Site& s) {
  b.lineBreak.clear();
  b.numberGap.clear();
  b.Add("</main>\n<aside class=\"legacy\">\n");
  for (int n = 0; n < 16; ++n) b.Add(FurnitureTable(s, n, b.minute()));
  b.Add(std::string("</aside>\n<footer class=\"site-footer\"><p>") + s.footer + "</p><p class=\"site-footer__note\">" +
        s.delayed + "</p></footer>\n</div>\n<!-- page built for minute " + std::to_string(b.minute()) +
        " -->\n</body></html>\n");
}

// A change through Builder::Text, or the anchor and lead alone and "-" when the change is
// left empty.
void ModernChange(Builder& b, const std::vector<int>& rows, std::string_view anchor, std::string_view lead,
                  const std::string& printed, std::vector<std::string> parts = {}) {
  if (b.ChangeIsEmpty(rows)) {
    b.Add(anchor);
    b.Add(lead);
    b.NoChange(rows);
    return;
  }
  b.Text(rows, true, anchor, lead, printed, std::move(parts));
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
  if (b.Gone(tokyo)) {
    b.MarkGone(tokyo);
  } else if (!ReleaseOf(b).Reworked()) {
    b.Add("<section class=\"quote\" data-exchange=\"TYO\"><h1 class=\"quote__title\">" + EscapeHtml(code) +
          " <small>東京証券取引所</small></h1><div class=\"quote__price\"><fin-streamer data-symbol=\"" +
          EscapeHtml(code) + "\" ");
    b.Text(tokyo, false, "data-field=\"regularMarketPrice\" data-value=\"", "", JsonNumber(q.last),
           {"data-exchange=\"TYO\"", "data-field=\"regularMarketPrice\"", "data-value=\""});
    b.Add("\">" + Format(q.last, kEnglish) + "</fin-streamer><fin-streamer data-symbol=\"" + EscapeHtml(code) + "\" ");
    ModernChange(b, tokyo, "data-field=\"regularMarketChange\" data-value=\"", "", JsonNumber(change),
                 {"data-exchange=\"TYO\"", "data-field=\"regularMarketChange\"", "data-value=\""});
    b.Add("\">" + (b.ChangeIsEmpty(tokyo) ? std::string() : FormatSigned(change, kEnglish)) +
          "</fin-streamer></div></section>\n");
  } else {
    // The value still in data-value after data-field; the symbol moved behind them.
    const std::string streamer = "<fin-streamer class=\"" + Generated(b.version(), "streamer") + "\" data-field=\"";
    const std::string symbol = "\" data-symbol=\"" + EscapeHtml(code) + "\">";
    b.Add("<section class=\"quote\" data-exchange=\"TYO\"><h1 class=\"quote__title\">" + EscapeHtml(code) +
          " <small>東京証券取引所</small></h1><div class=\"quote__price\">");
    b.Text(tokyo, false, streamer + "regularMarketPrice\" aria-live=\"polite\" data-value=\"", "", JsonNumber(q.last),
           {"data-exchange=\"TYO\"", "data-field=\"regularMarketPrice\"", "data-value=\""});
    b.Add(symbol + Format(q.last, kEnglish) + "</fin-streamer>");
    ModernChange(b, tokyo, streamer + "regularMarketChange\" aria-live=\"polite\" data-value=\"", "", JsonNumber(change),
                 {"data-exchange=\"TYO\"", "data-field=\"regularMarketChange\"", "data-value=\""});
    b.Add(symbol + (b.ChangeIsEmpty(tokyo) ? std::string() : FormatSigned(change, kEnglish)) +
          "</fin-streamer></div></section>\n");
  }

  const std::string xetraOpen = "<section class=\"price-section\" data-exchange=\"XETR\"><span "
                                "class=\"price-section__label\">Xetra</span>";
  const std::string xetraAnchor = NumberTag(b, "<span class=\"price-section__current-value\">", "current");
  b.PadTo(b.NextBoundary() - xetraOpen.size() - xetraAnchor.size() - 2);  // the number across the boundary
  b.Add(xetraOpen);
  b.Text(xetra, false, xetraAnchor, "", Format(q.last, kGerman),
         {"data-exchange=\"XETR\"", "price-section__current-value", ">"});
  b.Add("</span><span class=\"price-section__currency\">EUR</span>");
  ModernChange(b, xetra, NumberTag(b, "<span class=\"price-section__absolute-value\">", "absolute"), "",
               WithMinusSign(FormatSigned(change, kGerman)),
               {"data-exchange=\"XETR\"", "price-section__absolute-value", ">"});
  b.Add("</span><span class=\"price-section__relative-value\">(" +
        WithMinusSign(FormatPercent(change, q.previousClose, kGerman)) + ")</span></section>\n");

  b.Add("<section class=\"lse-quote\"><div class=\"price-tag\">");
  b.Text(london, false, NumberTag(b, "<span data-testid=\"lse-price\">", "lse-price"), "", Format(q.last, kEnglish),
         {"data-testid=\"lse-price\"", ">"});
  b.Add(" </span><span class=\"price-tag__unit\">GBX</span></div><div class=\"change-tag\">");
  ModernChange(b, london, NumberTag(b, "<span data-testid=\"lse-change\">", "lse-change"), "",
               FormatSigned(change, kEnglish), {"data-testid=\"lse-change\"", ">"});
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
  const Release r = ReleaseOf(b);
  const bool escaped = r.Escaped(false);
  auto json = [&](std::string_view text) { return Json(escaped, text); };
  b.Add(escaped ? "<script id=\"__QUOTE_DATA__\">self.__next_f.push([1,\"" + json("{\"related\":[")
                : "<script type=\"application/json\" id=\"__QUOTE_DATA__\">{\"related\":[");
  const char* const peers[] = {"AAPL", "NVDA", "AMZN"};
  for (const char* peer : peers) {
    const Quote p = QuoteAt(InstrumentForCode(peer), b.seed(), b.minute());
    b.Add(json(std::string(peer == peers[0] ? "" : ",") + "{\"symbol\":\"" + peer + "\",\"trade\":{\"price\":" +
               JsonNumber(p.last) + "},\"change\":{\"value\":" + JsonNumber(p.change()) + "}}"));
  }
  b.Add(json("],\"quote\":{\"symbol\":\"" + ScriptText(code) + "\",\"exchange\":\"NasdaqGS\","));
  if (b.Gone(rows)) {
    b.MarkGone(rows);
    b.Add(json("\"delisted\":true}}"));
  } else {
    // From the second release a pre-market price comes first: the quote's fourth "price" is that.
    if (r.Reworked()) b.Add(json("\"preMarket\":{\"price\":" + JsonNumber(q.open) + "},"));
    b.Text(rows, false, json("\"trade\":{\"price\":"), "", JsonNumber(q.last),
           {json("\"quote\":{"), json("\"trade\":{"), json("\"price\":")});
    b.Add("},");
    ModernChange(b, rows, json("\"change\":{\"value\":"), "", JsonNumber(q.change()),
                 {json("\"quote\":{"), json("\"change\":{"), json("\"value\":")});
    b.Add(std::string(b.ChangeIsEmpty(rows) ? "null" : "") + json("},\"volume\":" + std::to_string(q.volume) + "}}"));
  }
  b.Add(escaped ? "\"])</script>\n" : "</script>\n");
  b.Add("<section class=\"quote-hero\"><h1 class=\"quote-hero__title\">" + EscapeHtml(code) + "</h1><div class=\"" +
        (r.Reworked() ? Generated(b.version(), "hero-price") : std::string(kFirstGenerated)) + "\">" +
        (b.Gone(rows) ? std::string("&mdash;") : "$" + Format(q.last, kEnglish)) + "</div><div class=\"quote-hero__time\">" +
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
  const bool escaped = ReleaseOf(b).Escaped(true);
  auto json = [&](std::string_view text) { return Json(escaped, text); };
  const std::string scriptOpen = escaped ? "<script>self.__next_f.push([1,\"" : "<script type=\"application/json\">";
  const std::string scriptClose = escaped ? "\"])</script>\n" : "</script>\n";
  auto quoteJson = [&](const Quote& x) {
    return json("\"regularMarketPrice\":{\"raw\":" + JsonNumber(x.last) + ",\"fmt\":\"" + Format(x.last, kEnglish) +
                "\"},\"regularMarketChange\":{\"raw\":" + JsonNumber(x.change()) + ",\"fmt\":\"" +
                FormatSigned(x.change(), kEnglish) + "\"}");
  };
  b.Add(scriptOpen + json("{\"related\":["));
  const char* const others[] = {"$INDU", "$COMPX", "$INX"};
  for (const char* other : others)
    b.Add(std::string(other == others[0] ? "" : ",") + json("{\"symbol\":\"" + std::string(other) + "\",") +
          quoteJson(QuoteAt(InstrumentForCode(other), b.seed(), b.minute())) + "}");
  b.Add("]}" + scriptClose + "<section class=\"quote-header\"><h1>" + DisplayName(code) + "</h1></section>\n");
  if (b.Gone(rows)) {
    b.MarkGone(rows);
  } else {
    const std::string open = scriptOpen + json("{\"price\":{\"symbol\":\"" + ScriptText(code) + "\",");
    const std::string anchor = json("\"regularMarketPrice\":{\"raw\":");
    b.PadTo(b.NextBoundary() - open.size() - anchor.size() / 2);  // the anchor across the boundary
    b.Add(open);
    b.Text(rows, false, anchor, "", JsonNumber(q.last),
           {json("\"price\":{"), json("\"regularMarketPrice\":{"), json("\"raw\":")});
    b.Add(json(",\"fmt\":\"" + Format(q.last, kEnglish) + "\"},"));
    ModernChange(b, rows, json("\"regularMarketChange\":{\"raw\":"), "", JsonNumber(q.change()),
                 {json("\"price\":{"), json("\"regularMarketChange\":{"), json("\"raw\":")});
    b.Add(std::string(b.ChangeIsEmpty(rows) ? "null" : "") + json("},\"regularMarketTime\":") +
          std::to_string(b.minute() * 60) + "}}" + scriptClose);
  }
  ModernTail(b, s);
}

// Rows 4-9: an index board in spans of class "price", between two halves of a ranking
// of a hundred stocks in the same spans (in every release); the levels grouped with
// U+00A0 (C2 A0).
void ModernJpLeading(Builder& b, const BoardPage& p, const std::map<int, std::vector<int>>& spots) {
  const Site& s = p.site;
  ModernHead(b, s, p.title);
  auto ranking = [&](int from, int to) {
    b.Add("<ol class=\"ranking\" start=\"" + std::to_string(from + 1) + "\">");
    for (int i = from; i < to; ++i) {
      const std::string code = std::to_string(1301 + 37 * i);
      const Quote r = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
      b.Add("<li class=\"ranking__item\"><a href=\"/investor/quotes/quotes.asp?Symbol=" + code + "\">" + code +
            "</a>" + NumberTag(b, "<span class=\"price\">", "index-price") + Format(r.last, kEnglish) + "</span>" +
            NumberTag(b, "<span class=\"change\">", "index-change") + FormatSigned(r.change(), kEnglish) + "</span></li>");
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
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const std::string name = std::string("data-symbol=\"") + e.symbol + "\"";
    b.Add("<li class=\"index-item\" " + name + "><a class=\"index-item__name\" href=\"" +
          "/investor/market/index.asp?Symbol=" + e.symbol + "\">" + e.name + "</a>");
    b.Text(rows, false, NumberTag(b, "<span class=\"price\">", "index-price"), "", Grouped(q.last, "\xC2\xA0", '.'),
           {name, "price\"", ">"});
    b.Add("</span>");
    ModernChange(b, rows, NumberTag(b, "<span class=\"change\">", "index-change"), "", FormatSigned(q.change(), kEnglish),
                 {name, "change\"", ">"});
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
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    b.Add(std::string("<div class=row role=row><span class=name><a href=/investor/quotes/quotes.asp?Symbol=") + e.symbol +
          ">" + e.name + "</a></span>");
    b.Text(rows, false, NumberTag(b, "<span id=aq_" + id + "_c2>", "level"), "", Format(q.last, kGerman),
           {"id=aq_" + id + "_c2", ">"});
    b.Add("</span>");
    ModernChange(b, rows, NumberTag(b, "<span id=aq_" + id + "_c3>", "level-change"), "", FormatSigned(q.change(), kGerman),
                 {"id=aq_" + id + "_c3", ">"});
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
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const std::string name = std::string("data-symbol=\"") + e.symbol + "\"";
    b.Add("<div class=\"indice\" " + name + "><h3 class=\"indice__name\">" + e.name + "</h3>");
    b.Text(rows, false, NumberTag(b, "<div class=\"indice__last\">", "indice-last"), "", Grouped(q.last, "\xA0", ','),
           {name, "indice__last", ">"});
    b.Add("</div><div class=\"indice__var\">");
    const char* words = change.units > 0 ? "increased by " : change.units < 0 ? "decreased by " : "unchanged at ";
    ModernChange(b, rows, NumberTag(b, "<span class=\"sr-chg\">", "indice-var"), words,
                 WithMinusSign(FormatPercent(change, q.previousClose, kCommaDecimal)), {name, "sr-chg", ">"});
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
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const std::string name = std::string("data-index=\"") + e.symbol + "\"";
    b.Add("<div class=\"market-card\" " + name + "><span class=\"market-card__name\">" + e.name + "</span>");
    b.Text(rows, false, NumberTag(b, "<div class=\"market-card__last\">", "card-last"), "", Format(q.last, kEnglish),
           {name, "market-card__last", ">"});
    b.Add("</div>");
    ModernChange(b, rows, NumberTag(b, "<div class=\"market-card__change\">", "card-change"),
                 std::string("<span class=\"") + Arrow(q.change()) + "\">", FormatSigned(q.change(), kEnglish),
                 {name, "market-card__change", ">"});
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
  const Release r = ReleaseOf(b);
  const bool escaped = r.Escaped(false);
  auto json = [&](std::string_view text) { return Json(escaped, text); };
  const double yen = UsdValue("JPY", b.seed(), b.minute());
  b.Add("<div id=\"fx-board\" data-region=\"major\"></div>\n<script>window.__FX__=" +
        std::string(escaped ? "JSON.parse(\"" : "") + json("{\"base\":\"JPY\",\"updated\":\"" + Clock(b.minute(), 9) +
        "\",\"rates\":{"));
  bool first = true;
  for (const size_t k : LineOrder(b, lines.size())) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const double v = UsdValue(c, b.seed(), b.minute()) / yen;
    const Fixed bid = ToFixed(v, JpDecimals(v));
    const std::string ask = JsonNumber({bid.units + 3, bid.decimals});
    const std::string key = "\"" + c + "JPY\":{";
    b.Add(first ? "" : ",");
    first = false;
    if (!r.Reworked()) {
      b.Text(rows, false, key + "\"bid\":", "", JsonNumber(bid), {key, "\"bid\":"});
      b.Add(",\"ask\":" + ask + ",\"name\":\"" + NamesOf(c).japanese + "\"}");
      continue;
    }
    // From the second release the name and the ask come before the bid.
    b.Add(json(key + "\"name\":\"" + NamesOf(c).japanese + "\",\"ask\":" + ask + ","));
    b.Text(rows, false, json("\"bid\":"), "", JsonNumber(bid), {json(key), json("\"bid\":")});
    b.Add("}");
  }
  b.Add(escaped ? "}}\");</script>\n" : "}};</script>\n");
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
  for (const size_t k : LineOrder(b, lines.size())) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const double v = UsdValue(c, b.seed(), b.minute()) / yen;
    const int d = JpDecimals(v);
    const Fixed value = ToFixed(v, d);
    const Fixed change{value.units - ToFixed(UsdValueAtOpen(c, b.seed(), b.minute()) / yenOpen, d).units, d};
    if (!asia) {
      b.Add("<div class=\"fx-grid__cell\"><span class=\"fx-grid__name\">" + std::string(NamesOf(c).japanese) +
            "</span>");
      b.Text(rows, false, NumberTag(b, "<fx-quote data-pair=\"" + c + "JPY\" data-field=\"mid\">", "fx-mid"), "",
             Format(value, kEnglish), {"data-pair=\"" + c + "JPY\"", ">"});
      b.Add("</fx-quote><fx-quote data-pair=\"" + c + "JPY\" data-field=\"change\">" + FormatSigned(change, kEnglish) +
            "</fx-quote></div>\n");
      continue;
    }
    const std::string open = "<li class=\"fx-row\"><span class=\"fx-row__name\">" + std::string(NamesOf(c).japanese) +
                             "</span>";
    const std::string anchor = NumberTag(b, "<span class=\"fx-row__rate\" data-code=\"" + c + "\">", "fx-rate");
    const bool anchorAcross = std::count(rows.begin(), rows.end(), 35) > 0;
    const bool numberAcross = std::count(rows.begin(), rows.end(), 40) > 0;
    if (anchorAcross) b.PadTo(b.NextBoundary() - open.size() - anchor.size() / 2);
    if (numberAcross) b.PadTo(b.NextBoundary() - open.size() - anchor.size() - 1);
    b.Add(open);
    b.Text(rows, false, anchor, "", Format(value, kEnglish), {"data-code=\"" + c + "\"", ">"});
    b.Add("円</span><span class=\"fx-row__chg\">" + FormatSigned(change, kEnglish) + "</span></li>\n");
  }
  b.Add(asia ? "</ul>\n" : "</div>\n");
  ModernTail(b, s);
}

// Rows 23-27: the value of one unit in US dollars, in words as a converter shows it, to
// more places than any cap keeps (Asia); behind a dollar sign in divs of one class, at a
// known occurrence (major currencies), and from the second release the dollars' value
// of the unit after it.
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
  for (const size_t k : LineOrder(b, lines.size())) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const double v = UsdValue(c, b.seed(), b.minute());
    if (asia) {
      const std::string to = "data-from=\"" + c + "\" data-to=\"USD\">";
      b.Add(std::string("<div class=\"conv\"><span class=\"conv__from\">One ") + NamesOf(c).english + " equals</span>" +
            (ReleaseOf(b).Reworked() ? "" : "<span class=\"conv__to\" "));
      b.Text(rows, false, ReleaseOf(b).Reworked() ? NumberTag(b, "<span class=\"conv__to\" " + to, "conv-to") : to, "",
             Format(ToFixed(v, v >= 10 ? 7 : 8), kPlainPoint), {"data-from=\"" + c + "\"", ">"});
      b.Add(" US dollars</span></div>\n");
      continue;
    }
    const std::string name = "data-code=\"" + c + "\"";
    b.Add("<div class=\"fx-card\" " + name + "><div class=\"fx-card__pair\">" + c + " / USD</div>");
    b.Text(rows, false, NumberTag(b, "<div class=\"YMlKec fxKbKc\">", "fx-price"), "$",
           Format(ToFixed(v, v >= 1 ? 4 : 5), kEnglish), {name, "</div>", ">"});
    b.Add("</div>");
    if (ReleaseOf(b).Reworked())
      b.Add("<span class=\"" + Generated(b.version(), "fx-inverse") + "\">" +
            Format(ToFixed(1 / v, v >= 0.01 ? 4 : 2), kEnglish) + "</span>");
    b.Add("<div class=\"fx-card__name\">" + std::string(NamesOf(c).english) + "</div></div>\n");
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
  for (const size_t k : LineOrder(b, lines.size())) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const double v = euro / UsdValue(c, b.seed(), b.minute());
    const Fixed bid = ToFixed(v, v >= 100 ? 2 : 4);
    const std::string name = "data-testid=\"EUR" + c + "-price\"";
    b.Add("<div class=\"pair\"><span class=\"pair__name\">EUR/" + c + "</span>");
    b.Text(rows, false, NumberTag(b, "<span " + name + ">", "pair-bid"), "", Format(bid, kPlainPoint), {name, ">"});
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
  for (const size_t k : LineOrder(b, lines.size())) {
    const std::string& c = lines[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    if (b.Gone(rows)) {
      b.MarkGone(rows);
      continue;
    }
    const double v = UsdValue(c, b.seed(), b.minute()) / krone;
    b.Add(std::string("<div class=\"fixing\"><span class=\"fixing__name\">") + NamesOf(c).danish + "</span>");
    b.Text(rows, false, NumberTag(b, "<div class=\"rate-value\" data-iso=\"" + c + "\">", "rate-value"), "",
           Format(ToFixed(v, 4), kCommaDecimal), {"data-iso=\"" + c + "\"", ">"});
    b.Add("</div></div>\n");
  }
  b.Add("</div>\n");
  ModernTail(b, s);
}

void ModernPage(Builder& b, const Route& route) {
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

}  // namespace

void BuildModern(Builder& b, const Route& route, const SiteConfig& config) {
  const Release r = ReleaseOf(b);
  if (r.DayBefore()) {
    Builder day(route, b.minute() - 1440, config);
    ModernPage(day, route);
    b.preface = DayBeforeBlock(day);
  }
  // The last release leaves out the first row each page serves (for the index detail,
  // its three rows: they read one number).
  if (r.HasGoneRows()) b.goneRows = {RowsServedBy(route.kind).front()};
  ModernPage(b, route);
}

}  // namespace quote_server::page_parts
