// tickerlet-recipe's reading of an --overrides file that holds many names the plug-in
// never reads (each warned of once): 25000 to 200000 of them, each on its own line, and
// one override. How the time grows with the count of names.
#include <benchmark/benchmark.h>

#include <string>

#include "overrides.h"

namespace {

std::string StrayFile(int count) {
  std::string file = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Morvek\\Tickerlet]\r\n";
  for (int i = 0; i < count; ++i) file += "\"SourceStray" + std::to_string(i) + "\"=dword:00000001\r\n";
  return file + "\"SourceCap16\"=dword:00000005\r\n";
}

void BM_Import_StrayNames(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string file = StrayFile(count);
  for (auto _ : state) {
    recipe::SettingsKey key;
    const auto error = key.Import(file, "strays.reg");
    if (error || key.strays().size() != static_cast<size_t>(count)) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(key);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  state.SetComplexityN(count);
}

}  // namespace

BENCHMARK(BM_Import_StrayNames)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();
