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
  // The text kind, at offsets in the whole body: an occurrence of the value's or the
  // change's anchor ending at offset, the count so far; the number's first byte; the
  // number cut, ending at offset, with kept characters; no digit near enough after the
  // anchor; the cap full, at offset, with a text that ends on a separator or holds no
  // digit (count characters of it), so that nothing was cut.
  void TextCounted(bool /*isChange*/, uint32_t /*offset*/, int32_t /*count*/) {}
  void TextNumberStart(bool /*isChange*/, uint32_t /*offset*/) {}
  void TextCut(bool /*isChange*/, uint32_t /*end*/, uint32_t /*kept*/) {}
  void TextMissedNumber(bool /*isChange*/, uint32_t /*offset*/) {}
  void TextCapRefused(bool /*isChange*/, uint32_t /*offset*/, const char16_t* /*text*/, uint32_t /*count*/) {}
  // A later part of an anchor (part 1-3) found ending at offset; or not begun within
  // kPartGapMax bytes of the part before, known at offset: the number is missed.
  void TextPartFound(bool /*isChange*/, int32_t /*part*/, uint32_t /*offset*/) {}
  void TextPartMissed(bool /*isChange*/, int32_t /*part*/, uint32_t /*offset*/) {}
  // A number (or the "-" of an empty change cell) was written into its field.
  void Written(bool /*isChange*/) {}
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
            observer.Written(false);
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
                observer.Written(true);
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
            observer.Written(true);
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

// The text kind. Each anchor is sought in the body as one stream, across chunk
// boundaries: its first part counted at every place it starts; after the occurrence
// sought, each later part at its first place that begins within kPartGapMax bytes of the
// end of the part before (else the number is missed). After the last part the number
// starts at the first digit (with a '.' or ',' directly before it, and a sign directly
// before that) no more than kNumberLeadMax bytes on, whitespace aside, and runs over
// digits and separators that a digit follows. Each number is cut once, when it ends:
// nothing later in the body overwrites it. A cap that would end it on a separator, or
// keep no digit of it, cuts nothing.
enum TextPhase : int32_t {
  TextSeek = 0,       // seeking the anchor's parts
  TextLead = 1,       // after the anchor, before the number's first digit
  TextNumber = 2,     // in the number
  TextCutDone = 3,    // the number was cut into its field
  TextMissed = 4,     // a later part or the number lay too far on: not cut
  TextCutRefused = 5, // the cap would have left no whole number: not cut
};

// An anchor's parts. A recipe that sets no partCount has one part of length bytes.
inline int32_t PartCount(const TextAnchorRecipe& a) { return a.partCount > 1 ? a.partCount : 1; }
inline int32_t PartBegin(const TextAnchorRecipe& a, int32_t part) { return part == 0 ? 0 : a.partEnd[part - 1]; }
inline int32_t PartEnd(const TextAnchorRecipe& a, int32_t part) {
  return part + 1 >= PartCount(a) ? a.length : a.partEnd[part];
}
// Appends a part of n bytes to an anchor being built (the tool, the tests): false when
// the anchor holds kAnchorPartsMax parts already or the bytes do not fit.
inline bool AddAnchorPart(TextAnchorRecipe& a, const void* bytes, size_t n) {
  if (a.partCount >= kAnchorPartsMax || static_cast<size_t>(a.length) + n > sizeof a.bytes) return false;
  std::memcpy(a.bytes + a.length, bytes, n);
  a.length += static_cast<int32_t>(n);
  a.partEnd[a.partCount++] = a.length;
  return true;
}

namespace scan_detail {

// How often a byte is met in a page's markup, roughly: the search of a short part looks
// first for its least common byte, so that it stops at few places where the part fails.
inline int Commonness(unsigned char c) {
  if (c == ' ' || c == '"' || c == '<' || c == '>' || c == '=' || c == '/') return 5;
  if (c >= 'a' && c <= 'z') return c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n' || c == 's' || c == 'r' ? 4 : 3;
  if (c >= '0' && c <= '9') return 3;
  if (c == '-' || c == '.' || c == ':' || c == ',' || c == '\\' || c == '\n') return 3;
  if (c >= 'A' && c <= 'Z') return 2;
  return c < 0x80 ? 1 : 0;
}

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Parts of this many bytes or more are sought by shifts over byte pairs (Horspool's
// method on a hash of the window's last two bytes); shorter ones by memchr of a rare byte.
constexpr uint32_t kShiftedPartMin = 4;
inline unsigned PairHash(unsigned char before, unsigned char last) { return (before << 3 ^ last) & 0xFF; }

// Sets up the search of one part: its rare byte, or its pair table.
inline void BeginPart(TextCut& t, const TextAnchorRecipe& a, int32_t part) {
  t.part = part;
  t.carryLength = 0;
  const unsigned char* b = a.bytes + PartBegin(a, part);
  const uint32_t len = static_cast<uint32_t>(PartEnd(a, part) - PartBegin(a, part));
  int best = 6;
  t.rareIndex = 0;
  for (uint32_t i = 0; i < len; ++i) {
    const int c = Commonness(b[i]);
    if (c < best) best = c, t.rareIndex = static_cast<int32_t>(i);
  }
  if (len < kShiftedPartMin) return;
  // For each pair hash, where the part's rightmost pair of that hash ends (1 to len - 1),
  // or 0 when no pair of the part has it: a window whose last pair hashes so moves on
  // by len - 1 - that place, by len - 1 for 0. The part's own last pair ends at len - 1;
  // after a comparison there the window moves on by shiftLast.
  std::memset(t.pairEnd, 0, sizeof t.pairEnd);
  for (uint32_t i = 1; i + 1 < len; ++i) t.pairEnd[PairHash(b[i - 1], b[i])] = static_cast<unsigned char>(i);
  const unsigned last = PairHash(b[len - 2], b[len - 1]);
  t.shiftLast = static_cast<int32_t>(len - 1 - t.pairEnd[last]);
  t.pairEnd[last] = static_cast<unsigned char>(len - 1);
}

// Writes the kept text and its terminator into the field.
inline void PutCut(char16_t* field, const TextCut& t) {
  for (int32_t i = 0; i < t.keptCount; ++i) field[i] = t.kept[i];
  field[t.keptCount] = 0;
}

// Takes one more character of the number; false when the cap is full with it.
inline bool Keep(TextCut& t, char16_t c, int32_t cap) {
  t.kept[t.keptCount++] = c;
  return t.keptCount < cap;
}

}  // namespace scan_detail

// Sets up the reading of a new body for one anchor.
inline void BeginTextCut(TextCut& t, const TextAnchorRecipe& a) {
  std::memset(&t, 0, sizeof t);
  t.phase = a.length > 0 ? TextSeek : TextCutDone;
  if (a.length > 0) scan_detail::BeginPart(t, a, 0);
}

inline void BeginTextScan(TextScan& scan, const TextRecipe& recipe, bool seeksChange) {
  BeginTextCut(scan.value, recipe.value);
  BeginTextCut(scan.change, seeksChange ? recipe.change : TextAnchorRecipe{});
  scan.streamOffset = 0;
}

namespace scan_detail {

// Seeks the current part in p[0..n), whose first byte is at streamOffset, those places
// that begin in the carried bytes of the chunks before it first. The first part counts
// every place; a later part takes its first that begins no later than gapEnd. Returns the
// offset in p just past the place sought, or n + 1 when it is not here: then the carry
// holds the stream's last bytes, or the phase is TextMissed.
template <class Observer>
uint32_t SeekPart(TextCut& t, const TextAnchorRecipe& a, const unsigned char* p, uint32_t n,
                  uint32_t streamOffset, bool isChange, Observer& observer) {
  const unsigned char* b = a.bytes + PartBegin(a, t.part);
  const uint32_t len = static_cast<uint32_t>(PartEnd(a, t.part) - PartBegin(a, t.part));
  const bool later = t.part > 0;
  // Whether the place ending at offset end of p is the one sought.
  auto found = [&](uint32_t end) {
    if (later) {
      observer.TextPartFound(isChange, t.part, streamOffset + end);
      return true;
    }
    observer.TextCounted(isChange, streamOffset + end, ++t.count);
    return t.count == a.occurrence;
  };
  const uint32_t carried = static_cast<uint32_t>(t.carryLength);
  for (uint32_t s = 0; s < carried; ++s) {
    const uint32_t head = carried - s;  // part bytes that lie in the carry
    if (len - head > n) break;          // later starts need even more of the chunk
    if (later && streamOffset - head > t.gapEnd) break;
    if (std::memcmp(t.carry + s, b, head) != 0 || std::memcmp(p, b + head, len - head) != 0) continue;
    if (found(len - head)) return len - head;
  }
  // Places that begin at offsets up to last in p.
  uint32_t lastStart = n >= len ? n - len : 0;
  bool any = n >= len;
  if (later) {
    if (t.gapEnd < streamOffset) any = false;
    else if (t.gapEnd - streamOffset < lastStart) lastStart = t.gapEnd - streamOffset;
  }
  if (any && len >= kShiftedPartMin) {
    // Windows by their start s; while a window's last pair is in no place of the part,
    // the next start is a fixed stride on, so the loads run ahead of the comparisons.
    const uint32_t m1 = len - 1;
    for (uint32_t s = 0; s <= lastStart;) {
      const unsigned at = t.pairEnd[PairHash(p[s + m1 - 1], p[s + m1])];
      if (at == 0) {
        s += m1;
        continue;
      }
      if (at < m1) {
        s += m1 - at;
        continue;
      }
      if (std::memcmp(p + s, b, m1) == 0 && found(s + len)) return s + len;
      s += static_cast<uint32_t>(t.shiftLast);
    }
  } else if (any) {
    const uint32_t rare = static_cast<uint32_t>(t.rareIndex);
    const unsigned char key = b[rare];
    const unsigned char* last = p + lastStart + rare;  // the rare byte of the last possible start
    for (const unsigned char* q = p + rare; q <= last;) {
      q = static_cast<const unsigned char*>(std::memchr(q, key, static_cast<size_t>(last - q) + 1));
      if (!q) break;
      const unsigned char* start = q - rare;
      if (start[len - 1] == b[len - 1] && std::memcmp(start, b, len) == 0) {
        const uint32_t end = static_cast<uint32_t>(start - p) + len;
        if (found(end)) return end;
      }
      ++q;
    }
  }
  // The carry: the stream's last len - 1 bytes, as far as the stream has them.
  const uint32_t want = len - 1;
  if (n >= want) {
    std::memcpy(t.carry, p + (n - want), want);
    t.carryLength = static_cast<int32_t>(want);
  } else {
    const uint32_t keep = carried + n > want ? want - n : carried;
    // Forward, byte by byte: the bytes kept move down within the carry.
    for (uint32_t i = 0; i < keep; ++i) t.carry[i] = t.carry[carried - keep + i];
    std::memcpy(t.carry + keep, p, n);
    t.carryLength = static_cast<int32_t>(keep + n);
  }
  // A later part whose every start up to gapEnd is looked at now can begin nowhere.
  if (later && streamOffset + n - static_cast<uint32_t>(t.carryLength) > t.gapEnd) {
    t.phase = TextMissed;
    observer.TextPartMissed(isChange, t.part, streamOffset + n);
  }
  return n + 1;
}

// Seeks the anchor's parts in the chunk, from the part sought now. Returns the chunk
// offset just past the last part, or n + 1 when it is not in this chunk (or missed).
template <class Observer>
uint32_t SeekText(TextCut& t, const TextAnchorRecipe& a, const unsigned char* p, uint32_t n,
                  uint32_t streamOffset, bool isChange, Observer& observer) {
  uint32_t from = 0;
  for (;;) {
    // After a part ends in this chunk, the next one is sought in the rest of it alone.
    const uint32_t end = SeekPart(t, a, p + from, n - from, streamOffset + from, isChange, observer);
    if (end > n - from) return n + 1;
    from += end;
    if (t.part + 1 >= PartCount(a)) return from;
    BeginPart(t, a, t.part + 1);
    t.gapEnd = streamOffset + from + static_cast<uint32_t>(kPartGapMax);
  }
}

// The number's end: its kept text goes into the field.
template <class Observer>
void FinishText(TextCut& t, char16_t* field, bool isChange, uint32_t at, Observer& observer) {
  t.phase = TextCutDone;
  PutCut(field, t);
  observer.TextCut(isChange, at, static_cast<uint32_t>(t.keptCount));
  observer.Written(isChange);
}

// The cap is full with t.kept, which ends on a separator or holds no digit: "12," of
// 12,345 or "-" of -5 would stand for another number, so the field keeps its text.
template <class Observer>
void RefuseText(TextCut& t, bool isChange, uint32_t at, Observer& observer) {
  t.phase = TextCutRefused;
  observer.TextCapRefused(isChange, at, t.kept, static_cast<uint32_t>(t.keptCount));
}

// Reads the bytes after the anchor one by one, from offset from of the chunk, until the
// number is cut or missed or the chunk ends.
template <class Observer>
void ReadTextNumber(TextCut& t, char16_t* field, int32_t cap, const unsigned char* p, uint32_t from,
                    uint32_t n, uint32_t streamOffset, bool isChange, Observer& observer) {
  if (cap > kMaxDigitCap) cap = kMaxDigitCap;
  for (uint32_t i = from; i < n; ++i) {
    const unsigned char b = p[i];
    if (t.phase == TextLead) {
      if (IsDigit(b)) {
        // A '.' or ',' right before the digit belongs to the number (".75" is not 75),
        // and so does a sign right before that: + - or U+2212 (E2 88 92). recent starts
        // zeroed and takes only bytes after the anchor, so no test here looks before it.
        const unsigned char* r = t.recent;
        const int32_t sep = r[3] == '.' || r[3] == ',' ? 1 : 0;
        const int32_t s = 3 - sep;  // the byte right before the separator, or the digit
        int32_t sign = 0;
        char16_t signChar = u'-';
        if (r[s] == '+' || r[s] == '-') sign = 1, signChar = r[s];
        else if (s >= 2 && r[s - 2] == 0xE2 && r[s - 1] == 0x88 && r[s] == 0x92) sign = 3;
        if (t.lead - sign - sep > kNumberLeadMax) {
          t.phase = TextMissed;
          observer.TextMissedNumber(isChange, streamOffset + i);
          return;
        }
        t.phase = TextNumber;
        observer.TextNumberStart(isChange, streamOffset + i - static_cast<uint32_t>(sign + sep));
        // The sign and the separator as far as the cap goes: a cap full before the
        // digit keeps no digit.
        const int32_t room = cap > 0 ? cap : 0;
        if (sign && t.keptCount < room) t.kept[t.keptCount++] = signChar;
        if (sep && t.keptCount < room) t.kept[t.keptCount++] = r[3];
        if (t.keptCount == room) {
          RefuseText(t, isChange, streamOffset + i, observer);
          return;
        }
        if (!Keep(t, static_cast<char16_t>(b), cap)) {
          FinishText(t, field, isChange, streamOffset + i + 1, observer);
          return;
        }
        continue;
      }
      t.recent[0] = t.recent[1];
      t.recent[1] = t.recent[2];
      t.recent[2] = t.recent[3];
      t.recent[3] = b;
      // Past this many bytes no digit can start a number near enough, even with a sign
      // and a separator; whitespace does not count (pretty-printed pages indent the number).
      if (!IsSpace(b) && ++t.lead > kNumberLeadMax + 4) {
        t.phase = TextMissed;
        observer.TextMissedNumber(isChange, streamOffset + i);
        return;
      }
      continue;
    }
    // In the number: b continues it, or the number ends before b (or before a pending
    // separator that no digit follows).
    if (t.partial > 0) {
      // The continuation of a multi-byte separator: C2 A0, E2 80 89, E2 80 AF.
      const bool goesOn = t.partialFirst == 0xC2 ? b == 0xA0
                          : t.partial == 1       ? b == 0x80
                                                 : b == 0x89 || b == 0xAF;
      const bool whole = goesOn && (t.partialFirst == 0xC2 || t.partial == 2);
      if (goesOn && !whole) {
        ++t.partial;
        continue;
      }
      t.partial = 0;
      if (whole) {
        t.pending = u'\u00A0';
        continue;
      }
      FinishText(t, field, isChange, streamOffset + i, observer);
      return;
    }
    if (IsDigit(b)) {
      if (t.pending) {
        const char16_t sep = t.pending;
        t.pending = 0;
        if (!Keep(t, sep, cap)) {
          RefuseText(t, isChange, streamOffset + i, observer);
          return;
        }
      }
      if (!Keep(t, static_cast<char16_t>(b), cap)) {
        FinishText(t, field, isChange, streamOffset + i + 1, observer);
        return;
      }
      continue;
    }
    if (!t.pending) {
      if (b == '.' || b == ',' || b == '\'') {
        t.pending = static_cast<char16_t>(b);
        continue;
      }
      if (b == ' ' || b == 0xA0) {
        t.pending = u'\u00A0';
        continue;
      }
      if (b == 0xC2 || b == 0xE2) {
        t.partial = 1;
        t.partialFirst = b;
        continue;
      }
      if (b == '%' && isChange) Keep(t, u'%', cap);
    }
    FinishText(t, field, isChange, streamOffset + i, observer);
    return;
  }
}

}  // namespace scan_detail

// Walks one chunk of the body for the text kind: each anchor that is not yet past is
// sought, and each number after its anchor read on. Returns false once both numbers
// are cut or missed (nothing further in the body can change the slot).
template <class Observer>
bool WalkText(const TextRecipe& recipe, int32_t cap, char16_t* value, char16_t* change, TextScan& scan,
              const char* chunk, uint32_t n, Observer& observer) {
  using namespace scan_detail;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk);
  for (int k = 0; k < 2; ++k) {
    const bool isChange = k == 1;
    TextCut& t = isChange ? scan.change : scan.value;
    const TextAnchorRecipe& a = isChange ? recipe.change : recipe.value;
    char16_t* field = isChange ? change : value;
    uint32_t from = 0;
    if (t.phase == TextSeek) {
      from = SeekText(t, a, p, n, scan.streamOffset, isChange, observer);
      if (from > n) continue;
      t.phase = TextLead;
    }
    if (t.phase == TextLead || t.phase == TextNumber)
      ReadTextNumber(t, field, cap, p, from, n, scan.streamOffset, isChange, observer);
  }
  scan.streamOffset += n;
  return !(scan.value.phase >= TextCutDone && scan.change.phase >= TextCutDone);
}

// The body ended: a number that runs to its last byte is cut there.
template <class Observer>
void EndText(char16_t* value, char16_t* change, TextScan& scan, Observer& observer) {
  if (scan.value.phase == TextNumber) scan_detail::FinishText(scan.value, value, false, scan.streamOffset, observer);
  if (scan.change.phase == TextNumber) scan_detail::FinishText(scan.change, change, true, scan.streamOffset, observer);
}
