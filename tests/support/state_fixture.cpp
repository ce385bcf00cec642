// Test support helpers.
#include "support/state_fixture.h"

#include <cctype>

#include "model/text.h"

// Converts UTF-16 text for failure messages and builds test names, both by appending to a string
// one byte at a time.
std::string Utf8(const std::u16string& text) {
  std::string out;
  PutUtf8(text.data(), text.size(), [&](unsigned char byte) {
    out += static_cast<char>(byte);
    return true;
  });
  return out;
}

// Index 3 with "a b-c" gives "3_a_b_c"; the index keeps apart names that differ only in replaced
// characters.
std::string CaseTestName(size_t index, const char* name) {
  std::string out = std::to_string(index) + "_";
  for (const char* p = name; *p; ++p)
    out += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return out;
}
