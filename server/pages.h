// The stand-in quote sites' pages: which page a request target asks for, the page's
// HTML with every catalogue row's recipe landing on a planted number, and the record of
// what was planted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quote_server {

// One page layout each; the catalogue rows they serve are in RowsServedBy.
enum class PageKind {
  Quotes,          // /investor/quotes/quotes.asp?Symbol=…: rows 1, 3 and 16 for any code
  UsTrade,         // /q?s=…: row 2, the "Last Trade" block
  UsIndexDetail,   // /scripts/webquote.dll?iPage=qd&Symbol=…: rows 10-12
  JpLeading,       // /investor/market/leading.asp?: rows 4-9
  DeLeading,       // /investor/market/leading.asp: rows 13-14
  FrHome,          // /: row 15
  HkHome,          // /index.htm: row 17
  JpRatesMajor,    // rates.asp?Region=0&Compare=7: rows 18-21
  JpRatesAsia,     // rates.asp?Region=4&Compare=7: rows 22, 31-42
  JpRatesAmericas, // rates.asp?Region=2&Compare=7: row 43
  UsRatesAsia,     // rates.asp?Region=4&Compare=1: rows 23, 25, 27
  UsRatesMajor,    // rates.asp?Region=0&Compare=1: rows 24, 26
  FxOverview,      // /QuoteOverview.asp?…: rows 28-30
  DkFixing,        // /DK?…: rows 44-45
};

// A page: its layout and, for the pages that quote any code, the code (percent-decoded).
struct Route {
  PageKind kind;
  std::string code;
  bool operator==(const Route&) const = default;
};

// Server-wide choices that change pages.
struct SiteConfig {
  uint64_t seed = 1;
  std::set<int> incompleteRows;   // the pages these rows fetch are cut before their first number
  std::set<int> emptyChangeRows;  // these rows' change cells are left empty (the change reads "-")
  bool redesign = false;          // every layout rebuilt so that no built-in recipe lands on its number
  bool modern = false;            // every layout in the shapes of today's pages (markup and script data,
                                  // read by text recipes); takes precedence over redesign
  int modernVersion = 1;          // with modern: which release of those pages, 1..kModernVersions
};

// The releases of the modern pages. 1 is the first; each later one changes the pages as a
// site's next release does (see pages_modern.cpp), and the last drops some rows' numbers.
constexpr int kModernVersions = 5;

// A text recipe's anchor: its text (UTF-8) and which occurrence of it, counted from the
// top of the body, the number follows; and the parts of an anchor that names the number
// by what the site keeps from release to release.
//
// The parts are walked so: the first is found at its partOccurrence-th occurrence from
// the top (every start counted); each later part at its first occurrence that begins at
// or after the end of the part before, no more than 512 bytes after that end; the number
// starts at the first digit after the last part's end, with at most 64 bytes other than
// whitespace (space, tab, CR, LF) between (a '+', '-' or U+2212 right before that digit
// belongs to the number). A part or digit not found there: no number.
struct TextAnchorOf {
  std::string text;     // empty: none
  int occurrence = 0;
  std::vector<std::string> parts;  // modern pages: first a stable name, last the markup before the number
  int partOccurrence = 0;          // of parts[0]; 1 where the name is unique
};
constexpr size_t kPartReachMax = 512;   // bytes from a part's end to the start of the next
constexpr size_t kPartNumberLeadMax = 64;  // bytes but whitespace from the last part to the number

// What a row's recipe cuts from a page, before the digit cap.
// On a modern page the texts are those the text kind cuts: U+2212 as "-", every grouping
// space as U+00A0 (C2 A0), a '%' after the change kept; the offsets are where the number
// (its sign included) starts.
struct PlantedNumbers {
  std::string value;
  std::optional<std::string> change;  // none for rate rows; "-" for an empty change cell
  size_t valueOffset = 0;             // where the value starts in the page
  size_t changeOffset = 0;            // where the change starts, when the change cell is not empty
  TextAnchorOf valueAnchor, changeAnchor;  // modern pages: the anchors the page put before them
  bool gone = false;  // the last modern release: the row's numbers are not on the page (nothing above is set)
};

struct Page {
  std::string html;
  std::map<int, PlantedNumbers> planted;  // every catalogue row whose recipe lands on it
  bool complete = true;                   // false: cut before the first number
};

// The page a request target (path and query, no host, no fragment) asks for.
std::optional<Route> RouteTarget(std::string_view target);

// The request target of a catalogue row (1..45): its address without host and fragment,
// followed for the stock rows 1-3 by the code as the plug-in encodes it.
std::string RowTarget(int row, std::string_view code);
// The plug-in's encoding of a stock code: every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view text);
// Text as page text, for a code on a page and the server's own answers: no markup, no
// '>' to count, never the trade label (a space is &nbsp;), control bytes as '?'.
std::string EscapeHtml(std::string_view text);
std::string PercentDecode(std::string_view text);

// The catalogue rows whose recipe lands on pages of a kind.
const std::vector<int>& RowsServedBy(PageKind kind);

Page BuildPage(const Route& route, int64_t minute, const SiteConfig& config);
// Cuts the page just before its first planted number, so that no recipe completes on it.
void CutBeforeFirstNumber(Page& page);

// What row (with code, for rows 1-3) reads at minute, and whether its page is whole.
struct RowReport {
  std::string target;
  PlantedNumbers numbers;
  bool complete;
};
RowReport PlantedFor(int row, std::string_view code, int64_t minute, const SiteConfig& config);
// The one-line JSON record of PlantedFor; it ends with "redesign":true for a redesigned page,
// "modern":true for a modern one of release 1. A later release's record gives each number's
// anchor too and ends with "modern":N; a row whose numbers are gone has "gone":true in
// place of value, change and anchors.
std::string PlantedJson(int row, std::string_view code, int64_t minute, const SiteConfig& config);

// Page furniture of exactly size bytes that holds no "<table", no "<td" (in any case) and
// no "Last T": appended to a page, it completes no recipe in any later chunk.
std::string Padding(size_t size, uint64_t salt = 0);

}  // namespace quote_server
