// tickerlet-recipe's find on big quote pages: furniture, then the quote tables near the
// end (quote_page.h), at 100000, 400000 and 1600000 bytes; how its time grows with size.
// Steadiest with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <string>

#include "find.h"
#include "page_text.h"
#include "support/quote_page.h"

namespace {

// The quote pages' values and changes as the slot shows them.
const recipe::FindQuery kIndexQuery{"17,225.83", "-84.42 ", std::nullopt, 20};
const recipe::FindQuery kTradeQuery{"1,189.84", "1.23 ", std::nullopt, 20};

void Find(benchmark::State& state, const std::string& html, const recipe::FindQuery& query) {
  const recipe::PageText page(html);
  recipe::FindResult result;
  for (auto _ : state) {
    result = recipe::FindRecipes(page, query);
    benchmark::DoNotOptimize(result);
  }
  // A full list, and its simplest recipe cuts the quote near the page's end.
  if (result.recipes.size() != query.limit || result.recipes[0].valueOffset != html.rfind(query.value))
    state.SkipWithError("find did not list the recipes of the page's quote");
  state.counters["recipes"] = static_cast<double>(result.recipes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
  state.SetComplexityN(static_cast<int64_t>(html.size()));
}

void BM_Find_IndexPage(benchmark::State& state) {
  Find(state, IndexQuotePage(static_cast<size_t>(state.range(0))), kIndexQuery);
}

void BM_Find_TradePage(benchmark::State& state) {
  Find(state, TradeQuotePage(static_cast<size_t>(state.range(0))), kTradeQuery);
}

}  // namespace

BENCHMARK(BM_Find_IndexPage)->Arg(100000)->Arg(400000)->Arg(1600000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Find_TradePage)->Arg(100000)->Arg(400000)->Arg(1600000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
