/*
 * Trims a cut, then walks it once from left to right; it counts as a number only when the walk
 * ends exactly at the trimmed end, and only then is it copied.
 */
#include "model/number_rule.h"

#include "model/text.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSeparator(char16_t c) {
  return c == u'.' || c == u',' || c == u'\'' || c == u' ' || c == u'\u00A0' || c == u'\u2009' || c == u'\u202F';
}

}  // namespace

bool FindOverrideNumber(const char16_t* cut, size_t length, bool isChange, size_t& begin, size_t& end) {
  size_t b = 0, e = length;
  while (b < e && IsBlank(cut[b])) ++b;
  while (e > b && IsBlank(cut[e - 1])) --e;
  size_t i = b;
  if (i < e && (cut[i] == u'+' || cut[i] == u'-' || cut[i] == u'\u2212')) ++i;
  if (i < e && (cut[i] == u'.' || cut[i] == u',')) ++i;
  if (i >= e || !IsDigit(cut[i])) return false;
  // A separator is taken together with the digit after it, so "1,234.5" passes, while "1,,2" and
  // "12 %" stop the walk early and fail.
  while (i < e) {
    if (IsDigit(cut[i])) ++i;
    else if (IsSeparator(cut[i]) && i + 1 < e && IsDigit(cut[i + 1])) i += 2;
    else break;
  }
  if (isChange && i < e && cut[i] == u'%') ++i;
  if (i != e) return false;
  begin = b;
  end = e;
  return true;
}

bool TakeOverrideNumber(char16_t* field, size_t capacity, const char16_t* cut, bool isChange) {
  size_t begin = 0, end = 0;
  // A length equal to capacity is already too long, since the terminator needs a unit; field stays
  // untouched until both tests pass.
  if (!FindOverrideNumber(cut, TextLength(cut), isChange, begin, end) || end - begin >= capacity) return false;
  for (size_t i = begin; i < end; ++i) field[i - begin] = cut[i];
  field[end - begin] = 0;
  return true;
}
