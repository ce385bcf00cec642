// UTF-16 text in fixed-capacity fields: length, bounded copy, and the cast that hands a
// field to the ...W functions of Win32.
#pragma once

#include <cstddef>

inline size_t TextLength(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Copies src into a field of capacity units (terminator included), cut to fit; the
// field always ends with its terminator. Returns whether src fitted whole.
inline bool CopyText(char16_t* field, size_t capacity, const char16_t* src) {
  size_t i = 0;
  for (; i + 1 < capacity && src[i]; ++i) field[i] = src[i];
  field[i] = 0;
  return src[i] == 0;
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
#endif
