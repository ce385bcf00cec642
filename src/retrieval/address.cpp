// Composing a stock row's address.
#include "retrieval/address.h"

#include <cstdint>

namespace {

bool IsUnreserved(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Appends one unit to out; false when it would leave no room for the terminator.
bool Put(char16_t* out, size_t capacity, size_t& length, char16_t c) {
  if (length + 1 >= capacity) return false;
  out[length++] = c;
  return true;
}

bool PutEscaped(char16_t* out, size_t capacity, size_t& length, uint8_t byte) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  return Put(out, capacity, length, u'%') && Put(out, capacity, length, kHex[byte >> 4]) &&
         Put(out, capacity, length, kHex[byte & 15]);
}

}  // namespace

bool ComposeStockAddress(char16_t* out, size_t capacity, const char16_t* prefix,
                         const char16_t* code) {
  size_t length = 0;
  bool fits = capacity > 0;
  for (const char16_t* p = prefix; fits && *p; ++p) fits = Put(out, capacity, length, *p);
  for (const char16_t* p = code; fits && *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (IsUnreserved(c)) {
      fits = Put(out, capacity, length, static_cast<char16_t>(c));
    } else if (c < 0x80) {
      fits = PutEscaped(out, capacity, length, static_cast<uint8_t>(c));
    } else if (c < 0x800) {
      fits = PutEscaped(out, capacity, length, static_cast<uint8_t>(0xC0 | (c >> 6))) &&
             PutEscaped(out, capacity, length, static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      fits = PutEscaped(out, capacity, length, static_cast<uint8_t>(0xE0 | (c >> 12))) &&
             PutEscaped(out, capacity, length, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F))) &&
             PutEscaped(out, capacity, length, static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
      fits = PutEscaped(out, capacity, length, static_cast<uint8_t>(0xF0 | (c >> 18))) &&
             PutEscaped(out, capacity, length, static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F))) &&
             PutEscaped(out, capacity, length, static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F))) &&
             PutEscaped(out, capacity, length, static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
  }
  if (capacity > 0) out[fits ? length : 0] = 0;
  return fits;
}
