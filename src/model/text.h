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

// Hands each byte of the UTF-8 form of code point c to put, which returns whether to go
// on; returns false as soon as put does.
template <class Put>
bool PutUtf8(char32_t c, Put put) {
  if (c < 0x80) return put(static_cast<unsigned char>(c));
  if (c < 0x800)
    return put(static_cast<unsigned char>(0xC0 | (c >> 6))) &&
           put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
  if (c < 0x10000)
    return put(static_cast<unsigned char>(0xE0 | (c >> 12))) &&
           put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F))) &&
           put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
  return put(static_cast<unsigned char>(0xF0 | (c >> 18))) &&
         put(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F))) &&
         put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F))) &&
         put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
}

// The same for length units of UTF-16 text; a lone surrogate, which has no UTF-8 form,
// counts as U+FFFD.
template <class Put>
bool PutUtf8(const char16_t* text, size_t length, Put put) {
  for (size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (!PutUtf8(c, put)) return false;
  }
  return true;
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
#endif
