// The stand-in quote sites' pages. The catalogue is the source of every count: each
// layout takes its anchor and cell positions from the rows it serves, so that a row's
// recipe lands on the number planted for it.
#include "pages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <stdexcept>

#include "market.h"
#include "model/catalogue_table.h"
#include "pages_internal.h"

namespace quote_server {

using namespace page_parts;

namespace {

// ---- Catalogue access --------------------------------------------------------------

std::string Narrow(const char16_t* text) {  // the catalogue's addresses are ASCII
  std::string out;
  // Copies up to the terminating zero and keeps the low byte of each unit, which loses nothing for
  // ASCII only. CurrencyOfRow sends row titles through here too, so the titles of rows it is used
  // on must be ASCII as well.
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The request target of an address: no scheme, no host, no fragment.
std::string TargetOfAddress(std::string address) {
  const size_t scheme = address.find("://");
  if (scheme != std::string::npos) {
    // The search starts behind the three characters of "://", so the slashes of the scheme are not
    // taken for the path. An address of scheme and host alone becomes "/".
    const size_t path = address.find('/', scheme + 3);
    address = path == std::string::npos ? "/" : address.substr(path);
  }
  const size_t hash = address.find('#');
  if (hash != std::string::npos) address.resize(hash);
  return address;
}

struct RouteEntry {
  PageKind kind;
  int row;      // the catalogue row whose address names the page
  bool byCode;  // the address ends in a code: everything after its last '=' is free
};

// RouteTarget tries these in order and takes the first match, and a byCode entry matches by
// prefix. Put a more specific entry before a prefix that would also match it.
constexpr RouteEntry kRouteEntries[] = {
    {PageKind::Quotes, 1, true},           {PageKind::UsTrade, 2, true},
    {PageKind::UsIndexDetail, 10, true},   {PageKind::JpLeading, 4, false},
    {PageKind::DeLeading, 13, false},      {PageKind::FrHome, 15, false},
    {PageKind::HkHome, 17, false},         {PageKind::JpRatesMajor, 18, false},
    {PageKind::JpRatesAsia, 22, false},    {PageKind::JpRatesAmericas, 43, false},
    {PageKind::UsRatesAsia, 23, false},    {PageKind::UsRatesMajor, 24, false},
    {PageKind::FxOverview, 28, false},     {PageKind::DkFixing, 44, false},
};

std::string PatternOf(const RouteEntry& e) {
  std::string target = TargetOfAddress(Narrow(RowOf(e.row).url));
  // Keeps everything up to and including the last '=', for example "/q.asp?a=1&s=" from
  // "/q.asp?a=1&s=X". The address must contain one: otherwise npos + 1 is 0 and the empty pattern
  // would match every target.
  if (e.byCode) target.resize(target.rfind('=') + 1);
  return target;
}

// Finds the route by way of the row's request target, so it uses the same matching as a request. A
// row without a page is a mistake in the tables, hence logic_error; a row number out of range
// already throws in RowTarget.
Route RouteOfRow(int row, std::string_view code) {
  const std::optional<Route> route = RouteTarget(RowTarget(row, code));
  if (!route) throw std::logic_error("catalogue row " + std::to_string(row) + " has no page");
  return *route;
}

}  // namespace

namespace page_parts {

QuoteSource RowOf(int row) { return BuiltInRow(row); }

std::string CurrencyOfRow(int row) { return Narrow(RowOf(row).title); }

bool IsAddressOf(int row, const Route& route) {
  const Route own = RouteOfRow(row, "");
  // Rows 1 to 3 take any code, so the page kind decides. For the others the code counts too: row
  // 10's page is chosen by code, and another code of that kind is not row 10's address.
  return row <= 3 ? own.kind == route.kind : own == route;
}

// Groups the rows of a page by the table row their value cell falls in. With firstCell 5 and 4
// cells per row, ordinal 13 has offset 8 and lands in table row 2, while ordinal 14 has offset 9
// and throws. Rows sharing a table row stay in ascending order.
std::map<int, std::vector<int>> ByTableRow(PageKind kind, int firstCell, int cellsPerRow) {
  std::map<int, std::vector<int>> out;
  for (int row : RowsServedBy(kind)) {
    const int offset = RowOf(row).valueCellOrdinal - firstCell;
    if (offset < 0 || offset % cellsPerRow != 0)
      throw std::logic_error("row " + std::to_string(row) + " does not fit its page's table");
    out[offset / cellsPerRow].push_back(row);
  }
  return out;
}

int AnchorOf(PageKind kind) {
  const std::vector<int>& rows = RowsServedBy(kind);
  // One layout has one anchor table, so every row it serves must name the same ordinal. The list
  // is never empty here: RowsServedBy throws for a kind without rows.
  for (int row : rows)
    if (RowOf(row).anchorOrdinal != RowOf(rows.front()).anchorOrdinal)
      throw std::logic_error("rows of one table disagree on its anchor");
  return RowOf(rows.front()).anchorOrdinal;
}

// ---- Text helpers ------------------------------------------------------------------

static int64_t MinuteOfDay(int64_t minute, int utcOffsetHours) {
  // The remainder of a negative number is negative in C++, so a day is added back. Minute 60 at
  // offset -5 gives -240, then 1200, which is 20:00 of the day before.
  const int64_t m = (minute + utcOffsetHours * 60) % 1440;
  return m < 0 ? m + 1440 : m;
}

std::string Clock(int64_t minute, int utcOffsetHours) {
  const int64_t m = MinuteOfDay(minute, utcOffsetHours);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(m / 60), static_cast<int>(m % 60));
  return text;
}

// Uses a fixed five hours behind UTC, all year round. Hours 0 and 12 both leave remainder 0 and
// print as 12, so midnight is "12:00AM", noon "12:00PM" and 15:05 "3:05PM".
std::string UsClock(int64_t minute) {
  const int64_t m = MinuteOfDay(minute, -5);
  const int hour = static_cast<int>(m / 60);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d%s", hour % 12 == 0 ? 12 : hour % 12,
                static_cast<int>(m % 60), hour < 12 ? "AM" : "PM");
  return text;
}

// The day of a minute as the Danish list prints it: 15-01-2025.
std::string FixingDate(int64_t minute) {
  // Minutes count from the Unix epoch and the date is the UTC day. tm_mon starts at 0 and tm_year
  // at 1900, hence the additions below. gmtime_r fills the local struct and not a buffer shared
  // between calls.
  const std::time_t seconds = static_cast<std::time_t>(minute * 60);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
  return text;
}

// Tests the rounded units, the same ones FormatSigned reads, so a change printed without a sign is
// also black. Arrow makes the same three-way test and must stay in step.
const char* SignColour(Fixed change) {
  return change.units > 0 ? "#009900" : change.units < 0 ? "#cc0000" : "#000000";
}

const char* Arrow(Fixed change) { return change.units > 0 ? "up" : change.units < 0 ? "dn" : "eq"; }

// ---- Sites and their furniture -----------------------------------------------------

const Site kJpSite = {
    "ja", "マネー ポータル", "/i/jp/logo.gif",
    {{"トップ", "/"}, {"マーケット", "/investor/market/leading.asp?"}, {"株価検索", "/investor/quotes/"},
     {"為替", "/investor/market/rates.asp?Region=0&Compare=7"}, {"ニュース", "/news/"}, {"投資信託", "/funds/"}},
    "ヘルプ", "サインイン", "銘柄名またはコード", "検索", "マーケットニュース",
    {"東証大引け、輸出関連株に買い", "円相場、1ドル=118円台前半で推移", "日銀総裁、追加利上げに慎重姿勢",
     "新興市場、個人の買いで続伸"},
    "株価は20分以上遅れて表示されます。", "更新", "Copyright &copy; Money Portal Japan. All rights reserved.", 9};

// The order inside a Site matters: FurnitureTable reads the first two links as the breadcrumb and
// exactly four headlines. The last number is the offset from UTC in hours that it passes to Clock.
const Site kUsSite = {
    "en", "Money Portal", "/i/us/logo.gif",
    {{"Home", "/"}, {"Markets", "/investor/market/"}, {"Stocks", "/investor/quotes/"},
     {"Currencies", "/investor/market/rates.asp?Region=0&Compare=1"}, {"News", "/news/"}, {"Funds", "/funds/"}},
    "Help", "Sign in", "Name or symbol", "Get Quote", "Market News",
    {"Stocks end mixed as oil slips", "Dollar firms against the yen ahead of jobs data",
     "Treasuries steady before the Fed minutes", "Tech shares lead the Nasdaq higher"},
    "Quotes delayed at least 20 minutes.", "Updated", "&copy; Money Portal. Terms of use | Privacy", -5};

// The texts go into the page as they stand, without EscapeHtml, so markup characters must be
// written as entities here. Escaping them later would show "&amp;uuml;" in place of the letter.
const Site kDeSite = {
    "de", "Finanzportal", "/i/de/logo.gif",
    {{"Startseite", "/"}, {"M&auml;rkte", "/investor/market/leading.asp"}, {"Aktien", "/investor/quotes/"},
     {"Devisen", "/investor/market/rates.asp"}, {"Nachrichten", "/news/"}, {"Fonds", "/funds/"}},
    "Hilfe", "Anmelden", "Name, WKN oder ISIN", "Suchen", "Marktberichte",
    {"DAX schlie&szlig;t fester, Autowerte gefragt", "Euro steigt &uuml;ber 1,32 Dollar",
     "Ifo-Index &uuml;bertrifft Erwartungen", "Technologiewerte erholen sich"},
    "Kurse mindestens 15 Minuten verz&ouml;gert.", "Stand", "&copy; Finanzportal. Impressum | Datenschutz", 1};

const Site kIntlSite = {
    "en-GB", "Money Portal International", "/i/intl/logo.gif",
    {{"Home", "/"}, {"Markets", "/investor/market/"}, {"Quotes", "/investor/quotes/"},
     {"Currencies", "/investor/market/rates.asp"}, {"News", "/news/"}, {"Portfolio", "/investor/portfolio/"}},
    "Help", "Sign in", "Company name or symbol", "Go", "Market Reports",
    {"FTSE closes higher as miners rally", "Sterling holds near 1.96 dollars",
     "European shares edge up on bid talk", "Tokyo stocks slip on profit taking"},
    "Quotes delayed by at least 15 minutes.", "Updated", "&copy; Money Portal International. Terms of use", 0};

const Site kUsQuoteSite = {
    "en", "Finance", "/i/fin/logo.gif",
    {{"Finance Home", "/"}, {"Market Overview", "/markets/"}, {"Investing", "/investing/"},
     {"News &amp; Commentary", "/news/"}, {"Personal Finance", "/pf/"}, {"My Portfolios", "/p/"}},
    "Help", "Sign In", "Enter symbol(s)", "GO", "Headlines",
    {"Wall Street weighs earnings against rate worries", "Oil falls for a third session",
     "Retail sales beat forecasts", "Chip makers gain on upbeat outlook"},
    "Quotes delayed, except where indicated otherwise.", "As of", "Copyright &copy; Finance. All rights reserved.", -5};

const Site kFrSite = {
    "fr", "Finance France", "/i/fr/logo.gif",
    {{"Accueil", "/"}, {"March&eacute;s", "/marches/"}, {"Actions", "/actions/"},
     {"Devises", "/devises/"}, {"Actualit&eacute;s", "/actu/"}, {"Portefeuille", "/p/"}},
    "Aide", "Connexion", "Nom ou code", "OK", "Actualit&eacute;s",
    {"La Bourse de Paris termine en hausse", "L'euro se raffermit face au dollar",
     "Les valeurs bancaires soutiennent le CAC 40", "Le p&eacute;trole recule"},
    "Cours diff&eacute;r&eacute;s de 15 minutes.", "Mise &agrave; jour", "Copyright &copy; Finance France. Tous droits r&eacute;serv&eacute;s.", 1};

const Site kHkSite = {
    "en", "Exchanges and Clearing", "/i/hk/logo.gif",
    {{"Home", "/index.htm"}, {"Market Data", "/eng/stat/"}, {"Listing", "/eng/listing/"},
     {"Investment Products", "/eng/prod/"}, {"News", "/eng/news/"}, {"About", "/eng/about/"}},
    "Site Map", "Contact", "Stock code", "Search", "Exchange News",
    {"Market turnover reaches record high", "New listings on the Main Board",
     "Trading hours consultation concludes", "Derivatives volume up on the month"},
    "Index values are delayed by 15 minutes.", "Updated", "&copy; Exchanges and Clearing. All rights reserved. Disclaimer", 8};

// The offset is a constant, so the printed clock stays one hour ahead of UTC in summer as well.
const Site kFxSite = {
    "de", "Devisenkurse", "/i/fx/logo.gif",
    {{"&Uuml;bersicht", "/QuoteOverview.asp"}, {"Charts", "/charts/"}, {"Rechner", "/rechner/"},
     {"Kalender", "/kalender/"}, {"Analysen", "/analysen/"}, {"Hilfe", "/hilfe/"}},
    "Hilfe", "Login", "W&auml;hrung", "Los", "Devisen-News",
    {"Euro fester nach ZEW-Daten", "Yen unter Druck", "Pfund stabil vor Zinsentscheid", "Franken gibt nach"},
    "Kurse in Echtzeit, ohne Gew&auml;hr.", "Stand", "&copy; Devisenkurse", 1};

const Site kDkSite = {
    "da", "Bank Kurser", "/i/dk/logo.gif",
    {{"Forside", "/DK"}, {"Aktier", "/DK?gsNextObj=Aktier"}, {"Obligationer", "/DK?gsNextObj=Obl"},
     {"Valuta", "/DK?gsNextObj=Valuta"}, {"Investeringsforeninger", "/DK?gsNextObj=Inv"}, {"Hj&aelig;lp", "/DK?gsNextObj=Hjaelp"}},
    "Hj&aelig;lp", "Log p&aring;", "S&oslash;g papir", "S&oslash;g", "Nyheder",
    {"Kronen styrket over for dollaren", "Nationalbanken fastholder renten", "Euroen stabil", "Olieprisen falder"},
    "Kurserne er vejledende.", "Opdateret", "&copy; Bank Kurser. Alle rettigheder forbeholdes.", 1};

// The n-th piece of a site's page furniture: exactly one table each, so that a page
// reaches its anchor table by counting them.
std::string FurnitureTable(const Site& s, int n, int64_t minute) {
  std::string t;
  // Piece numbers repeat after eight, so n = 8 is a header again. A negative n leaves a negative
  // remainder and falls to the default piece. Each case must keep to one table, or the anchor
  // ordinals behind it shift.
  switch (n % 8) {
    case 0:
      t = "<table class=\"hdr\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>"
          "<td class=\"logo\"><a href=\"/\"><img src=\"" + std::string(s.logo) +
          "\" width=\"170\" height=\"38\" alt=\"" + s.name + "\" border=\"0\"></a></td>"
          "<td class=\"util\" align=\"right\" nowrap><a href=\"/help/\">" + s.help +
          "</a> | <a href=\"/signin.asp\">" + s.signIn + "</a></td></tr></table>\n";
      break;
    case 1:
      t = "<table class=\"nav\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>";
      for (const Link& l : s.nav)
        t += std::string("<td class=\"tab\" nowrap><a href=\"") + l.href + "\">" + l.label + "</a></td>";
      t += "</tr></table>\n";
      break;
    case 2:
      t = std::string("<table class=\"srch\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\"><tr><td>"
                      "<form name=\"qf\" action=\"/investor/quotes/quotes.asp\" method=\"get\">"
                      "<input type=\"text\" name=\"Symbol\" size=\"14\" maxlength=\"40\">&nbsp;"
                      "<input type=\"submit\" class=\"btn\" value=\"") + s.go + "\"></form></td>"
          "<td class=\"hint\">" + s.searchHint + "</td></tr></table>\n";
      break;
    case 3:
      t = "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr><td height=\"6\">"
          "<img src=\"/i/s.gif\" width=\"1\" height=\"6\" alt=\"\"></td></tr></table>\n";
      break;
    case 4:
      // The script contains a bare '<' in front of 600, which a reader of the page must not take
      // for a tag. The slot number comes from n, so two ads on one page have different links.
      t = "<table class=\"ad\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr><td>"
          "<script type=\"text/javascript\">var adw=468,adh=60;if(window.innerWidth&&window.innerWidth<600)"
          "{adw=234;}document.write('<a href=\"/ads/click.asp?slot=" + std::to_string(n) +
          "\"><img src=\"/ads/b'+adw+'.gif\" width=\"'+adw+'\" height=\"'+adh+'\" border=\"0\"></a>');"
          "</script><noscript><a href=\"/ads/click.asp\"><img src=\"/ads/b468.gif\" width=\"468\" "
          "height=\"60\" border=\"0\" alt=\"\"></a></noscript></td></tr></table>\n";
      break;
    case 5: {
      t = std::string("<table class=\"news\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">"
                      "<tr><th align=\"left\">") + s.newsTitle + "</th></tr>";
      // Headlines are dated 37, 74, 111 and 148 minutes before the page's minute. Ids step by 17
      // per piece and by 1 per headline, so pieces with different n share none: n = 5 uses
      // 20070185 to 20070188.
      for (int i = 0; i < 4; ++i)
        t += "<tr><td class=\"hl\"><a href=\"/news/article.asp?id=" + std::to_string(20070100 + 17 * n + i) +
             "\">" + s.headlines[i] + "</a> <span class=\"t\">" + Clock(minute - 37 * (i + 1), s.utcOffset) +
             "</span></td></tr>";
      t += "</table>\n";
      break;
    }
    case 6:
      // The first link goes to "/" whatever address the first navigation entry has; only its label
      // is used. The second entry gives both label and address.
      t = std::string("<table class=\"crumb\" width=\"100%\" cellpadding=\"1\" cellspacing=\"0\"><tr><td>"
                      "<a href=\"/\">") + s.nav[0].label + "</a> &gt; <a href=\"" + s.nav[1].href + "\">" +
          s.nav[1].label + "</a></td></tr></table>\n";
      break;
    default:
      t = std::string("<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"><tr><td class=\"note\">") +
          s.delayed + "</td><td class=\"note\" align=\"right\">" + s.updated + " " +
          Clock(minute, s.utcOffset) + "</td></tr></table>\n";
      break;
  }
  return t;
}

// Counts opening tags in either case: setting bit 0x20 turns 'T' into 't' but leaves '/' alone, so
// "</table" does not match. It is a plain text scan, so "<table" inside a script or comment counts
// too, as does a longer word starting that way.
int CountTables(std::string_view html) {
  int count = 0;
  // The bound leaves room for '<' and five letters, so the inner loop never reads past the end; a
  // shorter text gives 0.
  for (size_t i = 0; i + 6 <= html.size(); ++i) {
    if (html[i] != '<') continue;
    static constexpr char kWord[] = "table";
    bool match = true;
    for (int k = 0; k < 5 && match; ++k) match = (html[i + 1 + k] | 0x20) == kWord[k];
    count += match;
  }
  return count;
}

// ---- The page under construction ---------------------------------------------------

void Builder::Head(const Site& s, const std::string& title) {
  // Must come first on a page, as it writes the doctype and opens the body. It adds no table, so
  // the count of tables starts at zero after it.
  html += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html lang=\"";
  html += s.lang;
  html += "\"><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
          "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n<title>";
  // Inserted unescaped, so the caller must pass text that is already fit for HTML.
  html += title;
  html += "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/site.css\">\n"
          "<script type=\"text/javascript\" src=\"/js/common.js\"></script>\n"
          "<script type=\"text/javascript\">\nvar pageMinute=" + std::to_string(minute_) +
          ";\nfunction go(u){if(u&&u.length>0){window.location=u;}return false;}\n"
          "function refresh(){if(document.images&&pageMinute>0){setTimeout('window.location.reload()',60000);}}\n"
          "</script>\n</head>\n<body bgcolor=\"#ffffff\" leftmargin=\"0\" topmargin=\"0\" onload=\"refresh()\">\n";
}

void Builder::Tail(const Site& s) {
  // The news piece and the footer are two more tables. Coming after the content, they leave the
  // ordinals of the tables before them unchanged. Nothing may be added afterwards, since the
  // document is closed here.
  html += FurnitureTable(s, 5, minute_);
  html += "<table class=\"ftr\" width=\"100%\" cellpadding=\"4\" cellspacing=\"0\"><tr><td align=\"center\">"
          "<font size=\"1\">";
  html += s.footer;
  html += "</font></td></tr></table>\n<!-- page built for minute " + std::to_string(minute_) +
          " -->\n</body></html>\n";
}

// Brings printed numbers to one spelling: the Unicode minus becomes '-', and plain, thin, narrow
// and no-break spaces all become U+00A0. A minus sign, 1, a thin space and 234 come out as "-1",
// U+00A0, "234".
std::string Builder::SlotText(std::string_view printed) {
  std::string out;
  for (size_t i = 0; i < printed.size(); ++i) {
    const std::string_view rest = printed.substr(i);
    if (rest.substr(0, 3) == "\xE2\x88\x92") {
      out += '-';
      // The loop itself steps over one byte, so a three-byte character needs two more here. Near
      // the end substr returns a shorter piece, which simply compares unequal.
      i += 2;
    } else if (rest.substr(0, 2) == "\xC2\xA0" || rest.substr(0, 3) == "\xE2\x80\x89" ||
               rest.substr(0, 3) == "\xE2\x80\xAF") {
      out += "\xC2\xA0";
      // Skips the rest of the space just replaced. Without this the A0 byte of a no-break space
      // would be met again by the next test and give a second space.
      i += rest[0] == '\xC2' ? 1 : 2;
    } else if (rest[0] == ' ' || rest[0] == '\xA0') {
      out += "\xC2\xA0";
    } else {
      out += rest[0];
    }
  }
  return out;
}

// A lasting empty list, so that At can return a reference even for a table row without catalogue
// rows.
const std::vector<int> kNoRows;

const std::vector<int>& At(const std::map<int, std::vector<int>>& spots, int k) {
  // Uses find because operator[] would insert a missing key and does not work on a const map. The
  // reference returned lives as long as the map.
  const auto it = spots.find(k);
  return it == spots.end() ? kNoRows : it->second;
}

}  // namespace page_parts

namespace {

bool IsCut(const Route& route, const SiteConfig& config) {
  // The range test must come first: IsAddressOf throws for a row outside the catalogue, while such
  // a number in the configuration is just ignored. Listing one of rows 1 to 3 cuts its page for
  // every code.
  return std::any_of(config.incompleteRows.begin(), config.incompleteRows.end(),
                     [&](int row) { return row >= 1 && row < kCatalogueRows && IsAddressOf(row, route); });
}

}  // namespace

// To be applied once, since a second pass turns "&amp;" into "&amp;amp;". Spaces become no-break
// spaces and control characters '?'. The unsigned char matters: as negative values, UTF-8 bytes
// from 0x80 up would pass for control characters.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case ' ': out += "&nbsp;"; break;
      default: out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

// Leaves only letters, digits and - . _ ~ as they are, so "$GB:FTSE" becomes "%24GB%3AFTSE" and a
// space "%20". With an unsigned char, c >> 4 stays within 0 to 15 and indexes kHex.
std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Decodes only a '%' with two hex digits behind it; otherwise the character is copied, so
    // "100%" and "%zz" stay as they are. Decoded text is not looked at again: "%2541" gives "%41".
    // A '+' stays a plus.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<Route> RouteTarget(std::string_view target) {
  // Built once, on the first call, with the same indexes as kRouteEntries. PatternOf must not call
  // RouteTarget or RowsServedBy, because that would re-enter this initialisation while it is still
  // running.
  static const std::vector<std::string> kPatterns = [] {
    std::vector<std::string> patterns;
    for (const RouteEntry& e : kRouteEntries) patterns.push_back(PatternOf(e));
    return patterns;
  }();
  // Drops a fragment before matching, as TargetOfAddress does for the patterns.
  target = target.substr(0, target.find('#'));
  for (size_t i = 0; i < std::size(kRouteEntries); ++i) {
    const RouteEntry& e = kRouteEntries[i];
    const std::string& pattern = kPatterns[i];
    // For a code page everything behind the prefix is the code, including any further '&' parts. A
    // pattern ending in "s=" reads "s=%24INDU" as the code "$INDU", and nothing after the '='
    // gives an empty code. Other pages need the whole target to match.
    if (e.byCode ? target.substr(0, pattern.size()) == pattern : target == pattern)
      return Route{e.kind, e.byCode ? PercentDecode(target.substr(pattern.size())) : ""};
  }
  return std::nullopt;
}

std::string RowTarget(int row, std::string_view code) {
  if (row < 1 || row >= kCatalogueRows) throw std::out_of_range("no catalogue row " + std::to_string(row));
  std::string target = TargetOfAddress(Narrow(RowOf(row).url));
  // Only rows 1 to 3 have the code appended; for the rest it is ignored. Encoding keeps a '#' in a
  // code from being cut off as a fragment by RouteTarget.
  if (row <= 3) target += PercentEncode(code);
  return target;
}

const std::vector<int>& RowsServedBy(PageKind kind) {
  // Sorts the rows by routing their own addresses, so a row joins a page by its address and needs
  // no list of its own. Rows come out in ascending order, which AnchorOf and ByTableRow pass on.
  // The lists stay in place for the life of the program.
  static const std::map<PageKind, std::vector<int>> kServed = [] {
    std::map<PageKind, std::vector<int>> served;
    for (int row = 1; row < kCatalogueRows; ++row) {
      const std::optional<Route> route = RouteTarget(RowTarget(row, ""));
      if (!route) throw std::logic_error("catalogue row " + std::to_string(row) + " has no page");
      served[route->kind].push_back(row);
    }
    return served;
  }();
  // Throws std::out_of_range for a kind that no catalogue row leads to.
  return kServed.at(kind);
}

Page BuildPage(const Route& route, int64_t minute, const SiteConfig& config) {
  Builder b(route, minute, config);
  if (config.modern)
    BuildModern(b, route, config);
  else
    BuildClassic(b, route);
  // Moves the text and its planted numbers out together, because the offsets refer to exactly this
  // text. The cut comes afterwards, when all numbers are placed.
  Page page{std::move(b.html), std::move(b.planted), true};
  if (IsCut(route, config)) CutBeforeFirstNumber(page);
  return page;
}

void CutBeforeFirstNumber(Page& page) {
  // Starting from the full size, a page whose numbers are all gone keeps its whole text, yet is
  // still marked incomplete. The smallest offset is searched for because planted is ordered by row
  // and not by position.
  size_t first = page.html.size();
  for (const auto& [row, numbers] : page.planted)
    if (!numbers.gone) first = std::min(first, numbers.valueOffset);
  // The planted entries stay in the page, so their value offsets now lie at or beyond the end of
  // the text and must not be used to read it.
  page.html.resize(first);
  page.complete = false;
}

RowReport PlantedFor(int row, std::string_view code, int64_t minute, const SiteConfig& config) {
  const std::string target = RowTarget(row, code);
  // Builds the whole page through BuildPage just to read one row's numbers, so they are the ones
  // planted in that page. A layout that planted nothing for the row makes at() throw.
  const Page page = BuildPage(RouteOfRow(row, code), minute, config);
  return {target, page.planted.at(row), page.complete};
}

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// An anchor as a later modern release's record gives it; null when the number has none.
std::string AnchorJson(const TextAnchorOf& a) {
  if (a.text.empty()) return "null";
  std::string parts;
  // JsonString returns at least two quotes, so parts is empty only before the first element, and
  // that is when the comma is left out.
  for (const std::string& part : a.parts) parts += (parts.empty() ? "" : ",") + JsonString(part);
  return "{\"text\":" + JsonString(a.text) + ",\"occurrence\":" + std::to_string(a.occurrence) + ",\"parts\":[" +
         parts + "],\"partOccurrence\":" + std::to_string(a.partOccurrence) + "}";
}

}  // namespace

std::string PlantedJson(int row, std::string_view code, int64_t minute, const SiteConfig& config) {
  const RowReport report = PlantedFor(row, code, minute, config);
  const PlantedNumbers& n = report.numbers;
  // The code is reported only for rows 1 to 3, where it is part of the address; other rows give an
  // empty string.
  std::string json = "{\"row\":" + std::to_string(row) + ",\"code\":" + JsonString(row <= 3 ? code : "") +
                     ",\"minute\":" + std::to_string(minute) + ",\"path\":" + JsonString(report.target) +
                     ",\"complete\":" + (report.complete ? "true" : "false");
  if (config.modern && config.modernVersion > 1) {
    // A number that is gone has no value or anchors to report, so the record ends here with a
    // flag.
    if (n.gone) return json + ",\"gone\":true,\"modern\":" + std::to_string(config.modernVersion) + "}";
    return json + ",\"value\":" + JsonString(n.value) + ",\"change\":" + (n.change ? JsonString(*n.change) : "null") +
           ",\"valueAnchor\":" + AnchorJson(n.valueAnchor) + ",\"changeAnchor\":" + AnchorJson(n.changeAnchor) +
           ",\"modern\":" + std::to_string(config.modernVersion) + "}";
  }
  // The older record: "modern" is true and not a version number, and it hides "redesign" when both
  // are set.
  return json + ",\"value\":" + JsonString(n.value) + ",\"change\":" + (n.change ? JsonString(*n.change) : "null") +
         (config.modern ? ",\"modern\":true}" : config.redesign ? ",\"redesign\":true}" : "}");
}

// Returns exactly size bytes of page-like filler, the same for the same salt. None of the pieces
// opens a table, so inserting it does not shift the ordinals that CountTables gives.
std::string Padding(size_t size, uint64_t salt) {
  static const char* const kPieces[] = {
      "<div class=\"nav\"><a href=\"/investor/market/rates.asp\">Rates</a> | <a href=\"/investor/market/\">"
      "Markets</a> | <a href=\"/news/\">News</a></div>\n",
      "<script type=\"text/javascript\">var n=document.cookie.length;if(n<4096&&n>0){s='<span class=\"c\">'"
      "+n+'</span>';}for(i=0;i<n;i++){t+=i>2?1:0;}</script>\n",
      "<ul class=\"news\"><li><a href=\"/news/article.asp?id=20070112\">Exporters lift Tokyo shares as the "
      "yen weakens</a> <span class=\"time\">3:15 PM</span></li><li><a href=\"/news/article.asp?id=20070113\">"
      "Bond yields edge up</a></li></ul>\n",
      "<img src=\"/i/spacer.gif\" width=\"1\" height=\"12\" alt=\"\" border=\"0\">\n",
      "<!-- ad slot 728x90 --><div id=\"ad\" style=\"width:728px;height:90px\"></div>\n",
      "<p class=\"copy\">Quotes are delayed by at least 20 minutes. Data provided by the exchanges; see "
      "the terms of use for details.</p>\n",
      "<span class=\"tick\">NIKKEI <b>17,225.83</b> <font color=\"#009900\">+12.34</font></span>\n",
      "<form action=\"/investor/quotes/quotes.asp\" method=\"get\"><input type=\"text\" name=\"Symbol\" "
      "size=\"8\"><input type=\"submit\" value=\"Go\"></form>\n",
  };
  std::string out;
  out.reserve(size);
  uint64_t x = salt * 2654435761u + 1;
  for (;;) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the high bits, because the low bits of such a generator repeat after very few steps.
    const std::string_view piece = kPieces[(x >> 33) % std::size(kPieces)];
    // Stops at the first piece that does not fit, even if a shorter one would, and spaces fill the
    // rest. Pieces are therefore never cut in half, and a size smaller than the chosen piece gives
    // spaces only.
    if (out.size() + piece.size() > size) break;
    out += piece;
  }
  out.append(size - out.size(), ' ');
  return out;
}

}  // namespace quote_server
