// Throughput of ScanPage on a 100000-byte quote page, beside memchr over the same
// bytes and a std::regex that cuts the same number.
#include <benchmark/benchmark.h>

#include <cstring>
#include <regex>
#include <string>

#include "model/catalogue.h"
#include "support/quote_page.h"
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

}  // namespace

BENCHMARK(BM_ScanPage_TableAnchor);
BENCHMARK(BM_ScanPage_TradeLabel);
BENCHMARK(BM_Memchr);
BENCHMARK(BM_Regex_TableAnchor);
BENCHMARK(BM_Regex_TradeLabel);
BENCHMARK_MAIN();
