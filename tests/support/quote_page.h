// A realistic quote page for the benchmarks: a long run of page furniture (navigation,
// scripts with comparisons in them, news lists, images, comments) in front of the quote
// tables, so that the recipe's first anchor lies near the end and the walk is active
// over the whole page.
#pragma once

#include <cstdint>
#include <string>

inline std::string QuotePageFurniture(size_t size, uint32_t seed = 1) {
  static const char* const kPieces[] = {
      "<div class=\"nav\"><a href=\"/investor/market/rates.asp?Region=4\">Rates</a> | "
      "<a href=\"/investor/market/leading.asp\">Markets</a></div>\n",
      "<script type=\"text/javascript\">var n=document.cookie.length;if(n<4096&&n>0){"
      "s='<span class=\"c\">'+n+'</span>';}for(i=0;i<n;i++){t+=i>2?1:0;}</script>\n",
      "<ul class=\"news\"><li><a href=\"/news/article.aspx?id=20061222\">Stocks close higher "
      "as exporters gain on a weaker yen</a> <span class=\"time\">3:15 PM</span></li></ul>\n",
      "<img src=\"/i/spacer.gif\" width=\"1\" height=\"12\" alt=\"\" border=\"0\">",
      "<!-- ad slot 728x90 --><div id=\"ad\" style=\"width:728px;height:90px\"></div>\n",
      "<p class=\"copy\">Quotes are delayed by at least 20 minutes. Data provided by the "
      "exchanges; see the terms of use for details.</p>\n",
      "<span class=\"tick\">NIKKEI <b>10,234.56</b> <font color=\"#009900\">+12.34</font></span>\n",
      "<form action=\"/investor/quotes/quotes.asp\" method=\"get\"><input type=\"text\" "
      "name=\"Symbol\" size=\"8\"><input type=\"submit\" value=\"Go\"></form>\n",
  };
  constexpr int kCount = sizeof kPieces / sizeof kPieces[0];
  std::string page = "<html><head><title>Market Overview</title></head><body>\n";
  uint32_t x = seed;
  while (page.size() < size) {
    x = x * 1103515245u + 12345u;
    page += kPieces[(x >> 16) % kCount];
  }
  return page;
}

// Exactly size bytes: furniture, then the quote tables of an index page (the value in
// the third table's third cell, the change in the next cell).
inline std::string IndexQuotePage(size_t size) {
  const std::string tables =
      "<table width=\"100%\"><tr><td>Index</td></tr></table><table class=\"hdr\"><tr><td>"
      "</td></tr></table><table class=\"q\"><tr><th>Name</th><td>Nikkei 225</td><td "
      "class=\"s\">&nbsp;</td><td class=\"v\"><b>17,225.83</b></td><td class=\"c\"><font "
      "color=\"#cc0000\">-84.42 (-0.49%)</font></td></tr></table></body></html>\n";
  std::string page = QuotePageFurniture(size - tables.size());
  page.resize(size - tables.size(), ' ');
  return page + tables;
}

// Exactly size bytes: furniture, then a stock quote block around "Last Trade".
inline std::string TradeQuotePage(size_t size) {
  const std::string block =
      "<table><tr><th>Last Trade:</th><td class=\"d\"><big><b>1,189.84</b></big></td></tr>"
      "<tr><th>Trade Time:</th><td class=\"d\">4:00PM EST</td></tr><tr><th>Bid:</th><td>"
      "1,189.80</td></tr><tr><th>Ask:</th><td>1,189.90</td></tr><tr><th>Change:</th><td "
      "class=\"d\"><img src=\"down_r.gif\" alt=\"Down\"> <b>1.23 (0.64%)</b></td></tr>"
      "</table></body></html>\n";
  std::string page = QuotePageFurniture(size - block.size());
  page.resize(size - block.size(), ' ');
  return page + block;
}
