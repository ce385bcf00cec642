// Throughput of ScanPage on a 100000-byte quote page, beside memchr over the same
// bytes and a std::regex that cuts the same number; and of the text kind on a page of
// today's shape, beside memmem of its anchor (of its first part, for an anchor in two
// parts) and a std::regex that makes the same cut.
#include <benchmark/benchmark.h>

#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include "model/catalogue.h"
#include "support/quote_page.h"
#include "retrieval/scan_walk.h"
#include "retrieval/scanner.h"

namespace {

constexpr size_t kPageSize = 100000;

void LoadPage(const std::string& page) {
  std::memcpy(g.PageBuffer, page.data(), page.size());
  g.PageBuffer[page.size()] = 0;
}

void ScanRow(benchmark::State& state, int32_t row, const std::string& page, const char16_t* expected) {
  ResetPluginState();
  LoadPage(page);
  g.sourceIndex[0] = row;
  g.SourceCatalogue[row].digitCap = g.SourceCatalogue[row].digitCap ? g.SourceCatalogue[row].digitCap : 9;
  for (auto _ : state) {
    ScanPage(0, g.PageBuffer, static_cast<uint32_t>(page.size()));
    benchmark::ClobberMemory();
  }
  if (std::char_traits<char16_t>::compare(g.slots[0].value, expected,
                                          std::char_traits<char16_t>::length(expected) + 1) != 0)
    state.SkipWithError("the scan did not cut the expected value");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_ScanPage_TableAnchor(benchmark::State& state) {
  ScanRow(state, 4, IndexQuotePage(kPageSize), u"17,225.83");
}

void BM_ScanPage_TradeLabel(benchmark::State& state) {
  ScanRow(state, 2, TradeQuotePage(kPageSize), u"1,189.84");
}

void BM_Memchr(benchmark::State& state) {
  const std::string page = IndexQuotePage(kPageSize);
  for (auto _ : state) {
    const void* hit = std::memchr(page.data(), '\x01', page.size());
    benchmark::DoNotOptimize(hit);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void RegexCut(benchmark::State& state, const std::string& page, const char* pattern, const char* expected) {
  const std::regex re(pattern);
  std::string value;
  for (auto _ : state) {
    std::smatch m;
    if (std::regex_search(page, m, re)) value = m[1].str();
    benchmark::DoNotOptimize(value);
  }
  if (value != expected) state.SkipWithError("the regex did not cut the expected value");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_Regex_TableAnchor(benchmark::State& state) {
  RegexCut(state, IndexQuotePage(kPageSize), "<td class=\"v\"><b>([0-9.,]+)", "17,225.83");
}

void BM_Regex_TradeLabel(benchmark::State& state) {
  RegexCut(state, TradeQuotePage(kPageSize), "Last Trade:</th><td[^>]*><big><b>([0-9.,]+)", "1,189.84");
}

// The text kind's anchors: a data attribute with capitals (its rarest byte, as the walk
// reckons, is an 'M'), and one of small letters only (a 'd'), that the page's many
// "qsp-price-change" attributes begin.
const char* const kTextAnchors[] = {"data-field=\"regularMarketPrice\" data-value=\"", "data-test=\"qsp-price\">"};
const char* const kTextRegexes[] = {
    "data-field=\"regularMarketPrice\" data-value=\"[^0-9]{0,64}([0-9](?:[.,' ]?[0-9])*)",
    "data-test=\"qsp-price\">[^0-9]{0,64}([0-9](?:[.,' ]?[0-9])*)"};

// Exactly size bytes of a page of today's shape: atomic classes and data attributes on
// spans, quote streamers, JSON escaped in a script, much of it naming the same fields;
// both anchors only near the end, so that each is sought to there.
std::string ModernQuotePage(size_t size) {
  static const char* const kPieces[] = {
      "<div class=\"D(ib) Mend(20px)\"><span class=\"Trsdu(0.3s) Fw(500) Pstart(10px) Fz(24px) C($negativeColor)\" "
      "data-reactid=\"52\">-1.25</span></div>\n",
      "<fin-streamer class=\"Fw(500) Pstart(8px) Fz(24px)\" data-symbol=\"^N225\" data-test=\"qsp-price-change\" "
      "data-field=\"regularMarketChange\" data-trend=\"txt\" data-pricehint=\"2\" data-value=\"-84.42\" "
      "active=\"\">-84.42</fin-streamer>\n",
      "<li class=\"js-stream-content Pos(r)\"><div class=\"Ov(h) Pend(44px) Pstart(25px)\"><h3 class=\"Mb(5px)\">"
      "<a href=\"/news/tokyo-stocks-close-higher-120000123.html\" data-uuid=\"4f2a\">Tokyo stocks close higher as "
      "exporters gain</a></h3></div></li>\n",
      "<script>root.App.main={\"context\":{\"dispatcher\":{\"stores\":{\"QuoteSummaryStore\":{\"price\":"
      "{\"regularMarketChangePercent\":{\"raw\":-0.0049,\"fmt\":\"-0.49%\"},\"regularMarketTime\":"
      "{\"raw\":1700000000,\"fmt\":\"3:15PM JST\"},\"regularMarketDayHigh\":{\"raw\":17301.2}}}}}}};</script>\n",
      "<td class=\"Py(10px) Ta(end) Pend(10px)\" data-test=\"OPEN-value\"><span>17,250.00</span></td>"
      "<td class=\"Py(10px) Ta(end)\" data-test=\"DAYS_RANGE-value\">17,150.12 - 17,301.20</td>\n",
      "<svg class=\"Va(m)! Mstart(8px) Stk($primaryColor) Fill($primaryColor)\" width=\"12\" height=\"12\" "
      "viewBox=\"0 0 48 48\" data-icon=\"caret-down\"><path d=\"M24 32L12 16h24z\"></path></svg>\n",
  };
  const std::string head = "<!DOCTYPE html><html lang=\"en-US\"><head><meta charset=\"utf-8\"></head><body>\n";
  const std::string quote = std::string("<fin-streamer class=\"Fw(b) Fz(36px) Mb(-4px) D(ib)\" data-symbol=\"^N225\" ") +
                            kTextAnchors[0] + "17,225.83\" active=\"\"><span " + kTextAnchors[1] +
                            "17,225.83</span></fin-streamer></body></html>\n";
  std::string out = head;
  uint64_t x = 1;
  for (;;) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const std::string_view piece = kPieces[(x >> 33) % std::size(kPieces)];
    if (out.size() + piece.size() + quote.size() > size) break;
    out += piece;
  }
  out.append(size - out.size() - quote.size(), ' ');
  return out + quote;
}

// The text kind through BeginPage and ScanPage on one 100000-byte chunk, anchor range(0).
void BM_ScanPage_TextAnchor(benchmark::State& state) {
  const std::string page = ModernQuotePage(kPageSize);
  const char* const text = kTextAnchors[state.range(0)];
  ResetPluginState();
  LoadPage(page);
  constexpr int32_t kRow = 4;
  g.sourceIndex[0] = kRow;
  g.SourceCatalogue[kRow].scanKind = TextAnchor;
  g.SourceCatalogue[kRow].digitCap = 9;
  TextAnchorRecipe& anchor = g.TextRecipes[kRow].value;
  anchor.length = static_cast<int32_t>(std::strlen(text));
  std::memcpy(anchor.bytes, text, static_cast<size_t>(anchor.length));
  anchor.occurrence = 1;
  for (auto _ : state) {
    BeginPage(0);
    ScanPage(0, g.PageBuffer, static_cast<uint32_t>(page.size()));
    benchmark::ClobberMemory();
  }
  if (std::char_traits<char16_t>::compare(g.slots[0].value, u"17,225.83", 10) != 0)
    state.SkipWithError("the scan did not cut the expected value");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_Memmem_TextAnchor(benchmark::State& state) {
  const std::string page = ModernQuotePage(kPageSize);
  const char* const text = kTextAnchors[state.range(0)];
  const size_t length = std::strlen(text);
  const void* hit = nullptr;
  for (auto _ : state) {
    hit = memmem(page.data(), page.size(), text, length);
    benchmark::DoNotOptimize(hit);
  }
  if (hit != page.data() + page.find(text)) state.SkipWithError("memmem did not find the anchor");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// The same quotes by anchors of two parts: the name the page gives the number, then the
// markup right before it; beside memmem of the first part alone.
const char* const kPartAnchors[][2] = {{"data-field=\"regularMarketPrice\"", "data-value=\""},
                                       {"data-test=\"qsp-price\"", ">"}};

void BM_ScanPage_TextAnchorParts(benchmark::State& state) {
  const std::string page = ModernQuotePage(kPageSize);
  const auto& parts = kPartAnchors[state.range(0)];
  ResetPluginState();
  LoadPage(page);
  constexpr int32_t kRow = 4;
  g.sourceIndex[0] = kRow;
  g.SourceCatalogue[kRow].scanKind = TextAnchor;
  g.SourceCatalogue[kRow].digitCap = 9;
  TextAnchorRecipe& anchor = g.TextRecipes[kRow].value;
  for (const char* part : parts) AddAnchorPart(anchor, part, std::strlen(part));
  anchor.occurrence = 1;
  for (auto _ : state) {
    BeginPage(0);
    ScanPage(0, g.PageBuffer, static_cast<uint32_t>(page.size()));
    benchmark::ClobberMemory();
  }
  if (std::char_traits<char16_t>::compare(g.slots[0].value, u"17,225.83", 10) != 0)
    state.SkipWithError("the scan did not cut the expected value");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_Memmem_FirstPart(benchmark::State& state) {
  const std::string page = ModernQuotePage(kPageSize);
  const char* const text = kPartAnchors[state.range(0)][0];
  const size_t length = std::strlen(text);
  const void* hit = nullptr;
  for (auto _ : state) {
    hit = memmem(page.data(), page.size(), text, length);
    benchmark::DoNotOptimize(hit);
  }
  if (hit != page.data() + page.find(text)) state.SkipWithError("memmem did not find the first part");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

// The same cut as a regex: the anchor, at most 64 bytes without a digit, then the number
// (digits, and single separators between digits).
void BM_Regex_TextAnchor(benchmark::State& state) {
  RegexCut(state, ModernQuotePage(kPageSize), kTextRegexes[state.range(0)], "17,225.83");
}

}  // namespace

BENCHMARK(BM_ScanPage_TextAnchor)->Arg(0)->Arg(1);
BENCHMARK(BM_Memmem_TextAnchor)->Arg(0)->Arg(1);
BENCHMARK(BM_Regex_TextAnchor)->Arg(0)->Arg(1);
BENCHMARK(BM_ScanPage_TextAnchorParts)->Arg(0)->Arg(1);
BENCHMARK(BM_Memmem_FirstPart)->Arg(0)->Arg(1);
BENCHMARK(BM_ScanPage_TableAnchor);
BENCHMARK(BM_ScanPage_TradeLabel);
BENCHMARK(BM_Memchr);
BENCHMARK(BM_Regex_TableAnchor);
BENCHMARK(BM_Regex_TradeLabel);
BENCHMARK_MAIN();
