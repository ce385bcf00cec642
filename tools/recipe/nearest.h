// find's report when no recipe cuts the texts: the places in the page nearest to each,
// and how each differs from what was typed.
//
// One pass over the page reads every number as the text kind would (a sign, digits, and
// separators where a digit follows) and compares it with the text typed:
//   same      the same number (the bytes after it, a space or a unit, are shown)
//   no_percent, percent   a change of the same number, without the '%' typed right
//             after its last digit, or with one where none was typed
//   sign      the same digits and grouping, another sign ('-' or U+2212 for '+', none)
//   grouping  the same digits, other separators ("1,234.5", "1234.5", "1 234,5")
//   longer    the typed text is the start of a longer number (as a cap would cut it)
//   shorter   the typed text holds more digits than the page's number
//   digits    the typed digits inside another number only
// ranked in that order, then by offset; at most a few places for each text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "find.h"
#include "page_text.h"

namespace recipe {

struct NearPlace {
  bool isChange = false;
  uint32_t offset = 0, length = 0;  // the page's number: its sign, digits and separators
  std::vector<std::string> differs; // "same", "no_percent", "percent", "sign", "grouping", "longer",
                                    // "shorter", "digits"
  std::string after;                // the bytes right after it up to a '<' or a line end, at most 16
  std::vector<std::string> kinds;   // the recipe kinds whose walk can reach it: "text", "table", "trade"
};

struct NearReport {
  std::vector<NearPlace> places;   // the value's first, then the change's
  bool valueAbsent = false;        // not even the value's digits are in the page
  bool changeAbsent = false;
};

NearReport Nearest(const PageText& page, const FindQuery& query, size_t most = 3);

// The digits of a typed text ("1,234.5": "12345").
std::string DigitsOf(const std::string& typed);
// Bytes in ASCII for a terminal: every byte outside printable ASCII as \xNN, a backslash
// doubled, '[' and ']' as \[ and \], \n \r \t.
std::string AsciiEscaped(const std::string& bytes);
// An excerpt on one line in ASCII: before[token]after, every byte outside printable
// ASCII as \xNN, a backslash doubled, '[' and ']' as \[ and \].
std::string AsciiExcerpt(const PageText::Excerpt& e);
// What a difference means, for a line.
std::string DifferenceText(const std::string& differs);

}  // namespace recipe
