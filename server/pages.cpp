// The stand-in quote sites' pages. The catalogue is the source of every count: each
// layout takes its anchor and cell positions from the rows it serves, so that a row's
// recipe lands on the number planted for it.
#include "pages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

#include "market.h"
#include "model/catalogue_table.h"

namespace quote_server {

namespace {

// ---- Catalogue access --------------------------------------------------------------

std::string Narrow(const char16_t* text) {  // the catalogue's addresses are ASCII
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The request target of an address: no scheme, no host, no fragment.
std::string TargetOfAddress(std::string address) {
  const size_t scheme = address.find("://");
  if (scheme != std::string::npos) {
    const size_t path = address.find('/', scheme + 3);
    address = path == std::string::npos ? "/" : address.substr(path);
  }
  const size_t hash = address.find('#');
  if (hash != std::string::npos) address.resize(hash);
  return address;
}

QuoteSource RowOf(int row) { return BuiltInRow(row); }

// The currency code a rate row names in its title ("USD").
std::string CurrencyOfRow(int row) { return Narrow(RowOf(row).title); }

struct RouteEntry {
  PageKind kind;
  int row;      // the catalogue row whose address names the page
  bool byCode;  // the address ends in a code: everything after its last '=' is free
};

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
  if (e.byCode) target.resize(target.rfind('=') + 1);
  return target;
}

Route RouteOfRow(int row, std::string_view code) {
  const std::optional<Route> route = RouteTarget(RowTarget(row, code));
  if (!route) throw std::logic_error("catalogue row " + std::to_string(row) + " has no page");
  return *route;
}

// Whether a row's own address is this page: a stock row fetches its kind's page for
// every code, any other row one page.
bool IsAddressOf(int row, const Route& route) {
  const Route own = RouteOfRow(row, "");
  return row <= 3 ? own.kind == route.kind : own == route;
}

// The rows of a page kind grouped by the table row their value sits in, for a table whose
// rows have cellsPerRow cells and the value in cell firstCell of the first row.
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
  for (int row : rows)
    if (RowOf(row).anchorOrdinal != RowOf(rows.front()).anchorOrdinal)
      throw std::logic_error("rows of one table disagree on its anchor");
  return RowOf(rows.front()).anchorOrdinal;
}

// ---- Text helpers ------------------------------------------------------------------


int64_t MinuteOfDay(int64_t minute, int utcOffsetHours) {
  const int64_t m = (minute + utcOffsetHours * 60) % 1440;
  return m < 0 ? m + 1440 : m;
}

std::string Clock(int64_t minute, int utcOffsetHours) {
  const int64_t m = MinuteOfDay(minute, utcOffsetHours);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(m / 60), static_cast<int>(m % 60));
  return text;
}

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
  const std::time_t seconds = static_cast<std::time_t>(minute * 60);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
  return text;
}

constexpr NumberStyle kPlainPoint{0, '.'};  // the currency overview: 1.3190, 155.91

const char* SignColour(Fixed change) {
  return change.units > 0 ? "#009900" : change.units < 0 ? "#cc0000" : "#000000";
}

const char* Arrow(Fixed change) { return change.units > 0 ? "up" : change.units < 0 ? "dn" : "eq"; }

// ---- Sites and their furniture -----------------------------------------------------

struct Link {
  const char* label;
  const char* href;
};

struct Site {
  const char* lang;
  const char* name;
  const char* logo;
  Link nav[6];
  const char* help;
  const char* signIn;
  const char* searchHint;
  const char* go;
  const char* newsTitle;
  const char* headlines[4];
  const char* delayed;
  const char* updated;
  const char* footer;
  int utcOffset;
};

const Site kJpSite = {
    "ja", "マネー ポータル", "/i/jp/logo.gif",
    {{"トップ", "/"}, {"マーケット", "/investor/market/leading.asp?"}, {"株価検索", "/investor/quotes/"},
     {"為替", "/investor/market/rates.asp?Region=0&Compare=7"}, {"ニュース", "/news/"}, {"投資信託", "/funds/"}},
    "ヘルプ", "サインイン", "銘柄名またはコード", "検索", "マーケットニュース",
    {"東証大引け、輸出関連株に買い", "円相場、1ドル=118円台前半で推移", "日銀総裁、追加利上げに慎重姿勢",
     "新興市場、個人の買いで続伸"},
    "株価は20分以上遅れて表示されます。", "更新", "Copyright &copy; Money Portal Japan. All rights reserved.", 9};

const Site kUsSite = {
    "en", "Money Portal", "/i/us/logo.gif",
    {{"Home", "/"}, {"Markets", "/investor/market/"}, {"Stocks", "/investor/quotes/"},
     {"Currencies", "/investor/market/rates.asp?Region=0&Compare=1"}, {"News", "/news/"}, {"Funds", "/funds/"}},
    "Help", "Sign in", "Name or symbol", "Get Quote", "Market News",
    {"Stocks end mixed as oil slips", "Dollar firms against the yen ahead of jobs data",
     "Treasuries steady before the Fed minutes", "Tech shares lead the Nasdaq higher"},
    "Quotes delayed at least 20 minutes.", "Updated", "&copy; Money Portal. Terms of use | Privacy", -5};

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
      for (int i = 0; i < 4; ++i)
        t += "<tr><td class=\"hl\"><a href=\"/news/article.asp?id=" + std::to_string(20070100 + 17 * n + i) +
             "\">" + s.headlines[i] + "</a> <span class=\"t\">" + Clock(minute - 37 * (i + 1), s.utcOffset) +
             "</span></td></tr>";
      t += "</table>\n";
      break;
    }
    case 6:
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

int CountTables(std::string_view html) {
  int count = 0;
  for (size_t i = 0; i + 6 <= html.size(); ++i) {
    if (html[i] != '<') continue;
    static constexpr char kWord[] = "table";
    bool match = true;
    for (int k = 0; k < 5 && match; ++k) match = (html[i + 1 + k] | 0x20) == kWord[k];
    count += match;
  }
  return count;
}

// ---- The redesign ------------------------------------------------------------------
//
// A redesigned page holds the same numbers in a new structure: more furniture before the
// quote table, a different number for every layout (and for every block of the stock
// page), and lines whose cells are reordered or joined by new ones, so that the rows of
// one page move by different amounts. No built-in recipe lands on its number there, no
// new anchor alone mends a row, and no one shift of an ordinal mends all rows of a page;
// the recipe tool's find gives each row its new recipe.

int RedesignTables(PageKind kind) { return static_cast<int>(kind) + 1; }

// ---- The page under construction ---------------------------------------------------

class Builder {
 public:
  Builder(const Route& route, int64_t minute, const SiteConfig& config)
      : minute_(minute), seed_(config.seed), redesign_(config.redesign && !config.modern) {
    for (int row : config.emptyChangeRows)
      if (row >= 1 && row <= 17 && IsAddressOf(row, route)) emptyChange_.insert(row);
  }

  std::string html;
  std::map<int, PlantedNumbers> planted;

  int64_t minute() const { return minute_; }
  uint64_t seed() const { return seed_; }
  bool redesign() const { return redesign_; }

  void Add(std::string_view text) { html += text; }

  void Head(const Site& s, const std::string& title) {
    html += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html lang=\"";
    html += s.lang;
    html += "\"><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
            "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n<title>";
    html += title;
    html += "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/site.css\">\n"
            "<script type=\"text/javascript\" src=\"/js/common.js\"></script>\n"
            "<script type=\"text/javascript\">\nvar pageMinute=" + std::to_string(minute_) +
            ";\nfunction go(u){if(u&&u.length>0){window.location=u;}return false;}\n"
            "function refresh(){if(document.images&&pageMinute>0){setTimeout('window.location.reload()',60000);}}\n"
            "</script>\n</head>\n<body bgcolor=\"#ffffff\" leftmargin=\"0\" topmargin=\"0\" onload=\"refresh()\">\n";
  }

  // Furniture tables until the page holds `tables` of them: the next table is number
  // tables + 1.
  void TablesBefore(int anchor, const Site& s) {
    while (CountTables(html) < anchor - 1) html += FurnitureTable(s, furniture_++, minute_);
    if (CountTables(html) != anchor - 1) throw std::logic_error("furniture overshot the anchor table");
  }

  // Furniture up to a layout's quote table: its rows' anchor, and in the redesign as many
  // tables more as RedesignTables says.
  void TablesBeforeQuote(PageKind kind, const Site& s) {
    TablesBefore(AnchorOf(kind) + (redesign_ ? RedesignTables(kind) : 0), s);
  }

  void Tail(const Site& s) {
    html += FurnitureTable(s, 5, minute_);
    html += "<table class=\"ftr\" width=\"100%\" cellpadding=\"4\" cellspacing=\"0\"><tr><td align=\"center\">"
            "<font size=\"1\">";
    html += s.footer;
    html += "</font></td></tr></table>\n<!-- page built for minute " + std::to_string(minute_) +
            " -->\n</body></html>\n";
  }

  void Value(const std::vector<int>& rows, const std::string& text) {
    for (int row : rows) {
      planted[row].value = text;
      planted[row].valueOffset = html.size();
    }
    html += text;
  }

  bool ChangeIsEmpty(const std::vector<int>& rows) const {
    return std::any_of(rows.begin(), rows.end(), [&](int row) { return emptyChange_.count(row) > 0; });
  }

  // The text the recipe cuts as the change: everything up to the next '<' or '('.
  void Change(const std::vector<int>& rows, const std::string& text) {
    for (int row : rows) {
      planted[row].change = text;
      planted[row].changeOffset = html.size();
    }
    html += text;
  }

  void NoChange(const std::vector<int>& rows) {
    for (int row : rows) planted[row].change = "-";
  }

  // A modern page's number: its anchor, lead (a currency sign, a few words) and the
  // number as printed. The rows record the text the text kind cuts, where the number
  // starts and the anchor with its occurrence from the top.
  void Text(const std::vector<int>& rows, bool isChange, std::string_view anchor, std::string_view lead,
            const std::string& printed) {
    html += anchor;
    const TextAnchorOf a{std::string(anchor), Occurrences(anchor)};
    html += lead;
    for (int row : rows) {
      PlantedNumbers& p = planted[row];
      (isChange ? p.changeOffset : p.valueOffset) = html.size();
      if (isChange) {
        p.change = SlotText(printed);
        p.changeAnchor = a;
      } else {
        p.value = SlotText(printed);
        p.valueAnchor = a;
      }
    }
    html += printed;
  }

  // Table-free furniture up to offset at of the page.
  void PadTo(size_t at) {
    if (at < html.size()) throw std::logic_error("padding to an offset already passed");
    html += Padding(at - html.size(), at);
  }

  // The first chunk boundary of the body (a multiple of 100000) at least room bytes on.
  size_t NextBoundary(size_t room = 512) const { return (html.size() + room) / kPageChunkMax * kPageChunkMax + kPageChunkMax; }

  // The text as a text recipe's slot holds it, in UTF-8: U+2212 as '-', every grouping
  // space (space, A0, C2 A0, U+2009, U+202F) as U+00A0.
  static std::string SlotText(std::string_view printed) {
    std::string out;
    for (size_t i = 0; i < printed.size(); ++i) {
      const std::string_view rest = printed.substr(i);
      if (rest.substr(0, 3) == "\xE2\x88\x92") {
        out += '-';
        i += 2;
      } else if (rest.substr(0, 2) == "\xC2\xA0" || rest.substr(0, 3) == "\xE2\x80\x89" ||
                 rest.substr(0, 3) == "\xE2\x80\xAF") {
        out += "\xC2\xA0";
        i += rest[0] == '\xC2' ? 1 : 2;
      } else if (rest[0] == ' ' || rest[0] == '\xA0') {
        out += "\xC2\xA0";
      } else {
        out += rest[0];
      }
    }
    return out;
  }

 private:
  // Where anchor starts in the page, every start counted: the occurrence that ends here.
  int Occurrences(std::string_view anchor) const {
    int count = 0;
    for (size_t at = html.find(anchor); at != std::string::npos; at = html.find(anchor, at + 1)) ++count;
    return count;
  }

  int64_t minute_;
  uint64_t seed_;
  bool redesign_;
  std::set<int> emptyChange_;
  int furniture_ = 0;
};

const std::vector<int> kNoRows;

const std::vector<int>& At(const std::map<int, std::vector<int>>& spots, int k) {
  const auto it = spots.find(k);
  return it == spots.end() ? kNoRows : it->second;
}

// ---- The index detail page ---------------------------------------------------------

struct IndexName {
  const char* code;
  const char* name;
};
constexpr IndexName kIndexNames[] = {
    {"$INDU", "Dow Jones Industrial Average"}, {"$COMPX", "NASDAQ Composite Index"},
    {"$INX", "S&amp;P 500 Index"},             {"$GB:FTSE", "FTSE 100 Index"},
};

std::string DisplayName(const std::string& code) {
  for (const IndexName& n : kIndexNames)
    if (code == n.code) return n.name;
  return EscapeHtml(code);
}

// The right-hand half of the quote detail: the day's other levels.
std::string DetailLevels(const Quote& q) {
  return "<td class=\"qdr\" valign=\"top\"><table class=\"qdt\" cellpadding=\"2\" cellspacing=\"0\">"
         "<tr><td>Previous Close</td><td align=\"right\">" + Format(q.previousClose, kEnglish) +
         "</td></tr><tr><td>Open</td><td align=\"right\">" + Format(q.open, kEnglish) +
         "</td></tr><tr><td>Day's High</td><td align=\"right\">" + Format(q.high, kEnglish) +
         "</td></tr><tr><td>Day's Low</td><td align=\"right\">" + Format(q.low, kEnglish) +
         "</td></tr></table></td></tr></table>\n";
}

// The redesigned quote detail: name, level, time and change in cells of a table of their
// own inside the left half.
void RedesignedIndexDetail(Builder& b, const std::vector<int>& rows, const std::string& code,
                           const std::string& name, const Quote& q) {
  const Fixed change = q.change();
  b.Add("<table class=\"qd\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>\n"
        "<td class=\"qdl\" valign=\"top\"><table class=\"qh\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">"
        "<tr><td class=\"qn\"><h1 class=\"qn\">" + name + "</h1></td><td class=\"qsym\">" + EscapeHtml(code) +
        "</td></tr>\n<tr><td class=\"qlast\" colspan=\"2\">&nbsp;<b>");
  b.Value(rows, Format(q.last, kEnglish));
  b.Add("</b></td></tr>\n<tr><td class=\"qtime\">" + UsClock(b.minute()) + " ET</td><td class=\"qchg\">");
  if (b.ChangeIsEmpty(rows)) {
    b.Add("<font color=\"#000000\"></font>");
    b.NoChange(rows);
  } else {
    b.Add(std::string("<font color=\"") + SignColour(change) + "\">");
    b.Change(rows, FormatSigned(change, kEnglish) + " ");
    b.Add("(" + FormatPercent(change, q.previousClose, kEnglish) + ")</font>");
  }
  b.Add("</td></tr></table></td>\n" + DetailLevels(q));
}

// Rows 10-12: the level in the first cell of the seventh table behind eight '>'; the
// change three '>' after the level, inside a font tag.
void BuildUsIndexDetail(Builder& b, const std::string& code) {
  const std::vector<int>& rows = RowsServedBy(PageKind::UsIndexDetail);
  const Site& s = kUsSite;
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  const Fixed change = q.change();
  const std::string name = DisplayName(code);
  b.Head(s, name + " - Quote Detail - Money Portal");
  b.TablesBeforeQuote(PageKind::UsIndexDetail, s);
  if (b.redesign()) {
    RedesignedIndexDetail(b, rows, code, name, q);
    b.Tail(s);
    return;
  }
  b.Add("<table class=\"qd\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>\n"
        "<td class=\"qdl\" valign=\"top\"><div class=\"qhd\"><h1 class=\"qn\">" + name +
        "</h1><span class=\"qsym\">" + EscapeHtml(code) + "</span></div><div class=\"qlast\">&nbsp;<b>");
  b.Value(rows, Format(q.last, kEnglish));
  b.Add("</b></div><div class=\"qchg\">");
  if (b.ChangeIsEmpty(rows)) {
    b.Add("<font color=\"#000000\"></font></div>");
    b.NoChange(rows);
  } else {
    b.Add(std::string("<font color=\"") + SignColour(change) + "\">");
    b.Change(rows, FormatSigned(change, kEnglish) + " ");
    b.Add("(" + FormatPercent(change, q.previousClose, kEnglish) + ")</font></div>");
  }
  b.Add("<div class=\"qtime\">" + UsClock(b.minute()) + " ET</div></td>\n" + DetailLevels(q));
  b.Tail(s);
}

// ---- Index boards ------------------------------------------------------------------
//
// Four pages show a board of indexes, one line per index: its name, level and change,
// with a cell or two more. Each is a BoardPage below: its indexes, the cells of a line as
// built and as redesigned, its number format and how its change cell wraps the change.
// BuildBoard writes any of them.

struct BoardEntry {
  const char* key;     // index instrument
  const char* name;
  const char* symbol;  // for the links
};

// The cells of a board line.
enum class BoardCell {
  Watch,    // a check box valued with the symbol (the redesigned Tokyo board)
  Flag,     // a small flag image (the redesigned German board)
  Rank,     // the line's number: "1." (the redesigned Hong Kong board)
  Arrow,    // an arrow image for the change's sign (the Tokyo board)
  Name,     // the index's name, linked by its symbol
  Time,     // the site's clock
  Value,    // the level: the planted value
  Percent,  // the change as a bracketed percentage
  Change,   // the planted change, wrapped
};

// What wraps a non-empty change in its cell.
enum class ChangeWrap {
  SignFont,   // <font color="…"> in the sign's colour
  ArrowSpan,  // <span class="up|dn|eq">
  TrendSpan,  // <span class="hausse|baisse"> holding an arrow image, then the change
};

// Where the change cell puts the bracketed percentage.
enum class PercentInCell {
  None,    // not there: in a Percent cell of its own, or nowhere
  Inside,  // inside the wrap, after the change and the separator (which the change keeps)
  After,   // after the wrap, behind the separator
};

struct BoardDesign {
  const char* table;             // the table tag and its header line
  std::vector<BoardCell> cells;  // a line's cells, left to right
  const char* emptyChange;       // the change cell's content when the change is left empty
  PercentInCell percent;
};

struct BoardPage {
  PageKind kind;
  const Site& site;
  const char* title;
  std::vector<BoardEntry> entries;  // one line each, top to bottom
  NumberStyle style;                // of the level, the change and the percentage
  const char* lines[2];             // the <tr> tag of even and of odd lines
  const char* name[2];              // the name cell up to the symbol, and from it to the name
  const char* value[2];             // the level's cell before and after the level
  const char* time;                 // the time cell's tag, when a design has one
  const char* change;               // the change cell's tag
  ChangeWrap wrap;
  const char* separator;            // between the change and its bracketed percentage
  BoardDesign built, redesigned;
  std::string (*before)(const Site&, int64_t minute);  // between the furniture and the table, or null
  std::string (*after)(const Site&, int64_t minute);   // after the table, or null
};

const BoardPage kBoards[] = {
    // Rows 4-9: arrow, name, level, change; the change follows its cell tag behind one
    // font tag. Redesigned: a watch cell first and the percentage in a cell of its own
    // before the change, six cells a line.
    {PageKind::JpLeading,
     kJpSite,
     "主要指数 - マーケット - マネー ポータル",
     {{"N225", "日経平均株価", "N225"},
      {"N300", "日経300", "N300"},
      {"TOPIX", "TOPIX", "TOPX"},
      {"TSE2", "東証2部株価指数", "TSE2"},
      {"JASDAQ", "JASDAQ指数", "JSDA"},
      {"MOTHERS", "東証マザーズ指数", "MTHR"}},
     kEnglish,
     {"<tr class=\"r0\">", "<tr class=\"r1\">"},
     {"<td class=\"nm\"><a href=\"/investor/market/index.asp?Symbol=", "\">"},
     {"<td class=\"v\" align=\"right\"><b>", "</b></td>"},
     nullptr,
     "<td class=\"c\" align=\"right\" nowrap>",
     ChangeWrap::SignFont,
     "&nbsp;",
     {"<table class=\"idx\" width=\"100%\" cellpadding=\"3\" cellspacing=\"0\" border=\"0\">\n"
      "<tr class=\"hd\"><th colspan=\"2\" align=\"left\">指数名</th><th align=\"right\">現在値</th>"
      "<th align=\"right\">前日比 (騰落率)</th></tr>\n",
      {BoardCell::Arrow, BoardCell::Name, BoardCell::Value, BoardCell::Change},
      "<font color=\"#000000\"></font>&nbsp;",
      PercentInCell::After},
     {"<table class=\"idx2\" width=\"100%\" cellpadding=\"3\" cellspacing=\"0\" border=\"0\">\n"
      "<tr class=\"hd\"><th colspan=\"3\" align=\"left\">指数名</th><th align=\"right\">現在値</th>"
      "<th align=\"right\">騰落率</th><th align=\"right\">前日比</th></tr>\n",
      {BoardCell::Watch, BoardCell::Arrow, BoardCell::Name, BoardCell::Value, BoardCell::Percent, BoardCell::Change},
      "<font color=\"#000000\"></font>",
      PercentInCell::None},
     [](const Site& s, int64_t minute) {
       return "<h2 class=\"sec\">国内主要指数 <span class=\"t\">" + Clock(minute, s.utcOffset) + "現在</span></h2>\n";
     },
     [](const Site& s, int64_t) { return "<p class=\"note\">" + std::string(s.delayed) + "</p>\n"; }},

    // Rows 13-14: name, time, level, change, German numbers. Redesigned: a flag cell
    // first, five cells a line.
    {PageKind::DeLeading,
     kDeSite,
     "Indizes - M&auml;rkte - Finanzportal",
     {{"DAX", "DAX", "%24DE%3ADAX"},
      {"MDAX", "MDAX", "%24DE%3AMDAX"},
      {"SDAX", "SDAX", "%24DE%3ASDAX"},
      {"TECDAX", "TecDAX", "%24DE%3ATDXP"},
      {"SX5E", "Euro Stoxx 50", "%24DE%3ASX5E"},
      {"DJI", "Dow Jones", "%24INDU"}},
     kGerman,
     {"<tr valign=\"top\">", "<tr valign=\"top\">"},
     {"<td class=\"n\"><a href=\"/investor/quotes/quotes.asp?Symbol=", "\">"},
     {"<td class=\"s\" align=\"right\">", "</td>"},
     "<td class=\"z\">",
     "<td class=\"v\" align=\"right\" nowrap>",
     ChangeWrap::SignFont,
     " ",
     {"<table class=\"idx\" width=\"100%\" cellpadding=\"2\" cellspacing=\"1\" border=\"0\">\n<tr>"
      "<th align=\"left\">Index</th><th>Zeit</th><th align=\"right\">Stand</th>"
      "<th align=\"right\">Ver&auml;nderung</th></tr>\n",
      {BoardCell::Name, BoardCell::Time, BoardCell::Value, BoardCell::Change},
      "<span class=\"u\"></span>",
      PercentInCell::After},
     {"<table class=\"idx\" width=\"100%\" cellpadding=\"2\" cellspacing=\"1\" border=\"0\">\n<tr><th></th>"
      "<th align=\"left\">Index</th><th>Zeit</th><th align=\"right\">Stand</th>"
      "<th align=\"right\">Ver&auml;nderung</th></tr>\n",
      {BoardCell::Flag, BoardCell::Name, BoardCell::Time, BoardCell::Value, BoardCell::Change},
      "<span class=\"u\"></span>",
      PercentInCell::After},
     nullptr,
     nullptr},

    // Row 15: name, time, level, change; the level behind a <b>, the change behind a span
    // and an arrow image, with the percentage in brackets. Redesigned: the time after the
    // level.
    {PageKind::FrHome,
     kFrSite,
     "Finance France - Bourse, cours, actualit&eacute;s",
     {{"CAC40", "CAC 40", "%5EFCHI"},
      {"SBF120", "SBF 120", "%5ESBF120"},
      {"SX5E", "Euro Stoxx 50", "%5ESTOXX50E"},
      {"DJI", "Dow Jones", "%5EDJI"},
      {"COMPX", "Nasdaq", "%5EIXIC"},
      {"N225", "Nikkei 225", "%5EN225"}},
     kCommaDecimal,
     {"<tr>", "<tr>"},
     {"<td class=\"n\"><a href=\"/q?s=", "\">"},
     {"<td class=\"d\"><b>", "</b></td>"},
     "<td class=\"h\">",
     "<td class=\"v\" nowrap>",
     ChangeWrap::TrendSpan,
     " ",
     {"<table class=\"marches\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">\n"
      "<tr><th align=\"left\">Indice</th><th>Heure</th><th align=\"right\">Dernier</th>"
      "<th align=\"right\">Var.</th></tr>\n",
      {BoardCell::Name, BoardCell::Time, BoardCell::Value, BoardCell::Change},
      "<span class=\"inch\"><img src=\"/i/vide.gif\" width=\"7\" height=\"7\" alt=\"\"></span>",
      PercentInCell::Inside},
     {"<table class=\"marches\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">\n"
      "<tr><th align=\"left\">Indice</th><th align=\"right\">Dernier</th><th>Heure</th>"
      "<th align=\"right\">Var.</th></tr>\n",
      {BoardCell::Name, BoardCell::Value, BoardCell::Time, BoardCell::Change},
      "<span class=\"inch\"><img src=\"/i/vide.gif\" width=\"7\" height=\"7\" alt=\"\"></span>",
      PercentInCell::Inside},
     nullptr,
     nullptr},

    // Row 17: name, level, change; level and change each behind one tag. Redesigned: a
    // rank cell first and the percentage in a cell of its own before the change, five
    // cells a line.
    {PageKind::HkHome,
     kHkSite,
     "Exchanges and Clearing - Home",
     {{"HSI", "Hang Seng Index", "HSI"},
      {"HSCEI", "Hang Seng China Enterprises Index", "HSCEI"},
      {"HSCCI", "Hang Seng China-Affiliated Corporations Index", "HSCCI"}},
     kEnglish,
     {"<tr>", "<tr>"},
     {"<td class=\"n\"><a href=\"/eng/stat/index/", ".htm\">"},
     {"<td class=\"v\" align=\"right\"><strong>", "</strong></td>"},
     nullptr,
     "<td class=\"c\" align=\"right\">",
     ChangeWrap::ArrowSpan,
     " ",
     {"<table class=\"mkt\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">\n"
      "<tr><th align=\"left\">Index</th><th align=\"right\">Level</th><th align=\"right\">Change</th></tr>\n",
      {BoardCell::Name, BoardCell::Value, BoardCell::Change},
      "<span class=\"nc\"></span>",
      PercentInCell::After},
     {"<table class=\"mkt\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">\n"
      "<tr><th></th><th align=\"left\">Index</th><th align=\"right\">Level</th><th align=\"right\">%</th>"
      "<th align=\"right\">Change</th></tr>\n",
      {BoardCell::Rank, BoardCell::Name, BoardCell::Value, BoardCell::Percent, BoardCell::Change},
      "<span class=\"nc\"></span>",
      PercentInCell::None},
     nullptr,
     [](const Site& s, int64_t minute) {
       return "<p class=\"note\">" + std::string(s.delayed) + " " + s.updated + ": " + Clock(minute, s.utcOffset) +
              " HKT</p>\n";
     }},
};

const BoardPage& BoardOf(PageKind kind) {
  for (const BoardPage& p : kBoards)
    if (p.kind == kind) return p;
  throw std::logic_error("no index board for this page");
}

// The change cell of a board line, its tag closed.
void BoardChange(Builder& b, const BoardPage& p, const BoardDesign& d, const std::vector<int>& rows, Fixed change,
                 const std::string& percent) {
  b.Add(p.change);
  if (b.ChangeIsEmpty(rows)) {
    b.Add(d.emptyChange);
    b.NoChange(rows);
  } else {
    switch (p.wrap) {
      case ChangeWrap::SignFont: b.Add(std::string("<font color=\"") + SignColour(change) + "\">"); break;
      case ChangeWrap::ArrowSpan: b.Add(std::string("<span class=\"") + Arrow(change) + "\">"); break;
      case ChangeWrap::TrendSpan:
        b.Add(std::string("<span class=\"") + (change.units < 0 ? "baisse" : "hausse") + "\"><img src=\"/i/fl_" +
              Arrow(change) + ".gif\" width=\"7\" height=\"7\" alt=\"\"> ");
        break;
    }
    const char* close = p.wrap == ChangeWrap::SignFont ? "</font>" : "</span>";
    const std::string text = FormatSigned(change, p.style);
    switch (d.percent) {
      case PercentInCell::None:
        b.Change(rows, text);
        b.Add(close);
        break;
      case PercentInCell::Inside:
        b.Change(rows, text + p.separator);
        b.Add(percent + close);
        break;
      case PercentInCell::After:
        b.Change(rows, text);
        b.Add(close + std::string(p.separator) + percent);
        break;
    }
  }
  b.Add("</td>");
}

void BuildBoard(Builder& b, const BoardPage& p) {
  // The catalogue's cell ordinals count the built design's cells: the level is the n-th
  // cell of a line.
  const std::vector<BoardCell>& built = p.built.cells;
  const auto level = std::find(built.begin(), built.end(), BoardCell::Value);
  const auto spots = ByTableRow(p.kind, static_cast<int>(level - built.begin()) + 1, static_cast<int>(built.size()));
  if (!spots.empty() && static_cast<size_t>(spots.rbegin()->first) >= p.entries.size())
    throw std::logic_error("a catalogue row lies beyond its page's table");
  const BoardDesign& d = b.redesign() ? p.redesigned : p.built;
  const Site& s = p.site;
  b.Head(s, p.title);
  b.TablesBeforeQuote(p.kind, s);
  if (p.before) b.Add(p.before(s, b.minute()));
  b.Add(d.table);
  for (size_t k = 0; k < p.entries.size(); ++k) {
    const BoardEntry& e = p.entries[k];
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const Quote q = QuoteAt(IndexInstrument(e.key), b.seed(), b.minute());
    const Fixed change = q.change();
    const std::string percent = "(" + FormatPercent(change, q.previousClose, p.style) + ")";
    b.Add(p.lines[k % 2]);
    for (const BoardCell cell : d.cells) {
      switch (cell) {
        case BoardCell::Watch:
          b.Add(std::string("<td class=\"w\"><input type=\"checkbox\" name=\"w\" value=\"") + e.symbol + "\"></td>");
          break;
        case BoardCell::Flag:
          b.Add("<td class=\"f\"><img src=\"/i/de/idx.gif\" width=\"8\" height=\"8\" alt=\"\"></td>");
          break;
        case BoardCell::Rank: b.Add("<td class=\"i\">" + std::to_string(k + 1) + ".</td>"); break;
        case BoardCell::Arrow:
          b.Add(std::string("<td class=\"ar\"><img src=\"/i/ar_") + Arrow(change) +
                ".gif\" width=\"9\" height=\"9\" alt=\"\"></td>");
          break;
        case BoardCell::Name: b.Add(std::string(p.name[0]) + e.symbol + p.name[1] + e.name + "</a></td>"); break;
        case BoardCell::Time: b.Add(p.time + Clock(b.minute(), s.utcOffset) + "</td>"); break;
        case BoardCell::Value:
          b.Add(p.value[0]);
          b.Value(rows, Format(q.last, p.style));
          b.Add(p.value[1]);
          break;
        case BoardCell::Percent: b.Add("<td class=\"p\" align=\"right\">" + percent + "</td>"); break;
        case BoardCell::Change: BoardChange(b, p, d, rows, change, percent); break;
      }
    }
    b.Add("</tr>\n");
  }
  b.Add("</table>\n");
  if (p.after) b.Add(p.after(s, b.minute()));
  b.Tail(s);
}

// ---- Stock pages -------------------------------------------------------------------

struct PanelText {
  const char* heading;
  const char* labels[7];  // last, previous close, open, high, low, volume, change
  NumberStyle style;
  bool percentInsideFont;
};

// A quote block: label and value cells in pairs, the last trade first and the change
// twelve cells after it. Redesigned (lead >= 0): lead of the other lines first, then the
// last trade, the change straight after it, and the rest.
void QuotePanel(Builder& b, const std::vector<int>& rows, const PanelText& t, const Quote& q, int lead = -1) {
  const Fixed change = q.change();
  const Fixed cells[] = {q.previousClose, q.open, q.high, q.low, {q.volume, 0}};
  std::string others[5];
  for (int i = 0; i < 5; ++i)
    others[i] = std::string("<tr><td class=\"l\">") + t.labels[1 + i] + "</td><td class=\"r\">" +
                Format(cells[i], t.style) + "</td></tr>\n";
  const int before = lead < 0 ? 0 : lead;
  b.Add(std::string("<h3 class=\"ex\">") + t.heading + "</h3>\n"
        "<table class=\"qt\" width=\"100%\" cellpadding=\"3\" cellspacing=\"1\" border=\"0\">\n");
  for (int i = 0; i < before; ++i) b.Add(others[i]);
  b.Add(std::string("<tr><td class=\"l\">") + t.labels[0] + "</td><td class=\"v\"><b>");
  b.Value(rows, Format(q.last, t.style));
  b.Add("</b></td></tr>\n");
  if (lead < 0)
    for (const std::string& line : others) b.Add(line);
  b.Add(std::string("<tr><td class=\"l\">") + t.labels[6] + "</td><td class=\"c\" nowrap>");
  if (b.ChangeIsEmpty(rows)) {
    b.Add("<font color=\"#000000\"></font></td></tr>\n");
    b.NoChange(rows);
  } else {
    b.Add(std::string("<font color=\"") + SignColour(change) + "\">");
    const std::string percent = "(" + FormatPercent(change, q.previousClose, t.style) + ")";
    if (t.percentInsideFont) {
      b.Change(rows, FormatSigned(change, t.style) + " ");
      b.Add(percent + "</font></td></tr>\n");
    } else {
      b.Change(rows, FormatSigned(change, t.style));
      b.Add("</font>&nbsp;" + percent + "</td></tr>\n");
    }
  }
  if (lead >= 0)
    for (int i = before; i < 5; ++i) b.Add(others[i]);
  b.Add("</table>\n");
}

// Rows 1, 3 and 16: one quote page with a Tokyo, a Xetra and a London block at the
// anchor tables of those rows. Redesigned: the n-th block (from 1) behind n more tables
// and with n lines before its last trade.
void BuildQuotes(Builder& b, const std::string& code) {
  static const PanelText kTokyo = {
      "東京証券取引所", {"現在値", "前日終値", "始値", "高値", "安値", "出来高", "前日比"}, kEnglish, true};
  static const PanelText kXetra = {
      "Xetra", {"Letzter Kurs", "Vortag", "Er&ouml;ffnung", "Hoch", "Tief", "Volumen", "Ver&auml;nderung"},
      kGerman, false};
  static const PanelText kLondon = {
      "London Stock Exchange", {"Last", "Previous close", "Open", "High", "Low", "Volume", "Change"},
      kEnglish, false};
  const Site& s = kIntlSite;
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  b.Head(s, "Quote: " + EscapeHtml(code) + " - Money Portal International");
  std::vector<int> rows = RowsServedBy(PageKind::Quotes);
  std::sort(rows.begin(), rows.end(),
            [](int x, int y) { return RowOf(x).anchorOrdinal < RowOf(y).anchorOrdinal; });
  int extra = 0;
  for (size_t n = 0; n < rows.size(); ++n) {
    const int row = rows[n];
    const QuoteSource& r = RowOf(row);
    if (r.valueCellOrdinal != 2 || r.changeCellOrdinal != 12)
      throw std::logic_error("a stock row does not fit the quote block");
    if (b.redesign()) extra += static_cast<int>(n) + RedesignTables(PageKind::Quotes);
    b.TablesBefore(r.anchorOrdinal + extra, s);
    const PanelText& text = row == 1 ? kTokyo : row == 3 ? kXetra : kLondon;
    QuotePanel(b, {row}, text, q, b.redesign() ? static_cast<int>(n) + 1 : -1);
  }
  b.Add("<p class=\"sym\">" + EscapeHtml(code) + " &middot; " + s.updated + " " + Clock(b.minute(), 0) + "</p>\n");
  b.Tail(s);
}

// The trade block's change cell from its arrow image on: the magnitude, unsigned.
void TradeChange(Builder& b, const std::vector<int>& rows, const Quote& q) {
  const Fixed change = q.change();
  if (b.ChangeIsEmpty(rows)) {
    b.Add("<img src=\"/i/spacer.gif\" width=\"10\" height=\"14\" border=\"0\" alt=\"\"> <b></b></td></tr>\n");
    b.NoChange(rows);
    return;
  }
  const bool up = change.units > 0, down = change.units < 0;
  b.Add(std::string("<img src=\"/i/") + (up ? "up_g" : down ? "down_r" : "spacer") +
        ".gif\" width=\"10\" height=\"14\" border=\"0\" alt=\"" + (up ? "Up" : down ? "Down" : "") +
        "\"> <b class=\"" + (up ? "up" : down ? "dn" : "eq") + "\">");
  const Fixed magnitude{change.units < 0 ? -change.units : change.units, change.decimals};
  std::string percent = FormatPercent(magnitude, q.previousClose, kEnglish);
  if (percent[0] == '+') percent.erase(0, 1);
  b.Change(rows, Format(magnitude, kEnglish) + " ");
  b.Add("(" + percent + ")</b></td></tr>\n");
}

// The redesigned trade page: a key-statistics table with a "Last Trade Size" first, then
// the block with its labels in cells and the change straight after the price.
void RedesignedTrade(Builder& b, const std::vector<int>& rows, const std::string& code, const Quote& q) {
  const Site& s = kUsQuoteSite;
  b.TablesBefore(3 + RedesignTables(PageKind::UsTrade) + 1, s);
  b.Add("<table class=\"ks\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\"><tr><th class=\"l\" scope=\"row\">"
        "Last Trade Size:</th><td class=\"d\">" + std::to_string(100 * (1 + q.volume % 9)) + "</td></tr>"
        "<tr><th class=\"l\" scope=\"row\">Avg Vol (3m):</th><td class=\"d\">" +
        Format({q.volume * 11 / 10, 0}, kEnglish) + "</td></tr></table>\n");
  b.Add("<div class=\"ttl\"><h1>" + EscapeHtml(code) + "</h1> <span class=\"x\">(NasdaqGS)</span></div>\n"
        "<table class=\"qt\" width=\"100%\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\">\n"
        "<tr><td class=\"l\" width=\"48%\">Last Trade:</td><td class=\"d\"><big><b>");
  b.Value(rows, Format(q.last, kEnglish));
  b.Add("</b></big></td></tr>\n<tr><td class=\"l\">Change:</td><td class=\"d\">");
  TradeChange(b, rows, q);
  b.Add("<tr><td class=\"l\">Trade Time:</td><td class=\"d\">" + UsClock(b.minute()) +
        " ET</td></tr>\n<tr><td class=\"l\">Prev Close:</td><td class=\"d\">" + Format(q.previousClose, kEnglish) +
        "</td></tr>\n<tr><td class=\"l\">Open:</td><td class=\"d\">" + Format(q.open, kEnglish) +
        "</td></tr>\n<tr><td class=\"l\">Day's Range:</td><td class=\"d\">" + Format(q.low, kEnglish) + " - " +
        Format(q.high, kEnglish) + "</td></tr>\n<tr><td class=\"l\">Volume:</td><td class=\"d\">" +
        Format({q.volume, 0}, kEnglish) + "</td></tr>\n</table>\n");
}

// Row 2: the "Last Trade:" block; the change is the fourth cell after the price, behind
// an arrow image, unsigned.
void BuildUsTrade(Builder& b, const std::string& code) {
  const std::vector<int>& rows = RowsServedBy(PageKind::UsTrade);
  const Site& s = kUsQuoteSite;
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  b.Head(s, EscapeHtml(code) + ": Summary - Finance");
  if (b.redesign()) {
    RedesignedTrade(b, rows, code, q);
    b.Tail(s);
    return;
  }
  for (int i = 0; i < 3; ++i) b.Add(FurnitureTable(s, i, b.minute()));
  b.Add("<div class=\"ttl\"><h1>" + EscapeHtml(code) + "</h1> <span class=\"x\">(NasdaqGS)</span></div>\n"
        "<table class=\"qt\" width=\"100%\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\">\n"
        "<tr><th class=\"l\" scope=\"row\" width=\"48%\">Last Trade:</th><td class=\"d\"><big><b>");
  b.Value(rows, Format(q.last, kEnglish));
  b.Add("</b></big></td></tr>\n<tr><th class=\"l\" scope=\"row\">Trade Time:</th><td class=\"d\">" +
        UsClock(b.minute()) + " ET</td></tr>\n<tr><th class=\"l\" scope=\"row\">Prev Close:</th><td class=\"d\">" +
        Format(q.previousClose, kEnglish) + "</td></tr>\n<tr><th class=\"l\" scope=\"row\">Open:</th>"
        "<td class=\"d\">" + Format(q.open, kEnglish) + "</td></tr>\n"
        "<tr><th class=\"l\" scope=\"row\">Change:</th><td class=\"d\">");
  TradeChange(b, rows, q);
  b.Add("<tr><th class=\"l\" scope=\"row\">Day's Range:</th><td class=\"d\">" + Format(q.low, kEnglish) +
        " - " + Format(q.high, kEnglish) + "</td></tr>\n<tr><th class=\"l\" scope=\"row\">Volume:</th>"
        "<td class=\"d\">" + Format({q.volume, 0}, kEnglish) + "</td></tr>\n</table>\n");
  b.Tail(s);
}

// ---- Rate pages --------------------------------------------------------------------

// The currencies of a rate table: the catalogue rows' own where they sit, the pool's
// first unused ones elsewhere.
std::vector<std::string> RateLines(const std::map<int, std::vector<int>>& spots,
                                   std::initializer_list<const char*> pool, size_t extra) {
  const size_t lines = (spots.empty() ? 0 : static_cast<size_t>(spots.rbegin()->first) + 1) + extra;
  std::vector<std::string> out(lines);
  std::set<std::string> used;
  for (const auto& [k, rows] : spots) {
    out[static_cast<size_t>(k)] = CurrencyOfRow(rows.front());
    used.insert(out[static_cast<size_t>(k)]);
  }
  auto next = pool.begin();
  for (std::string& line : out) {
    if (!line.empty()) continue;
    while (next != pool.end() && used.count(*next)) ++next;
    if (next == pool.end()) throw std::logic_error("rate table ran out of currencies");
    line = *next++;
    used.insert(line);
  }
  return out;
}

int JpDecimals(double v) { return v >= 10 ? 2 : v >= 1 ? 3 : v >= 0.01 ? 4 : 5; }

// Rows 18-22 and 31-43: yen per unit, three cells a line (currency, rate, change).
// Redesigned: the code in a cell first and the change before the rate, four a line.
void BuildJpRates(Builder& b, PageKind kind) {
  const auto spots = ByTableRow(kind, 2, 3);
  const char* region = kind == PageKind::JpRatesMajor ? "主要通貨"
                       : kind == PageKind::JpRatesAsia ? "アジア・オセアニア"
                                                       : "南北アメリカ";
  const std::vector<std::string> lines =
      kind == PageKind::JpRatesMajor
          ? RateLines(spots, {"CHF", "USD", "CAD", "AUD", "GBP", "NZD", "HKD", "SGD", "SEK", "NOK",
                              "CNY", "DKK", "ZAR", "MXN", "EUR", "KRW", "THB", "TWD", "INR"}, 2)
      : kind == PageKind::JpRatesAsia
          ? RateLines(spots, {"PHP", "LKR", "MOP", "BND", "CNY"}, 2)
          : RateLines(spots, {"USD", "BRL", "MXN", "ARS", "CLP"}, 3);
  const Site& s = kJpSite;
  b.Head(s, std::string("外国為替 ") + region + " - マネー ポータル");
  b.TablesBeforeQuote(kind, s);
  b.Add(std::string("<h2 class=\"sec\">") + region + " <span class=\"t\">(" + Clock(b.minute(), 9) +
        " 現在)</span></h2>\n<table class=\"rt\" width=\"100%\" cellpadding=\"2\" cellspacing=\"1\" border=\"0\">\n" +
        (b.redesign() ? "<tr><th></th><th align=\"left\">通貨</th><th align=\"right\">前日比</th>"
                        "<th align=\"right\">円/通貨</th></tr>\n"
                      : "<tr><th align=\"left\">通貨</th><th align=\"right\">円/通貨</th>"
                        "<th align=\"right\">前日比</th></tr>\n"));
  const double yen = UsdValue("JPY", b.seed(), b.minute());
  const double yenOpen = UsdValueAtOpen("JPY", b.seed(), b.minute());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = UsdValue(c, b.seed(), b.minute()) / yen;
    const int d = JpDecimals(v);
    const Fixed value = ToFixed(v, d);
    const Fixed open = ToFixed(UsdValueAtOpen(c, b.seed(), b.minute()) / yenOpen, d);
    const Fixed change{value.units - open.units, d};
    const std::string changeCell = std::string("<td class=\"r\"><font color=\"") + SignColour(change) + "\">" +
                                   FormatSigned(change, kEnglish) + "</font></td>";
    if (b.redesign()) {
      b.Add("<tr><td class=\"k\">" + c + "</td><td class=\"n\">" + NamesOf(c).japanese + "</td>" + changeCell +
            "<td class=\"r\"><span class=\"v\">");
      b.Value(At(spots, static_cast<int>(k)), Format(value, kEnglish));
      b.Add("</span></td></tr>\n");
      continue;
    }
    b.Add(std::string("<tr><td class=\"n\">") + NamesOf(c).japanese + " (" + c + ")</td><td class=\"r\">");
    b.Value(At(spots, static_cast<int>(k)), Format(value, kEnglish));
    b.Add("</td>" + changeCell + "</tr>\n");
  }
  b.Add("</table>\n<p class=\"note\">TTM: 仲値。" + std::string(s.delayed) + "</p>\n");
  b.Tail(s);
}

// Rows 23-27: dollars per unit, three cells a line (currency, in US$, per US$).
// Redesigned: the code in a cell first and per US$ before in US$, four a line.
void BuildUsRates(Builder& b, PageKind kind) {
  const auto spots = ByTableRow(kind, 2, 3);
  const bool asia = kind == PageKind::UsRatesAsia;
  const std::vector<std::string> lines =
      asia ? RateLines(spots, {"AUD", "CNY", "HKD", "INR", "IDR", "JPY", "KRW", "MYR", "NZD", "PHP", "PKR",
                               "SGD", "LKR", "TWD", "THB", "VND"}, 2)
           : RateLines(spots, {"CAD", "EUR", "GBP", "JPY", "MXN", "CHF", "CNY", "AUD", "SEK", "NOK", "DKK", "HKD",
                              "NZD", "ZAR"}, 2);
  const Site& s = kUsSite;
  b.Head(s, std::string("Currency Exchange Rates: ") + (asia ? "Asia/Pacific" : "Major Currencies") +
                " - Money Portal");
  b.TablesBeforeQuote(kind, s);
  b.Add(std::string("<table class=\"rates\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">\n") +
        (b.redesign() ? "<tr><th></th><th align=\"left\">Currency</th><th align=\"right\">Per US$</th>"
                        "<th align=\"right\">In US$</th></tr>\n"
                      : "<tr><th align=\"left\">Currency</th><th align=\"right\">In US$</th>"
                        "<th align=\"right\">Per US$</th></tr>\n"));
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = UsdValue(c, b.seed(), b.minute());
    const double per = 1 / v;
    const std::string name = std::string("<td class=\"cn\"><a href=\"/investor/market/exchangerates.asp?From=") + c +
                             "\">" + NamesOf(c).english + "</a></td>";
    const std::string perCell = "<td class=\"r\">" + Format(ToFixed(per, per >= 100 ? 2 : 4), kEnglish) + "</td>";
    if (b.redesign()) {
      b.Add("<tr><td class=\"k\">" + c + "</td>" + name + perCell + "<td class=\"r\"><font face=\"Verdana\">");
      b.Value(At(spots, static_cast<int>(k)), Format(ToFixed(v, v >= 1 ? 4 : 5), kEnglish));
      b.Add("</font></td></tr>\n");
      continue;
    }
    b.Add("<tr>" + name + "<td class=\"r\"><font face=\"Verdana\">");
    b.Value(At(spots, static_cast<int>(k)), Format(ToFixed(v, v >= 1 ? 4 : 5), kEnglish));
    b.Add("</font></td>" + perCell + "</tr>\n");
  }
  b.Add("</table>\n");
  b.Tail(s);
}

// Rows 28-30: EUR/xxx, nine cells a line (flag, pair, bid, ask, change, %, high, low, time).
// Redesigned: ask before bid and the spread after it, ten cells a line.
void BuildFxOverview(Builder& b) {
  const auto spots = ByTableRow(PageKind::FxOverview, 3, 9);
  const std::vector<std::string> lines =
      RateLines(spots, {"AUD", "CAD", "CHF", "CNY", "CZK", "DKK", "GBP", "HKD", "HUF", "JPY", "NOK", "NZD",
                        "PLN", "SEK", "USD", "ZAR"}, 1);
  const Site& s = kFxSite;
  b.Head(s, "Kurs&uuml;bersicht EUR");
  b.TablesBeforeQuote(PageKind::FxOverview, s);
  b.Add(b.redesign()
            ? "<table class=\"ov\" width=\"450\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\">\n"
              "<tr><th></th><th align=\"left\">Paar</th><th>Brief</th><th>Geld</th><th>Spread</th><th>+/-</th>"
              "<th>%</th><th>Hoch</th><th>Tief</th><th>Zeit</th></tr>\n"
            : "<table class=\"ov\" width=\"450\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\">\n"
              "<tr><th></th><th align=\"left\">Paar</th><th>Geld</th><th>Brief</th><th>+/-</th><th>%</th>"
              "<th>Hoch</th><th>Tief</th><th>Zeit</th></tr>\n");
  const double euro = UsdValue("EUR", b.seed(), b.minute());
  const double euroOpen = UsdValueAtOpen("EUR", b.seed(), b.minute());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = euro / UsdValue(c, b.seed(), b.minute());
    const double o = euroOpen / UsdValueAtOpen(c, b.seed(), b.minute());
    const int d = v >= 100 ? 2 : 4;
    const Fixed bid = ToFixed(v, d), open = ToFixed(o, d);
    const Fixed ask{bid.units + 3, d}, change{bid.units - open.units, d};
    const Fixed high = ToFixed(std::max(v, o) * 1.0012, d), low = ToFixed(std::min(v, o) * 0.9988, d);
    std::string flag = c.substr(0, 2);
    for (char& ch : flag) ch = static_cast<char>(ch | 0x20);
    b.Add(std::string("<tr class=\"") + (k % 2 ? "e" : "o") + "\"><td class=\"f\"><img src=\"/flags/" + flag +
          ".gif\" width=\"18\" height=\"12\" alt=\"" + c + "\"></td><td class=\"p\"><a href=\"/chart.asp?s=EUR" +
          c + "\" target=\"_blank\">EUR/" + c + "</a></td>" +
          (b.redesign() ? "<td class=\"a\">" + Format(ask, kPlainPoint) + "</td>" : "") + "<td class=\"b\">");
    b.Value(At(spots, static_cast<int>(k)), Format(bid, kPlainPoint));
    b.Add("</td>" +
          (b.redesign() ? "<td class=\"s\">" + std::to_string(ask.units - bid.units) + "</td>"
                        : "<td class=\"a\">" + Format(ask, kPlainPoint) + "</td>") +
          "<td class=\"c\"><font color=\"" +
          SignColour(change) + "\">" + FormatSigned(change, kPlainPoint) + "</font></td><td class=\"c\">" +
          FormatPercent(change, open, kPlainPoint) + "</td><td>" + Format(high, kPlainPoint) + "</td><td>" +
          Format(low, kPlainPoint) + "</td><td>" + Clock(b.minute(), 1) + "</td></tr>\n");
  }
  b.Add("</table>\n");
  b.Tail(s);
}

// Rows 44-45: kroner per unit, eight cells a line, the fixing last. Redesigned: the
// date in a cell before the fixing, nine a line.
void BuildDkFixing(Builder& b) {
  const auto spots = ByTableRow(PageKind::DkFixing, 8, 8);
  const std::vector<std::string> lines = RateLines(
      spots, {"AUD", "BGN", "BRL", "CAD", "CHF", "CNY", "CZK", "EEK", "GBP", "HKD", "HUF", "ISK", "JPY",
              "KRW", "LTL", "LVL", "MXN", "NOK", "NZD", "PLN", "SEK", "SGD", "THB", "TRY", "ZAR"}, 1);
  const Site& s = kDkSite;
  b.Head(s, "Valutakurser - Fixingliste");
  b.TablesBeforeQuote(PageKind::DkFixing, s);
  b.Add(std::string("<table class=\"fix\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\" border=\"0\">\n"
                    "<tr><th></th><th align=\"left\">Valuta</th><th>Kode</th><th>Enhed</th><th>K&oslash;b</th>"
                    "<th>Salg</th><th>&AElig;ndring</th>") +
        (b.redesign() ? "<th>Dato</th>" : "") + "<th>Fixing</th></tr>\n");
  const double krone = UsdValue("DKK", b.seed(), b.minute());
  const double kroneOpen = UsdValueAtOpen("DKK", b.seed(), b.minute());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    const double v = UsdValue(c, b.seed(), b.minute()) / krone;
    const Fixed fixing = ToFixed(v, 4);
    const Fixed open = ToFixed(UsdValueAtOpen(c, b.seed(), b.minute()) / kroneOpen, 4);
    const Fixed change{fixing.units - open.units, 4};
    std::string flag = c.substr(0, 2);
    for (char& ch : flag) ch = static_cast<char>(ch | 0x20);
    b.Add(std::string("<tr><td><img src=\"/gfx/flag_") + flag + ".gif\" width=\"16\" height=\"11\" alt=\"\"></td>"
          "<td class=\"tal\">" + NamesOf(c).danish + "</td><td>" + c + "</td><td>1</td><td class=\"tar\">" +
          Format(ToFixed(v * 0.985, 4), kCommaDecimal) + "</td><td class=\"tar\">" +
          Format(ToFixed(v * 1.015, 4), kCommaDecimal) + "</td><td class=\"tar\">" +
          FormatSigned(change, kCommaDecimal) + "</td>" +
          (b.redesign() ? "<td class=\"d\">" + FixingDate(b.minute()) + "</td>" : "") + "<td class=\"tar\">");
    b.Value(At(spots, static_cast<int>(k)), Format(fixing, kCommaDecimal));
    b.Add("</td></tr>\n");
  }
  b.Add("</table>\n");
  b.Tail(s);
}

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

bool IsCut(const Route& route, const SiteConfig& config) {
  return std::any_of(config.incompleteRows.begin(), config.incompleteRows.end(),
                     [&](int row) { return row >= 1 && row < kCatalogueRows && IsAddressOf(row, route); });
}

}  // namespace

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
  static const std::vector<std::string> kPatterns = [] {
    std::vector<std::string> patterns;
    for (const RouteEntry& e : kRouteEntries) patterns.push_back(PatternOf(e));
    return patterns;
  }();
  target = target.substr(0, target.find('#'));
  for (size_t i = 0; i < std::size(kRouteEntries); ++i) {
    const RouteEntry& e = kRouteEntries[i];
    const std::string& pattern = kPatterns[i];
    if (e.byCode ? target.substr(0, pattern.size()) == pattern : target == pattern)
      return Route{e.kind, e.byCode ? PercentDecode(target.substr(pattern.size())) : ""};
  }
  return std::nullopt;
}

std::string RowTarget(int row, std::string_view code) {
  if (row < 1 || row >= kCatalogueRows) throw std::out_of_range("no catalogue row " + std::to_string(row));
  std::string target = TargetOfAddress(Narrow(RowOf(row).url));
  if (row <= 3) target += PercentEncode(code);
  return target;
}

const std::vector<int>& RowsServedBy(PageKind kind) {
  static const std::map<PageKind, std::vector<int>> kServed = [] {
    std::map<PageKind, std::vector<int>> served;
    for (int row = 1; row < kCatalogueRows; ++row) {
      const std::optional<Route> route = RouteTarget(RowTarget(row, ""));
      if (!route) throw std::logic_error("catalogue row " + std::to_string(row) + " has no page");
      served[route->kind].push_back(row);
    }
    return served;
  }();
  return kServed.at(kind);
}

Page BuildPage(const Route& route, int64_t minute, const SiteConfig& config) {
  Builder b(route, minute, config);
  if (config.modern) {
    BuildModern(b, route);
  } else {
    switch (route.kind) {
      case PageKind::Quotes: BuildQuotes(b, route.code); break;
      case PageKind::UsTrade: BuildUsTrade(b, route.code); break;
      case PageKind::UsIndexDetail: BuildUsIndexDetail(b, route.code); break;
      case PageKind::JpLeading:
      case PageKind::DeLeading:
      case PageKind::FrHome:
      case PageKind::HkHome: BuildBoard(b, BoardOf(route.kind)); break;
      case PageKind::JpRatesMajor:
      case PageKind::JpRatesAsia:
      case PageKind::JpRatesAmericas: BuildJpRates(b, route.kind); break;
      case PageKind::UsRatesAsia:
      case PageKind::UsRatesMajor: BuildUsRates(b, route.kind); break;
      case PageKind::FxOverview: BuildFxOverview(b); break;
      case PageKind::DkFixing: BuildDkFixing(b); break;
    }
  }
  Page page{std::move(b.html), std::move(b.planted), true};
  if (IsCut(route, config)) CutBeforeFirstNumber(page);
  return page;
}

void CutBeforeFirstNumber(Page& page) {
  size_t first = page.html.size();
  for (const auto& [row, numbers] : page.planted) first = std::min(first, numbers.valueOffset);
  page.html.resize(first);
  page.complete = false;
}

RowReport PlantedFor(int row, std::string_view code, int64_t minute, const SiteConfig& config) {
  const std::string target = RowTarget(row, code);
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

}  // namespace

std::string PlantedJson(int row, std::string_view code, int64_t minute, const SiteConfig& config) {
  const RowReport report = PlantedFor(row, code, minute, config);
  return "{\"row\":" + std::to_string(row) + ",\"code\":" + JsonString(row <= 3 ? code : "") +
         ",\"minute\":" + std::to_string(minute) + ",\"path\":" + JsonString(report.target) +
         ",\"complete\":" + (report.complete ? "true" : "false") +
         ",\"value\":" + JsonString(report.numbers.value) + ",\"change\":" +
         (report.numbers.change ? JsonString(*report.numbers.change) : "null") +
         (config.modern ? ",\"modern\":true}" : config.redesign ? ",\"redesign\":true}" : "}");
}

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
    const std::string_view piece = kPieces[(x >> 33) % std::size(kPieces)];
    if (out.size() + piece.size() > size) break;
    out += piece;
  }
  out.append(size - out.size(), ' ');
  return out;
}

}  // namespace quote_server
