// Test support for quote-server: where a recipe's walk cuts its numbers on a page, and a
// targeted search for the simplest recipe that cuts a row's planted numbers there.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "pages.h"
#include "retrieval/scan_walk.h"
#include "scan_support.h"

// Where one walk over a whole page (one chunk) cut its numbers.
struct Cuts {
  std::optional<uint32_t> value, change;
  bool dash = false;
};

struct CutObserver : NullScanObserver {
  Cuts cuts;
  void Cut(bool isChange, uint32_t start, uint32_t, uint32_t) { (isChange ? cuts.change : cuts.value) = start; }
  void NoChange(uint32_t) { cuts.dash = true; }
};

inline Cuts CutsOf(const QuoteSource& source, int row, const std::string& page) {
  char16_t value[kShortTextCapacity] = u"old";
  char16_t change[kShortTextCapacity] = u"old";
  CutObserver observer;
  WalkRecipe(source, RowSeeksChange(row), value, change, page.c_str(), static_cast<uint32_t>(page.size()),
             observer);
  return observer.cuts;
}

// The row's catalogue recipe, with the cap it reads stock pages with in these tests.
inline QuoteSource BuiltIn(int row) {
  QuoteSource source = BuiltInRow(row);
  source.digitCap = CapOf(row);
  return source;
}

// Whether source cuts exactly the planted numbers at their places in page.
inline bool Mends(const QuoteSource& source, int row, const std::string& page,
                  const quote_server::PlantedNumbers& planted) {
  const Cuts cuts = CutsOf(source, row, page);
  if (cuts.value != planted.valueOffset) return false;
  if (RowSeeksChange(row) && (planted.change == "-" ? !cuts.dash : cuts.change != planted.changeOffset))
    return false;
  // The texts as the slot shows them (the cut ends where the numbers end).
  char16_t value[kShortTextCapacity] = u"old";
  char16_t change[kShortTextCapacity] = u"old";
  NullScanObserver quiet;
  WalkRecipe(source, RowSeeksChange(row), value, change, page.c_str(), static_cast<uint32_t>(page.size()), quiet);
  const ScanResult expected = Expected(row, planted, source.digitCap);
  return Narrow16(value) == expected.value && (!RowSeeksChange(row) || Narrow16(change) == expected.change);
}

namespace recipe_search {

// The offsets of every anchor of a kind, every <td and every '>' in a page.
struct Marks {
  std::vector<uint32_t> anchors, cells, tagEnds;
};

inline Marks MarksOf(const std::string& page, ScanKind kind) {
  Marks m;
  const auto* p = reinterpret_cast<const unsigned char*>(page.c_str());
  for (uint32_t i = 0; i < page.size(); ++i) {
    if (kind == TradeLabelAnchor ? scan_detail::TradeLabelAt(p + i) : scan_detail::TableAt(p + i))
      m.anchors.push_back(i);
    if (scan_detail::CellAt(p + i)) m.cells.push_back(i);
    if (p[i] == '>') m.tagEnds.push_back(i);
  }
  return m;
}

// How many of the sorted offsets lie in (low, high].
inline int32_t Between(const std::vector<uint32_t>& offsets, uint32_t low, uint32_t high) {
  if (high <= low) return 0;
  return static_cast<int32_t>(std::upper_bound(offsets.begin(), offsets.end(), high) -
                              std::upper_bound(offsets.begin(), offsets.end(), low));
}

// Where the walk's forward move to the change, from just after '>' at from, ends: the
// change's first byte, or npos for an empty cell or the page's end.
inline size_t ChangeLanding(const std::string& page, size_t from) {
  auto stop = [&](size_t i) { return i >= page.size() || scan_detail::IsChangeStop(static_cast<unsigned char>(page[i])); };
  size_t i = from + 1;
  while (!stop(i)) ++i;
  if (i < page.size() && page[i] == '<') {
    while (i < page.size() && page[i] != '>') ++i;
    while (!stop(i)) ++i;
    if (i < page.size() && page[i] == '<') return std::string::npos;
  }
  return i < page.size() ? i : std::string::npos;
}

}  // namespace recipe_search

// The simplest recipe (least sum of ordinals, then least largest ordinal, then the
// ordinals in order, table anchors first) that cuts the row's planted value, and change
// when it has one (not an empty change cell), at their places in page; the candidates
// come from the marks before the numbers and each is checked with the walk. None when
// no recipe does.
inline std::optional<QuoteSource> SimplestRecipe(int row, const std::string& page,
                                                 const quote_server::PlantedNumbers& planted) {
  using namespace recipe_search;
  struct Candidate {
    ScanKind kind;
    int32_t ordinals[5];
    int64_t sum;
    int32_t largest;
  };
  std::vector<Candidate> candidates;
  const auto v = static_cast<uint32_t>(planted.valueOffset);
  for (const ScanKind kind : {TableAnchor, TradeLabelAnchor}) {
    const Marks m = MarksOf(page, kind);
    // Value: a '>' after which no digit or '.' comes before the value, a cell before it,
    // an anchor before that.
    std::vector<std::array<int32_t, 3>> values;
    for (auto e = std::lower_bound(m.tagEnds.begin(), m.tagEnds.end(), v); e != m.tagEnds.begin();) {
      --e;
      bool clear = true;
      for (uint32_t i = *e + 1; i < v && clear; ++i)
        clear = !scan_detail::IsValueStart(static_cast<unsigned char>(page[i]));
      if (!clear) break;
      for (uint32_t d : m.cells) {
        if (d >= *e) break;
        for (size_t a = 0; a < m.anchors.size() && m.anchors[a] < d; ++a)
          values.push_back({static_cast<int32_t>(a + 1), Between(m.cells, m.anchors[a], d), Between(m.tagEnds, d, *e)});
      }
    }
    // Change: a '>' after the value whose forward move lands on it, reached from the value
    // directly (change cell 0) or through a cell.
    std::vector<std::pair<int32_t, int32_t>> changes{{0, 0}};
    if (RowSeeksChange(row)) {
      changes.clear();
      for (uint32_t h : m.tagEnds) {
        if (h <= v) continue;
        if (h >= planted.changeOffset) break;
        if (ChangeLanding(page, h) != planted.changeOffset) continue;
        changes.emplace_back(0, Between(m.tagEnds, v, h));
        for (uint32_t d : m.cells)
          if (d > v && d < h) changes.emplace_back(Between(m.cells, v, d), Between(m.tagEnds, d, h));
      }
    }
    std::sort(values.begin(), values.end(),
              [](const auto& x, const auto& y) { return x[0] + x[1] + x[2] < y[0] + y[1] + y[2]; });
    std::sort(changes.begin(), changes.end(),
              [](const auto& x, const auto& y) { return x.first + x.second < y.first + y.second; });
    values.resize(std::min<size_t>(values.size(), 200));
    changes.resize(std::min<size_t>(changes.size(), 50));
    for (const auto& [a, c, t] : values)
      for (const auto& [cc, cte] : changes)
        candidates.push_back({kind, {a, c, t, cc, cte}, int64_t{a} + c + t + cc + cte, std::max({a, c, t, cc, cte})});
  }
  auto order = [](const Candidate& k) {
    return std::tie(k.sum, k.largest, k.ordinals[0], k.ordinals[1], k.ordinals[2], k.ordinals[3], k.ordinals[4], k.kind);
  };
  std::sort(candidates.begin(), candidates.end(),
            [&](const Candidate& x, const Candidate& y) { return order(x) < order(y); });
  for (const Candidate& k : candidates) {
    QuoteSource source = BuiltIn(row);
    source.scanKind = k.kind;
    source.anchorOrdinal = k.ordinals[0];
    source.valueCellOrdinal = k.ordinals[1];
    source.valueTagEndOrdinal = k.ordinals[2];
    source.changeCellOrdinal = RowSeeksChange(row) ? k.ordinals[3] : BuiltInRow(row).changeCellOrdinal;
    source.changeTagEndOrdinal = RowSeeksChange(row) ? k.ordinals[4] : BuiltInRow(row).changeTagEndOrdinal;
    if (Mends(source, row, page, planted)) return source;
  }
  return std::nullopt;
}
