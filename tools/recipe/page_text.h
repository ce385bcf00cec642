// A page as tickerlet-recipe reads it: its bytes, the plug-in's chunks of them, line and
// column of an offset, and short escaped excerpts for the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace recipe {

class PageText {
 public:
  explicit PageText(std::string bytes);

  const std::string& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

  // The plug-in's reads, as if each returned a full buffer: chunk k holds the bytes
  // [k * 100000, min(size, (k + 1) * 100000)). An empty page has no chunk.
  size_t ChunkCount() const;
  uint32_t ChunkStart(size_t k) const;
  uint32_t ChunkLength(size_t k) const;

  // Line and column (bytes), both from 1, of a byte offset.
  struct Position {
    uint32_t line, column;
  };
  Position PositionOf(uint32_t offset) const;

  // Up to radius bytes before offset, the length bytes at offset, and up to radius bytes
  // after them, each cut at the page's ends.
  struct Excerpt {
    std::string before, token, after;
  };
  Excerpt ExcerptAt(uint32_t offset, uint32_t length, uint32_t radius = 16) const;

 private:
  std::string bytes_;
  std::vector<uint32_t> newlines_;  // offsets of every '\n'
};

// Bytes for a terminal: printable ASCII and whole UTF-8 sequences as they are, a
// backslash doubled, '[' and ']' as "\[" and "\]" (they frame the token of an excerpt), \n \r \t,
// and any other byte as \xNN.
std::string Escaped(std::string_view bytes);
// A registry key's path or an address for a terminal, unquoted: as Escaped, but a
// backslash, '[' and ']' (common in both, and framing nothing there) as they are.
std::string EscapedPath(std::string_view bytes);
// An excerpt on one line: before[token]after, each part escaped.
std::string FramedExcerpt(const PageText::Excerpt& e);

}  // namespace recipe
