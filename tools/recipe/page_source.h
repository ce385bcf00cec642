// Where a page saved by fetch --save came from: a small text file beside it, PAGE.source,
// that find and explain read back to tell a page of another row (or stock code) from the
// row's own.
//
// The file holds "key: value" lines, in this order, ASCII with LF line ends:
//   # tickerlet-recipe fetch --save: where PAGE came from
//   row: 13
//   code: MSFT                      (stock rows 1-3 only)
//   address: http://...             (the address fetched)
//   final-address: http://...       (the last request's address, after any redirects)
//   address-from: row               (row: the row's built-in address; overrides: the
//                                    --overrides files'; --address: fetch's option)
// Lines starting with '#' and unknown keys are passed over when it is read.
#pragma once

#include <optional>
#include <string>

namespace recipe {

struct PageSource {
  int row = 0;
  std::optional<std::string> code;
  std::string address, finalAddress;
  std::string addressFrom;  // "row", "overrides" or "--address"; "" when not said
};

// The name of the file beside a page: PAGE.source.
std::string PageSourcePath(const std::string& page);
// The file's text.
std::string PageSourceText(const PageSource& source);
// Reads it back; nothing when there is none (or the page is standard input). A file that
// does not read as one is reported in problem and passed over.
std::optional<PageSource> ReadPageSource(const std::string& page, std::string& problem);

// Whether two stock codes are the same code: ASCII letters in any case.
bool SameCode(const std::string& a, const std::string& b);

}  // namespace recipe
