// Stock addresses: the code percent-encoded behind the row's prefix, and the limit of
// the 100-unit address buffer.
#include <gtest/gtest.h>

#include <string>

#include "model/state.h"
#include "retrieval/address.h"
#include "support/state_fixture.h"

namespace {

// 57 units long, so even the longest tail below, 17 units, gives 74 and stays well inside the
// buffer.
const std::u16string kPrefix = u"http://money.msn.co.jp/investor/quotes/quotes.asp?Symbol=";

// Characters outside ASCII are escaped byte by byte from their UTF-8 form: U+00FC is C3 BC and
// gives %C3%BC. A lone surrogate has no such form and comes out as U+FFFD, EF BF BD. A percent
// sign in the code is escaped itself, so %41 is not taken for an escape.
TEST(ComposeStockAddressTest, EncodesEverythingButUnreservedCharacters) {
  const struct {
    std::u16string code, tail;
  } cases[] = {
      {u"6758", u"6758"},
      {u"BMW.DE", u"BMW.DE"},
      {u"AAPL", u"AAPL"},
      {u"a-b_c~d", u"a-b_c~d"},
      {u"", u""},
      {u"A&B=1", u"A%26B%3D1"},
      {u"X#Y", u"X%23Y"},
      {u"a b", u"a%20b"},
      {u"\r\nHost: x", u"%0D%0AHost%3A%20x"},
      {u"%41", u"%2541"},
      {u"/?", u"%2F%3F"},
      {u"\u00fc", u"%C3%BC"},
      {u"\u65e5", u"%E6%97%A5"},
      {u"\U0001F600", u"%F0%9F%98%80"},
      {std::u16string(1, char16_t(0xD800)), u"%EF%BF%BD"},
  };
  for (const auto& c : cases) {
    char16_t out[kUrlBufferCapacity];
    ASSERT_TRUE(ComposeStockAddress(out, kUrlBufferCapacity, kPrefix.c_str(), c.code.c_str()))
        << Utf8(c.code);
    EXPECT_EQ(Utf8(out), Utf8(kPrefix + c.tail)) << Utf8(c.code);
  }
}

TEST(ComposeStockAddressTest, AnAddressThatDoesNotFitIsNotComposed) {
  // 65 units of prefix leave 34 for the code in a 100-unit buffer.
  const std::u16string prefix = u"http://de.moneycentral.msn.com/investor/quotes/quotes.asp?Symbol=";
  // The code lengths below are counted from this size; another prefix length would move them off
  // the limit.
  ASSERT_EQ(prefix.size(), 65u);
  const struct {
    std::u16string code;
    bool fits;
  } cases[] = {
      {std::u16string(34, u'7'), true},
      {std::u16string(35, u'7'), false},
      {std::u16string(31, u'7') + u"&", true},   // 31 + 3 = 34
      {std::u16string(32, u'7') + u"&", false},  // the escape would not fit whole
      {std::u16string(150, u'7'), false},
  };
  for (const auto& c : cases) {
    char16_t out[kUrlBufferCapacity];
    // Puts text in the buffer first, so that the check for an empty buffer proves the call cleared
    // it.
    out[0] = u'x';
    const bool fits = ComposeStockAddress(out, kUrlBufferCapacity, prefix.c_str(), c.code.c_str());
    EXPECT_EQ(fits, c.fits) << c.code.size();
    if (fits) {
      // Each accepted case fills the buffer exactly: 65 + 34 = 99 units and the terminator.
      EXPECT_EQ(std::u16string(out).size(), 99u);
    } else {
      EXPECT_EQ(out[0], 0) << "a refused address leaves the buffer empty";
    }
  }
}

}  // namespace
