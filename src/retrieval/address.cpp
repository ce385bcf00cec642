// Composing a stock row's address.
#include "retrieval/address.h"

#include <cstdint>

#include "model/text.h"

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
  // Unreserved characters are ASCII, so every byte of a longer UTF-8 form is escaped.
  fits = fits && PutUtf8(code, TextLength(code), [&](unsigned char byte) {
           return IsUnreserved(byte) ? Put(out, capacity, length, byte)
                                     : PutEscaped(out, capacity, length, byte);
         });
  if (capacity > 0) out[fits ? length : 0] = 0;
  return fits;
}
