// find for the text kind: the places where the text kind would cut the number, an anchor
// grown leftwards from before each until it is unique, each checked with the plug-in's
// walk; and the one list that ranks them with the table and trade recipes.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "find.h"
#include "model/source_override.h"
#include "page_walk.h"
#include "retrieval/scan_walk.h"

namespace recipe {

namespace {

constexpr size_t kMostSites = 2000;  // places of one number examined before the search gives up
constexpr size_t kConfirmedMost = 64;  // anchors of one number that the whole walk confirmed
constexpr size_t kWalksMost = 400;     // whole walks for one number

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
  uint32_t start;     // the number's first byte: its sign, else a '.' or ',' before its first digit, else that digit
  CapRange caps;
};

// One anchor for a site, before the whole walk has checked it.
struct Candidate {
  std::vector<std::string> parts;
  int32_t occurrence;  // of the first part
  int characters;      // of every part
  uint32_t site, lead;
  bool markup;
  CapRange caps;
  AnchorNaming naming;
  int spans;  // places inside the parts where one token of markup ends and another begins
  bool bareLast = false;  // the last part of several names nothing ("\":", ">")
  bool inList = false;    // the number is an element of a JSON list: one of several
  // Positional: a later occurrence, markup that names nothing, or a symbol and then bare
  // markup (the first number after the quote's name, whichever of its numbers that is).
  bool Positional() const {
    return occurrence > 1 || naming.naming == Naming::Nothing || (naming.naming == Naming::Symbol && bareLast);
  }
  bool Misnamed() const { return naming.naming >= Naming::OtherQuantity; }
  int Tier() const { return markup && occurrence == 1 ? kSurvivalMarkup : kSurvivalWeaker; }
  // Best first: not positional; a name of the number or of its own before another
  // quantity's or none; a number of its own before an element of a list; then what it names, the old groups, whole tokens, lower
  // occurrences, the longer (more specific) anchor, more parts (at equal length the one
  // that lets the next version put more between them), the nearer number.
  auto Key() const {
    return std::make_tuple(Positional(), Misnamed(), inList, naming.naming, naming.weak, Tier(), spans, occurrence, -characters,
                           -static_cast<int>(parts.size()),
                           lead, site);
  }
};

// Token boundaries inside a part: a tag's '<', or a space, ',', '{', '[' or ';' outside
// quotes, after its first byte.
int Spans(const std::string& part) {
  int spans = 0;
  char quote = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (i > 0 && (c == '<' || c == ',' || c == '{' || c == '[' || c == ';' || (c == ' ' && part[i - 1] != ' '))) ++spans;
  }
  return spans;
}

class TextSearch {
 public:
  TextSearch(const PageText& page, const std::vector<std::string>& symbols)
      : page_(page), p_(reinterpret_cast<const unsigned char*>(page.bytes().data())), symbols_(symbols) {}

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
      // A '.' or ',' right before the digit and a sign right before that are the number's.
      const uint32_t sep = d >= 1 && (p_[d - 1] == '.' || p_[d - 1] == ',') ? 1 : 0;
      const uint32_t s = d - sep;
      const uint32_t sign = s >= 1 && (p_[s - 1] == '+' || p_[s - 1] == '-') ? 1
                            : s >= 3 && p_[s - 3] == 0xE2 && p_[s - 2] == 0x88 && p_[s - 1] == 0x92 ? 3 : 0;
      const uint32_t start = s - sign;
      // The walk's own reading of the number at the widest cap, from right after an
      // anchor that ends at its first byte: the characters the cap keeps, also where the
      // cap, full on a separator, cuts nothing (a narrower cap cuts the text sought).
      TextCut t{};
      t.phase = TextLead;
      char16_t field[kShortTextCapacity] = {};
      NullScanObserver quiet;
      scan_detail::ReadTextNumber(t, field, kMaxDigitCap, p_, start, n, 0, isChange, quiet);
      const std::u16string cut(t.kept, static_cast<size_t>(t.keptCount));
      if (cut.size() < want.size() || cut.compare(0, want.size(), want) != 0) continue;
      const int32_t length = static_cast<int32_t>(want.size());
      sites.push_back({start, cut.size() == want.size() ? CapRange{length, kMaxDigitCap} : CapRange{length, length}});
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
      const std::string bytes = page_.bytes().substr(b, e - b);
      if (!Proposable(bytes, symbols_)) continue;
      Candidate cand = Make({bytes}, occurrence, characters, site, e, caps);
      if (digitFree && (!lowest || occurrence < lowest->occurrence)) lowest = cand;
      if (!lowestAny || occurrence < lowestAny->occurrence) lowestAny = cand;
      if (ends.size() == 1) {
        unique = cand;
        break;
      }
    }
    if (unique) out.push_back(*unique);
    if (lowest && (!unique || !unique->markup) && (!unique || lowest->parts != unique->parts)) out.push_back(*lowest);
    // Neither: the shortest anchor at its lowest occurrence, whatever it holds.
    if (!unique && !lowest && lowestAny) out.push_back(*lowestAny);
  }

  // A candidate of these parts, the last ending at e, before the site.
  // sameTag: the parts before the last lie in the tag that the last part ends.
  Candidate Make(std::vector<std::string> parts, int32_t occurrence, int characters, const Site& site, uint32_t e,
                 const CapRange& caps, bool sameTag = false) const {
    Candidate c{std::move(parts), occurrence, characters, site.start, site.start - e, false, caps, {}, 0};
    bool digitFree = true;
    for (const std::string& part : c.parts) {
      for (char b : part) digitFree = digitFree && !IsDigit(static_cast<unsigned char>(b));
      c.spans += Spans(part);
    }
    const std::string& last = c.parts.back();
    size_t lastByte = last.size();
    while (lastByte > 0 && last[lastByte - 1] == ' ') --lastByte;
    c.markup = digitFree && lastByte > 0 && EndsMarkup(static_cast<unsigned char>(last[lastByte - 1]));
    c.naming = NamingOf(c.parts, isChange_, symbols_);
    c.bareLast = c.parts.size() > 1 && !sameTag && NamingOf({last}, isChange_, symbols_).naming == Naming::Nothing;
    c.inList = InList(site.start);
    return c;
  }

  // An attribute's value that begins at b, with the attribute's name and '=' before it
  // when there is one ("data-testid=" of "\"qsp-price\""); else b.
  uint32_t WithAttributeName(uint32_t b) const {
    if (b < 1 || p_[b - 1] != '=') return b;
    uint32_t n = b - 1;
    while (n > 0 && IsRunByte(p_[n - 1]) && b - n < 40) --n;
    return n < b - 1 ? n : b;
  }

  // Where the whole token of markup that ends at e begins: a tag's name ("<Value"), a
  // quoted text (escaped quotes too) with the attribute's name before it
  // ("data-testid=\"qsp-price\""), or a bare identifier.
  std::optional<uint32_t> TokenBefore(uint32_t e) const {
    if (e == 0) return std::nullopt;
    const unsigned char q = p_[e - 1];
    uint32_t b;
    if (q == '"' || q == '\'') {
      const bool escaped = e >= 2 && p_[e - 2] == '\\';
      uint32_t i = e - 1 - (escaped ? 1 : 0);
      for (;;) {
        if (i == 0 || e - i > static_cast<uint32_t>(kAnchorTextMax)) return std::nullopt;
        --i;
        const unsigned char c = p_[i];
        if (c == '<' || c == '>' || c < 0x20) return std::nullopt;
        if (c == q && (!escaped || (i >= 1 && p_[i - 1] == '\\'))) break;
      }
      return WithAttributeName(escaped ? i - 1 : i);
    }
    if (!IsRunByte(q)) return std::nullopt;
    b = e - 1;
    while (b > 0 && IsRunByte(p_[b - 1]) && e - b < 40) --b;
    if (b >= 1 && p_[b - 1] == '<') --b;
    else if (b >= 2 && p_[b - 1] == '/' && p_[b - 2] == '<') b -= 2;
    else b = WithAttributeName(b);  // an unquoted attribute value: "id=px"
    return b;
  }

  // The whole token around an identifier run [rb, re): a tag's name with its '>' when it
  // has no attributes, a quoted text (with its key's ':' or its attribute's name), a text
  // between tags with them (">EUR<"), else the run itself.
  std::pair<uint32_t, uint32_t> TokenAround(uint32_t rb, uint32_t re, uint32_t n) const {
    if ((rb >= 1 && p_[rb - 1] == '<') || (rb >= 2 && p_[rb - 1] == '/' && p_[rb - 2] == '<')) {
      const uint32_t b = p_[rb - 1] == '<' ? rb - 1 : rb - 2;
      return {b, re < n && p_[re] == '>' ? re + 1 : re};
    }
    // The nearest quote or tag edge on either side, within an anchor's length.
    auto edge = [&](bool left) -> std::optional<uint32_t> {
      for (uint32_t k = 0; k < static_cast<uint32_t>(kAnchorTextMax); ++k) {
        if (left ? rb < k + 1 : re + k >= n) return std::nullopt;
        const uint32_t i = left ? rb - 1 - k : re + k;
        const unsigned char c = p_[i];
        if (c == '"' || c == '\'' || c == '<' || c == '>') return i;
        if (c < 0x20 || c == '{' || c == '}' || c == ',') return std::nullopt;
      }
      return std::nullopt;
    };
    const std::optional<uint32_t> l = edge(true), r = edge(false);
    if (l && r) {
      const unsigned char a = p_[*l], z = p_[*r];
      if ((a == '"' || a == '\'') && a == z) {
        uint32_t b = *l > 0 && p_[*l - 1] == '\\' ? *l - 1 : *l, e = *r + 1;
        if (e < n && p_[e] == ':') ++e;
        else b = WithAttributeName(b);
        return {b, e};
      }
      if (a == '>' && z == '<') return {*l, *r + 1};
    }
    return {rb, re};
  }

  // The occurrence of text that starts at start: overlapping ones count.
  int32_t OccurrenceAt(const std::string& text, uint32_t start) {
    auto [it, fresh] = starts_.try_emplace(text);
    std::vector<uint32_t>& starts = it->second;
    if (fresh) {
      const std::string& bytes = page_.bytes();
      for (size_t at = bytes.find(text); at != std::string::npos && starts.size() <= kOverrideOrdinalMax;
           at = bytes.find(text, at + 1))
        starts.push_back(static_cast<uint32_t>(at));
    }
    return static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin());
  }

  // Whether a JSON list holds the number at at: an unclosed '[' before it, within reach.
  bool InList(uint32_t at) const {
    const uint32_t from = at > static_cast<uint32_t>(kPartGapMax + kAnchorTextMax) ? at - kPartGapMax - kAnchorTextMax : 0;
    int depth = 0;
    for (uint32_t i = at; i > from; --i) {
      const unsigned char c = p_[i - 1];
      if (c == '}' || c == ']') ++depth;
      else if ((c == '{' || c == '[') && depth > 0) --depth;
      else if (c == '[') return true;
    }
    return false;
  }

  // Whether a tag begins or ends in [b, e).
  bool TagEdgeBetween(uint32_t b, uint32_t e) const {
    for (uint32_t i = b; i < e; ++i)
      if (p_[i] == '<' || p_[i] == '>') return true;
    return false;
  }

  // Whether a number follows the name that ends at b, before e, with only markup bytes
  // and whitespace between: the name is that number's ("class=\"bid\">240.36").
  bool NamesItsOwnNumber(uint32_t b, uint32_t e) const {
    for (uint32_t i = b; i < e && i < b + 8; ++i) {
      const unsigned char c = p_[i];
      if (IsDigit(c) || ((c == '-' || c == '+') && i + 1 < e && IsDigit(p_[i + 1]))) return true;
      if (!std::strchr(">:=\"' \t\r\n\\", c) || c == 0) return false;
    }
    return false;
  }

  // Whether the bytes of a name part that starts at b begin again before end.
  bool NearerAgain(const std::string& name, uint32_t b, uint32_t end) const {
    const size_t again = page_.bytes().find(name, b + 1);
    return again != std::string::npos && again < end;
  }

  // Whether a later part that starts at b is the first place of its bytes at or after from,
  // and begins within the walk's gap.
  bool FirstAfter(uint32_t from, uint32_t b, uint32_t length) const {
    if (b < from || b - from > static_cast<uint32_t>(kPartGapMax)) return false;
    const std::string& bytes = page_.bytes();
    return bytes.find(std::string_view(bytes).substr(b, length), from) == b;
  }

  // Anchors of parts for the site, the last ending at the markup end e: the whole token
  // there, or only the markup bytes that end it ("\">", "\":", ">"), after earlier parts
  // that name the number (a symbol, a price or change word) within the gap before it.
  void Named(const Site& site, uint32_t e, const CapRange& caps, std::vector<Candidate>& out) {
    const uint32_t n = static_cast<uint32_t>(page_.bytes().size());
    uint32_t t = e;  // the token's end: before the markup bytes that end it
    while (t > 0 && e - t < 3 && (p_[t - 1] == '>' || p_[t - 1] == ':' || p_[t - 1] == '=' || p_[t - 1] == ' ' ||
                                  ((p_[t - 1] == '"' || p_[t - 1] == '\'') && t >= 2 && (p_[t - 2] == '=' || p_[t - 2] == ':' || p_[t - 2] == ' '))))
      --t;
    std::vector<uint32_t> lastBegins;
    if (const std::optional<uint32_t> b = TokenBefore(t)) lastBegins.push_back(*b);
    uint32_t tail = e;
    while (tail > 0 && e - tail < 3 && std::strchr("\"'>:=\\", p_[tail - 1]) && p_[tail - 1]) --tail;
    if (tail < e && (lastBegins.empty() || lastBegins.front() != tail)) lastBegins.push_back(tail);
    for (uint32_t lb : lastBegins) {
      const std::string last = page_.bytes().substr(lb, e - lb);
      const int lastCharacters = Characters(page_.bytes(), lb, e);
      if (lastCharacters < 0 || lastCharacters > kAnchorTextMax || !Proposable(last, symbols_)) continue;
      {
        // The part alone; the markup bytes alone only name nothing, and are a last resort.
        const int32_t occurrence = OccurrenceAt(last, lb);
        if (occurrence >= 1 && occurrence <= kOverrideOrdinalMax)
          out.push_back(Make({last}, occurrence, lastCharacters, site, e, caps));
      }
      // A tag's last attribute, then its '>': other attributes may come between them in
      // the next version ("data-testid=\"qsp-price\"" then ">").
      if (lb == lastBegins.front() && e - lb >= 2 && p_[e - 1] == '>' && p_[lb] != '<') {
        const std::string name = page_.bytes().substr(lb, e - 1 - lb);
        const int32_t occurrence = OccurrenceAt(name, lb);
        if (occurrence >= 1 && occurrence <= kOverrideOrdinalMax && Proposable(name, symbols_))
          out.push_back(Make({name, ">"}, occurrence, lastCharacters, site, e, caps, true));
      }
      // Name tokens in the gap before the last part, nearest first.
      struct Token {
        uint32_t b, e;
        bool symbol;
      };
      std::vector<Token> tokens;
      const uint32_t from = lb > static_cast<uint32_t>(kPartGapMax + kAnchorTextMax) ? lb - kPartGapMax - kAnchorTextMax : 0;
      for (uint32_t re = lb; re > from && tokens.size() < 12;) {
        if (!IsRunByte(p_[re - 1])) {
          --re;
          continue;
        }
        uint32_t rb = re;
        while (rb > from && IsRunByte(p_[rb - 1])) --rb;
        if (rb == from && from > 0 && IsRunByte(p_[from - 1])) break;
        const std::string_view run(page_.bytes().data() + rb, re - rb);
        // A closing tag ("</Rate>") ends the record before: it names nothing here.
        const bool closing = rb >= 2 && p_[rb - 1] == '/' && p_[rb - 2] == '<';
        if (!closing && NamesTheNumber(run, isChange_, symbols_)) {
          const auto [tb, te] = TokenAround(rb, re, n);
          if (te <= lb && (tokens.empty() || tokens.back().b != tb)) tokens.push_back({tb, te, IsSymbol(run, symbols_)});
        }
        re = rb;
      }
      // The keys of the JSON objects and lists that hold the number, nearest first: the
      // path to it ("quote": then "price":) names it whatever else the answer holds.
      // A key whose object or list holds records like the number's before it (a list of
      // rates, each with its "bid":) is left out, and so is every key around it: the order
      // of such records is the site's to change.
      int depth = 0;
      bool siblings = false;
      uint32_t closeAt = 0;
      for (uint32_t i = lb, keys = 0; i > from && keys < 4 && !siblings; --i) {
        const unsigned char c = p_[i - 1];
        if (c == '}' || c == ']') {
          if (depth++ == 0) closeAt = i;
        }
        if (c != '{' && c != '[') continue;
        if (depth > 0) {
          if (--depth == 0)
            siblings = std::string_view(page_.bytes()).substr(i - 1, closeAt - (i - 1)).find(last) != std::string_view::npos;
          continue;
        }
        uint32_t k = i - 1;
        while (k > from && (p_[k - 1] == ' ' || p_[k - 1] == '\n' || p_[k - 1] == '\r' || p_[k - 1] == '\t')) --k;
        if (k <= from + 2 || p_[k - 1] != ':') continue;
        const uint32_t ke = k;  // after the ':'
        uint32_t q = k - 1;
        const bool escaped = q >= 2 && p_[q - 1] == '"' && p_[q - 2] == '\\';
        if (q < 1 || p_[q - 1] != '"') continue;
        q -= escaped ? 2 : 1;  // at the closing quote (or its backslash)
        uint32_t b = q;
        while (b > from && IsRunByte(p_[b - 1])) --b;
        if (b == q || b <= from) continue;
        if (p_[b - 1] != '"') continue;
        uint32_t kb = b - 1;
        if (escaped) {
          if (kb < 1 || p_[kb - 1] != '\\') continue;
          --kb;
        }
        if (ke <= lb && std::none_of(tokens.begin(), tokens.end(), [&](const Token& other) { return other.b == kb; })) {
          tokens.push_back({kb, ke, false});
          ++keys;
        }
      }
      auto usable = [&](const Token& k, std::string& bytes, int& characters) {
        bytes = page_.bytes().substr(k.b, k.e - k.b);
        characters = Characters(page_.bytes(), k.b, k.e);
        return characters > 0 && characters <= kAnchorTextMax && Proposable(bytes, symbols_);
      };
      for (const Token& k : tokens) {
        std::string name;
        int chars = 0;
        // A name part of the last part's own bytes would only count its places.
        // Nor a name that stands again nearer the number: it would name the number before.
        if (!usable(k, name, chars) || last.find(name) != std::string::npos || NearerAgain(name, k.b, e) ||
            NamesItsOwnNumber(k.e, lb) || !FirstAfter(k.e, lb, e - lb))
          continue;
        const int32_t occurrence = OccurrenceAt(name, k.b);
        if (occurrence < 1 || occurrence > kOverrideOrdinalMax) continue;
        out.push_back(Make({name, last}, occurrence, chars + lastCharacters, site, e, caps,
                            p_[e - 1] == '>' && !TagEdgeBetween(k.e, lb)));
        // Another name before it (a symbol, a section named for the price): three parts.
        for (const Token& sym : tokens) {
          std::string symbol;
          int symChars = 0;
          if ((sym.symbol && k.symbol) || sym.e > k.b || !usable(sym, symbol, symChars) || symbol == name ||
              NearerAgain(symbol, sym.b, e) || NamesItsOwnNumber(sym.e, k.b) || !FirstAfter(sym.e, k.b, k.e - k.b))
            continue;
          const int32_t symOccurrence = OccurrenceAt(symbol, sym.b);
          if (symOccurrence < 1 || symOccurrence > kOverrideOrdinalMax) continue;
          out.push_back(Make({symbol, name, last}, symOccurrence, symChars + chars + lastCharacters, site, e, caps));
        }
      }
    }
  }

  // The candidates of every site of one text, best first.
  std::vector<Candidate> Candidates(const std::u16string& want, bool isChange, FindResult& result) {
    isChange_ = isChange;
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
          Named(s, x + 1, s.caps, all);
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

  // The whole walk of a recipe at its cap: the texts and where each number started.
  std::pair<std::u16string, std::u16string> Walk(const Recipe& r, StartRecorder& starts) const {
    char16_t value[kShortTextCapacity] = {}, change[kShortTextCapacity] = {};
    WalkTextPage(page_, r, value, change, starts);
    return {value, change};
  }

  // The candidates of one text that the whole walk confirms, best first: at most
  // kConfirmedMost of them, after at most kWalksMost walks. The bound is the search's
  // own, not the list's limit, so that a shorter list is the start of a longer one.
  std::vector<Candidate> Confirmed(const std::vector<Candidate>& all, const std::u16string& want, bool isChange,
                                   FindResult& result) const {
    std::vector<Candidate> confirmed;
    std::set<std::pair<std::vector<std::string>, int32_t>> seen;
    size_t walks = 0;
    for (const Candidate& c : all) {
      if (confirmed.size() == kConfirmedMost) {
        result.more = true;  // worse ones lie beyond: the candidates come best first
        break;
      }
      if (walks == kWalksMost) {
        result.budgetSpent = true;
        break;
      }
      if (!seen.insert({c.parts, c.occurrence}).second) continue;
      ++walks;
      ++result.checked;
      Recipe r;
      r.kind = TextAnchor;
      r.seeksChange = isChange;
      r.cap = c.caps.lo;  // the text sought, whole: a wider cap may cut on to a separator and cut nothing
      (isChange ? r.text.change : r.text.value) = MakeAnchor(c.parts, c.occurrence);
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
    const std::vector<Candidate> values = Confirmed(Candidates(value, false, result), value, false, result);
    using Pair = std::pair<Candidate, std::optional<Candidate>>;
    std::vector<Pair> pairs;
    if (!q.change) {
      for (const Candidate& v : values) pairs.push_back({v, std::nullopt});
    } else {
      const std::u16string change = NormalisedNumber(*q.change);
      const std::vector<Candidate> changes = Confirmed(Candidates(change, true, result), change, true, result);
      for (const Candidate& v : values)
        for (const Candidate& c : changes)
          if (std::max(v.caps.lo, c.caps.lo) <= std::min(v.caps.hi, c.caps.hi)) pairs.push_back({v, c});
      // As for one anchor, over both: the worse of each grade, the sums of the rest.
      auto key = [](const Pair& p) {
        const Candidate& v = p.first;
        const Candidate& c = *p.second;
        return std::make_tuple(v.Positional() || c.Positional(), v.Misnamed() || c.Misnamed(), v.inList || c.inList,
                               std::max(v.naming.naming, c.naming.naming), v.naming.weak || c.naming.weak,
                               std::max(v.Tier(), c.Tier()), !(v.markup && c.markup), v.spans + c.spans,
                               v.occurrence + c.occurrence, -(v.characters + c.characters),
                               -static_cast<int>(v.parts.size() + c.parts.size()),
                               v.lead + c.lead, v.site, c.site);
      };
      std::stable_sort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) { return key(a) < key(b); });
    }
    for (const auto& [v, c] : pairs) {
      if (result.recipes.size() == q.limit) {
        result.more = true;
        break;
      }
      FoundRecipe f;
      f.recipe.kind = TextAnchor;
      f.recipe.seeksChange = c.has_value();
      f.recipe.text.value = MakeAnchor(v.parts, v.occurrence);
      CapRange caps = v.caps;
      if (c) {
        f.recipe.text.change = MakeAnchor(c->parts, c->occurrence);
        caps = {std::max(v.caps.lo, c->caps.lo), std::min(v.caps.hi, c->caps.hi)};
      }
      f.recipe.cap = caps.lo;
      f.capMax = caps.hi;
      f.sum = v.occurrence + (c ? c->occurrence : 0);
      f.valueOffset = v.site;
      if (c) f.changeOffset = c->site;
      f.survival = std::max(v.Tier(), c ? c->Tier() : kSurvivalMarkup);
      f.markupAnchors = v.markup && (!c || c->markup);
      f.valueNaming = v.naming;
      if (c) f.changeNaming = c->naming;
      f.naming = std::max(v.naming.naming, c ? c->naming.naming : Naming::SymbolAndWord);
      f.weak = v.naming.weak || (c && c->naming.weak);
      f.inList = v.inList || (c && c->inList);
      f.positional = v.Positional() || (c && c->Positional());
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
  std::vector<std::string> symbols_;
  bool isChange_ = false;
  std::map<std::string, std::vector<uint32_t>> starts_;  // every place of a part, by its bytes
};

// The number's characters a typed text may hold: an optional sign, an optional '.' or ','
// before the first digit, then digits and the separators, a '%' behind (the change
// only); no separator last, where the walk cuts nothing.
std::optional<std::string> ImpossibleNumber(const std::u16string& text, bool isChange, const char* what) {
  if (text.empty()) return std::string("the ") + what + " is empty";
  size_t i = text[0] == u'+' || text[0] == u'-' ? 1 : 0;
  if (i < text.size() && (text[i] == u'.' || text[i] == u',')) ++i;
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
    return std::string("a text-kind ") + what + " starts with a digit, or a '.' or ',' and a digit, at most a sign before them";
  const char16_t last = text.back();
  if ((last < u'0' || last > u'9') && last != u'%')
    return std::string("a text-kind ") + what + " ends with a digit" + (isChange ? " or a '%'" : "") +
           ": a cap that ends a number on a separator cuts nothing";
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

FindResult FindTextRecipes(const PageText& page, const FindQuery& query, const std::vector<std::string>& symbols) {
  if (ImpossibleTextQuery(query)) return {};
  return TextSearch(page, symbols).Run(query);
}

FindResult FindRanked(const PageText& page, const FindQuery& query, const std::vector<std::string>& symbols) {
  if (query.kind == TextAnchor) return FindTextRecipes(page, query, symbols);
  if (query.kind) return FindRecipes(page, query);
  const bool countingPossible = !ImpossibleQuery(query), textPossible = !ImpossibleTextQuery(query);
  const FindResult counting = countingPossible ? FindRecipes(page, query) : FindResult{};
  const FindResult text = textPossible ? FindTextRecipes(page, query, symbols) : FindResult{};
  // One order over both: what the recipe names first (the table and trade recipes name
  // nothing: they count), then the old groups (markup anchors at occurrence 1, counts,
  // other anchors); within a group each search's own order.
  std::vector<FoundRecipe> all(text.recipes);
  all.insert(all.end(), counting.recipes.begin(), counting.recipes.end());
  std::stable_sort(all.begin(), all.end(), [](const FoundRecipe& a, const FoundRecipe& b) {
    auto key = [](const FoundRecipe& f) {
      return std::make_tuple(f.positional, f.naming >= Naming::OtherQuantity, f.inList, f.naming, f.weak, f.survival);
    };
    return key(a) < key(b);
  });
  FindResult merged;
  if (all.size() > query.limit) {
    all.resize(query.limit);
    merged.more = true;
  }
  merged.recipes = std::move(all);
  merged.more = merged.more || counting.more || text.more;
  merged.exhausted = (!countingPossible || counting.exhausted) && (!textPossible || text.exhausted) && !merged.more;
  merged.budgetSpent = counting.budgetSpent || text.budgetSpent;
  merged.valueSites = counting.valueSites + text.valueSites;
  merged.checked = counting.checked + text.checked;
  return merged;
}

}  // namespace recipe
