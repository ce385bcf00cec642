// explain: the plug-in's walk over a page, step by step — every anchor, <td and '>' that
// counts, the value and change cut, or where and why each chunk's walk stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "page_text.h"
#include "recipe.h"
#include "retrieval/scan_walk.h"

namespace recipe {

// One hook call of the walk, at a page offset.
struct Step {
  enum Kind { Counted, Entered, Cut, NoChange, RanOut } kind;
  ScanState state = SeekAnchor;  // Counted, Entered, RanOut
  uint32_t offset = 0;
  int32_t count = 0;             // Counted: the new count in state
  bool isChange = false;         // Cut
  uint32_t length = 0, kept = 0; // Cut: bytes up to the end mark, and kept of them
};

// How one chunk's walk ended.
enum class Stop {
  Complete,          // the value, and the change when sought, were cut
  NoChange,          // the change cell held no number: the change became "-", reading stopped
  AnchorCount,       // the chunk ended before the anchor ordinal was reached
  ValueCellCount,    //   ... before the value cell ordinal
  ValueTagEndCount,  //   ... before the value tag end ordinal
  ChangeCellCount,   //   ... before the change cell ordinal
  ChangeTagEndCount, //   ... before the change tag end ordinal
  BeforeValue,       // the chunk ended before the value's first digit or '.'
  BeforeChange,      // the chunk ended before the change's first digit, sign or '.'
};
const char* StopName(Stop stop);  // "complete", "no_change", "anchor_count", ...
// Whether the walk got the row its texts: the value, and the change or "-" when sought.
inline bool Completes(Stop stop) { return stop == Stop::Complete || stop == Stop::NoChange; }

// A number cut from a page.
struct CutNumber {
  uint32_t start = 0;   // page offset of its first byte
  uint32_t length = 0;  // bytes up to its end mark ('<', or '(' for a change) or the chunk's end
  uint32_t kept = 0;    // bytes the cap keeps
  bool dash = false;    // the change's "-" of an empty change cell (start: the second tag)
};

struct ChunkWalk {
  uint32_t start = 0, length = 0;
  std::vector<Step> steps;
  Stop stop = Stop::AnchorCount;
  ScanState stoppedIn = SeekAnchor;  // count stops: the state and what it had counted
  int32_t counted = 0;
  int32_t ordinal = 0;               // count stops: the ordinal it was counting to
  std::optional<CutNumber> value, change;
  // The cut bytes the text conversion rejected: the field kept its earlier text.
  bool valueRejected = false, changeRejected = false;
};

// The text kind's reading of one number over the whole page.
struct TextPartWalk {
  bool sought = false;                 // the recipe has this anchor
  std::vector<uint32_t> occurrences;   // end offsets of the first part's occurrences counted, up to the one sought
  std::vector<uint32_t> partEnds;      // end offsets of the later parts found, in order
  std::optional<uint32_t> partMissedAt;  // where the walk knew that the next later part begins too far on
  std::optional<uint32_t> start;       // the number's first byte (its sign)
  std::optional<uint32_t> end;         // the offset the cut ended at
  uint32_t kept = 0;                   // characters kept
  std::optional<uint32_t> missedAt;    // where the walk gave up on a number too far after the anchor
  std::optional<uint32_t> capRefusedAt;  // where the cap was full with no whole number, so nothing was cut
  std::string capLeft;                 // what that cap would have left ("12," "-"), in UTF-8
  std::string text;                    // the cut text as the slot holds it, in UTF-8
  bool Cut() const { return end.has_value(); }
};

// How the text kind's reading of one number ended.
enum class TextStop {
  Cut,          // the number was cut
  TooFew,       // the page holds fewer occurrences of the anchor than the one sought
  Missed,       // no digit within 64 bytes after the anchor
  NoNumber,     // the page ended after the anchor before any digit
  PartMissed,   // a later part does not begin within 512 bytes of the part before
  PartNotFound, // the page ended before a later part
  CapRefused,   // the cap would have ended the number on a separator or kept no digit: nothing cut
};
TextStop TextStopOf(const TextPartWalk& part, const TextAnchorRecipe& anchor);
// "cut", "too_few", "missed", "no_number", "part_missed", "part_not_found", "cap_refused"
const char* TextStopName(TextStop stop);
// "the page holds 2 of the 3 occurrences of the anchor sought", ...
std::string TextStopReason(const TextPartWalk& part, const TextAnchorRecipe& anchor);

struct Explanation {
  Recipe recipe;
  // The text kind: its two readings, and how many chunks were read (the others were not:
  // both numbers were cut or missed before them).
  TextPartWalk textValue, textChange;
  size_t textChunksRead = 0;
  std::vector<ChunkWalk> chunks;  // the chunks read
  size_t unreadChunks = 0;        // chunks after a "-" case, never read
  // The slot's texts after the page: from the last chunk that wrote each; nothing when
  // no chunk did (the slot keeps its old text).
  std::optional<std::string> value, change;
  std::optional<size_t> valueChunk, changeChunk;  // index of the chunk that wrote them
  bool complete = false;                          // some chunk's walk completes (the text kind: both cut)
  // An override row's cuts count only when they are numbers: the last cut of each that
  // was none, as cut (the slot keeps its text then). The built-in rows take every cut.
  bool numbersOnly = false;
  std::optional<std::string> valueRefused, changeRefused;
  // What the refresh makes of the slot: every number sought renewed (not drawn stale).
  bool valueRenewed = false, changeRenewed = false;
  bool Renewed() const { return valueRenewed && (!SeeksChange() || changeRenewed); }
  // A built-in row takes any cut: the first text it renews that has no number's shape
  // (its recipe no longer fits the page, though the slot shows the text as fresh).
  std::optional<std::string> notANumber;
  bool notANumberIsChange = false;
  // Whether the recipe fits the page: every number sought renewed, and each a number.
  // explain, fetch and check judge a row by this alone.
  bool Whole() const { return Renewed() && !notANumber; }
  bool SeeksChange() const { return recipe.seeksChange && (recipe.kind != TextAnchor || recipe.text.change.length > 0); }
  // The chunk whose walk got furthest (the last of equals): where a broken row stopped.
  size_t furthestChunk = 0;
};

Explanation Explain(const PageText& page, const Recipe& recipe);

// The one-line reason of a chunk's stop: "the chunk ended after 2 of 3 value cells".
std::string StopReason(const ChunkWalk& walk, const Recipe& recipe);
// Why a recipe leaves its slot stale, for check's line: a cut that is no number, the
// furthest chunk's stop, or for the text kind the first number not cut; with what was
// renewed when the walk renewed one number of two.
std::string BrokenReason(const PageText& page, const Explanation& e);
// What a step looks for, for the terminal and JSON: "anchor", "value cell", ...
const char* StateLabel(ScanState state);

// The explanation for a terminal, and as JSON members of an open object.
std::string ExplanationText(const PageText& page, const Explanation& e);
class JsonWriter;
void ExplanationJson(JsonWriter& json, const PageText& page, const Explanation& e);
void RecipeJson(JsonWriter& json, const Recipe& recipe);
// A text recipe's anchors as JSON members: "anchor" (the text of a one-part anchor, else
// null), "anchor_parts" (every part), and the same for the change (null when none).
void AnchorJson(JsonWriter& json, const TextAnchorRecipe& value, const TextAnchorRecipe* change);
// "table anchor 3, value cell 3, value tag end 1, change cell 1, change tag end 1; cap 9"
std::string RecipeText(const Recipe& recipe);
// A slot's text in JSON: a byte string for the counting kinds (each byte one character,
// as the conversion makes them), a UTF-8 string for the text kind.
void SlotTextJson(JsonWriter& json, const Recipe& recipe, const std::optional<std::string>& text);

}  // namespace recipe
