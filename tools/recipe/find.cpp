// find: candidate places of the texts, a best-first search over the recipes through them,
// and a check of each candidate with the plug-in's walk.
//
// Counts in one chunk, at a position x: A(x) anchors, C(x) cells ("<td") and G(x) '>' at
// positions <= x. A recipe through anchor a_j (the (j+1)-th), cell c_i (the (i+1)-th),
// value tag end t and value start s has the ordinals
//   anchor j+1,  value cell (i+1) - C(a_j),  value tag end G(t) - G(c_i),
// and its change, after the walk resumes at s+1, through cell c_k and change tag end t2:
//   change cell (k+1) - C(s), change tag end G(t2) - G(c_k);
// or with change cell 0 (the '>' are counted from s+2 on): change tag end G(t2) - G(s+1).
// So the sum of the value ordinals is G(t) + [(i+1) - G(c_i)] + [(j+1) - C(a_j)]: one term
// per choice, and the best anchor before a cell is a prefix minimum.
#include "find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <set>

#include "page_walk.h"
#include "retrieval/scan_walk.h"

namespace recipe {

namespace {

using scan_detail::CellAt;
using scan_detail::IsChangeStop;
using scan_detail::IsValueStart;
using scan_detail::TableAt;
using scan_detail::TradeLabelAt;

constexpr int64_t kInfinite = INT64_MAX / 4;
constexpr size_t kMostPops = 5'000'000;      // heap pops before the search gives up
constexpr size_t kMostFailedChecks = 2'000;  // candidates the whole-page walk refuted

struct CapRange {
  int32_t lo, hi;  // empty when lo > hi
};

CapRange Intersect(CapRange a, CapRange b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// The caps that keep exactly text bytes of a run of run bytes.
CapRange CapsFor(size_t text, size_t run) {
  const int32_t length = static_cast<int32_t>(text);
  return run == text ? CapRange{length, kMaxDigitCap} : CapRange{length, length};
}

// Range minima in O(1) after O(n log n) preparation.
class RangeMin {
 public:
  void Build(const std::vector<int64_t>& v) {
    levels_.assign(1, v);
    for (size_t width = 1; 2 * width <= v.size(); width *= 2) {
      const std::vector<int64_t>& prev = levels_.back();
      std::vector<int64_t> next(prev.size() - width);
      for (size_t i = 0; i < next.size(); ++i) next[i] = std::min(prev[i], prev[i + width]);
      levels_.push_back(std::move(next));
    }
  }
  // Minimum of [l, r], l <= r.
  int64_t Min(size_t l, size_t r) const {
    size_t level = 0;
    while ((size_t{2} << level) <= r - l + 1) ++level;
    return std::min(levels_[level][l], levels_[level][r + 1 - (size_t{1} << level)]);
  }

 private:
  std::vector<std::vector<int64_t>> levels_;
};

struct ValueSite {
  uint32_t s;                     // the value's first byte, chunk offset
  CapRange caps;
  std::vector<uint32_t> tagEnds;  // every '>' whose forward move lands on s
  size_t firstTarget = 0;         // first change target at s+2 or later
  int64_t changeBound = 0;        // lower bound of the change ordinals' sum
};

// A '>' from which the change's forward move lands on the change text (or the "-" case).
struct ChangeTarget {
  uint32_t t2;
  uint32_t s2;  // the change's first byte; the "-" case: the second tag
  CapRange caps;
};

// Everything the search needs of one chunk.
struct ChunkIndex {
  uint32_t base = 0, n = 0;
  std::vector<uint32_t> gts, cells;
  std::vector<uint32_t> anchors[2];   // by ScanKind
  std::vector<int64_t> anchorMin[2];  // prefix minima of (j+1) - C(a_j)
  std::vector<int64_t> anchorTerm[2]; // (j+1) - C(a_j)
  std::vector<int32_t> lastAnchor[2]; // per cell: the last anchor before it, or -1
  std::vector<int64_t> cellMin[2];    // per cell: prefix minima of cellTerm + anchorMin
  std::vector<int64_t> cellTerm;      // per cell: (i+1) - G(c_i)
  RangeMin cellTermMin;
  std::vector<ValueSite> sites;
  std::vector<ChangeTarget> targets;  // by t2

  int64_t G(uint32_t x) const { return std::upper_bound(gts.begin(), gts.end(), x) - gts.begin(); }
  int64_t C(uint32_t x) const { return std::upper_bound(cells.begin(), cells.end(), x) - cells.begin(); }
};

std::vector<uint32_t> Occurrences(const char* p, uint32_t n, const std::string& text) {
  std::vector<uint32_t> at;
  if (text.empty() || text.size() > n) return at;
  const char* from = p;
  const char* end = p + n;
  while (const void* hit = memmem(from, static_cast<size_t>(end - from), text.data(), text.size())) {
    const char* h = static_cast<const char*>(hit);
    at.push_back(static_cast<uint32_t>(h - p));
    from = h + 1;
    if (static_cast<size_t>(end - from) < text.size()) break;
  }
  return at;
}

// Pushes every '>' of the run of bytes before 'from' that satisfy no stop, nearest first:
// the tag ends from which a forward move that passes over such bytes reaches 'from'.
template <class Stop>
void GtsBefore(const unsigned char* p, int64_t from, Stop stop, std::vector<uint32_t>& out) {
  for (int64_t x = from - 1; x >= 0 && !stop(p[x]); --x)
    if (p[x] == '>') out.push_back(static_cast<uint32_t>(x));
}

void IndexCounts(ChunkIndex& c, const unsigned char* p) {
  for (uint32_t i = 0; i < c.n; ++i) {
    const unsigned char b = p[i];
    if (b == '>') {
      c.gts.push_back(i);
    } else if (b == '<') {
      if (CellAt(p + i)) c.cells.push_back(i);
      if (TableAt(p + i)) c.anchors[TableAnchor].push_back(i);
    } else if (b == 'L' && TradeLabelAt(p + i)) {
      c.anchors[TradeLabelAnchor].push_back(i);
    }
  }
  c.cellTerm.resize(c.cells.size());
  for (size_t i = 0; i < c.cells.size(); ++i) c.cellTerm[i] = static_cast<int64_t>(i + 1) - c.G(c.cells[i]);
  if (!c.cells.empty()) c.cellTermMin.Build(c.cellTerm);
  for (int kind = 0; kind < 2; ++kind) {
    const std::vector<uint32_t>& a = c.anchors[kind];
    c.anchorTerm[kind].resize(a.size());
    c.anchorMin[kind].resize(a.size());
    for (size_t j = 0; j < a.size(); ++j) {
      const int64_t cellsBefore = std::lower_bound(c.cells.begin(), c.cells.end(), a[j]) - c.cells.begin();
      c.anchorTerm[kind][j] = static_cast<int64_t>(j + 1) - cellsBefore;
      c.anchorMin[kind][j] = j == 0 ? c.anchorTerm[kind][j] : std::min(c.anchorMin[kind][j - 1], c.anchorTerm[kind][j]);
    }
    c.lastAnchor[kind].resize(c.cells.size());
    c.cellMin[kind].resize(c.cells.size());
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const int32_t last = static_cast<int32_t>(std::lower_bound(a.begin(), a.end(), c.cells[i]) - a.begin()) - 1;
      c.lastAnchor[kind][i] = last;
      const int64_t best = last < 0 ? kInfinite : c.cellTerm[i] + c.anchorMin[kind][static_cast<size_t>(last)];
      c.cellMin[kind][i] = i == 0 ? best : std::min(c.cellMin[kind][i - 1], best);
    }
  }
}

void IndexValueSites(ChunkIndex& c, const unsigned char* p, const std::string& value) {
  auto isValueStart = [](unsigned char b) { return IsValueStart(b); };
  for (uint32_t s : Occurrences(reinterpret_cast<const char*>(p), c.n, value)) {
    const void* lt = std::memchr(p + s, '<', c.n - s);
    const uint32_t end = lt ? static_cast<uint32_t>(static_cast<const unsigned char*>(lt) - p) : c.n;
    ValueSite site{s, CapsFor(value.size(), end - s), {}};
    GtsBefore(p, s, isValueStart, site.tagEnds);
    if (!site.tagEnds.empty()) c.sites.push_back(std::move(site));
  }
}

void IndexChangeTargets(ChunkIndex& c, const unsigned char* p, const std::string& change) {
  auto isStop = [](unsigned char b) { return IsChangeStop(b); };
  std::vector<uint32_t> found;
  for (uint32_t s2 : Occurrences(reinterpret_cast<const char*>(p), c.n, change)) {
    uint32_t end = s2;
    while (end < c.n && p[end] != '<' && p[end] != '(') ++end;
    const CapRange caps = CapsFor(change.size(), end - s2);
    found.clear();
    // Straight from a '>' to the change: the '>' after the last stop byte before it.
    GtsBefore(p, s2, isStop, found);
    // Or over one tag: its end r must be the first of those '>' (a '<' after it would
    // stop the move), its '<' q the first stop after the '>' before r, and the tag ends
    // that lead there every '>' before q with no stop byte in between.
    if (!found.empty()) {
      const uint32_t r = found.back();
      int64_t before = static_cast<int64_t>(r) - 1;
      while (before >= 0 && p[before] != '>') --before;
      if (before >= 0) {
        uint32_t q = static_cast<uint32_t>(before) + 1;
        while (q < r && !IsChangeStop(p[q])) ++q;
        if (q < r && p[q] == '<') GtsBefore(p, q, isStop, found);
      }
    }
    for (uint32_t t2 : found) c.targets.push_back({t2, s2, caps});
  }
  if (change == "-") {
    // The "-" case: over one tag to a second one. r is the tag's end, cached: every '<'
    // before the same '>' shares it.
    int64_t cachedR = -1;
    bool cachedDash = false;
    for (const void* hit = std::memchr(p, '<', c.n); hit;) {
      const uint32_t q = static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - p);
      const void* gt = std::memchr(p + q, '>', c.n - q);
      if (!gt) break;
      const uint32_t r = static_cast<uint32_t>(static_cast<const unsigned char*>(gt) - p);
      if (r != cachedR) {
        uint32_t q2 = r;
        while (q2 < c.n && !IsChangeStop(p[q2])) ++q2;
        cachedR = r;
        cachedDash = q2 < c.n && p[q2] == '<';
      }
      if (cachedDash) {
        found.clear();
        GtsBefore(p, q, isStop, found);
        for (uint32_t t2 : found) c.targets.push_back({t2, q, CapRange{1, kMaxDigitCap}});
      }
      hit = q + 1 < c.n ? std::memchr(p + q + 1, '<', c.n - q - 1) : nullptr;
    }
  }
  std::sort(c.targets.begin(), c.targets.end(), [](const ChangeTarget& a, const ChangeTarget& b) { return a.t2 < b.t2; });
}

// The search's nodes. Pending nodes stand for a run of choices and carry the exact
// minimum over them; expanding one yields its first choice and the rest of the run.
enum class NodeType : uint8_t {
  Cells,        // cells 0..cell before the value tag end tagEnd
  Anchors,      // anchors 0..anchor before cell
  Value,        // a whole value part: anchor, cell, tag end
  Targets,      // change targets target.. (from the site's first on)
  ChangeCells,  // cells between s+1 and target's t2, up to changeCell
  Final,        // a whole recipe
};

struct Node {
  int64_t key;
  int64_t valueSum;   // from Value on: the value ordinals' sum
  uint32_t chunk, site, tagEnd;
  int32_t cell, anchor;
  uint32_t target;
  int32_t changeCell;  // -1: change cell 0
  NodeType type;
  uint8_t kind;
  bool operator>(const Node& o) const { return key > o.key; }
};

struct Candidate {
  Recipe recipe;
  CapRange caps;  // in the chunk it was found in
};

class Search {
 public:
  Search(const PageText& page, const FindQuery& q) : page_(page), q_(q) {}

  FindResult Run() {
    Index();
    std::vector<Candidate> group;
    while (!heap_.empty() && !done_) {
      const int64_t key = heap_.top().key;
      group.clear();
      // Every candidate of this sum, then checked in the order of "simplest".
      while (!heap_.empty() && heap_.top().key == key) {
        if (++pops_ > kMostPops) {
          result_.budgetSpent = true;
          return std::move(result_);
        }
        const Node node = heap_.top();
        heap_.pop();
        if (node.type == NodeType::Final)
          group.push_back(Make(node));
        else
          Expand(node);
      }
      std::sort(group.begin(), group.end(), [](const Candidate& a, const Candidate& b) { return Simpler(a.recipe, b.recipe); });
      for (const Candidate& c : group) {
        Check(c);
        if (done_) break;
      }
    }
    result_.exhausted = heap_.empty() && !done_ && !result_.budgetSpent;
    return std::move(result_);
  }

 private:
  void Index() {
    chunks_.resize(page_.ChunkCount());
    anchorsIn_.resize(page_.ChunkCount());
    for (size_t k = 0; k < chunks_.size(); ++k) {
      ChunkIndex& c = chunks_[k];
      c.base = page_.ChunkStart(k);
      c.n = page_.ChunkLength(k);
      chunk_.assign(page_.bytes(), c.base, c.n);
      const auto* p = reinterpret_cast<const unsigned char*>(chunk_.c_str());
      anchorsIn_[k] = {CountAnchors(p, c.n, '<', TableAt), CountAnchors(p, c.n, 'L', TradeLabelAt)};
      IndexValueSites(c, p, q_.value);
      if (c.sites.empty()) continue;
      if (q_.change) {
        IndexChangeTargets(c, p, *q_.change);
        if (c.targets.empty()) {
          c.sites.clear();
          continue;
        }
      }
      IndexCounts(c, p);
      result_.valueSites += c.sites.size();
      for (size_t si = 0; si < c.sites.size(); ++si) Seed(static_cast<uint32_t>(k), static_cast<uint32_t>(si));
    }
  }

  void Seed(uint32_t k, uint32_t si) {
    ChunkIndex& c = chunks_[k];
    ValueSite& site = c.sites[si];
    if (q_.change) {
      const auto first = std::lower_bound(c.targets.begin(), c.targets.end(), site.s + 2,
                                          [](const ChangeTarget& t, uint32_t at) { return t.t2 < at; });
      site.firstTarget = static_cast<size_t>(first - c.targets.begin());
      if (site.firstTarget == c.targets.size()) return;
      site.changeBound = TargetsBound(c, site, site.firstTarget);
    }
    for (int kind = 0; kind < 2; ++kind) {
      if (q_.kind && *q_.kind != kind) continue;
      for (uint32_t t : site.tagEnds) {
        const int64_t lastCell = c.C(t) - 1;
        if (lastCell < 0 || c.cellMin[kind][static_cast<size_t>(lastCell)] >= kInfinite) continue;
        Node n{};
        n.type = NodeType::Cells;
        n.kind = static_cast<uint8_t>(kind);
        n.chunk = k;
        n.site = si;
        n.tagEnd = t;
        n.cell = static_cast<int32_t>(lastCell);
        n.key = site.changeBound + c.G(t) + c.cellMin[kind][static_cast<size_t>(lastCell)];
        heap_.push(n);
      }
    }
  }

  // A lower bound of the change ordinals' sum of every option at target m or later, for
  // the site: the least of the change cell 0 option at m, the best cell option at m, and
  // the cells before m's t2 plus two (a cell at or after t2 counts all those and itself,
  // and a '>' follows). The options at a later target cost at least as much as these:
  // the '>' counts only grow, so the bound never falls as m grows.
  int64_t TargetsBound(const ChunkIndex& c, const ValueSite& site, size_t m) const {
    const ChangeTarget& t = c.targets[m];
    const int64_t cellsBefore = c.C(site.s);
    const int64_t g = c.G(t.t2);
    int64_t bound = g - c.G(site.s + 1);
    const int64_t firstCell = cellsBefore, lastCell = c.C(t.t2) - 1;
    if (firstCell <= lastCell) {
      bound = std::min(bound, g - cellsBefore + c.cellTermMin.Min(static_cast<size_t>(firstCell), static_cast<size_t>(lastCell)));
    }
    return std::min(bound, (lastCell - firstCell + 1) + 2);
  }

  void Expand(const Node& node) {
    const ChunkIndex& c = chunks_[node.chunk];
    const ValueSite& site = c.sites[node.site];
    const auto kind = node.kind;
    switch (node.type) {
      case NodeType::Cells: {
        const auto i = static_cast<size_t>(node.cell);
        const int32_t last = c.lastAnchor[kind][i];
        if (last >= 0) {
          Node a = node;
          a.type = NodeType::Anchors;
          a.anchor = last;
          a.key = site.changeBound + c.G(node.tagEnd) + c.cellTerm[i] + c.anchorMin[kind][static_cast<size_t>(last)];
          heap_.push(a);
        }
        if (i > 0 && c.cellMin[kind][i - 1] < kInfinite) {
          Node rest = node;
          rest.cell = node.cell - 1;
          rest.key = site.changeBound + c.G(node.tagEnd) + c.cellMin[kind][i - 1];
          heap_.push(rest);
        }
        break;
      }
      case NodeType::Anchors: {
        const auto j = static_cast<size_t>(node.anchor);
        const int64_t partial = c.G(node.tagEnd) + c.cellTerm[static_cast<size_t>(node.cell)];
        Node v = node;
        v.type = NodeType::Value;
        v.valueSum = partial + c.anchorTerm[kind][j];
        v.key = site.changeBound + v.valueSum;
        heap_.push(v);
        if (j > 0) {
          Node rest = node;
          rest.anchor = node.anchor - 1;
          rest.key = site.changeBound + partial + c.anchorMin[kind][j - 1];
          heap_.push(rest);
        }
        break;
      }
      case NodeType::Value: {
        Node next = node;
        if (!q_.change) {
          next.type = NodeType::Final;
        } else {
          next.type = NodeType::Targets;
          next.target = static_cast<uint32_t>(site.firstTarget);
        }
        heap_.push(next);
        break;
      }
      case NodeType::Targets: {
        const ChangeTarget& t = c.targets[node.target];
        const bool fits = Intersect(site.caps, t.caps).lo <= Intersect(site.caps, t.caps).hi;
        const int64_t cellsBefore = c.C(site.s);
        const int64_t lastCell = c.C(t.t2) - 1;
        if (fits) {
          Node zero = node;
          zero.type = NodeType::Final;
          zero.changeCell = -1;
          zero.key = node.valueSum + c.G(t.t2) - c.G(site.s + 1);
          heap_.push(zero);
          if (cellsBefore <= lastCell) {
            Node cells = node;
            cells.type = NodeType::ChangeCells;
            cells.changeCell = static_cast<int32_t>(lastCell);
            cells.key = node.valueSum + c.G(t.t2) - cellsBefore +
                        c.cellTermMin.Min(static_cast<size_t>(cellsBefore), static_cast<size_t>(lastCell));
            heap_.push(cells);
          }
        }
        if (node.target + 1 < c.targets.size()) {
          Node rest = node;
          rest.target = node.target + 1;
          rest.key = node.valueSum + TargetsBound(c, site, rest.target);
          heap_.push(rest);
        }
        break;
      }
      case NodeType::ChangeCells: {
        const ChangeTarget& t = c.targets[node.target];
        const int64_t cellsBefore = c.C(site.s);
        const auto k = static_cast<size_t>(node.changeCell);
        Node final = node;
        final.type = NodeType::Final;
        final.key = node.valueSum + c.G(t.t2) - cellsBefore + c.cellTerm[k];
        heap_.push(final);
        if (static_cast<int64_t>(k) > cellsBefore) {
          Node rest = node;
          rest.changeCell = node.changeCell - 1;
          rest.key = node.valueSum + c.G(t.t2) - cellsBefore + c.cellTermMin.Min(static_cast<size_t>(cellsBefore), k - 1);
          heap_.push(rest);
        }
        break;
      }
      case NodeType::Final: break;
    }
  }

  Candidate Make(const Node& node) const {
    const ChunkIndex& c = chunks_[node.chunk];
    const ValueSite& site = c.sites[node.site];
    const auto kind = static_cast<ScanKind>(node.kind);
    const auto j = static_cast<size_t>(node.anchor);
    const uint32_t cell = c.cells[static_cast<size_t>(node.cell)];
    Candidate out{};
    Recipe& r = out.recipe;
    r.kind = kind;
    r.seeksChange = q_.change.has_value();
    r.ordinals[0] = static_cast<int32_t>(j + 1);
    r.ordinals[1] = static_cast<int32_t>(node.cell + 1 - (static_cast<int64_t>(j + 1) - c.anchorTerm[kind][j]));
    r.ordinals[2] = static_cast<int32_t>(c.G(node.tagEnd) - c.G(cell));
    out.caps = site.caps;
    if (q_.change) {
      const ChangeTarget& t = c.targets[node.target];
      if (node.changeCell < 0) {
        r.ordinals[3] = 0;
        r.ordinals[4] = static_cast<int32_t>(c.G(t.t2) - c.G(site.s + 1));
      } else {
        const auto k = static_cast<size_t>(node.changeCell);
        r.ordinals[3] = static_cast<int32_t>(static_cast<int64_t>(k + 1) - c.C(site.s));
        r.ordinals[4] = static_cast<int32_t>(c.G(t.t2) - c.G(c.cells[k]));
      }
      out.caps = Intersect(site.caps, t.caps);
    }
    r.cap = out.caps.lo;
    return out;
  }

  // The anchors of a kind in a chunk, found with the walk's own test at every byte its
  // first state looks at.
  template <class Test>
  static int64_t CountAnchors(const unsigned char* p, uint32_t n, unsigned char first, Test test) {
    int64_t count = 0;
    for (const void* hit = std::memchr(p, first, n); hit;) {
      const auto at = static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - p);
      if (test(p + at)) ++count;
      hit = at + 1 < n ? std::memchr(p + at + 1, first, n - at - 1) : nullptr;
    }
    return count;
  }

  // Records cuts per chunk at page offsets, and the chunk of each: the last chunk that
  // cut a number decides what the slot shows.
  struct CutRecorder : NullScanObserver {
    uint32_t base = 0;
    size_t chunk = 0, valueChunk = 0, changeChunk = 0;
    std::optional<std::pair<uint32_t, uint32_t>> value, change;  // start, length
    bool dash = false;
    void BeginChunk(size_t k, uint32_t start) {
      chunk = k;
      base = start;
    }
    void EndChunk(bool) {}
    void Counted(ScanState, uint32_t, int32_t) {}
    void Entered(ScanState, uint32_t) {}
    void Cut(bool isChange, uint32_t start, uint32_t length, uint32_t) {
      (isChange ? change : value) = std::pair{base + start, length};
      (isChange ? changeChunk : valueChunk) = chunk;
      if (isChange) dash = false;
    }
    void NoChange(uint32_t offset) {
      change = std::pair{base + offset, 1u};
      changeChunk = chunk;
      dash = true;
    }
    void RanOut(ScanState, uint32_t) {}
  };

  // Walks the candidate over the whole page as the plug-in reads it; keeps the caps with
  // which the slot ends with exactly the texts.
  void Check(Candidate c) {
    const std::array<int32_t, 6> key{c.recipe.kind, c.recipe.ordinals[0], c.recipe.ordinals[1], c.recipe.ordinals[2],
                                     c.recipe.ordinals[3], c.recipe.ordinals[4]};
    if (!seen_.insert(key).second) return;
    ++result_.checked;
    CutRecorder cuts;
    char16_t value[kShortTextCapacity] = {}, change[kShortTextCapacity] = {};
    // A chunk with fewer anchors than the anchor ordinal keeps the walk in its first
    // state to its end: it cuts nothing and never stops the reading.
    const int64_t anchor = c.recipe.ordinals[0];
    const size_t kind = c.recipe.kind;
    WalkChunks(page_, c.recipe, value, change, cuts, [&](size_t k) { return anchorsIn_[k][kind] >= anchor; });
    CapRange caps{kMaxDigitCap + 1, 0};
    // Both texts from one chunk's walk: a value beside a change left from an earlier
    // chunk is an accident of the chunking, not a recipe.
    const bool oneReading = !q_.change || (cuts.change && cuts.valueChunk == cuts.changeChunk);
    for (int32_t cap = 1; cap <= kMaxDigitCap && cuts.value && oneReading; ++cap) {
      const auto kept = static_cast<size_t>(cap);
      bool same = page_.bytes().compare(cuts.value->first, std::min<size_t>(cuts.value->second, kept), q_.value) == 0;
      if (q_.change) {
        const std::string changeText = !cuts.change ? std::string("\x01")
                                       : cuts.dash  ? std::string("-")
                                                    : page_.bytes().substr(cuts.change->first, std::min<size_t>(cuts.change->second, kept));
        same = same && changeText == *q_.change;
      }
      if (same) caps = {std::min(caps.lo, cap), std::max(caps.hi, cap)};
    }
    if (caps.lo > caps.hi) {
      if (++failedChecks_ > kMostFailedChecks) {
        result_.budgetSpent = true;
        done_ = true;
      }
      return;
    }
    if (result_.recipes.size() == q_.limit) {
      result_.more = true;
      done_ = true;
      return;
    }
    FoundRecipe f;
    f.recipe = c.recipe;
    f.recipe.cap = caps.lo;
    f.capMax = caps.hi;
    for (int32_t o : c.recipe.ordinals) f.sum += o;
    // Where the slot's texts come from: the last chunk that cut them, which need not be
    // the chunk the candidate was found in when several cut the same.
    f.valueOffset = cuts.value->first;
    if (q_.change) f.changeOffset = cuts.change->first;
    f.changeIsDash = cuts.dash;
    result_.recipes.push_back(f);
  }

  const PageText& page_;
  const FindQuery& q_;
  std::vector<ChunkIndex> chunks_;
  std::vector<std::array<int64_t, 2>> anchorsIn_;  // per chunk, by ScanKind
  std::string chunk_;
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> heap_;
  std::set<std::array<int32_t, 6>> seen_;
  FindResult result_;
  size_t pops_ = 0, failedChecks_ = 0;
  bool done_ = false;
};

}  // namespace

std::optional<std::string> ImpossibleQuery(const FindQuery& q) {
  const auto tooLong = [](const std::string& t) { return t.size() > static_cast<size_t>(kMaxDigitCap); };
  if (q.value.empty()) return "the value is empty: a cut value starts with a digit or '.'";
  if (!IsValueStart(static_cast<unsigned char>(q.value[0])))
    return "a cut value starts with a digit or '.'";
  if (q.value.find('<') != std::string::npos) return "a cut value ends before the first '<'";
  if (tooLong(q.value)) return "the plug-in keeps at most 9 bytes of a value";
  if (q.change) {
    const std::string& c = *q.change;
    if (c.empty()) return "the change is empty: a cut change starts with a digit, a sign or '.'";
    const unsigned char first = static_cast<unsigned char>(c[0]);
    if (!IsChangeStop(first) || first == '<') return "a cut change starts with a digit, '+', '-' or '.'";
    if (c.find_first_of("<(") != std::string::npos) return "a cut change ends before the first '<' or '('";
    if (tooLong(c)) return "the plug-in keeps at most 9 bytes of a change";
  }
  if (q.limit == 0) return "the limit is 0";
  return std::nullopt;
}

namespace {

// The length of a currency sign at the start of text, 0 for none: '$' (after at most
// three capital letters: "US$", "R$"), U+00A2-U+00A5, or one of U+20A0-U+20CF.
size_t CurrencyAt(std::string_view t) {
  const auto byte = [&](size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0; };
  size_t letters = 0;
  while (letters < 3 && byte(letters) >= 'A' && byte(letters) <= 'Z') ++letters;
  if (byte(letters) == '$') return letters + 1;
  if (letters > 0) return 0;
  if (byte(0) == 0xC2 && byte(1) >= 0xA2 && byte(1) <= 0xA5) return 2;
  if (byte(0) == 0xE2 && ((byte(1) == 0x82 && byte(2) >= 0xA0 && byte(2) <= 0xBF) || (byte(1) == 0x83 && byte(2) >= 0x80 && byte(2) <= 0x8F)))
    return 3;
  return 0;
}

// The length of a space at the start (or, atEnd, at the end) of text: a space, U+00A0,
// U+2009 or U+202F; 0 for none.
size_t SpaceAt(std::string_view t, bool atEnd) {
  for (const std::string_view space : {std::string_view(" "), std::string_view("\xC2\xA0"), std::string_view("\xE2\x80\x89"),
                                       std::string_view("\xE2\x80\xAF")})
    if (t.size() >= space.size() && t.substr(atEnd ? t.size() - space.size() : 0, space.size()) == space) return space.size();
  return 0;
}

// The typed text without a currency sign before or after the number (and the spaces
// beside it); a sign in front stays in front: "-$1.20" is "-1.20".
std::string WithoutCurrency(std::string_view t, bool& had) {
  std::string sign;
  for (const std::string_view s : {std::string_view("+"), std::string_view("-"), std::string_view("\xE2\x88\x92")})
    if (t.substr(0, s.size()) == s && CurrencyAt(t.substr(s.size()))) {
      sign = s;
      t.remove_prefix(s.size());
      break;
    }
  if (const size_t n = CurrencyAt(t)) {
    had = true;
    t.remove_prefix(n);
    while (const size_t k = SpaceAt(t, false)) t.remove_prefix(k);
  }
  for (size_t n = 1; n <= 3 && n <= t.size(); ++n)
    if (CurrencyAt(t.substr(t.size() - n)) == n) {
      had = true;
      t.remove_suffix(n);
      while (const size_t k = SpaceAt(t, true)) t.remove_suffix(k);
      break;
    }
  return sign + std::string(t);
}

// The first n characters of UTF-8 text (bytes: the first n bytes, short of a character
// they would split).
std::string FirstCharacters(const std::string& text, size_t n, bool bytes) {
  size_t end = 0, count = 0;
  while (end < text.size() && count < n) {
    size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (bytes && next > n) break;
    count += bytes ? next - end : 1;
    end = next;
  }
  return text.substr(0, end);
}

// How many characters of a typed number the slot holds: the text kind's characters (with
// U+2212 as '-'), the table and trade kinds' bytes.
size_t SlotLength(const std::string& typed, bool bytes) { return bytes ? typed.size() : NormalisedNumber(typed).size(); }

}  // namespace

std::optional<std::string> TypingAdvice(const FindQuery& q) {
  const bool bytes = q.kind && *q.kind != TextAnchor;
  const size_t cap = static_cast<size_t>(kMaxDigitCap);
  FindQuery typed = q;
  std::vector<std::string> advice;
  for (const bool change : {false, true}) {
    if (change && !q.change) break;
    std::string& text = change ? *typed.change : typed.value;
    const std::string option = change ? "--change" : "--value";
    bool currency = false;
    const std::string number = WithoutCurrency(text, currency);
    const size_t length = SlotLength(number, bytes);
    const bool tooLong = length > cap;
    if (!currency && !tooLong) continue;
    text = tooLong ? FirstCharacters(number, cap, bytes) : number;
    const std::string unit = bytes && !std::all_of(number.begin(), number.end(), [](char c) { return (c & 0x80) == 0; })
                                 ? "bytes" : "characters";
    std::string line = option + " \"" + (change ? *q.change : q.value) + "\": ";
    if (currency && tooLong)
      line += "no walk cuts a currency sign, and the slot keeps at most " + std::to_string(cap) + " " + unit +
              " of a number: type it without the sign and only its first " + std::to_string(cap);
    else if (currency)
      line += "no walk cuts a currency sign: type the number without it";
    else
      line += "the slot keeps at most " + std::to_string(cap) + " " + unit + " of a number, and this one has " +
              std::to_string(length) + ": type its first " + std::to_string(cap);
    advice.push_back(line + ", " + option + " \"" + text + "\"");
  }
  // Advice only where the texts typed so can be cut.
  const bool cuttable = q.kind == TextAnchor ? !ImpossibleTextQuery(typed)
                        : q.kind             ? !ImpossibleQuery(typed)
                                             : !ImpossibleQuery(typed) || !ImpossibleTextQuery(typed);
  if (advice.empty() || !cuttable) return std::nullopt;
  std::string out;
  for (const std::string& line : advice) out += (out.empty() ? "" : "; ") + line;
  return out;
}

bool Simpler(const Recipe& a, const Recipe& b) {
  auto sum = [](const Recipe& r) {
    int64_t s = 0;
    for (int32_t o : r.ordinals) s += o;
    return s;
  };
  auto largest = [](const Recipe& r) { return *std::max_element(std::begin(r.ordinals), std::end(r.ordinals)); };
  if (sum(a) != sum(b)) return sum(a) < sum(b);
  if (largest(a) != largest(b)) return largest(a) < largest(b);
  for (int i = 0; i < 5; ++i)
    if (a.ordinals[i] != b.ordinals[i]) return a.ordinals[i] < b.ordinals[i];
  return a.kind == TableAnchor && b.kind != TableAnchor;
}

FindResult FindRecipes(const PageText& page, const FindQuery& query) {
  if (ImpossibleQuery(query)) return {};
  return Search(page, query).Run();
}

}  // namespace recipe
