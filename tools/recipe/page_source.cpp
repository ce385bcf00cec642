// The file beside a saved page that says where it came from.
#include "page_source.h"

#include <cerrno>
#include <cstdio>

#include "model/catalogue.h"
#include "options.h"
#include "page_text.h"

namespace recipe {

// Turns the origin of a saved page into short "key: value" lines and parses such lines back into a
// PageSource. PageSourceText only builds the text and leaves storing it to the caller, while
// ReadPageSource opens the path that PageSourcePath gives. Writer and reader share nothing but the
// key names, so a key renamed in one must be renamed in the other.
std::string PageSourcePath(const std::string& page) { return page + ".source"; }

std::string PageSourceText(const PageSource& s) {
  std::string text = "# tickerlet-recipe fetch --save: where the page beside this file came from\n";
  text += "row: " + std::to_string(s.row) + "\n";
  if (s.code) text += "code: " + *s.code + "\n";
  text += "address: " + s.address + "\n";
  text += "final-address: " + s.finalAddress + "\n";
  if (!s.addressFrom.empty()) text += "address-from: " + s.addressFrom + "\n";
  return text;
}

// Clearing problem first lets the caller tell two empty results apart: with problem still empty
// there was no file to read, otherwise the file was refused for the reason given.
std::optional<PageSource> ReadPageSource(const std::string& page, std::string& problem) {
  problem.clear();
  if (page == "-") return std::nullopt;
  const std::string path = PageSourcePath(page);
  std::FILE* f = OpenPath(path, "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  size_t n;
  // A few short lines; anything longer is no such file.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < 65536) bytes.append(buffer, n);
  std::fclose(f);
  PageSource s;
  bool haveRow = false, haveAddress = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "row") {
      int row = 0;
      // 1000 marks a bad number and sticks, since it fails row < 100 for each later character:
      // "13" gives 13, "1x3" gives 1000. The same test keeps a long run of digits from
      // overflowing.
      for (char c : value) row = c >= '0' && c <= '9' && row < 100 ? row * 10 + (c - '0') : 1000;
      if (value.empty() || row < 1 || row >= kCatalogueRows) {
        problem = path + ": \"row: " + Escaped(value) + "\" is no catalogue row 1-45";
        return std::nullopt;
      }
      s.row = row;
      haveRow = true;
    } else if (key == "code") {
      s.code = value;
    } else if (key == "address") {
      s.address = value;
      haveAddress = true;
    } else if (key == "final-address") {
      s.finalAddress = value;
    } else if (key == "address-from") {
      s.addressFrom = value;
    }
  }
  if (!haveRow || !haveAddress) {
    problem = path + ": no \"row:\" and \"address:\" lines";
    return std::nullopt;
  }
  if (s.finalAddress.empty()) s.finalAddress = s.address;
  return s;
}

bool SameCode(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only a-z, by hand, so the result does not depend on the locale.
    const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace recipe
