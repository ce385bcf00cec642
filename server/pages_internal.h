// The page families' shared parts, for pages*.cpp alone: catalogue access, clocks and
// colours, the sites and their furniture, the page under construction, and what the
// modern pages take from the classic ones (index boards, rate lines).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "market.h"
#include "model/catalogue_table.h"
#include "pages.h"

namespace quote_server::page_parts {

// ---- Catalogue access (pages.cpp) --------------------------------------------------

QuoteSource RowOf(int row);
// The currency code a rate row names in its title ("USD").
std::string CurrencyOfRow(int row);
// Whether a row's own address is this page: a stock row fetches its kind's page for
// every code, any other row one page.
bool IsAddressOf(int row, const Route& route);
// The rows of a page kind grouped by the table row their value sits in, for a table whose
// rows have cellsPerRow cells and the value in cell firstCell of the first row.
std::map<int, std::vector<int>> ByTableRow(PageKind kind, int firstCell, int cellsPerRow);
int AnchorOf(PageKind kind);

// ---- Text helpers (pages.cpp) ------------------------------------------------------

std::string Clock(int64_t minute, int utcOffsetHours);
std::string UsClock(int64_t minute);
// The day of a minute as the Danish list prints it: 15-01-2025.
std::string FixingDate(int64_t minute);

constexpr NumberStyle kPlainPoint{0, '.'};  // the currency overview: 1.3190, 155.91

const char* SignColour(Fixed change);
const char* Arrow(Fixed change);

// ---- Sites and their furniture (pages.cpp) -----------------------------------------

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

extern const Site kJpSite, kUsSite, kDeSite, kIntlSite, kUsQuoteSite, kFrSite, kHkSite, kFxSite, kDkSite;

// The n-th piece of a site's page furniture: exactly one table each, so that a page
// reaches its anchor table by counting them.
std::string FurnitureTable(const Site& s, int n, int64_t minute);
int CountTables(std::string_view html);

// The redesign's tables more before a layout's quote table (see pages_classic.cpp).
inline int RedesignTables(PageKind kind) { return static_cast<int>(kind) + 1; }

// ---- The page under construction ---------------------------------------------------

class Builder {
 public:
  Builder(const Route& route, int64_t minute, const SiteConfig& config)
      : minute_(minute), seed_(config.seed), redesign_(config.redesign && !config.modern),
        version_(config.modern ? config.modernVersion : 0) {
    for (int row : config.emptyChangeRows)
      if (row >= 1 && row <= 17 && IsAddressOf(row, route)) emptyChange_.insert(row);
  }

  std::string html;
  std::map<int, PlantedNumbers> planted;

  int64_t minute() const { return minute_; }
  uint64_t seed() const { return seed_; }
  bool redesign() const { return redesign_; }
  int version() const { return version_; }  // of a modern page; 0 for the others

  // Pretty printing: lineBreak goes between every '>' and a '<' that follows it, and
  // numberGap between an anchor that ends a tag and the number. Both empty: text as given.
  std::string lineBreak, numberGap;

  // The numbers planted through Text so far: anchor, lead and number as printed.
  struct Placed {
    std::string anchor, lead, printed;
  };
  std::vector<Placed> placed;
  // Modern pages: markup written at the top of the page's main part (the day before).
  std::string preface;

  // Rows whose numbers the page leaves out: Gone says whether a number of these rows is
  // to be left out, MarkGone records that it was.
  std::set<int> goneRows;
  bool Gone(const std::vector<int>& rows) const {
    return std::any_of(rows.begin(), rows.end(), [&](int row) { return goneRows.count(row) > 0; });
  }
  void MarkGone(const std::vector<int>& rows) {
    for (int row : rows) {
      planted[row] = PlantedNumbers{};
      planted[row].gone = true;
    }
  }

  void Add(std::string_view text) {
    if (lineBreak.empty()) {
      html += text;
      return;
    }
    for (const char c : text) {
      if (c == '<' && !html.empty() && html.back() == '>') html += lineBreak;
      html += c;
    }
  }

  void Head(const Site& s, const std::string& title);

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

  void Tail(const Site& s);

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
  // parts: the anchor that names the number (see TextAnchorOf); its first part is counted
  // here, at its last start before the number.
  void Text(const std::vector<int>& rows, bool isChange, std::string_view anchor, std::string_view lead,
            const std::string& printed, std::vector<std::string> parts = {}) {
    Add(anchor);
    TextAnchorOf a;
    a.text = std::string(anchor);
    a.occurrence = Occurrences(anchor);
    if (!anchor.empty() && anchor.back() == '>') html += numberGap;
    html += lead;
    if (!parts.empty()) a.partOccurrence = Occurrences(parts.front());
    a.parts = std::move(parts);
    placed.push_back({std::string(anchor), std::string(lead), printed});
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
  static std::string SlotText(std::string_view printed);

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
  int version_;
  std::set<int> emptyChange_;
  int furniture_ = 0;
};

// The rows at line k of a table's spots, or none.
const std::vector<int>& At(const std::map<int, std::vector<int>>& spots, int k);

// ---- Index boards and rate lines (pages_classic.cpp) -------------------------------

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

const BoardPage& BoardOf(PageKind kind);
// The display name of an index code on the quote detail page, else the code as page text.
std::string DisplayName(const std::string& code);

// The currencies of a rate table: the catalogue rows' own where they sit, the pool's
// first unused ones elsewhere.
std::vector<std::string> RateLines(const std::map<int, std::vector<int>>& spots,
                                   std::initializer_list<const char*> pool, size_t extra);
int JpDecimals(double v);

// ---- The families ------------------------------------------------------------------

// The classic tables and their redesign (pages_classic.cpp).
void BuildClassic(Builder& b, const Route& route);
// The shapes of today's pages, in the release the builder's version names (pages_modern.cpp).
void BuildModern(Builder& b, const Route& route, const SiteConfig& config);

}  // namespace quote_server::page_parts
