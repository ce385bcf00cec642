// Test support for quote-server's modern pages: the plug-in's text walk over a whole body
// (read in chunks as the plug-in reads it), and the walk of an anchor of parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue.h"
#include "pages.h"
#include "retrieval/scan_walk.h"

namespace text_walk {

constexpr int32_t kTextCap = 9;

inline std::string Utf8(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    const char16_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The first n characters of a UTF-8 text.
inline std::string FirstChars(const std::string& text, size_t n) {
  size_t at = 0;
  for (size_t chars = 0; at < text.size() && chars < n; ++chars)
    do ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  return text.substr(0, at);
}

// What a text recipe reads from body, read as the plug-in reads it: 100000-byte chunks
// until the walk says nothing more can change, then the end of the body.
struct TextRead {
  std::string value, change;
  std::optional<uint32_t> valueAt, changeAt;  // where each number started
};

struct NumberStarts : NullScanObserver {
  std::optional<uint32_t> value, change;
  void TextNumberStart(bool isChange, uint32_t offset) { (isChange ? change : value) = offset; }
};

inline TextAnchorRecipe AnchorRecipe(const quote_server::TextAnchorOf& a) {
  TextAnchorRecipe r{};
  a.text.copy(reinterpret_cast<char*>(r.bytes), sizeof r.bytes);
  r.length = static_cast<int32_t>(a.text.size());
  r.occurrence = a.occurrence;
  return r;
}

inline TextRead ReadText(const TextRecipe& recipe, bool seeksChange, const std::string& body) {
  TextScan scan;
  BeginTextScan(scan, recipe, seeksChange);
  char16_t value[kShortTextCapacity] = u"old";
  char16_t change[kShortTextCapacity] = u"old";
  NumberStarts observer;
  for (size_t at = 0; at < body.size(); at += kPageChunkMax) {
    const std::string chunk = body.substr(at, kPageChunkMax);
    if (!WalkText(recipe, kTextCap, value, change, scan, chunk.c_str(), static_cast<uint32_t>(chunk.size()), observer))
      break;
  }
  EndText(value, change, scan, observer);
  return {Utf8(value), Utf8(change), observer.value, observer.change};
}

// Where the number that an anchor of parts names starts (its sign included), by the walk
// TextAnchorOf describes; none when a part or the digit is not there.
inline std::optional<size_t> PartWalk(const std::string& page, const std::vector<std::string>& parts, int occurrence) {
  if (parts.empty() || occurrence < 1) return std::nullopt;
  size_t at = std::string::npos;
  int count = 0;
  for (size_t s = page.find(parts[0]); s != std::string::npos; s = page.find(parts[0], s + 1))
    if (++count == occurrence) {
      at = s;
      break;
    }
  if (at == std::string::npos) return std::nullopt;
  size_t end = at + parts[0].size();
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t next = page.find(parts[i], end);
    if (next == std::string::npos || next - end > quote_server::kPartReachMax) return std::nullopt;
    end = next + parts[i].size();
  }
  size_t between = 0;  // bytes but whitespace since the last part
  for (size_t i = end; i < page.size() && between <= quote_server::kPartNumberLeadMax + 3; ++i) {
    const char c = page[i];
    if (c >= '0' && c <= '9') {
      size_t sign = 0;
      if (i >= end + 3 && page.compare(i - 3, 3, "\xE2\x88\x92") == 0) sign = 3;
      else if (i > end && (page[i - 1] == '+' || page[i - 1] == '-')) sign = 1;
      if (between - sign > quote_server::kPartNumberLeadMax) return std::nullopt;
      return i - sign;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') ++between;
  }
  return std::nullopt;
}

// The number that starts at offset of a page as a text recipe's slot holds it: a '-' for
// '-' and U+2212, every grouping space (space, A0, C2 A0, U+2009, U+202F) as C2 A0, the
// other separators kept where a digit follows, a '%' right after kept.
inline std::string NumberAt(const std::string& page, size_t at) {
  std::string out;
  if (page.compare(at, 3, "\xE2\x88\x92") == 0) {
    out += '-';
    at += 3;
  } else if (page[at] == '+' || page[at] == '-') {
    out += page[at++];
  }
  auto digit = [&](size_t i) { return i < page.size() && page[i] >= '0' && page[i] <= '9'; };
  while (digit(at)) {
    while (digit(at)) out += page[at++];
    size_t width = 0;
    std::string kept;
    if (std::string_view(".,'").find(page[at]) != std::string_view::npos) width = 1, kept = page.substr(at, 1);
    else if (page[at] == ' ' || page[at] == '\xA0') width = 1, kept = "\xC2\xA0";
    else if (page.compare(at, 2, "\xC2\xA0") == 0) width = 2, kept = "\xC2\xA0";
    else if (page.compare(at, 3, "\xE2\x80\x89") == 0 || page.compare(at, 3, "\xE2\x80\xAF") == 0) width = 3, kept = "\xC2\xA0";
    if (width == 0 || !digit(at + width)) break;
    out += kept;
    at += width;
  }
  if (at < page.size() && page[at] == '%') out += '%';
  return out;
}

}  // namespace text_walk
