// Whole numbers written as plain decimal digits: the one parser of the command lines and
// the server's request targets, for narrow and wide text alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The most digits ParseDecimal takes: any 18 of them fit an int64_t.
inline constexpr size_t kMaxDecimalDigits = 18;

namespace decimal_detail {

template <typename Char>
constexpr std::optional<int64_t> Parse(std::basic_string_view<Char> text, int64_t min, int64_t max) {
  if (text.empty() || text.size() > kMaxDecimalDigits) return std::nullopt;
  int64_t value = 0;
  for (const Char c : text) {
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    value = value * 10 + (c - Char('0'));
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace decimal_detail

// The value of text when it is 1 to 18 ASCII digits (leading zeros allowed; no sign, no
// spaces, nothing else) and lies in [min, max]; nothing otherwise.
constexpr std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max) {
  return decimal_detail::Parse(text, min, max);
}
constexpr std::optional<int64_t> ParseDecimal(std::wstring_view text, int64_t min, int64_t max) {
  return decimal_detail::Parse(text, min, max);
}
