// The number check of an override row's cuts.
#include "model/number_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "support/state_fixture.h"

namespace {

struct NumberCase {
  std::u16string cut;
  bool isChange;
  const char16_t* taken;  // the slot's text, or nullptr: not a number
};

TEST(NumberRuleTest, TakesSignedDigitsWithSeparatorsAndNothingElse) {
  // Outer blanks, line ends and no-break spaces are trimmed, but separators inside the number stay
  // as they are: "1,234.56" goes into the slot with its comma. A percent sign passes only in a
  // change and only right after the digits, so "-1.25%" is taken with isChange true and refused
  // with it false, and "1.25 %" is refused even as a change.
  const NumberCase kCases[] = {
      {u"12", false, u"12"},
      {u"1,234.56", false, u"1,234.56"},
      {u"  -0.5\t\r\n", false, u"-0.5"},
      {u"\u00A0+3\u00A0", true, u"+3"},
      {u"\u2212" u"7", true, u"\u2212" u"7"},
      {u"1 234\u00A0567\u2009" u"8\u202F" u"9'0", false, u"1 234\u00A0567\u2009" u"8\u202F" u"9'0"},
      {u".75", false, u".75"},
      {u"-,5", true, u"-,5"},
      {u"-1.25%", true, u"-1.25%"},
      {u"-1.25%", false, nullptr},
      {u"1.25 %", true, nullptr},
      {u"12,", false, nullptr},
      {u"12.", false, nullptr},
      {u"1..2", false, nullptr},
      {u"1, 2", false, nullptr},
      {u"-", true, nullptr},
      {u"+", false, nullptr},
      {u"", false, nullptr},
      {u"   ", false, nullptr},
      {u"%", true, nullptr},
      {u"..5", false, nullptr},
      {u"--5", false, nullptr},
      {u"5-", false, nullptr},
      {u"8982b1f-0", false, nullptr},
      {u"1.96 doll", false, nullptr},
      {u"3m):", false, nullptr},
      {u"$5", false, nullptr},
      {u"5\u00E9", false, nullptr},
  };
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(Utf8(c.cut) + (c.isChange ? " (change)" : " (value)"));
    // The field starts with "old" because a refused cut must leave the slot's earlier text in
    // place, not just return false.
    char16_t field[kShortTextCapacity] = u"old";
    const bool taken = TakeOverrideNumber(field, kShortTextCapacity, c.cut.c_str(), c.isChange);
    EXPECT_EQ(taken, c.taken != nullptr);
    EXPECT_EQ(Utf8(FieldText(field)), Utf8(c.taken ? c.taken : u"old"));
  }
}

}  // namespace
