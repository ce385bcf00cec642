// The check that an override row's cut is a number before it may stand in a slot. A
// built-in recipe's cuts are taken as they come; a user's recipe, written on one version
// of a page, may land on anything in the next one, so its cuts must look like numbers.
#pragma once

#include <cstddef>

// Whether the first length units of cut are a number: whitespace around it aside (space,
// tab, CR, LF, U+00A0), an optional sign (+, -, U+2212), an optional '.' or ',' right
// before the first digit, digits with single separators between them (. , ' space U+00A0
// U+2009 U+202F), and on a change an optional '%' at the end. On success begin and end
// bound the number without the whitespace.
bool FindOverrideNumber(const char16_t* cut, size_t length, bool isChange, size_t& begin, size_t& end);

// Copies cut, a terminated text, into field (capacity units, terminator included) without
// the whitespace around it when it is a number; else leaves field as it was.
bool TakeOverrideNumber(char16_t* field, size_t capacity, const char16_t* cut, bool isChange);
