// A page's chunks, positions and excerpts.
#include "page_text.h"

#include <algorithm>
#include <cstdio>

#include "model/state.h"

namespace recipe {

// Holds a page's bytes, cuts them into fixed-size chunks, maps offsets to line and column, and
// renders pieces of them for a terminal. The constructor records the offset of each '\n' once, in
// rising order, and PositionOf relies on that order for its binary search. An excerpt leaves
// ExcerptAt as raw bytes and is escaped only in FramedExcerpt.
PageText::PageText(std::string bytes) : bytes_(std::move(bytes)) {
  for (size_t at = bytes_.find('\n'); at != std::string::npos; at = bytes_.find('\n', at + 1))
    newlines_.push_back(static_cast<uint32_t>(at));
}

// Rounds up, so a short last chunk counts: 250000 bytes in chunks of 100000 make 3.
size_t PageText::ChunkCount() const { return (bytes_.size() + kPageChunkMax - 1) / kPageChunkMax; }

uint32_t PageText::ChunkStart(size_t k) const { return static_cast<uint32_t>(k * kPageChunkMax); }

// k must be below ChunkCount(); past the end the subtraction would wrap round.
uint32_t PageText::ChunkLength(size_t k) const {
  return static_cast<uint32_t>(std::min<size_t>(kPageChunkMax, bytes_.size() - ChunkStart(k)));
}

PageText::Position PageText::PositionOf(uint32_t offset) const {
  const auto before = std::lower_bound(newlines_.begin(), newlines_.end(), offset);
  const uint32_t line = static_cast<uint32_t>(before - newlines_.begin()) + 1;
  const uint32_t lineStart = before == newlines_.begin() ? 0 : *(before - 1) + 1;
  return {line, offset - lineStart + 1};
}

PageText::Excerpt PageText::ExcerptAt(uint32_t offset, uint32_t length, uint32_t radius) const {
  // Clamping to the size keeps substr from throwing on an offset past the end; the parts then come
  // out shorter or empty.
  const size_t at = std::min<size_t>(offset, bytes_.size());
  const size_t end = std::min<size_t>(at + length, bytes_.size());
  const size_t from = at > radius ? at - radius : 0;
  return {bytes_.substr(from, at - from), bytes_.substr(at, end - at), bytes_.substr(end, radius)};
}

namespace {

// The length of a whole UTF-8 sequence of two to four bytes at the start of bytes, or 0.
size_t Utf8Length(std::string_view bytes) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  // C0 and C1 are left out as lead bytes because they could only start overlong forms.
  const size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || bytes.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  if ((b == 0xC2 && second < 0xA0) || (b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
      (b == 0xF4 && second >= 0x90))
    return 0;  // a C1 control, overlong, a surrogate, or beyond U+10FFFF
  return n;
}

}  // namespace

namespace {

// path: a backslash, '[' and ']' stay as they are.
std::string EscapedText(std::string_view bytes, bool path) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (path && (c == '\\' || c == '[' || c == ']')) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '[': out += "\\["; break;
      case ']': out += "\\]"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Bytes that form no whole sequence are escaped one at a time, and the scan resumes at the
        // next byte: E2 82 followed by "A" shows as \xE2\x82A.
        if (const size_t n = c >= 0x80 ? Utf8Length(bytes.substr(i)) : 0) {
          out += bytes.substr(i, n);
          i += n - 1;
        } else if (c < 0x20 || c >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

}  // namespace

std::string Escaped(std::string_view bytes) { return EscapedText(bytes, false); }

std::string EscapedPath(std::string_view bytes) { return EscapedText(bytes, true); }

std::string FramedExcerpt(const PageText::Excerpt& e) {
  return Escaped(e.before) + "[" + Escaped(e.token) + "]" + Escaped(e.after);
}

}  // namespace recipe
