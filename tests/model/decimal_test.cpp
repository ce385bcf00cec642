// ParseDecimal: which texts are whole numbers in a range, narrow and wide.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/decimal.h"

namespace {

static_assert(ParseDecimal("42", 0, 99) == 42, "usable in constant expressions");

constexpr std::optional<int64_t> kNone;

struct Case {
  std::string_view text;
  int64_t min, max;
  std::optional<int64_t> expected;
};

const Case kCases[] = {
    {"0", 0, 0, 0},
    {"7", 0, 9, 7},
    {"007", 0, 9, 7},  // leading zeros count for nothing
    {"65535", 0, 65535, 65535},
    {"999999999999999999", 0, INT64_MAX, 999999999999999999},  // 18 digits
    {"000000000000000001", 0, 9, 1},
    // The range holds both ends and nothing beyond.
    {"1", 1, 45, 1},
    {"45", 1, 45, 45},
    {"0", 1, 45, kNone},
    {"46", 1, 45, kNone},
    {"5", 6, 4, kNone},
    // Not 1 to 18 digits.
    {"", 0, 9, kNone},
    {"0000000000000000001", 0, 9, kNone},           // 19 digits, however small
    {"9999999999999999999", 0, INT64_MAX, kNone},  // 19 digits, more than int64_t holds
    // Nothing but ASCII digits: no sign, space, separator or other script's digit.
    {"-1", -5, 5, kNone},
    {"+1", 0, 5, kNone},
    {" 1", 0, 5, kNone},
    {"1 ", 0, 5, kNone},
    {"1a", 0, 99, kNone},
    {"0x1", 0, 99, kNone},
    {"1.0", 0, 99, kNone},
    {"1,0", 0, 99, kNone},
    {"/", 0, 99, kNone},  // the characters either side of '0' to '9'
    {":", 0, 99, kNone},
    {std::string_view("1\0", 2), 0, 99, kNone},
    {"\xD9\xA1", 0, 99, kNone},  // ARABIC-INDIC DIGIT ONE in UTF-8
};

TEST(DecimalTest, NarrowText) {
  for (const Case& c : kCases) {
    SCOPED_TRACE("\"" + std::string(c.text) + "\" in " + std::to_string(c.min) + ".." + std::to_string(c.max));
    EXPECT_EQ(ParseDecimal(c.text, c.min, c.max), c.expected);
  }
}

TEST(DecimalTest, WideTextTakesOnlyAsciiDigits) {
  EXPECT_EQ(ParseDecimal(L"4096", 1, 4096), 4096);
  EXPECT_EQ(ParseDecimal(L"4097", 1, 4096), kNone);
  EXPECT_EQ(ParseDecimal(L"", 0, 9), kNone);
  // Characters whose low byte is a digit, and digits of other blocks.
  for (const wchar_t* text : {L"\x0131", L"1\x0130", L"\xFF11", L"\x0661"}) EXPECT_EQ(ParseDecimal(text, 0, 99), kNone);
}

}  // namespace
