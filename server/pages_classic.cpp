// The classic pages: the old table layouts of the nine sites, and the redesign of every
// one (the same numbers in a new structure).
#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "pages_internal.h"

namespace quote_server::page_parts {

namespace {

// ---- The redesign ------------------------------------------------------------------
//
// A redesigned page holds the same numbers in a new structure: more furniture before the
// quote table, a different number for every layout (and for every block of the stock
// page), and lines whose cells are reordered or joined by new ones, so that the rows of
// one page move by different amounts. No built-in recipe lands on its number there, no
// new anchor alone mends a row, and no one shift of an ordinal mends all rows of a page;
// the recipe tool's find gives each row its new recipe.

// ---- The index detail page ---------------------------------------------------------

struct IndexName {
  // The code is compared byte for byte with the requested code in DisplayName, so the match is
  // case-sensitive and the leading $ belongs to it.
  const char* code;
  // Already page text, with its ampersand as an entity, because DisplayName hands it back without
  // passing it through EscapeHtml. A name added here must come escaped and must hold no '>', which
  // would move the level behind a different number of tag ends.
  const char* name;
};
// Codes not listed here still get a page: DisplayName falls back to the escaped code itself, so
// this table affects the heading and title, not the numbers.
constexpr IndexName kIndexNames[] = {
    {"$INDU", "Dow Jones Industrial Average"}, {"$COMPX", "NASDAQ Composite Index"},
    {"$INX", "S&amp;P 500 Index"},             {"$GB:FTSE", "FTSE 100 Index"},
};

// The right-hand half of the quote detail: the day's other levels.
std::string DetailLevels(const Quote& q) {
  // The closing tags at the end finish more than this function opens: first its own inner table
  // and cell, then the row and the outer qd table that the caller opened. It therefore has to be
  // the last piece of the detail in both designs, and a caller must have closed its left-hand cell
  // before adding it.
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
  // The heading table nested in the left half brings cells of its own, so the level moves.
  // Counting from the outer table the cells are qdl, qn, qsym and qlast, which puts the level in
  // the fourth cell, where the built page has it in the first.
  b.Add("<table class=\"qd\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>\n"
        "<td class=\"qdl\" valign=\"top\"><table class=\"qh\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">"
        "<tr><td class=\"qn\"><h1 class=\"qn\">" + name + "</h1></td><td class=\"qsym\">" + EscapeHtml(code) +
        "</td></tr>\n<tr><td class=\"qlast\" colspan=\"2\">&nbsp;<b>");
  // The level goes out through Value and not Add, since it must be both in the page and in the
  // record of planted numbers for these rows. Writing it with Add would leave the rows without a
  // recorded value.
  b.Value(rows, Format(q.last, kEnglish));
  b.Add("</b></td></tr>\n<tr><td class=\"qtime\">" + UsClock(b.minute()) + " ET</td><td class=\"qchg\">");
  // With an empty change the font tag pair stays in the cell and just its text is missing, so the
  // cell keeps its shape. The percentage is dropped along with the change, and NoChange records
  // the empty cell for the rows.
  if (b.ChangeIsEmpty(rows)) {
    b.Add("<font color=\"#000000\"></font>");
    b.NoChange(rows);
  } else {
    b.Add(std::string("<font color=\"") + SignColour(change) + "\">");
    // The blank is handed over as part of the change because the percentage follows in the same
    // run of text with no tag between them. Where a closing tag comes straight after the change,
    // as in the Xetra block of QuotePanel, the change is passed without it.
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
  // Code, seed and minute are what select the quote. Level, change and the other levels below come
  // from this one quote, so they agree with each other on the page.
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  const Fixed change = q.change();
  // The name is ready for markup, while the raw code is not and goes through EscapeHtml wherever
  // it is written below.
  const std::string name = DisplayName(code);
  b.Head(s, name + " - Quote Detail - Money Portal");
  b.TablesBeforeQuote(PageKind::UsIndexDetail, s);
  // The branch comes after Head and TablesBeforeQuote, which both designs share. It must close the
  // page with its own Tail before returning, as the code below would otherwise add a second quote
  // table.
  if (b.redesign()) {
    RedesignedIndexDetail(b, rows, code, name, q);
    b.Tail(s);
    return;
  }
  // The tag ends between the opening of the first cell and the level are div, h1, its end, span,
  // its end, the div's end, the qlast div and b: eight in all. Adding or removing a tag in this
  // string changes that count and makes the recipe miss the level.
  b.Add("<table class=\"qd\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\"><tr>\n"
        "<td class=\"qdl\" valign=\"top\"><div class=\"qhd\"><h1 class=\"qn\">" + name +
        "</h1><span class=\"qsym\">" + EscapeHtml(code) + "</span></div><div class=\"qlast\">&nbsp;<b>");
  b.Value(rows, Format(q.last, kEnglish));
  // The ends of b and of the qlast div and the start of the qchg div make the three tag ends
  // between level and change; the font tag then opens around the change. The time is written after
  // the change here so that it adds nothing to that count.
  b.Add("</b></div><div class=\"qchg\">");
  if (b.ChangeIsEmpty(rows)) {
    // Both branches close the qchg div themselves, so the time block that follows starts at the
    // same depth either way.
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
// BuildBoard writes any of them (the types are in pages_internal.h).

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
       // A heading and no table: it is written between the furniture tables and the board, so a
       // table here would push the board to a later table ordinal. The clock is shown in the
       // site's own offset from UTC.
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
       // The zone label is fixed text while the time is worked out from the site's offset, so a
       // change to that offset needs the label changed with it.
       return "<p class=\"note\">" + std::string(s.delayed) + " " + s.updated + ": " + Clock(minute, s.utcOffset) +
              " HKT</p>\n";
     }},
};

}  // namespace

// The reference points into the static kBoards array, so it stays valid for the whole run and the
// caller must not copy or free anything. A kind without a board is a mistake in the calling code
// and throws; BuildClassic passes just the four board kinds.
const BoardPage& BoardOf(PageKind kind) {
  for (const BoardPage& p : kBoards)
    if (p.kind == kind) return p;
  throw std::logic_error("no index board for this page");
}

namespace {

// The change cell of a board line, its tag closed.
void BoardChange(Builder& b, const BoardPage& p, const BoardDesign& d, const std::vector<int>& rows, Fixed change,
                 const std::string& percent) {
  // The page's change string opens the cell, and the cell end at the bottom of the function closes
  // it whichever branch ran.
  b.Add(p.change);
  // The design's own emptyChange text stands in for wrapper and change together, so neither the
  // switch on wrap nor the one on percent runs. A Percent cell elsewhere in the line is still
  // filled, because BuildBoard writes it without asking whether the change is empty.
  if (b.ChangeIsEmpty(rows)) {
    b.Add(d.emptyChange);
    b.NoChange(rows);
  } else {
    // This switch only opens the wrapper; the matching end tag is chosen separately below. A new
    // kind of wrap has to be added in both places or its tag is left open or closed wrongly.
    switch (p.wrap) {
      case ChangeWrap::SignFont: b.Add(std::string("<font color=\"") + SignColour(change) + "\">"); break;
      case ChangeWrap::ArrowSpan: b.Add(std::string("<span class=\"") + Arrow(change) + "\">"); break;
      // Here the test is just for a negative change, so an unchanged index gets the rising class.
      // The arrow image is chosen by Arrow and not by this test.
      case ChangeWrap::TrendSpan:
        b.Add(std::string("<span class=\"") + (change.units < 0 ? "baisse" : "hausse") + "\"><img src=\"/i/fl_" +
              Arrow(change) + ".gif\" width=\"7\" height=\"7\" alt=\"\"> ");
        break;
    }
    // SignFont opens a font tag and the other two wraps open a span, so one comparison is enough
    // to pick the end tag.
    const char* close = p.wrap == ChangeWrap::SignFont ? "</font>" : "</span>";
    const std::string text = FormatSigned(change, p.style);
    // The three cases differ in what follows the change directly. None puts the end tag there and
    // leaves the percentage to a cell of its own; Inside puts separator and percentage before the
    // end tag; After puts the end tag first, then separator and percentage.
    switch (d.percent) {
      case PercentInCell::None:
        b.Change(rows, text);
        b.Add(close);
        break;
      case PercentInCell::Inside:
        // The separator is planted with the change, since it stands in the same text run before
        // the percentage. In the After case below it comes behind the end tag and so is written
        // with Add.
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
  // The position is looked up in the built design even when the redesigned one is going to be
  // written. Rows are tied to indexes by the built ordinals, and each row must stay with the same
  // index in both designs.
  const auto level = std::find(built.begin(), built.end(), BoardCell::Value);
  // ByTableRow wants the level's place counted from 1 and the number of cells a line. For the
  // Japanese board, with arrow, name, level and change, find gives index 2, so the call gets 3 and
  // 4; for the Hong Kong board it gets 2 and 3. The result maps a line, counted from 0, to the
  // catalogue rows that land on it.
  const auto spots = ByTableRow(p.kind, static_cast<int>(level - built.begin()) + 1, static_cast<int>(built.size()));
  if (!spots.empty() && static_cast<size_t>(spots.rbegin()->first) >= p.entries.size())
    throw std::logic_error("a catalogue row lies beyond its page's table");
  // From here on the page is written from this design alone: header, order of cells, empty change
  // cell and place of the percentage. The site, texts and number style are shared by both designs.
  const BoardDesign& d = b.redesign() ? p.redesigned : p.built;
  const Site& s = p.site;
  b.Head(s, p.title);
  b.TablesBeforeQuote(p.kind, s);
  if (p.before) b.Add(p.before(s, b.minute()));
  b.Add(d.table);
  for (size_t k = 0; k < p.entries.size(); ++k) {
    const BoardEntry& e = p.entries[k];
    // Lines that no catalogue row lands on are written by the same calls as the others; the list
    // of rows is what ties a number to the record.
    const std::vector<int>& rows = At(spots, static_cast<int>(k));
    const Quote q = QuoteAt(IndexInstrument(e.key), b.seed(), b.minute());
    const Fixed change = q.change();
    // Formatted once for the line, because the design decides later whether it goes into a Percent
    // cell or into the change cell.
    const std::string percent = "(" + FormatPercent(change, q.previousClose, p.style) + ")";
    // Alternates the two row tags by line. Pages without striped rows give the same tag twice, so
    // the index is valid for them too.
    b.Add(p.lines[k % 2]);
    // The design's list sets the order in the page as well as which cells exist, so an edit to a
    // built list moves the ordinals that the catalogue rows rely on.
    for (const BoardCell cell : d.cells) {
      switch (cell) {
        case BoardCell::Watch:
          b.Add(std::string("<td class=\"w\"><input type=\"checkbox\" name=\"w\" value=\"") + e.symbol + "\"></td>");
          break;
        case BoardCell::Flag:
          b.Add("<td class=\"f\"><img src=\"/i/de/idx.gif\" width=\"8\" height=\"8\" alt=\"\"></td>");
          break;
        // The rank is counted from 1 while the line index starts at 0, so the first index reads
        // "1.".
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
  // Like the one before the table, this hook is optional and null for pages that have no such
  // text.
  if (p.after) b.Add(p.after(s, b.minute()));
  b.Tail(s);
}

// ---- Stock pages -------------------------------------------------------------------

struct PanelText {
  // Heading and labels go into the markup unescaped, so accented letters are given as entities or
  // as UTF-8 text.
  const char* heading;
  const char* labels[7];  // last, previous close, open, high, low, volume, change
  NumberStyle style;
  // Tells whether the percentage stands before or after the end of the font tag, which also
  // decides whether the blank between them is planted with the change.
  bool percentInsideFont;
};

// A quote block: label and value cells in pairs, the last trade first and the change
// twelve cells after it. Redesigned (lead >= 0): lead of the other lines first, then the
// last trade, the change straight after it, and the rest.
void QuotePanel(Builder& b, const std::vector<int>& rows, const PanelText& t, const Quote& q, int lead = -1) {
  const Fixed change = q.change();
  // The order must match labels 1 to 5, since the loop below pairs them by index. Volume is a
  // whole number and is wrapped with 0 decimals so that it gets the same digit grouping as the
  // prices.
  const Fixed cells[] = {q.previousClose, q.open, q.high, q.low, {q.volume, 0}};
  std::string others[5];
  for (int i = 0; i < 5; ++i)
    others[i] = std::string("<tr><td class=\"l\">") + t.labels[1 + i] + "</td><td class=\"r\">" +
                Format(cells[i], t.style) + "</td></tr>\n";
  // A negative lead selects the built layout, so no line comes first. Otherwise lead is the number
  // of lines to put on top and must not be above 5, the size of others, or the loop below reads
  // past its end.
  const int before = lead < 0 ? 0 : lead;
  b.Add(std::string("<h3 class=\"ex\">") + t.heading + "</h3>\n"
        "<table class=\"qt\" width=\"100%\" cellpadding=\"3\" cellspacing=\"1\" border=\"0\">\n");
  for (int i = 0; i < before; ++i) b.Add(others[i]);
  // In the built layout the label is cell 1 and the price cell 2. The five other lines take ten
  // cells, 3 to 12, then the change's label is 13 and the change 14, twelve cells after the price.
  // With lead 2 the price is instead in cell 6 and the change in cell 8.
  b.Add(std::string("<tr><td class=\"l\">") + t.labels[0] + "</td><td class=\"v\"><b>");
  b.Value(rows, Format(q.last, t.style));
  b.Add("</b></td></tr>\n");
  // Built layout: all five lines go between price and change, and their ten cells are part of the
  // change's ordinal. Leaving out a line here would break that count.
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
  // Redesigned layout: the lines not yet written follow the change, starting where the first loop
  // stopped, so that each of the five appears once.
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
  // One quote serves all three blocks, so they hold the same amounts and differ in labels, number
  // style and the place of the percentage.
  const Quote q = QuoteAt(InstrumentForCode(code), b.seed(), b.minute());
  b.Head(s, "Quote: " + EscapeHtml(code) + " - Money Portal International");
  // A copy, because the shared list of rows is constant and the order needed here is that of the
  // page.
  std::vector<int> rows = RowsServedBy(PageKind::Quotes);
  // The page is written from top to bottom, so the blocks must come in the order of their anchor
  // tables: a table already passed cannot be filled in afterwards.
  std::sort(rows.begin(), rows.end(),
            [](int x, int y) { return RowOf(x).anchorOrdinal < RowOf(y).anchorOrdinal; });
  int extra = 0;
  for (size_t n = 0; n < rows.size(); ++n) {
    const int row = rows[n];
    const QuoteSource& r = RowOf(row);
    // QuotePanel has a fixed shape, with the price in the second cell and the change twelve cells
    // on. A catalogue row that expects anything else would read a wrong cell, so building stops
    // here.
    if (r.valueCellOrdinal != 2 || r.changeCellOrdinal != 12)
      throw std::logic_error("a stock row does not fit the quote block");
    // The shift adds up from block to block. With T for RedesignTables, the three blocks move by
    // T, then 2T+1, then 3T+3 tables, because n counts from 0 and each block adds T+n to what came
    // before. No single correction of the ordinal therefore fits all three.
    if (b.redesign()) extra += static_cast<int>(n) + RedesignTables(PageKind::Quotes);
    b.TablesBefore(r.anchorOrdinal + extra, s);
    // London is the fallback for every row other than 1 and 3, so a further stock row on this page
    // would get the London labels unless it is given a case here.
    const PanelText& text = row == 1 ? kTokyo : row == 3 ? kXetra : kLondon;
    // Each block is planted for its own row alone. Redesigned, the blocks get 1, 2 and 3 lines
    // before the last trade; the built layout is asked for with -1.
    QuotePanel(b, {row}, text, q, b.redesign() ? static_cast<int>(n) + 1 : -1);
  }
  b.Add("<p class=\"sym\">" + EscapeHtml(code) + " &middot; " + s.updated + " " + Clock(b.minute(), 0) + "</p>\n");
  b.Tail(s);
}

// The trade block's change cell from its arrow image on: the magnitude, unsigned.
void TradeChange(Builder& b, const std::vector<int>& rows, const Quote& q) {
  const Fixed change = q.change();
  // Both ways out of this function end the cell and the row, so callers go on with a new row. The
  // empty case returns early and leaves the image and the bold tags in place with no text in them.
  if (b.ChangeIsEmpty(rows)) {
    b.Add("<img src=\"/i/spacer.gif\" width=\"10\" height=\"14\" border=\"0\" alt=\"\"> <b></b></td></tr>\n");
    b.NoChange(rows);
    return;
  }
  // A change of zero is neither up nor down: it gets the spacer image, an empty alt text and the
  // class eq.
  const bool up = change.units > 0, down = change.units < 0;
  b.Add(std::string("<img src=\"/i/") + (up ? "up_g" : down ? "down_r" : "spacer") +
        ".gif\" width=\"10\" height=\"14\" border=\"0\" alt=\"" + (up ? "Up" : down ? "Down" : "") +
        "\"> <b class=\"" + (up ? "up" : down ? "dn" : "eq") + "\">");
  // The direction is carried by image, alt text and class, so the number is printed without a
  // sign. A change of -125 units with 2 decimals becomes 125 units and is shown as 1.25; the
  // number of decimals must be kept for that.
  const Fixed magnitude{change.units < 0 ? -change.units : change.units, change.decimals};
  std::string percent = FormatPercent(magnitude, q.previousClose, kEnglish);
  // FormatPercent can put a plus before a positive amount, and the magnitude is never negative, so
  // dropping a leading plus leaves the percentage unsigned like the change beside it.
  if (percent[0] == '+') percent.erase(0, 1);
  b.Change(rows, Format(magnitude, kEnglish) + " ");
  b.Add("(" + percent + ")</b></td></tr>\n");
}

// The redesigned trade page: a key-statistics table with a "Last Trade Size" first, then
// the block with its labels in cells and the change straight after the price.
void RedesignedTrade(Builder& b, const std::vector<int>& rows, const std::string& code, const Quote& q) {
  const Site& s = kUsQuoteSite;
  // The sum is made of the built page's three furniture tables, those the redesign adds, and one
  // for the key-statistics table that comes next. The quote table then follows as one more.
  b.TablesBefore(3 + RedesignTables(PageKind::UsTrade) + 1, s);
  // The first label starts with the same words as the real trade label and stands above it, so an
  // anchor on those words alone meets this table first. The size is a round lot from 100 to 900: a
  // volume of 23 leaves 5 when divided by 9 and gives 600.
  b.Add("<table class=\"ks\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\"><tr><th class=\"l\" scope=\"row\">"
        "Last Trade Size:</th><td class=\"d\">" + std::to_string(100 * (1 + q.volume % 9)) + "</td></tr>"
        "<tr><th class=\"l\" scope=\"row\">Avg Vol (3m):</th><td class=\"d\">" +
        Format({q.volume * 11 / 10, 0}, kEnglish) + "</td></tr></table>\n");
  // The labels are td cells here, where the built page has th cells. They now count as cells, and
  // the change, right after its own label, is the second cell behind the price instead of the
  // fourth.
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
  // The code comes from the request and is written before the trade label. EscapeHtml matters for
  // more than markup here: it also turns spaces into entities, so that no code can spell the label
  // and be found ahead of the real one.
  b.Add("<div class=\"ttl\"><h1>" + EscapeHtml(code) + "</h1> <span class=\"x\">(NasdaqGS)</span></div>\n"
        "<table class=\"qt\" width=\"100%\" cellpadding=\"1\" cellspacing=\"0\" border=\"0\">\n"
        "<tr><th class=\"l\" scope=\"row\" width=\"48%\">Last Trade:</th><td class=\"d\"><big><b>");
  b.Value(rows, Format(q.last, kEnglish));
  // The labels are th cells and do not count as td cells. Behind the price come the time, the
  // previous close and the open, so the change is the fourth; a line added or moved among these
  // changes that ordinal.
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

// Rows 18-22 and 31-43: yen per unit, three cells a line (currency, rate, change).
// Redesigned: the code in a cell first and the change before the rate, four a line.
void BuildJpRates(Builder& b, PageKind kind) {
  // The rate is the second of three cells in the built layout. These numbers are used for the
  // redesigned page as well, so that each row keeps its currency there.
  const auto spots = ByTableRow(kind, 2, 3);
  const char* region = kind == PageKind::JpRatesMajor ? "主要通貨"
                       : kind == PageKind::JpRatesAsia ? "アジア・オセアニア"
                                                       : "南北アメリカ";
  // Each list holds the currencies that may fill lines no catalogue row claims, and the number
  // after it says how many lines follow the last claimed one. A list has to cover the gaps and
  // those extra lines, or RateLines throws.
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
  // Dollars per yen, now and at the open, are the divisors that turn each currency's dollar value
  // into yen. They are the same for every line and so are read once, before the loop.
  const double yen = UsdValue("JPY", b.seed(), b.minute());
  const double yenOpen = UsdValueAtOpen("JPY", b.seed(), b.minute());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k];
    // Dollars per unit divided by dollars per yen gives yen per unit: a unit worth 0.50 dollars
    // with the yen at 0.01 is 50 yen.
    const double v = UsdValue(c, b.seed(), b.minute()) / yen;
    const int d = JpDecimals(v);
    const Fixed value = ToFixed(v, d);
    // The opening rate takes the decimals chosen for the current one, even if its own size would
    // call for others, since units can be subtracted only at the same scale. At 9.98 now and 10.02
    // at the open both get 3 decimals: 9980 less 10020 is -40 units, or -0.040.
    const Fixed open = ToFixed(UsdValueAtOpen(c, b.seed(), b.minute()) / yenOpen, d);
    const Fixed change{value.units - open.units, d};
    // Built ahead because the two layouts put it on different sides of the rate. It goes into the
    // page as plain text and is not planted, since rate rows have a value and no change.
    const std::string changeCell = std::string("<td class=\"r\"><font color=\"") + SignColour(change) + "\">" +
                                   FormatSigned(change, kEnglish) + "</font></td>";
    // In this layout code, name and change take the first three cells and the rate is the fourth,
    // where the built line has it second.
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
  // The dollar is in neither list, as it is the currency the others are priced in.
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
    // Taken from the unrounded value, so the two columns are rounded separately and their printed
    // numbers need not multiply to exactly 1. The value must not be zero.
    const double per = 1 / v;
    const std::string name = std::string("<td class=\"cn\"><a href=\"/investor/market/exchangerates.asp?From=") + c +
                             "\">" + NamesOf(c).english + "</a></td>";
    // Large amounts per dollar get 2 decimals and the rest 4: a unit worth 0.008 dollars gives
    // 125.00, one worth 0.8 gives 1.2500.
    const std::string perCell = "<td class=\"r\">" + Format(ToFixed(per, per >= 100 ? 2 : 4), kEnglish) + "</td>";
    if (b.redesign()) {
      b.Add("<tr><td class=\"k\">" + c + "</td>" + name + perCell + "<td class=\"r\"><font face=\"Verdana\">");
      // Below one dollar a fifth decimal is kept, so that small currencies do not lose too many
      // digits: 1.25 is written as 1.2500 and 0.008 as 0.00800. The built branch below must use
      // the same rule, as both layouts have to show the same number.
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
  // The bid is the third of nine cells, after flag and pair.
  const auto spots = ByTableRow(PageKind::FxOverview, 3, 9);
  // The euro is left out of this list because it is the base of every pair.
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
    // Both values are in dollars, so euro over currency gives units of the currency for one euro:
    // 1.20 over 0.80 is 1.5.
    const double v = euro / UsdValue(c, b.seed(), b.minute());
    const double o = euroOpen / UsdValueAtOpen(c, b.seed(), b.minute());
    // The current rate decides the decimals for the whole line, so bid, ask, open, high and low
    // share one scale and their units can be added and subtracted.
    const int d = v >= 100 ? 2 : 4;
    const Fixed bid = ToFixed(v, d), open = ToFixed(o, d);
    // The ask is three of the last decimal's steps above the bid: 1.5000 gives 1.5003 and 150.00
    // gives 150.03. The change is measured from the bid against the opening rate, which is also
    // the base of the percentage below.
    const Fixed ask{bid.units + 3, d}, change{bid.units - open.units, d};
    // High and low are set 0.12 percent outside the larger and the smaller of current and opening
    // rate, so that neither the bid nor the open can lie beyond the day's range.
    const Fixed high = ToFixed(std::max(v, o) * 1.0012, d), low = ToFixed(std::min(v, o) * 0.9988, d);
    std::string flag = c.substr(0, 2);
    // Setting bit 0x20 turns an ASCII capital into its small letter, so USD gives "us". This holds
    // for letters only, which is what currency codes consist of.
    for (char& ch : flag) ch = static_cast<char>(ch | 0x20);
    // The redesigned line puts the ask before the bid, which moves the bid from the third cell to
    // the fourth.
    b.Add(std::string("<tr class=\"") + (k % 2 ? "e" : "o") + "\"><td class=\"f\"><img src=\"/flags/" + flag +
          ".gif\" width=\"18\" height=\"12\" alt=\"" + c + "\"></td><td class=\"p\"><a href=\"/chart.asp?s=EUR" +
          c + "\" target=\"_blank\">EUR/" + c + "</a></td>" +
          (b.redesign() ? "<td class=\"a\">" + Format(ask, kPlainPoint) + "</td>" : "") + "<td class=\"b\">");
    b.Value(At(spots, static_cast<int>(k)), Format(bid, kPlainPoint));
    // The spread is printed as a bare count of last-decimal steps, not as a price, so it reads 3
    // whatever the number of decimals.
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
  // The fixing is the last of eight cells, so any cell added before it in the built line breaks
  // the recipes of both rows.
  const auto spots = ByTableRow(PageKind::DkFixing, 8, 8);
  // The krone is missing from this list because all rates here are given in it.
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
    // Kroner for one unit: 0.90 dollars over 0.15 dollars per krone is 6. The unit cell is fixed
    // at 1 to match, so no currency is quoted per 100.
    const double v = UsdValue(c, b.seed(), b.minute()) / krone;
    const Fixed fixing = ToFixed(v, 4);
    // Four decimals are used for every currency on this page, so the open and the fixing are on
    // the same scale and their units can be subtracted.
    const Fixed open = ToFixed(UsdValueAtOpen(c, b.seed(), b.minute()) / kroneOpen, 4);
    const Fixed change{fixing.units - open.units, 4};
    std::string flag = c.substr(0, 2);
    for (char& ch : flag) ch = static_cast<char>(ch | 0x20);
    // Buying and selling rates are set 1.5 percent below and above the unrounded rate, so 6 gives
    // 5,9100 and 6,0900. They and the change are plain text; the fixing alone is planted.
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

}  // namespace

// Returns text that is ready for markup whichever way it is found. A caller must not escape it
// again, or the ampersand of an entity in a listed name would show up on the page as text.
std::string DisplayName(const std::string& code) {
  for (const IndexName& n : kIndexNames)
    if (code == n.code) return n.name;
  return EscapeHtml(code);
}

std::vector<std::string> RateLines(const std::map<int, std::vector<int>>& spots,
                                   std::initializer_list<const char*> pool, size_t extra) {
  // Keys count from 0, so the last key plus one is the number of lines up to the last claimed one.
  // With no claimed line the table has just the extra ones.
  const size_t lines = (spots.empty() ? 0 : static_cast<size_t>(spots.rbegin()->first) + 1) + extra;
  std::vector<std::string> out(lines);
  std::set<std::string> used;
  for (const auto& [k, rows] : spots) {
    // One line shows one currency, so where several rows land on it the first one decides. The
    // list must not be empty, because front has no meaning then.
    out[static_cast<size_t>(k)] = CurrencyOfRow(rows.front());
    used.insert(out[static_cast<size_t>(k)]);
  }
  // The position in the pool is kept across lines and moves only forward, so a currency that was
  // skipped or handed out is not looked at again.
  auto next = pool.begin();
  for (std::string& line : out) {
    // An empty string marks a line still free; the claimed ones must keep the currency their row
    // expects.
    if (!line.empty()) continue;
    while (next != pool.end() && used.count(*next)) ++next;
    // Running out throws rather than leaving a nameless line, whose currency could not be looked
    // up later. The remedy is a longer pool in the calling builder.
    if (next == pool.end()) throw std::logic_error("rate table ran out of currencies");
    line = *next++;
    // Recorded as well, so that a code listed twice in a pool still gets one line.
    used.insert(line);
  }
  return out;
}

// The lower bounds are inclusive and keep small rates readable: 123.4 gets 2 decimals, 5 gets 3,
// 0.08 gets 4 and 0.005 gets 5. A caller should choose once per line and use the result for all
// numbers it compares.
int JpDecimals(double v) { return v >= 10 ? 2 : v >= 1 ? 3 : v >= 0.01 ? 4 : 5; }

// Picks the builder by layout alone; each builder asks the Builder itself whether to write the
// redesigned form. The code of the route is passed on just for the three layouts that quote any
// code. There is no default case, so a new kind needs its own line here or its page is left
// without content.
void BuildClassic(Builder& b, const Route& route) {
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

}  // namespace quote_server::page_parts
