// Realistic quote pages for the benchmarks and the tool's tests: the quote server's page
// furniture (navigation, scripts with comparisons in them, news lists, images, comments)
// in front of the quote tables, so that the recipe's first anchor lies near the end and
// the walk is active over the whole page.
#pragma once

#include <string>

#include "pages.h"

// Exactly size bytes: a page's head, furniture, then the quote markup that ends it.
inline std::string FurnishedPage(size_t size, const std::string& quote) {
  const std::string head = "<html><head><title>Market Overview</title></head><body>\n";
  return head + quote_server::Padding(size - head.size() - quote.size()) + quote;
}

// Exactly size bytes: furniture, then the quote tables of an index page (the value in
// the third table's third cell, the change in the next cell).
inline std::string IndexQuotePage(size_t size) {
  const std::string tables =
      "<table width=\"100%\"><tr><td>Index</td></tr></table><table class=\"hdr\"><tr><td>"
      "</td></tr></table><table class=\"q\"><tr><th>Name</th><td>Nikkei 225</td><td "
      "class=\"s\">&nbsp;</td><td class=\"v\"><b>17,225.83</b></td><td class=\"c\"><font "
      "color=\"#cc0000\">-84.42 (-0.49%)</font></td></tr></table></body></html>\n";
  return FurnishedPage(size, tables);
}

// Exactly size bytes: furniture, then a stock quote block around "Last Trade".
inline std::string TradeQuotePage(size_t size) {
  const std::string block =
      "<table><tr><th>Last Trade:</th><td class=\"d\"><big><b>1,189.84</b></big></td></tr>"
      "<tr><th>Trade Time:</th><td class=\"d\">4:00PM EST</td></tr><tr><th>Bid:</th><td>"
      "1,189.80</td></tr><tr><th>Ask:</th><td>1,189.90</td></tr><tr><th>Change:</th><td "
      "class=\"d\"><img src=\"down_r.gif\" alt=\"Down\"> <b>1.23 (0.64%)</b></td></tr>"
      "</table></body></html>\n";
  return FurnishedPage(size, block);
}
