// find for the text kind: the places where the text kind would cut the number, an anchor
// grown leftwards from before each until it is unique, each checked with the plug-in's
// walk; and the one list that ranks them with the table and trade recipes.
#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <tuple>

#include "find.h"
#include "model/source_override.h"
#include "page_walk.h"
#include "retrieval/scan_walk.h"

namespace recipe {

namespace {

constexpr size_t kMostSites = 2000;  // places of one number examined before the search gives up

struct CapRange {
  int32_t lo, hi;  // empty when lo > hi
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// A letter of a name: ASCII, or any character outside it.
bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? true : c >= 0x80; }

// Where an anchor may start: at a tag, a quoted text (an escaped quote's backslash rather
// than its quote), a JSON object or array; or after a space, a tag's end, an '=', a ':',
// a ',' or ';', or a line's start: at an attribute, a word, a value.
bool SnapsAt(const unsigned char* p, uint32_t b) {
  const unsigned char c = p[b];
  if (c == '"' || c == '\'') return b == 0 || p[b - 1] != '\\';
  return c == '<' || c == '\\' || c == '{' || c == '[';
}
bool SnapsAfter(unsigned char c) {
  return c == '=' || c == '>' || c == ':' || c == ',' || c == ';' || c == ' ' || c < 0x20;
}
// The bytes a markup anchor ends with (before any spaces): a tag's end, a quote, a key's colon, an '='.
bool EndsMarkup(unsigned char c) { return c == '>' || c == '"' || c == '\'' || c == ':' || c == '='; }

// The characters of a would-be anchor page[b, e) if it is one the plug-in takes (UTF-8
// without control characters), else -1.
int Characters(const std::string& page, uint32_t b, uint32_t e) {
  const std::string bytes = page.substr(b, e - b);
  const std::u16string units = Utf16Of(bytes);
  if (Utf8Of(units.c_str()) != bytes) return -1;
  int count = 0;
  for (char16_t c : units) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return -1;
    if (c < 0xDC00 || c >= 0xE000) ++count;
  }
  return count;
}

// Where the text kind cuts a number equal to (or, with a cap, beginning with) the text sought.
struct Site {
  uint32_t start;     // the number's first byte: its sign, or its first digit
  CapRange caps;
};

// One anchor for a site, before the whole walk has checked it.
struct Candidate {
  std::string anchor;
  int32_t occurrence;
  int characters;
  uint32_t site, lead;
  bool markup;
  CapRange caps;
  int Tier() const { return markup && occurrence == 1 ? kSurvivalMarkup : kSurvivalWeaker; }
  auto Key() const { return std::make_tuple(Tier(), !markup, occurrence, characters, lead, site); }
};

class TextSearch {
 public:
  TextSearch(const PageText& page, const FindQuery& q) : page_(page), p_(reinterpret_cast<const unsigned char*>(page.bytes().data())) {
    (void)q;
  }

  // Every site of the text, as the walk after an anchor would read the number from it.
  std::vector<Site> Sites(const std::u16string& want, bool isChange, bool& budgetSpent) const {
    std::vector<Site> sites;
    size_t first = 0;
    while (first < want.size() && !(want[first] >= u'0' && want[first] <= u'9')) ++first;
    size_t last = first;
    while (last < want.size() && want[last] >= u'0' && want[last] <= u'9') ++last;
    const std::string run(want.begin() + static_cast<ptrdiff_t>(first), want.begin() + static_cast<ptrdiff_t>(last));
    if (run.empty()) return sites;
    const std::string& bytes = page_.bytes();
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    for (size_t at = bytes.find(run); at != std::string::npos; at = bytes.find(run, at + 1)) {
      const uint32_t d = static_cast<uint32_t>(at);
      // The number must start here: no digit before it, nor a separator after a digit.
      if (d >= 1 && IsDigit(p_[d - 1])) continue;
      if (d >= 2 && IsDigit(p_[d - 2]) && std::strchr(".,' ", p_[d - 1]) && p_[d - 1] != 0) continue;
      if (d >= 2 && p_[d - 1] == 0xA0 && (IsDigit(p_[d - 2]) || (d >= 3 && p_[d - 2] == 0xC2 && IsDigit(p_[d - 3])))) continue;
      if (d >= 4 && p_[d - 3] == 0xE2 && p_[d - 2] == 0x80 && (p_[d - 1] == 0x89 || p_[d - 1] == 0xAF) && IsDigit(p_[d - 4])) continue;
      const uint32_t sign = d >= 1 && (p_[d - 1] == '+' || p_[d - 1] == '-') ? 1
                            : d >= 3 && p_[d - 3] == 0xE2 && p_[d - 2] == 0x88 && p_[d - 1] == 0x92 ? 3 : 0;
      // The walk's own reading of the number, from right after an anchor that ends at its sign.
      TextCut t{};
      t.phase = TextLead;
      char16_t field[kShortTextCapacity] = {};
      NullScanObserver quiet;
      scan_detail::ReadTextNumber(t, field, kMaxDigitCap, p_, d - sign, n, 0, isChange, quiet);
      if (t.phase == TextNumber) scan_detail::PutCut(field, t);
      const std::u16string cut(field, static_cast<size_t>(t.keptCount));
      if (cut.size() < want.size() || cut.compare(0, want.size(), want) != 0) continue;
      const int32_t length = static_cast<int32_t>(want.size());
      sites.push_back({d - sign, cut.size() == want.size() ? CapRange{length, kMaxDigitCap} : CapRange{length, length}});
      if (sites.size() == kMostSites) {
        budgetSpent = true;
        break;
      }
    }
    return sites;
  }

  // The anchors that end at e and lead to the site: the shortest unique in the page, and,
  // when that holds a digit or there is none, the shortest digit-free one at its lowest
  // occurrence; with neither, the shortest at its lowest occurrence.
  void Grow(const Site& site, uint32_t e, const CapRange& caps, std::vector<Candidate>& out) {
    if (e == 0) return;
    const std::vector<uint32_t>& initial = EndsOf(p_[e - 1]);
    std::vector<uint32_t> ends(initial);
    bool digitFree = true, hasLetter = false;
    std::optional<Candidate> unique, lowest, lowestAny;
    for (uint32_t len = 1; len <= e && len <= static_cast<uint32_t>(kAnchorBytesMax); ++len) {
      const uint32_t b = e - len;
      if (len > 1) {
        const unsigned char c = p_[b];
        std::vector<uint32_t> kept;
        kept.reserve(ends.size());
        for (uint32_t end : ends)
          if (end >= len && p_[end - len] == c) kept.push_back(end);
        ends.swap(kept);
      }
      const unsigned char c = p_[b];
      if (c < 0x20 || c == 0x7F) break;
      if (IsDigit(c)) digitFree = false;
      if ((c & 0xC0) == 0x80) continue;  // inside a character
      if (IsLetter(c)) hasLetter = true;
      if (!hasLetter || (b != 0 && !SnapsAt(p_, b) && !SnapsAfter(p_[b - 1]))) continue;
      const int characters = Characters(page_.bytes(), b, e);
      if (characters < 0 || characters > kAnchorTextMax) break;
      const auto at = std::lower_bound(ends.begin(), ends.end(), e);
      const int32_t occurrence = static_cast<int32_t>(at - ends.begin()) + 1;
      if (occurrence > kOverrideOrdinalMax) continue;
      Candidate cand{page_.bytes().substr(b, e - b), occurrence, characters, site.start, site.start - e, false, caps};
      size_t lastByte = cand.anchor.size();
      while (lastByte > 0 && cand.anchor[lastByte - 1] == ' ') --lastByte;
      cand.markup = digitFree && lastByte > 0 && EndsMarkup(static_cast<unsigned char>(cand.anchor[lastByte - 1]));
      if (digitFree && (!lowest || occurrence < lowest->occurrence)) lowest = cand;
      if (!lowestAny || occurrence < lowestAny->occurrence) lowestAny = cand;
      if (ends.size() == 1) {
        unique = cand;
        break;
      }
    }
    if (unique) out.push_back(*unique);
    if (lowest && (!unique || !unique->markup) && (!unique || lowest->anchor != unique->anchor)) out.push_back(*lowest);
    // Neither: the shortest anchor at its lowest occurrence, whatever it holds.
    if (!unique && !lowest && lowestAny) out.push_back(*lowestAny);
  }

  // The candidates of every site of one text, best first.
  std::vector<Candidate> Candidates(const std::u16string& want, bool isChange, FindResult& result) {
    std::vector<Candidate> all;
    const std::vector<Site> sites = Sites(want, isChange, result.budgetSpent);
    if (!isChange) result.valueSites += sites.size();
    for (const Site& s : sites) {
      // Right before the number, and right after the last markup byte before it (past a
      // currency sign or spaces), when no digit lies between.
      Grow(s, s.start, s.caps, all);
      for (uint32_t x = s.start; x > 0 && s.start - x < static_cast<uint32_t>(kNumberLeadMax);) {
        --x;
        if (IsDigit(p_[x])) break;
        if (EndsMarkup(p_[x])) {
          if (x + 1 != s.start) Grow(s, x + 1, s.caps, all);
          break;
        }
      }
    }
    std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.Key() < b.Key(); });
    return all;
  }

  // Records where the walk started the number it cut.
  struct StartRecorder : NullScanObserver {
    std::optional<uint32_t> start[2];
    void BeginChunk(size_t, uint32_t) {}
    void EndChunk(bool) {}
    void TextCounted(bool, uint32_t, int32_t) {}
    void TextNumberStart(bool isChange, uint32_t offset) { start[isChange] = offset; }
    void TextCut(bool, uint32_t, uint32_t) {}
    void TextMissedNumber(bool, uint32_t) {}
  };

  // The whole walk of a recipe at cap 9: the texts and where each number started.
  std::pair<std::u16string, std::u16string> Walk(const Recipe& r, StartRecorder& starts) const {
    char16_t value[kShortTextCapacity] = {}, change[kShortTextCapacity] = {};
    Recipe wide = r;
    wide.cap = kMaxDigitCap;
    WalkTextPage(page_, wide, value, change, starts);
    return {value, change};
  }

  // The first candidates of one text that the whole walk confirms, at most most of them.
  std::vector<Candidate> Confirmed(const std::vector<Candidate>& all, const std::u16string& want, bool isChange, size_t most,
                                   size_t& checked) const {
    std::vector<Candidate> confirmed;
    std::set<std::pair<std::string, int32_t>> seen;
    for (const Candidate& c : all) {
      if (confirmed.size() == most) break;
      if (!seen.insert({c.anchor, c.occurrence}).second) continue;
      ++checked;
      Recipe r;
      r.kind = TextAnchor;
      r.seeksChange = isChange;
      (isChange ? r.text.change : r.text.value) = MakeAnchor(c.anchor, c.occurrence);
      StartRecorder starts;
      const auto texts = Walk(r, starts);
      const std::u16string& cut = isChange ? texts.second : texts.first;
      if (starts.start[isChange] == c.site && cut.compare(0, want.size(), want) == 0) confirmed.push_back(c);
    }
    return confirmed;
  }

  FindResult Run(const FindQuery& q) {
    FindResult result;
    const std::u16string value = NormalisedNumber(q.value);
    const std::vector<Candidate> values = Confirmed(Candidates(value, false, result), value, false, q.limit + 1, result.checked);
    std::vector<std::pair<Candidate, std::optional<Candidate>>> pairs;
    if (!q.change) {
      for (const Candidate& v : values) pairs.push_back({v, std::nullopt});
    } else {
      const std::u16string change = NormalisedNumber(*q.change);
      const std::vector<Candidate> changes = Confirmed(Candidates(change, true, result), change, true, q.limit + 1, result.checked);
      for (const Candidate& v : values)
        for (const Candidate& c : changes)
          if (std::max(v.caps.lo, c.caps.lo) <= std::min(v.caps.hi, c.caps.hi)) pairs.push_back({v, c});
      auto key = [](const std::pair<Candidate, std::optional<Candidate>>& p) {
        const Candidate& v = p.first;
        const Candidate& c = *p.second;
        return std::make_tuple(std::max(v.Tier(), c.Tier()), !(v.markup && c.markup), v.occurrence + c.occurrence,
                               v.characters + c.characters, v.lead + c.lead, v.site, c.site);
      };
      std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    }
    for (const auto& [v, c] : pairs) {
      if (result.recipes.size() == q.limit) {
        result.more = true;
        break;
      }
      FoundRecipe f;
      f.recipe.kind = TextAnchor;
      f.recipe.seeksChange = c.has_value();
      f.recipe.text.value = MakeAnchor(v.anchor, v.occurrence);
      CapRange caps = v.caps;
      if (c) {
        f.recipe.text.change = MakeAnchor(c->anchor, c->occurrence);
        caps = {std::max(v.caps.lo, c->caps.lo), std::min(v.caps.hi, c->caps.hi)};
      }
      f.recipe.cap = caps.lo;
      f.capMax = caps.hi;
      f.sum = v.occurrence + (c ? c->occurrence : 0);
      f.valueOffset = v.site;
      if (c) f.changeOffset = c->site;
      f.survival = std::max(v.Tier(), c ? c->Tier() : kSurvivalMarkup);
      f.markupAnchors = v.markup && (!c || c->markup);
      result.recipes.push_back(f);
    }
    result.exhausted = !result.more && !result.budgetSpent;
    return result;
  }

 private:
  // The end offsets of every one-byte anchor c, made once per byte.
  const std::vector<uint32_t>& EndsOf(unsigned char c) {
    std::vector<uint32_t>& ends = ends_[c];
    if (!built_[c]) {
      built_[c] = true;
      const std::string& bytes = page_.bytes();
      for (size_t at = bytes.find(static_cast<char>(c)); at != std::string::npos; at = bytes.find(static_cast<char>(c), at + 1))
        ends.push_back(static_cast<uint32_t>(at + 1));
    }
    return ends;
  }

  const PageText& page_;
  const unsigned char* p_;
  std::array<std::vector<uint32_t>, 256> ends_;
  std::array<bool, 256> built_{};
};

// The number's characters a typed text may hold: an optional sign, then digits and the
// separators, a '%' behind (the change only).
std::optional<std::string> ImpossibleNumber(const std::u16string& text, bool isChange, const char* what) {
  if (text.empty()) return std::string("the ") + what + " is empty";
  size_t i = text[0] == u'+' || text[0] == u'-' ? 1 : 0;
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
    return std::string("a text-kind ") + what + " starts with a digit, or a sign and a digit";
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'\'' || c == u'\u00A0') continue;
    if (c == u'%' && isChange && i + 1 == text.size() && text[i - 1] >= u'0' && text[i - 1] <= u'9') continue;
    return std::string("a text-kind ") + what + " holds only digits and the separators . , ' and spaces" +
           (isChange ? ", a '%' behind" : "");
  }
  if (text.size() > static_cast<size_t>(kMaxDigitCap)) return std::string("the plug-in keeps at most 9 characters of a ") + what;
  return std::nullopt;
}

}  // namespace

std::u16string NormalisedNumber(std::string_view typed) {
  std::u16string text = Utf16Of(typed);
  for (char16_t& c : text) {
    if (c == u'\u2212') c = u'-';
    else if (c == u' ' || c == u'\u2009' || c == u'\u202F') c = u'\u00A0';
  }
  return text;
}

std::optional<std::string> ImpossibleTextQuery(const FindQuery& q) {
  if (auto why = ImpossibleNumber(NormalisedNumber(q.value), false, "value")) return why;
  if (q.change) {
    if (auto why = ImpossibleNumber(NormalisedNumber(*q.change), true, "change")) return why;
  }
  if (q.limit == 0) return "the limit is 0";
  return std::nullopt;
}

FindResult FindTextRecipes(const PageText& page, const FindQuery& query) {
  if (ImpossibleTextQuery(query)) return {};
  return TextSearch(page, query).Run(query);
}

FindResult FindRanked(const PageText& page, const FindQuery& query) {
  if (query.kind == TextAnchor) return FindTextRecipes(page, query);
  if (query.kind) return FindRecipes(page, query);
  const bool countingPossible = !ImpossibleQuery(query), textPossible = !ImpossibleTextQuery(query);
  const FindResult counting = countingPossible ? FindRecipes(page, query) : FindResult{};
  const FindResult text = textPossible ? FindTextRecipes(page, query) : FindResult{};
  FindResult merged;
  for (int tier : {kSurvivalMarkup, kSurvivalCounting, kSurvivalWeaker}) {
    const std::vector<FoundRecipe>& from = tier == kSurvivalCounting ? counting.recipes : text.recipes;
    for (const FoundRecipe& f : from) {
      if (f.survival != tier) continue;
      if (merged.recipes.size() == query.limit) {
        merged.more = true;
        break;
      }
      merged.recipes.push_back(f);
    }
  }
  merged.more = merged.more || counting.more || text.more;
  merged.exhausted = (!countingPossible || counting.exhausted) && (!textPossible || text.exhausted) && !merged.more;
  merged.budgetSpent = counting.budgetSpent || text.budgetSpent;
  merged.valueSites = counting.valueSites + text.valueSites;
  merged.checked = counting.checked + text.checked;
  return merged;
}

}  // namespace recipe
