// The places nearest to texts that no recipe cuts: one linear pass over the page's numbers.
#include "nearest.h"

#include <algorithm>
#include <array>

#include "retrieval/scan_walk.h"

namespace recipe {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A number reduced to what is compared: its sign ('+', '-' or 0), digits, the
// separators in order (every grouping space as ' '), and a '%' right after its last digit.
struct Shape {
  char sign = 0;
  std::string digits, separators;
  bool percent = false;
};

// The length of a separator at p (n bytes left), 0 for none: . , ' space, U+00A0 in UTF-8
// or as the byte A0, U+2009, U+202F.
size_t SeparatorAt(const unsigned char* p, size_t n) {
  if (n >= 1 && (p[0] == '.' || p[0] == ',' || p[0] == '\'' || p[0] == ' ' || p[0] == 0xA0)) return 1;
  if (n >= 2 && p[0] == 0xC2 && p[1] == 0xA0) return 2;
  if (n >= 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0x89 || p[2] == 0xAF)) return 3;
  return 0;
}

Shape TypedShape(const std::string& typed) {
  Shape s;
  const auto* p = reinterpret_cast<const unsigned char*>(typed.data());
  size_t i = 0;
  const size_t n = typed.size();
  if (n >= 1 && (p[0] == '+' || p[0] == '-')) s.sign = static_cast<char>(p[0]), i = 1;
  else if (n >= 3 && p[0] == 0xE2 && p[1] == 0x88 && p[2] == 0x92) s.sign = '-', i = 3;
  while (i < n) {
    if (IsDigit(p[i])) {
      s.digits += static_cast<char>(p[i++]);
    } else if (const size_t k = SeparatorAt(p + i, n - i)) {
      s.separators += k == 1 && p[i] != 0xA0 ? static_cast<char>(p[i]) : ' ';
      i += k;
    } else {
      // A '%' behind a change, or what no number holds.
      if (p[i] == '%' && i > 0 && IsDigit(p[i - 1])) s.percent = true;
      ++i;
    }
  }
  return s;
}

struct Ranked {
  int level;
  NearPlace place;
};

class Pass {
 public:
  explicit Pass(const PageText& page) : p_(reinterpret_cast<const unsigned char*>(page.bytes().c_str())), n_(page.size()) {
    // The first anchor of each counting kind: a place before it no such walk reaches.
    for (size_t i = 0; i < n_ && (firstTable_ == SIZE_MAX || firstTrade_ == SIZE_MAX); ++i) {
      if (p_[i] == '<' && firstTable_ == SIZE_MAX && scan_detail::TableAt(p_ + i)) firstTable_ = i;
      if (p_[i] == 'L' && firstTrade_ == SIZE_MAX && scan_detail::TradeLabelAt(p_ + i)) firstTrade_ = i;
    }
  }

  std::vector<NearPlace> Run(const std::string& typed, bool isChange, size_t most, bool& absent) {
    const Shape want = TypedShape(typed);
    std::array<std::vector<NearPlace>, 7> levels;
    absent = true;
    for (size_t i = 0; i < n_;) {
      if (!IsDigit(p_[i])) {
        ++i;
        continue;
      }
      // One number from its first digit: digits, and separators where a digit follows.
      Shape got;
      size_t j = i;
      while (j < n_) {
        if (IsDigit(p_[j])) {
          got.digits += static_cast<char>(p_[j++]);
          continue;
        }
        const size_t k = SeparatorAt(p_ + j, n_ - j);
        if (k == 0 || j + k >= n_ || !IsDigit(p_[j + k])) break;
        got.separators += k == 1 && p_[j] != 0xA0 ? static_cast<char>(p_[j]) : ' ';
        j += k;
      }
      got.percent = j < n_ && p_[j] == '%';
      size_t start = i;
      if (i >= 1 && (p_[i - 1] == '+' || p_[i - 1] == '-')) got.sign = static_cast<char>(p_[i - 1]), start = i - 1;
      else if (i >= 3 && p_[i - 3] == 0xE2 && p_[i - 2] == 0x88 && p_[i - 1] == 0x92) got.sign = '-', start = i - 3;
      const int level = Compare(want, got, isChange, absent);
      if (level >= 0) absent = false;
      if (level >= 0 && levels[static_cast<size_t>(level)].size() < most)
        levels[static_cast<size_t>(level)].push_back(Place(want, got, start, i, j, isChange, level));
      i = j;
    }
    std::vector<NearPlace> out;
    for (const auto& l : levels)
      for (const NearPlace& p : l)
        if (out.size() < most) out.push_back(p);
    return out;
  }

 private:
  // A change whose '%' differs from the typed one's: which way, or "" when it does not.
  static const char* PercentDifference(const Shape& want, const Shape& got, bool isChange) {
    if (!isChange || want.percent == got.percent) return "";
    return want.percent ? "no_percent" : "percent";
  }

  // 0 same, 1 the '%' only, 2 sign only, 3 grouping, 4 longer, 5 shorter, 6 digits
  // inside; -1 none.
  static int Compare(const Shape& want, const Shape& got, bool isChange, bool& absent) {
    if (want.digits.empty()) return -1;
    const bool inside = got.digits.find(want.digits) != std::string::npos;
    if (inside) absent = false;
    if (got.digits == want.digits) {
      if (got.separators != want.separators) return 3;
      if (got.sign != want.sign) return 2;
      return *PercentDifference(want, got, isChange) ? 1 : 0;
    }
    if (got.digits.compare(0, want.digits.size(), want.digits) == 0) return 4;
    if (got.digits.size() >= 2 && 2 * got.digits.size() >= want.digits.size() &&
        want.digits.compare(0, got.digits.size(), got.digits) == 0)
      return 5;
    return inside ? 6 : -1;
  }

  NearPlace Place(const Shape& want, const Shape& got, size_t start, size_t digit, size_t end, bool isChange, int level) const {
    NearPlace place;
    place.isChange = isChange;
    place.offset = static_cast<uint32_t>(start);
    place.length = static_cast<uint32_t>(end - start);
    static const char* const kNames[] = {"same", "", "sign", "grouping", "longer", "shorter", "digits"};
    const char* percent = PercentDifference(want, got, isChange);
    place.differs.push_back(level == 1 ? percent : kNames[level]);
    if (level >= 3 && got.sign != want.sign) place.differs.push_back("sign");
    if (level >= 2 && *percent) place.differs.push_back(percent);
    // A longer or shorter number differs in grouping when the separators they share do.
    const std::string& fewer = got.separators.size() < want.separators.size() ? got.separators : want.separators;
    const std::string& more = &fewer == &got.separators ? want.separators : got.separators;
    if ((level == 4 || level == 5) && more.compare(0, fewer.size(), fewer) != 0) place.differs.push_back("grouping");
    for (size_t k = end; k < n_ && k < end + 16 && p_[k] != '<' && p_[k] != '\n' && p_[k] != '\r'; ++k)
      place.after += static_cast<char>(p_[k]);
    place.kinds.push_back("text");
    // A counting walk's forward move from a '>' passes over bytes that start no number
    // (for a change: no sign either) and begins the cut at the first that does.
    const size_t first = isChange ? start : digit;
    bool reached = false;
    for (size_t x = first, steps = 0; x > 0 && steps < 4096; --x, ++steps) {
      const unsigned char c = p_[x - 1];
      if (c == '>') {
        reached = true;
        break;
      }
      if (isChange ? scan_detail::IsChangeStop(c) : scan_detail::IsValueStart(c)) break;
    }
    if (reached && firstTable_ < first) place.kinds.push_back("table");
    if (reached && firstTrade_ < first) place.kinds.push_back("trade");
    return place;
  }

  const unsigned char* p_;
  size_t n_;
  size_t firstTable_ = SIZE_MAX, firstTrade_ = SIZE_MAX;
};

}  // namespace

std::string AsciiEscaped(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    if (c == '\\' || c == '[' || c == ']') out += '\\', out += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else out += "\\x", out += kHex[c >> 4], out += kHex[c & 15];
  }
  return out;
}

std::string DigitsOf(const std::string& typed) { return TypedShape(typed).digits; }

std::string AsciiExcerpt(const PageText::Excerpt& e) {
  return AsciiEscaped(e.before) + "[" + AsciiEscaped(e.token) + "]" + AsciiEscaped(e.after);
}

std::string DifferenceText(const std::string& d) {
  if (d == "same") return "the same number";
  if (d == "no_percent") return "the page's change has no % after it: type the change without it";
  if (d == "percent") return "the page's change has a % after it: type the change with it";
  if (d == "sign") return "another sign";
  if (d == "grouping") return "another grouping";
  if (d == "longer") return "a longer number, the typed text its start (as a cap cuts it)";
  if (d == "shorter") return "a shorter number: the typed text holds more digits";
  return "the digits inside another number";
}

NearReport Nearest(const PageText& page, const FindQuery& query, size_t most) {
  NearReport r;
  Pass pass(page);
  r.places = pass.Run(query.value, false, most, r.valueAbsent);
  if (query.change) {
    const std::vector<NearPlace> change = pass.Run(*query.change, true, most, r.changeAbsent);
    r.places.insert(r.places.end(), change.begin(), change.end());
  }
  return r;
}

}  // namespace recipe
