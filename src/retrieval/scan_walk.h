// The walk behind ScanPage, generic over an observer that is told every step that
// counts. ScanPage uses the observer that does nothing, which compiles away; the
// recipe tool uses one that explains the walk.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/state.h"

enum ScanState : int {
  SeekAnchor = 0,
  SeekValueCell = 1,
  SeekValueTagEnd = 2,
  SeekChangeCell = 3,
  SeekChangeTagEnd = 4,
  ChangeDone = 5,
  ValueOnlyDone = 6,
};

// Every cap the catalogue and the refresh use lies in 6 to 9; the conversion limit of
// 10 wide characters leaves room for the terminator only up to 9 bytes.
constexpr int32_t kMaxDigitCap = 9;
constexpr size_t kConversionLimit = 10;

struct NullScanObserver {
  // An anchor, <td or '>' counted at offset; count is the new count in that state.
  void Counted(ScanState, uint32_t /*offset*/, int32_t /*count*/) {}
  // The walk entered a state at offset (the step that follows examines offset + 1).
  void Entered(ScanState, uint32_t /*offset*/) {}
  // A number cut at start: length bytes up to its end mark, kept of them after the cap.
  void Cut(bool /*isChange*/, uint32_t /*start*/, uint32_t /*length*/, uint32_t /*kept*/) {}
  // The change cell held no number at offset: the change became "-", reading stops.
  void NoChange(uint32_t /*offset*/) {}
  // A forward move of the given state reached the chunk's end before the number.
  void RanOut(ScanState, uint32_t /*offset*/) {}
};

namespace scan_detail {

// The letter test for the anchors: c | 0x20 folds exactly 'A'..'Z' onto 'a'..'z' here,
// since only the letter itself and its other case share every bit but bit 5.
inline bool Folded(unsigned char c, char lower) { return (c | 0x20) == lower; }

// Each test looks at a further byte only after the bytes before it matched; the
// terminator matches none of them, so no test reads past it.
inline bool TableAt(const unsigned char* p) {
  return p[0] == '<' && Folded(p[1], 't') && Folded(p[2], 'a') && Folded(p[3], 'b') &&
         Folded(p[4], 'l') && Folded(p[5], 'e');
}

inline bool TradeLabelAt(const unsigned char* p) {
  return p[0] == 'L' && p[1] == 'a' && p[2] == 's' && p[3] == 't' && p[4] == ' ' && p[5] == 'T';
}

inline bool CellAt(const unsigned char* p) {
  return p[0] == '<' && Folded(p[1], 't') && Folded(p[2], 'd');
}

inline bool IsValueStart(unsigned char c) { return (c >= '0' && c <= '9') || c == '.'; }

inline bool IsChangeStop(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == '<';
}

// The offset of the next byte c at or after from, or n when there is none before the
// chunk's end. The walk jumps with it over bytes that cannot do anything in its state.
inline uint32_t Next(const unsigned char* p, uint32_t from, uint32_t n, unsigned char c) {
  const void* hit = std::memchr(p + from, c, n - from);
  return hit ? static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - p) : n;
}

// How many of a number's length bytes the cap keeps.
inline uint32_t KeptBytes(uint32_t length, int32_t cap) {
  if (cap < 0) cap = 0;
  if (cap > kMaxDigitCap) cap = kMaxDigitCap;
  return length < static_cast<uint32_t>(cap) ? length : static_cast<uint32_t>(cap);
}

// The cut number's conversion to wide characters, up to its first NUL and at most limit
// of them: the plug-in's C library's mbstowcs. In the C locale the Windows one turns
// each byte b into U+00b; glibc's rejects every byte from 0x80 on, so the native build
// converts as the Windows one does, and the tool and the native tests read a page as
// the plug-in reads it. Returns (size_t)-1 for a text the conversion rejects.
inline size_t ConvertNumber(wchar_t* wide, const char* bytes, size_t limit) {
#ifdef _WIN32
  return std::mbstowcs(wide, bytes, limit);
#else
  size_t i = 0;
  for (; i < limit && bytes[i]; ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
  return i;
#endif
}

// Puts the kept bytes into the NumberBuffer and converts them into the field. A text
// the conversion rejects leaves the field as it was: mbstowcs leaves its output
// unterminated then.
inline void TakeNumber(char16_t* field, const unsigned char* bytes, uint32_t kept) {
  std::memcpy(g.NumberBuffer, bytes, kept);
  g.NumberBuffer[kept] = 0;
  wchar_t wide[kConversionLimit];
  const size_t converted = ConvertNumber(wide, g.NumberBuffer, kConversionLimit);
  if (converted == static_cast<size_t>(-1)) return;
  for (size_t i = 0; i < converted; ++i) field[i] = static_cast<char16_t>(wide[i]);
  field[converted] = 0;
}

}  // namespace scan_detail

// Walks row's recipe over chunk[0..n) (chunk[n] is 0) and writes value, and change when
// seeksChange (stock and index rows). Returns false after the "-" case, else true.
template <class Observer>
bool WalkRecipe(const QuoteSource& row, bool seeksChange, char16_t* value, char16_t* change,
                const char* chunk, uint32_t n, Observer& observer) {
  using namespace scan_detail;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk);
  ScanState state = SeekAnchor;
  int32_t count = 0;
  uint32_t cursor = 0;

  auto enter = [&](ScanState next) {
    state = next;
    count = 0;
    observer.Entered(next, cursor);
  };

  // Each state first jumps to the next byte that can start what it looks for; the bytes
  // jumped over would have been examined without effect.
  while (cursor < n) {
    switch (state) {
      case SeekAnchor: {
        cursor = Next(p, cursor, n, row.scanKind == TradeLabelAnchor ? 'L' : '<');
        if (cursor >= n) return true;
        const bool match = row.scanKind == TradeLabelAnchor ? TradeLabelAt(p + cursor)
                                                            : TableAt(p + cursor);
        if (match) {
          observer.Counted(state, cursor, ++count);
          if (count == row.anchorOrdinal) enter(SeekValueCell);
        }
        break;
      }
      case SeekValueCell:
        cursor = Next(p, cursor, n, '<');
        if (cursor >= n) return true;
        if (CellAt(p + cursor)) {
          observer.Counted(state, cursor, ++count);
          if (count == row.valueCellOrdinal) enter(SeekValueTagEnd);
        }
        break;
      case SeekValueTagEnd:
        cursor = Next(p, cursor, n, '>');
        if (cursor >= n) return true;
        {
          observer.Counted(state, cursor, ++count);
          if (count == row.valueTagEndOrdinal) {
            enter(seeksChange ? SeekChangeCell : ValueOnlyDone);
            // On to the first digit or '.': a sign is passed over like any other byte.
            ++cursor;
            while (cursor < n && !IsValueStart(p[cursor])) ++cursor;
            if (cursor >= n) {
              observer.RanOut(SeekValueTagEnd, cursor);
              return true;
            }
            uint32_t end = cursor;
            while (end < n && p[end] != '<') ++end;
            const uint32_t kept = KeptBytes(end - cursor, row.digitCap);
            observer.Cut(false, cursor, end - cursor, kept);
            TakeNumber(value, p + cursor, kept);
          }
        }
        break;
      case SeekChangeCell:
        if (row.changeCellOrdinal == 0) {
          enter(SeekChangeTagEnd);
          break;
        }
        cursor = Next(p, cursor, n, '<');
        if (cursor >= n) return true;
        if (CellAt(p + cursor)) {
          observer.Counted(state, cursor, ++count);
          if (count == row.changeCellOrdinal) enter(SeekChangeTagEnd);
        }
        break;
      case SeekChangeTagEnd:
        cursor = Next(p, cursor, n, '>');
        if (cursor >= n) return true;
        {
          observer.Counted(state, cursor, ++count);
          if (count == row.changeTagEndOrdinal) {
            enter(ChangeDone);
            ++cursor;
            while (cursor < n && !IsChangeStop(p[cursor])) ++cursor;
            if (cursor < n && p[cursor] == '<') {
              // Skip one tag; a second tag straight after it means an empty cell.
              while (cursor < n && p[cursor] != '>') ++cursor;
              while (cursor < n && !IsChangeStop(p[cursor])) ++cursor;
              if (cursor < n && p[cursor] == '<') {
                observer.NoChange(cursor);
                static const unsigned char kDash[] = "-";
                TakeNumber(change, kDash, KeptBytes(1, row.digitCap));
                return false;
              }
            }
            if (cursor >= n) {
              observer.RanOut(SeekChangeTagEnd, cursor);
              return true;
            }
            uint32_t end = cursor;
            while (end < n && p[end] != '<' && p[end] != '(') ++end;
            const uint32_t kept = KeptBytes(end - cursor, row.digitCap);
            observer.Cut(true, cursor, end - cursor, kept);
            TakeNumber(change, p + cursor, kept);
          }
        }
        break;
      case ChangeDone:
      case ValueOnlyDone:
        return true;
    }
    ++cursor;
  }
  return true;
}
