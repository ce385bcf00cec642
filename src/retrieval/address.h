// The address of a stock row: the row's url followed by the slot's code, percent-encoded.
#pragma once

#include <cstddef>

// Writes prefix followed by code into out (capacity units, terminator included). Every
// character of the code outside A-Z a-z 0-9 - . _ ~ becomes %XX of its UTF-8 bytes, so
// that a code can neither add a query parameter ("&"), cut the address ("#") nor break
// the request line (space, CR, LF). Returns false, with out left empty, when the whole
// address does not fit: a cut address would fetch another stock's page.
bool ComposeStockAddress(char16_t* out, size_t capacity, const char16_t* prefix,
                         const char16_t* code);
