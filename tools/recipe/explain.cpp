// explain: records the walk's hooks chunk by chunk and tells them for a terminal or JSON.
#include "explain.h"

#include <cstdio>

#include "json.h"
#include "model/number_rule.h"
#include "page_walk.h"

namespace recipe {

namespace {

// Runs one recipe over a page and turns what the walk reports into an Explanation, which the text
// and JSON writers then render without walking again. Explain hands a text-anchor recipe to
// ExplainText and walks other kinds chunk by chunk. In both, an observer holding a reference to
// the Explanation fills it during the walk, and the code after the walk derives stops, slot texts
// and refusals. Order matters: Conclude sets a chunk's stop before completion and the furthest
// chunk are judged, and BrokenReason and the writers need the finished result. Stored offsets
// count from the page's start, not the chunk's.
constexpr char16_t kUntouched = u'\uFFFF';  // a field no conversion has written

// Records every hook of the walk at page offsets; checks after each chunk whether the
// conversion wrote the fields (it leaves them as they were for bytes it rejects).
class ExplainObserver : public NullScanObserver {
 public:
  // The value and change arrays must be the very ones passed to the walk: the observer marks them
  // before a chunk and reads them after it to learn whether the conversion wrote. The Explanation
  // is held by reference too, so all three must outlive the observer.
  ExplainObserver(Explanation& e, char16_t* value, char16_t* change) : e_(e), value_(value), change_(change) {}

  // Opens the chunk's record, which the other hooks reach through chunks.back(), so this has to
  // run before any of them. The start is kept in base_ because the hooks report offsets within the
  // chunk: offset 20 in a chunk that starts at 1000 is stored as 1020.
  void BeginChunk(size_t, uint32_t start) {
    e_.chunks.emplace_back();
    e_.chunks.back().start = start;
    base_ = start;
    // Marks both fields with a character followed by a terminator, so that an untouched field can
    // be told from a written one. This wipes the text of the chunk before, which does no harm here
    // because Explain takes the slot texts from the page's bytes, not from these arrays.
    value_[0] = change_[0] = kUntouched;
    value_[1] = change_[1] = 0;
  }
  void EndChunk(bool) {
    ChunkWalk& w = e_.chunks.back();
    // A rejection needs both signs: a number was cut in this chunk, and the field still holds the
    // mark. Without the first test a chunk that never got as far as the value would count as
    // rejected.
    w.valueRejected = w.value && value_[0] == kUntouched && value_[1] == 0;
    w.changeRejected = w.change && change_[0] == kUntouched && change_[1] == 0;
  }

  void Counted(ScanState state, uint32_t offset, int32_t count) {
    Add({Step::Counted, state, base_ + offset, count});
  }
  void Entered(ScanState state, uint32_t offset) { Add({Step::Entered, state, base_ + offset}); }
  // Leaves two records of one cut: a step for the listing, in the order it happened, and the
  // chunk's value or change, which Conclude and Explain read. Here length is the whole number as
  // found and kept is the part of it the cap leaves.
  void Cut(bool isChange, uint32_t start, uint32_t length, uint32_t kept) {
    Step s{Step::Cut, isChange ? SeekChangeTagEnd : SeekValueTagEnd, base_ + start};
    s.isChange = isChange;
    s.length = length;
    s.kept = kept;
    Add(s);
    (isChange ? e_.chunks.back().change : e_.chunks.back().value) = CutNumber{base_ + start, length, kept, false};
  }
  void NoChange(uint32_t offset) {
    // The "-" case fills the chunk's change as a cut does, with dash set, because the offset
    // points at a tag and not at a '-' in the page. CutBytes must therefore supply the text
    // itself. The kept length still goes through the cap.
    Add({Step::NoChange, SeekChangeTagEnd, base_ + offset});
    e_.chunks.back().change = CutNumber{base_ + offset, 1, scan_detail::KeptBytes(1, e_.recipe.cap), true};
  }
  // The state alone tells which number ran out: SeekValueTagEnd means the value, and Conclude
  // takes the other state for the change.
  void RanOut(ScanState state, uint32_t offset) { Add({Step::RanOut, state, base_ + offset}); }

 private:
  void Add(const Step& s) { e_.chunks.back().steps.push_back(s); }
  Explanation& e_;
  char16_t* value_;
  char16_t* change_;
  uint32_t base_ = 0;
};

// Records the text kind's hooks: every occurrence counted, the number's start, its cut or
// its miss, each at its offset in the page.
class TextExplainObserver : public NullScanObserver {
 public:
  explicit TextExplainObserver(Explanation& e) : e_(e) {}
  // The text kind reads the page as one stream and its hooks already give page offsets, so there
  // is no chunk start to remember and nothing to add to an offset.
  void BeginChunk(size_t, uint32_t) {}
  void EndChunk(bool) {}
  // The offset recorded is the one just after the anchor's first part. The writers subtract that
  // part's length to get back to where it begins; partEnds follows the same rule for the later
  // parts.
  void TextCounted(bool isChange, uint32_t offset, int32_t) { Part(isChange).occurrences.push_back(offset); }
  void TextNumberStart(bool isChange, uint32_t offset) { Part(isChange).start = offset; }
  void TextCut(bool isChange, uint32_t end, uint32_t kept) {
    Part(isChange).end = end;
    Part(isChange).kept = kept;
  }
  void TextMissedNumber(bool isChange, uint32_t offset) { Part(isChange).missedAt = offset; }
  // Keeps the few characters the cap would have left, as UTF-8, so that TextStopReason can quote
  // them and say why nothing was cut.
  void TextCapRefused(bool isChange, uint32_t offset, const char16_t* text, uint32_t count) {
    Part(isChange).capRefusedAt = offset;
    Part(isChange).capLeft = Utf8Of(std::u16string(text, count).c_str());
  }
  void TextPartFound(bool isChange, int32_t, uint32_t offset) { Part(isChange).partEnds.push_back(offset); }
  void TextPartMissed(bool isChange, int32_t, uint32_t offset) { Part(isChange).partMissedAt = offset; }

 private:
  TextPartWalk& Part(bool isChange) { return isChange ? e_.textChange : e_.textValue; }
  Explanation& e_;
};

// Maps a counting state to its place in the recipe's five ordinals. The done states count nothing
// and give 0.
int32_t OrdinalOf(const Recipe& r, ScanState state) {
  switch (state) {
    case SeekAnchor: return r.ordinals[0];
    case SeekValueCell: return r.ordinals[1];
    case SeekValueTagEnd: return r.ordinals[2];
    case SeekChangeCell: return r.ordinals[3];
    case SeekChangeTagEnd: return r.ordinals[4];
    default: return 0;
  }
}

// How far a stop got, for picking the chunk where a broken row stopped.
int Progress(Stop stop) {
  // The ranks follow the order in which a chunk is read, so a larger one means the walk got
  // further. Both ways to finish share rank 7. A new stop needs a rank that fits this order, or
  // Explain will name the wrong chunk as the furthest.
  switch (stop) {
    case Stop::AnchorCount: return 0;
    case Stop::ValueCellCount: return 1;
    case Stop::ValueTagEndCount: return 2;
    case Stop::BeforeValue: return 3;
    case Stop::ChangeCellCount: return 4;
    case Stop::ChangeTagEndCount: return 5;
    case Stop::BeforeChange: return 6;
    case Stop::Complete:
    case Stop::NoChange: return 7;
  }
  return 0;
}

// The stop of a chunk from its steps: the last state entered and its count, unless a
// number was cut, ran out or the "-" case came.
void Conclude(ChunkWalk& w, const Recipe& r) {
  // Replays the steps, starting as the walk does at the anchor with nothing counted. Entering a
  // state resets the count, so what is left at the end belongs to the last state only. For
  // example, one anchor counted, the value cell state entered and two cells counted leaves state
  // SeekValueCell and count 2; with a second ordinal of 3 the stop is ValueCellCount, told as "2
  // of 3 value cells".
  ScanState state = SeekAnchor;
  int32_t count = 0;
  bool ranOutValue = false, ranOutChange = false, dash = false;
  for (const Step& s : w.steps) {
    switch (s.kind) {
      case Step::Counted: count = s.count; break;
      case Step::Entered:
        state = s.state;
        count = 0;
        break;
      case Step::RanOut: (s.state == SeekValueTagEnd ? ranOutValue : ranOutChange) = true; break;
      case Step::NoChange: dash = true; break;
      case Step::Cut: break;
    }
  }
  w.stoppedIn = state;
  w.counted = count;
  w.ordinal = OrdinalOf(r, state);
  // The dash has to be tested first: NoChange also fills w.change, so the test for a complete
  // chunk further down would otherwise claim it. The two that ran out come next, because there the
  // count was reached and only the number was missing, which the state alone would report as a
  // count that fell short.
  if (dash) {
    w.stop = Stop::NoChange;
  } else if (ranOutValue) {
    w.stop = Stop::BeforeValue;
  } else if (ranOutChange) {
    w.stop = Stop::BeforeChange;
  } else if (w.change || (w.value && !r.seeksChange)) {
    // A value without a change completes the chunk only when the recipe seeks no change. Otherwise
    // the walk had gone on to the change, and the state it ended in names the stop.
    w.stop = Stop::Complete;
  } else {
    switch (state) {
      case SeekAnchor: w.stop = Stop::AnchorCount; break;
      case SeekValueCell: w.stop = Stop::ValueCellCount; break;
      case SeekValueTagEnd: w.stop = Stop::ValueTagEndCount; break;
      case SeekChangeCell: w.stop = Stop::ChangeCellCount; break;
      default: w.stop = Stop::ChangeTagEndCount; break;
    }
  }
}

// Escapes before quoting, so that control characters and quotes from the page cannot break the
// line they are printed in.
std::string Quoted(std::string_view bytes) { return "\"" + Escaped(bytes) + "\""; }

std::string Where(const PageText& page, uint32_t offset) {
  const PageText::Position p = page.PositionOf(offset);
  char text[80];
  std::snprintf(text, sizeof text, "at %u (line %u, col %u)", offset, p.line, p.column);
  return text;
}

// Cuts its result silently at 255 characters. Page bytes and anchor texts can be longer, so the
// callers append those with + and pass only numbers and short fixed words through here. The format
// is not checked against the arguments' types at this call, so %zu, %u and %d must be matched by
// hand.
std::string Printf(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The token a counted step looks at: the anchor's six bytes, "<td" or '>'.
uint32_t TokenLength(ScanState state) {
  // Both anchors, "<table" and "Last T", are six bytes long, so the recipe's kind is not needed
  // here.
  return state == SeekAnchor ? 6 : state == SeekValueCell || state == SeekChangeCell ? 3 : 1;
}

// The bytes the forward move passed over: from after the tag end it counted to the number.
std::string Skipped(const PageText& page, const ChunkWalk& w, const CutNumber& n, bool isChange) {
  // The last tag end counted before the number wins, since each match overwrites from. With a '>'
  // counted at 120 and a number that starts at 124, the result is bytes 121 to 123. If no tag end
  // was counted, the stretch begins at the chunk's start. The test against n.start also keeps the
  // unsigned subtraction below from wrapping.
  uint32_t from = w.start;
  const ScanState tagEnd = isChange ? SeekChangeTagEnd : SeekValueTagEnd;
  for (const Step& s : w.steps)
    if (s.kind == Step::Counted && s.state == tagEnd && s.offset < n.start) from = s.offset + 1;
  return page.bytes().substr(from, n.start - from);
}

std::string Shortened(const std::string& bytes, size_t most = 40) {
  // Keeps both ends, because the bytes next to the tag and next to the number tell the most. With
  // the default of 40, a text of 100 bytes becomes its first 20, three dots and its last 20.
  return bytes.size() <= most ? bytes : bytes.substr(0, most / 2) + "..." + bytes.substr(bytes.size() - most / 2);
}

// The cuts an override row refuses, one line each.
std::string RefusedText(const Explanation& e) {
  // Both refusals can stand in one Explanation, so this may give no line, one or two. Each ends in
  // a newline, and the caller can append the result as it is.
  std::string out;
  if (e.valueRefused) out += "value " + Quoted(*e.valueRefused) + " is not a number: the plug-in does not take it (an override's cuts must be numbers)\n";
  if (e.changeRefused) out += "change " + Quoted(*e.changeRefused) + " is not a number: the plug-in does not take it (an override's cuts must be numbers)\n";
  return out;
}

// The end of the result line: what the refresh makes of the slot.
std::string ResultText(const Explanation& e, const char* nothing) {
  // The order of the tests carries meaning. A text that is no number was still taken into the
  // slot, so it must be told before the two renewal cases, which would otherwise describe it as an
  // ordinary half refresh. The last two are reached only when the row is not whole, so a renewed
  // value there means the change is missing, and the other way round. The caller passes its own
  // wording for the case where nothing was renewed.
  if (e.Whole()) return "; the recipe completes\n";
  if (e.notANumber)
    return std::string("; the ") + (e.notANumberIsChange ? "change " : "value ") + Quoted(*e.notANumber) +
           " is no number: the recipe no longer fits the page (the plug-in shows the text all the same)\n";
  if (e.valueRenewed)
    return "; the value is renewed, the change is not: the slot keeps its old change and is drawn gray as stale\n";
  if (e.changeRenewed)
    return "; the change is renewed, the value is not: the slot keeps its old value and is drawn gray as stale\n";
  return nothing;
}

// Whether a cut text has a number's shape: digits with the separators . , ' and spaces
// (0xA0 too), a sign in front and a % behind at most. The change "-" (an empty change
// cell) counts. A recipe that completes on a page whose structure changed mostly cuts
// some other text; one that cuts another number is not seen here.
bool NumberShaped(std::string_view text, bool change) {
  // Examples: "+1.25%" and "1,234.50" pass; "12-3" fails because a sign may stand only at index 0;
  // "1%2" fails because a '%' must be last; "%", "." and the empty text fail for want of a digit.
  // A lone "-" passes for the change but not for the value.
  if (change && text == "-") return true;
  bool digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The text holds raw page bytes, not UTF-8, so 0xA0 arrives as a single byte. Without the cast
    // it would be negative where char is signed and would not match below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '+' || c == '-') { if (i != 0) return false; }
    else if (c == '%') { if (i + 1 != text.size()) return false; }
    else if (c != '.' && c != ',' && c != '\'' && c != ' ' && c != 0xA0) return false;
  }
  return digit;
}

std::string CutBytes(const PageText& page, const CutNumber& n) {
  // In the "-" case the page has a tag at n.start, so the text comes from a literal. It is
  // shortened to n.kept like any other cut, which can leave it empty.
  return n.dash ? std::string("-").substr(0, n.kept) : page.bytes().substr(n.start, n.kept);
}

}  // namespace

// These names go into the JSON as "stop", so scripts may depend on them; the sentences for people
// come from StopReason. The switch has no default, which lets a compiler warn when a new stop is
// left out.
const char* StopName(Stop stop) {
  switch (stop) {
    case Stop::Complete: return "complete";
    case Stop::NoChange: return "no_change";
    case Stop::AnchorCount: return "anchor_count";
    case Stop::ValueCellCount: return "value_cell_count";
    case Stop::ValueTagEndCount: return "value_tag_end_count";
    case Stop::ChangeCellCount: return "change_cell_count";
    case Stop::ChangeTagEndCount: return "change_tag_end_count";
    case Stop::BeforeValue: return "before_value";
    case Stop::BeforeChange: return "before_change";
  }
  return "?";
}

// Shared by the terminal listing and the JSON, so a change of wording here changes both. The
// terminal pads the label to 14 columns, and a longer one would push its line out of step.
const char* StateLabel(ScanState state) {
  switch (state) {
    case SeekAnchor: return "anchor";
    case SeekValueCell: return "value cell";
    case SeekValueTagEnd: return "value tag end";
    case SeekChangeCell: return "change cell";
    case SeekChangeTagEnd: return "change tag end";
    case ChangeDone: return "change done";
    case ValueOnlyDone: return "value done";
  }
  return "?";
}

namespace {

Explanation ExplainText(const PageText& page, const Recipe& recipe) {
  Explanation e;
  e.recipe = recipe;
  // Zeroed so that a field the walk does not write reads as an empty text.
  char16_t value[kShortTextCapacity] = {}, change[kShortTextCapacity] = {};
  TextExplainObserver observer(e);
  // Whether a part is sought is settled from the recipe before the walk. A recipe may seek a
  // change in general and yet have no change anchor; then the change is not sought here, and the
  // writers leave its part out.
  e.textValue.sought = recipe.text.value.length > 0;
  e.textChange.sought = recipe.seeksChange && recipe.text.change.length > 0;
  e.textChunksRead = WalkTextPage(page, recipe, value, change, observer);
  e.unreadChunks = page.ChunkCount() - e.textChunksRead;
  e.numbersOnly = true;  // the text kind is an override's alone
  // Turns one cut field into a slot text. A part that was not cut leaves everything unset. A cut
  // one keeps its full text in part.text, and the number taken out of it goes to the slot; if no
  // number can be taken, the text goes to refused and the slot stays unset, so the part counts as
  // not renewed.
  auto take = [&](TextPartWalk& part, const char16_t* field, bool isChange, std::optional<std::string>& slot,
                  std::optional<std::string>& refused, bool& renewed) {
    if (!part.Cut()) return;
    part.text = Utf8Of(field);
    char16_t taken[kShortTextCapacity] = {};
    if (TakeOverrideNumber(taken, kShortTextCapacity, field, isChange)) {
      slot = Utf8Of(taken);
      renewed = true;
    } else {
      refused = part.text;
    }
  };
  take(e.textValue, value, false, e.value, e.valueRefused, e.valueRenewed);
  // Set to an empty text rather than left unset, so that the writers can tell "emptied" from
  // "kept". changeRenewed stays false. It depends on e.valueRenewed and so has to follow the two
  // calls above.
  take(e.textChange, change, true, e.change, e.changeRefused, e.changeRenewed);
  // A row of 1-17 with no change anchor seeks no change: the renewed value empties it.
  if (recipe.seeksChange && !e.textChange.sought && e.valueRenewed) e.change = "";
  // Complete speaks of cuts, not of renewals: a cut that was then refused for not being a number
  // still counts here.
  e.complete = e.textValue.Cut() && (!e.textChange.sought || e.textChange.Cut());
  return e;
}

}  // namespace

TextStop TextStopOf(const TextPartWalk& part, const TextAnchorRecipe& a) {
  // The order goes from what the walk reported outright to what has to be inferred. Once the cut,
  // the refusal and the two misses are ruled out, the page simply ended, and the counts tell
  // where: too few first parts, then too few later parts, else no digit after the whole anchor.
  if (part.Cut()) return TextStop::Cut;
  if (part.capRefusedAt) return TextStop::CapRefused;
  if (part.missedAt) return TextStop::Missed;
  if (part.partMissedAt) return TextStop::PartMissed;
  if (part.occurrences.size() < static_cast<size_t>(a.occurrence)) return TextStop::TooFew;
  // partEnds holds the later parts only, so 1 is added for the first. An anchor of three parts
  // with one entry in partEnds gives 2 < 3: the third part was not found.
  if (part.partEnds.size() + 1 < static_cast<size_t>(PartCount(a))) return TextStop::PartNotFound;
  return TextStop::NoNumber;
}

const char* TextStopName(TextStop stop) {
  switch (stop) {
    case TextStop::Cut: return "cut";
    case TextStop::TooFew: return "too_few";
    case TextStop::Missed: return "missed";
    case TextStop::NoNumber: return "no_number";
    case TextStop::PartMissed: return "part_missed";
    case TextStop::PartNotFound: return "part_not_found";
    case TextStop::CapRefused: return "cap_refused";
  }
  return "?";
}

std::string TextStopReason(const TextPartWalk& part, const TextAnchorRecipe& a) {
  const int32_t occurrence = a.occurrence;
  // One number serves two ways. With one later part found, next is 2: parts[2] is the third part,
  // which the text calls part 3 (next + 1), and the part before it is part 2 (next).
  const size_t next = part.partEnds.size() + 1;  // the later part sought when the walk stopped (0-based)
  const std::vector<std::string> parts = AnchorParts(a);
  // Stays empty when there is no later part, as with an anchor of one part, where next is 1 and
  // parts holds one entry. Without the test the index would run past the end.
  const std::string nextPart = next < parts.size() ? "\"" + Escaped(parts[next]) + "\"" : "";
  switch (TextStopOf(part, a)) {
    case TextStop::PartMissed:
      return Printf("part %zu, ", next + 1) + nextPart + Printf(", does not begin within %d bytes after part %zu", kPartGapMax, next);
    case TextStop::PartNotFound:
      return Printf("the page ends before part %zu, ", next + 1) + nextPart;
    case TextStop::Cut: return "cut";
    case TextStop::TooFew:
      return Printf("the page holds %zu of the %d occurrence%s of the anchor sought", part.occurrences.size(), occurrence,
                    occurrence == 1 ? "" : "s");
    case TextStop::Missed:
      return Printf("no number starts within %d bytes after the anchor's occurrence %d", kNumberLeadMax, occurrence);
    case TextStop::NoNumber: return Printf("the page ends after the anchor's occurrence %d before any digit", occurrence);
    case TextStop::CapRefused: {
      // The cap is the characters it kept: it was full with them. With a digit among
      // them they end on a separator; else they are a sign or a separator alone.
      const std::u16string left = Utf16Of(part.capLeft);
      if (left.empty()) return "the cap 0 keeps no character of the number: nothing is cut";
      const bool digit = left.find_first_of(u"0123456789") != std::u16string::npos;
      return Printf("the cap %zu would leave ", left.size()) + Quoted(part.capLeft) +
             (digit ? ", ending on a separator" : ", no digit") + ": not the page's number, so nothing is cut";
    }
  }
  return "";
}

std::string BrokenReason(const PageText& page, const Explanation& e) {
  if (e.recipe.kind == TextAnchor) {
    // Meant for a recipe that did not complete. The value is blamed first; if it was cut, the
    // change must be the part that failed, because an incomplete text recipe lacks one of the two.
    const bool value = !e.textValue.Cut();
    const TextPartWalk& part = value ? e.textValue : e.textChange;
    const TextAnchorRecipe& a = value ? e.recipe.text.value : e.recipe.text.change;
    return std::string(value ? "value" : "change") + ": " + TextStopReason(part, a);
  }
  // Without chunks furthestChunk points at nothing, so this test must come before the index below.
  if (e.chunks.empty()) return "the page is empty";
  return "chunk " + std::to_string(e.furthestChunk + 1) + " of " + std::to_string(page.ChunkCount()) + ": " +
         StopReason(e.chunks[e.furthestChunk], e.recipe);
}

Explanation Explain(const PageText& page, const Recipe& recipe) {
  if (recipe.kind == TextAnchor) return ExplainText(page, recipe);
  Explanation e;
  e.recipe = recipe;
  // A row with ordinals can also come from an override, and then its cuts must be numbers just as
  // for the text kind. Built-in rows take any text, which is only judged afterwards through
  // NumberShaped.
  e.numbersOnly = recipe.text.overridden;
  char16_t value[kShortTextCapacity] = {}, change[kShortTextCapacity] = {};
  ExplainObserver observer(e, value, change);
  WalkChunks(page, recipe, value, change, observer);
  e.unreadChunks = page.ChunkCount() - e.chunks.size();
  // Starts below the lowest rank, so the first chunk is always taken, even one that stopped at the
  // anchor.
  int best = -1;
  for (size_t k = 0; k < e.chunks.size(); ++k) {
    ChunkWalk& w = e.chunks[k];
    w.length = page.ChunkLength(k);
    Conclude(w, recipe);
    // A cut goes into the slot (an override row's only when it is a number).
    auto take = [&](const std::optional<CutNumber>& n, bool rejected, bool isChange, std::optional<std::string>& slot,
                    std::optional<size_t>& chunk, std::optional<std::string>& refused) {
      if (!n || rejected) return;
      std::string text = CutBytes(page, *n);
      // The dash is let through because "-" holds no digit and yet is a proper change text.
      if (e.numbersOnly && !n->dash) {
        std::u16string units(text.begin(), text.end());  // each byte one character, as the conversion makes them
        // The constructor above widens each char with its sign where char is signed, so byte 0xA0
        // would become 0xFFA0. This loop stores 0x00A0 instead, which a search for separators can
        // recognize.
        for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
        size_t b = 0, end = 0;
        if (!FindOverrideNumber(units.data(), units.size(), isChange, b, end)) {
          refused = text;
          return;
        }
        // One unit stands for one byte, so the bounds found in units can be used on the bytes
        // unchanged. The end is exclusive: b = 1 and end = 5 keep four bytes.
        text = text.substr(b, end - b);
      }
      slot = text;
      chunk = k;
    };
    take(w.value, w.valueRejected, false, e.value, e.valueChunk, e.valueRefused);
    take(w.change, w.changeRejected, true, e.change, e.changeChunk, e.changeRefused);
    // One completing chunk is enough, and later chunks that stop early do not undo it.
    e.complete = e.complete || Completes(w.stop);
    // On a tie the later chunk wins. If three chunks all stop while counting anchors, the third is
    // named; if the first reached the change cells and the others only anchors, the first stays.
    if (Progress(w.stop) >= best) {
      best = Progress(w.stop);
      e.furthestChunk = k;
    }
  }
  e.valueRenewed = e.value.has_value();
  e.changeRenewed = e.change.has_value();
  if (!e.numbersOnly) {
    // Only one text is recorded, the value before the change. The change is looked at when the
    // value has a number's shape or was not cut at all.
    if (e.value && !NumberShaped(*e.value, false)) {
      e.notANumber = e.value;
    } else if (recipe.seeksChange && e.change && !NumberShaped(*e.change, true)) {
      e.notANumber = e.change;
      e.notANumberIsChange = true;
    }
  }
  return e;
}

std::string StopReason(const ChunkWalk& w, const Recipe& r) {
  const char* kThings[] = {"anchors", "value cells", "value tag ends", "change cells", "change tag ends"};
  const char* what = kThings[0];
  switch (w.stop) {
    case Stop::Complete: return r.seeksChange ? "value and change cut" : "value cut";
    case Stop::NoChange: return "the change cell holds no number: the change reads \"-\" and reading stops";
    case Stop::BeforeValue: return "the chunk ended before the value's first digit or '.'";
    case Stop::BeforeChange: return "the chunk ended before the change's first digit, sign or '.'";
    // The anchor's wording depends on the recipe's kind, so a reader sees which token was counted.
    case Stop::AnchorCount: what = r.kind == TradeLabelAnchor ? "\"Last T\" anchors" : "<table anchors"; break;
    case Stop::ValueCellCount: what = kThings[1]; break;
    case Stop::ValueTagEndCount: what = kThings[2]; break;
    case Stop::ChangeCellCount: what = kThings[3]; break;
    case Stop::ChangeTagEndCount: what = kThings[4]; break;
  }
  // Shared by the five stops that fell short of a count; the others have returned above. With 4
  // counted and an ordinal of 7 it reads "the chunk ended after 4 of 7 value cells".
  std::string reason = Printf("the chunk ended after %d of %d %s", w.counted, w.ordinal, what);
  if (w.ordinal <= 0) reason += " (an ordinal below 1 is never reached)";
  return reason;
}

std::string RecipeText(const Recipe& r) {
  if (r.kind == TextAnchor) {
    // The anchor is joined with + and kept out of Printf, whose buffer could cut a long one short.
    std::string text = "text anchor " + AnchorShown(r.text.value) + Printf(" occurrence %d", r.text.value.occurrence);
    if (r.seeksChange && r.text.change.length > 0)
      text += ", change anchor " + AnchorShown(r.text.change) + Printf(" occurrence %d", r.text.change.occurrence);
    text += Printf("; cap %d", r.cap);
    text += !r.seeksChange ? "; value only" : r.text.change.length > 0 ? "; seeks the change" : "; no change anchor";
    return text;
  }
  std::string text = Printf("%s anchor %d, value cell %d, value tag end %d", r.kind == TradeLabelAnchor ? "\"Last T\"" : "<table",
                            r.ordinals[0], r.ordinals[1], r.ordinals[2]);
  // The last two ordinals are shown only when they are used. RecipeJson writes them in either
  // case, with seeks_change beside them.
  if (r.seeksChange) text += Printf(", change cell %d, change tag end %d", r.ordinals[3], r.ordinals[4]);
  text += Printf("; cap %d", r.cap);
  text += r.seeksChange ? "; seeks the change" : "; value only";
  return text;
}

namespace {

// The occurrences shown of an anchor: the first three and the last three.
constexpr size_t kShownAtEachEnd = 3;

// Up to six occurrences are shown in full. Of ten, indexes 0 to 2 and 7 to 9 are shown and four
// are left out.
bool Shown(size_t i, size_t count) { return count <= 2 * kShownAtEachEnd || i < kShownAtEachEnd || i + kShownAtEachEnd >= count; }

std::string TextPartText(const PageText& page, const TextPartWalk& part, const TextAnchorRecipe& a, bool isChange,
                         int32_t cap) {
  const char* name = isChange ? "change" : "value";
  // Only the first part is counted by occurrence, so its length, not the whole anchor's, leads
  // from a recorded end back to the start: an end of 205 and a length of 5 give 200.
  const uint32_t len = static_cast<uint32_t>(PartEnd(a, 0));  // the first part, which is counted
  std::string out;
  const size_t count = part.occurrences.size();
  for (size_t i = 0; i < count; ++i) {
    if (!Shown(i, count)) {
      // With more than six occurrences, index 3 is always the first one hidden, so the line about
      // the gap is printed once and at the right place.
      if (i == kShownAtEachEnd) out += Printf("  %-14s ... %zu more occurrences counted, not shown\n", "", count - 2 * kShownAtEachEnd);
      continue;
    }
    const uint32_t at = part.occurrences[i] - len;
    const PageText::Position p = page.PositionOf(at);
    out += Printf("  %-14s %4zu of %-4d at %7u  line %5u col %4u  ", isChange ? "change anchor" : "value anchor", i + 1,
                  a.occurrence, at, p.line, p.column);
    out += FramedExcerpt(page.ExcerptAt(at, len)) + "\n";
  }
  for (size_t k = 0; k < part.partEnds.size(); ++k) {
    // An index from 0 in which the first part is 0, so the first entry of partEnds is part 1 here
    // and is printed as 2.
    const int32_t partNumber = static_cast<int32_t>(k) + 1;
    const uint32_t partLength = static_cast<uint32_t>(PartEnd(a, partNumber) - PartBegin(a, partNumber));
    const uint32_t at = part.partEnds[k] - partLength;
    const PageText::Position p = page.PositionOf(at);
    out += Printf("  %-14s %4d of %-4d at %7u  line %5u col %4u  ", isChange ? "change part" : "value part", partNumber + 1,
                  PartCount(a), at, p.line, p.column);
    out += FramedExcerpt(page.ExcerptAt(at, partLength)) + "\n";
  }
  // Where the search for the number began: after the last later part found, or after the last
  // counted occurrence for an anchor of one part.
  const uint32_t anchorEnd = !part.partEnds.empty() ? part.partEnds.back() : count ? part.occurrences.back() : 0;
  // The optional offsets may be read only under the stop that goes with them: start and end for a
  // cut, missedAt and partMissedAt for the misses, start for a refused cap. The default covers the
  // stops where the page ended, which have no such place to show.
  switch (TextStopOf(part, a)) {
    case TextStop::Cut: {
      out += Printf("  %-14s ", name) + Quoted(part.text) + " " + Where(page, *part.start) +
             Printf(" up to %u: %u character%s, ", *part.end, part.kept, part.kept == 1 ? "" : "s");
      out += static_cast<int32_t>(part.kept) >= cap ? Printf("the cap %d is full", cap) : Printf("within the cap %d", cap);
      const std::string skipped = page.bytes().substr(anchorEnd, *part.start - anchorEnd);
      if (!skipped.empty()) out += "; passed over " + Quoted(Shortened(skipped));
      out += "\n";
      break;
    }
    case TextStop::Missed:
      out += Printf("  %-14s missed: ", name) + TextStopReason(part, a) + " (the walk gave up " +
             Where(page, *part.missedAt) + ")\n";
      break;
    case TextStop::PartMissed:
      out += Printf("  %-14s missed: ", name) + TextStopReason(part, a) + " (the walk gave up " +
             Where(page, *part.partMissedAt) + ")\n";
      break;
    case TextStop::CapRefused:
      out += Printf("  %-14s cut nothing: ", name) + TextStopReason(part, a) + " (the number starts " +
             Where(page, *part.start) + ")\n";
      break;
    default:
      out += Printf("  %-14s not cut: ", name) + TextStopReason(part, a) + "\n";
  }
  return out;
}

std::string TextExplanationText(const PageText& page, const Explanation& e) {
  const Recipe& r = e.recipe;
  std::string out = "recipe: " + RecipeText(r) + "\n";
  out += Printf("page: %zu bytes in %zu chunk%s of at most %u, read as one stream\n", page.size(), page.ChunkCount(),
                page.ChunkCount() == 1 ? "" : "s", kPageChunkMax);
  out += TextPartText(page, e.textValue, r.text.value, false, r.cap);
  if (e.textChange.sought) out += TextPartText(page, e.textChange, r.text.change, true, r.cap);
  // Chunks are numbered from 1 for the reader: with three read and two left, the line says 4-5.
  if (e.unreadChunks == 1)
    out += Printf("chunk %zu not read: every number sought was cut or missed before it\n", e.textChunksRead + 1);
  else if (e.unreadChunks > 1)
    out += Printf("chunks %zu-%zu not read: every number sought was cut or missed before them\n", e.textChunksRead + 1,
                  e.textChunksRead + e.unreadChunks);
  if (page.size() == 0) out += "the page is empty: the plug-in reads no chunk\n";
  out += RefusedText(e);
  out += "result: value " + (e.value ? Quoted(*e.value) : e.valueRefused ? std::string("not a number") : std::string("not cut"));
  // Three outcomes are kept apart: a sought change with its text or the reason it has none, a
  // change emptied for want of an anchor, and a recipe of the value only, which says nothing of a
  // change.
  if (e.textChange.sought)
    out += ", change " + (e.change ? Quoted(*e.change) : e.changeRefused ? std::string("not a number") : std::string("not cut"));
  else if (e.change)
    out += ", change emptied (no change anchor)";
  out += ResultText(e, "; the recipe completes nowhere: the slot keeps its old texts\n");
  return out;
}

// What the refresh makes of the slot: "whole" (every number sought renewed, each a
// number), a built-in row's text with no number's shape, each number's renewal, and the
// cuts an override row refuses for not being numbers.
void RenewalJson(JsonWriter& json, const Explanation& e) {
  json.Key("whole").Bool(e.Whole()).Key("numbers_only").Bool(e.numbersOnly).Key("not_a_number");
  e.notANumber ? json.Bytes(*e.notANumber) : json.Null();
  json.Key("value_renewed").Bool(e.valueRenewed).Key("change_renewed");
  // Null means that no change is sought, which differs from false, a change that was sought and
  // not renewed.
  e.SeeksChange() ? json.Bool(e.changeRenewed) : json.Null();
  json.Key("value_refused");
  // The refused text is UTF-8 for the text kind but raw page bytes for the others, so the two need
  // different writers. SlotTextJson makes the same choice for the slots.
  e.valueRefused ? (e.recipe.kind == TextAnchor ? json.String(*e.valueRefused) : json.Bytes(*e.valueRefused)) : json.Null();
  json.Key("change_refused");
  e.changeRefused ? (e.recipe.kind == TextAnchor ? json.String(*e.changeRefused) : json.Bytes(*e.changeRefused)) : json.Null();
}

void TextPartJson(JsonWriter& json, const PageText& page, const TextPartWalk& part, const TextAnchorRecipe& a) {
  // Writes a whole object, so it fits after a key and as an array element alike.
  auto position = [&](uint32_t offset) {
    const PageText::Position p = page.PositionOf(offset);
    json.BeginObject().Key("offset").Int(offset).Key("line").Int(p.line).Key("column").Int(p.column).EndObject();
  };
  const uint32_t len = static_cast<uint32_t>(PartEnd(a, 0));
  json.BeginObject().Key("anchor").String(AnchorBytes(a)).Key("anchor_parts").BeginArray();
  for (const std::string& p : AnchorParts(a)) json.String(p);
  json.EndArray().Key("occurrence").Int(a.occurrence);
  json.Key("counted").Int(static_cast<int64_t>(part.occurrences.size())).Key("occurrences").BeginArray();
  // Lists the same selection as the terminal, at most six. A reader must take the total from
  // "counted", not from the array's length.
  for (size_t i = 0; i < part.occurrences.size(); ++i)
    if (Shown(i, part.occurrences.size())) position(part.occurrences[i] - len);
  json.EndArray();
  json.Key("parts_found").BeginArray();
  for (size_t k = 0; k < part.partEnds.size(); ++k) {
    const int32_t n = static_cast<int32_t>(k) + 1;
    position(part.partEnds[k] - static_cast<uint32_t>(PartEnd(a, n) - PartBegin(a, n)));
  }
  json.EndArray().Key("part_missed_at");
  // The lambda returns nothing, and both branches of ?: must then be void, hence the cast around
  // Null.
  part.partMissedAt ? position(*part.partMissedAt) : void(json.Null());
  const TextStop stop = TextStopOf(part, a);
  json.Key("stop").String(TextStopName(stop)).Key("reason").String(TextStopReason(part, a));
  json.Key("start");
  part.start ? position(*part.start) : void(json.Null());
  json.Key("end");
  part.end ? json.Int(*part.end) : json.Null();
  json.Key("kept").Int(part.kept).Key("text");
  part.Cut() ? json.String(part.text) : json.Null();
  json.Key("passed_over");
  const uint32_t anchorEnd = !part.partEnds.empty() ? part.partEnds.back() : part.occurrences.empty() ? 0 : part.occurrences.back();
  // Depends on the start and not on the cut, so the bytes passed over are also given when the cap
  // refused a number that had been reached.
  if (part.start && !part.occurrences.empty())
    json.Bytes(page.bytes().substr(anchorEnd, *part.start - anchorEnd));
  else
    json.Null();
  json.Key("missed_at");
  part.missedAt ? position(*part.missedAt) : void(json.Null());
  json.Key("cap_left");
  part.capRefusedAt ? json.String(part.capLeft) : json.Null();
  json.EndObject();
}

void TextExplanationJson(JsonWriter& json, const PageText& page, const Explanation& e) {
  const Recipe& r = e.recipe;
  // Writes keys into an object that the caller has opened and will close. The same holds for
  // ExplanationJson, which hands over to this function.
  json.Key("recipe");
  RecipeJson(json, r);
  json.Key("bytes").Int(static_cast<int64_t>(page.size())).Key("chunks_read").Int(static_cast<int64_t>(e.textChunksRead));
  json.Key("unread_chunks").Int(static_cast<int64_t>(e.unreadChunks));
  json.Key("text").BeginObject().Key("value");
  TextPartJson(json, page, e.textValue, r.text.value);
  json.Key("change");
  if (e.textChange.sought)
    TextPartJson(json, page, e.textChange, r.text.change);
  else
    json.Null();
  json.EndObject().Key("complete").Bool(e.complete).Key("value");
  SlotTextJson(json, r, e.value);
  json.Key("change");
  SlotTextJson(json, r, e.change);
  RenewalJson(json, e);
  if (!e.complete) {
    // Picks the part as BrokenReason does, value first. Reaching this with the value cut means
    // that a sought change was not cut.
    const bool value = !e.textValue.Cut();
    const TextPartWalk& part = value ? e.textValue : e.textChange;
    const TextAnchorRecipe& a = value ? r.text.value : r.text.change;
    json.Key("stopped").BeginObject().Key("part").String(value ? "value" : "change");
    json.Key("stop").String(TextStopName(TextStopOf(part, a))).Key("reason").String(TextStopReason(part, a)).EndObject();
  }
}

}  // namespace

void SlotTextJson(JsonWriter& json, const Recipe& recipe, const std::optional<std::string>& text) {
  if (!text) json.Null();
  else if (recipe.kind == TextAnchor) json.String(*text);
  else json.Bytes(*text);
}

std::string ExplanationText(const PageText& page, const Explanation& e) {
  if (e.recipe.kind == TextAnchor) return TextExplanationText(page, e);
  const Recipe& r = e.recipe;
  std::string out = "recipe: " + RecipeText(r) + "\n";
  out += Printf("page: %zu bytes in %zu chunk%s of at most %u\n", page.size(), page.ChunkCount(),
                page.ChunkCount() == 1 ? "" : "s", kPageChunkMax);
  for (size_t k = 0; k < e.chunks.size(); ++k) {
    const ChunkWalk& w = e.chunks[k];
    // The last byte is inclusive, so 1 is subtracted: start 100 and length 50 print as 100-149. An
    // empty chunk subtracts nothing, since 0 - 1 would wrap at the start of the page.
    out += Printf("chunk %zu (bytes %u-%u):\n", k + 1, w.start, w.start + w.length - (w.length ? 1 : 0));
    // Entered and RanOut steps get no line of their own. The first shows in the labels that
    // follow, and the second is told by the chunk's closing line through StopReason.
    for (const Step& s : w.steps) {
      if (s.kind == Step::Counted) {
        const PageText::Position p = page.PositionOf(s.offset);
        const int32_t ordinal = OrdinalOf(r, s.state);
        out += Printf("  %-14s %4d of %-4d at %7u  line %5u col %4u  ", StateLabel(s.state), s.count, ordinal,
                      s.offset, p.line, p.column);
        out += FramedExcerpt(page.ExcerptAt(s.offset, TokenLength(s.state))) + "\n";
      } else if (s.kind == Step::Cut) {
        const CutNumber n{s.offset, s.length, s.kept, false};
        // Takes the whole number and splits it at kept, so the quoted text and the dropped rest
        // join without a gap: of nine bytes with five kept, four are told as dropped.
        const std::string cut = page.bytes().substr(s.offset, s.length);
        out += Printf("  %-14s ", s.isChange ? "change" : "value") + Quoted(cut.substr(0, s.kept)) + " " +
               Where(page, s.offset) + Printf(": %u byte%s up to %s, the cap %d keeps %u", s.length,
                                              s.length == 1 ? "" : "s", s.isChange ? "'<' or '('" : "'<'", r.cap, s.kept);
        if (s.kept < s.length) out += ", drops " + Quoted(Shortened(cut.substr(s.kept)));
        const std::string skipped = Skipped(page, w, n, s.isChange);
        if (!skipped.empty()) out += "; passed over " + Quoted(Shortened(skipped));
        out += "\n";
        if (s.isChange ? w.changeRejected : w.valueRejected)
          out += "                 the text conversion rejects these bytes: the field keeps its earlier text\n";
      } else if (s.kind == Step::NoChange) {
        out += "  no change      second tag " + Where(page, s.offset) + "  " +
               FramedExcerpt(page.ExcerptAt(s.offset, 1)) + "\n";
      }
    }
    out += std::string("  ") + (Completes(w.stop) ? "done: " : "stopped: ") + StopReason(w, r) + "\n";
  }
  if (e.unreadChunks == 1)
    out += Printf("chunk %zu not read: reading stopped after the \"-\" case\n", e.chunks.size() + 1);
  else if (e.unreadChunks > 1)
    out += Printf("chunks %zu-%zu not read: reading stopped after the \"-\" case\n", e.chunks.size() + 1,
                  e.chunks.size() + e.unreadChunks);
  if (page.size() == 0) out += "the page is empty: the plug-in reads no chunk\n";
  out += RefusedText(e);
  // Explain sets the chunk together with the text, so a present value has a chunk to read.
  // ExplainText leaves the chunk unset, one more reason why text recipes must branch off at the
  // top.
  out += "result: value " + (e.value ? Quoted(*e.value) + Printf(" (chunk %zu)", *e.valueChunk + 1)
                             : e.valueRefused ? std::string("not a number") : std::string("not cut"));
  if (r.seeksChange)
    out += ", change " + (e.change ? Quoted(*e.change) + Printf(" (chunk %zu)", *e.changeChunk + 1)
                          : e.changeRefused ? std::string("not a number") : std::string("not cut"));
  out += ResultText(e, "; the recipe completes in no chunk: the slot keeps its old texts\n");
  return out;
}

void AnchorJson(JsonWriter& json, const TextAnchorRecipe& value, const TextAnchorRecipe* change) {
  auto one = [&](const char* key, const char* partsKey, const TextAnchorRecipe* a) {
    const std::vector<std::string> parts = a ? AnchorParts(*a) : std::vector<std::string>{};
    json.Key(key);
    // An anchor of one part appears twice, as a plain string and as an array of one. With several
    // parts the string is null, because no single text stands for them, and the array alone
    // carries the anchor. Without a change anchor both keys are still written, as null.
    parts.size() == 1 ? json.String(parts[0]) : json.Null();
    json.Key(partsKey);
    if (!a) {
      json.Null();
      return;
    }
    json.BeginArray();
    for (const std::string& part : parts) json.String(part);
    json.EndArray();
  };
  one("anchor", "anchor_parts", &value);
  one("change_anchor", "change_anchor_parts", change);
}

void RecipeJson(JsonWriter& json, const Recipe& r) {
  if (r.kind == TextAnchor) {
    // The same test decides the change anchor and the second occurrence, so the array has one
    // entry without a change anchor and two with it. seeks_change is written on its own and can be
    // true although no change anchor is given.
    const bool change = r.seeksChange && r.text.change.length > 0;
    json.BeginObject().Key("kind").String("text");
    AnchorJson(json, r.text.value, change ? &r.text.change : nullptr);
    json.Key("occurrences").BeginArray().Int(r.text.value.occurrence);
    if (change) json.Int(r.text.change.occurrence);
    json.EndArray().Key("cap").Int(r.cap).Key("seeks_change").Bool(r.seeksChange).EndObject();
    return;
  }
  json.BeginObject().Key("kind").String(KindName(r.kind)).Key("ordinals").BeginArray();
  for (int32_t o : r.ordinals) json.Int(o);
  json.EndArray().Key("cap").Int(r.cap).Key("seeks_change").Bool(r.seeksChange).EndObject();
}

void ExplanationJson(JsonWriter& json, const PageText& page, const Explanation& e) {
  if (e.recipe.kind == TextAnchor) return TextExplanationJson(json, page, e);
  const Recipe& r = e.recipe;
  // Adds its keys to the object that is open, unlike the helper of the same name in TextPartJson,
  // which writes an object of its own.
  auto position = [&](uint32_t offset) {
    const PageText::Position p = page.PositionOf(offset);
    json.Key("offset").Int(offset).Key("line").Int(p.line).Key("column").Int(p.column);
  };
  json.Key("recipe");
  RecipeJson(json, r);
  json.Key("bytes").Int(static_cast<int64_t>(page.size())).Key("chunks").BeginArray();
  for (size_t k = 0; k < e.chunks.size(); ++k) {
    const ChunkWalk& w = e.chunks[k];
    json.BeginObject().Key("index").Int(static_cast<int64_t>(k + 1)).Key("start").Int(w.start).Key("length").Int(w.length);
    json.Key("steps").BeginArray();
    for (const Step& s : w.steps) {
      if (s.kind == Step::Counted) {
        const PageText::Excerpt x = page.ExcerptAt(s.offset, TokenLength(s.state));
        json.BeginObject().Key("step").String("count").Key("state").String(StateLabel(s.state));
        json.Key("count").Int(s.count).Key("ordinal").Int(OrdinalOf(r, s.state));
        position(s.offset);
        json.Key("excerpt").BeginObject().Key("before").Bytes(x.before).Key("token").Bytes(x.token);
        json.Key("after").Bytes(x.after).EndObject().EndObject();
      } else if (s.kind == Step::Cut) {
        const std::string cut = page.bytes().substr(s.offset, s.length);
        json.BeginObject().Key("step").String("cut").Key("part").String(s.isChange ? "change" : "value");
        position(s.offset);
        json.Key("length").Int(s.length).Key("kept").Int(s.kept);
        json.Key("kept_bytes").Bytes(cut.substr(0, s.kept)).Key("dropped_bytes").Bytes(cut.substr(s.kept));
        // Skipped compares against the start of the cut and reads nothing else of it, so a
        // CutNumber rebuilt from the step serves as well as the chunk's own.
        json.Key("passed_over").Bytes(Skipped(page, w, CutNumber{s.offset, s.length, s.kept, false}, s.isChange));
        json.Key("rejected").Bool(s.isChange ? w.changeRejected : w.valueRejected).EndObject();
      } else if (s.kind == Step::NoChange) {
        json.BeginObject().Key("step").String("no_change");
        position(s.offset);
        json.EndObject();
      } else if (s.kind == Step::RanOut) {
        json.BeginObject().Key("step").String("ran_out").Key("part").String(s.state == SeekChangeTagEnd ? "change" : "value");
        position(s.offset);
        json.EndObject();
      }
    }
    json.EndArray().Key("stop").String(StopName(w.stop)).Key("reason").String(StopReason(w, r));
    // A completed chunk has no count that fell short, so these keys are left out rather than
    // written as null.
    if (!Completes(w.stop)) {
      json.Key("stopped_in").String(StateLabel(w.stoppedIn)).Key("counted").Int(w.counted).Key("ordinal").Int(w.ordinal);
    }
    json.EndObject();
  }
  json.EndArray().Key("unread_chunks").Int(static_cast<int64_t>(e.unreadChunks));
  json.Key("complete").Bool(e.complete);
  json.Key("value");
  e.value ? json.Bytes(*e.value) : json.Null();
  json.Key("change");
  e.change ? json.Bytes(*e.change) : json.Null();
  RenewalJson(json, e);
  // An empty page is incomplete but has no chunk to point at. It gets no "stopped" object, and a
  // reader has to allow for the missing key.
  if (!e.complete && !e.chunks.empty()) {
    const ChunkWalk& w = e.chunks[e.furthestChunk];
    json.Key("stopped").BeginObject().Key("chunk").Int(static_cast<int64_t>(e.furthestChunk + 1));
    json.Key("stop").String(StopName(w.stop)).Key("reason").String(StopReason(w, r)).EndObject();
  }
}

}  // namespace recipe
