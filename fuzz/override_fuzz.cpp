// libFuzzer target: LoadSourceRow on stored values of every shape. For a row the input
// picks, each of the six pieces is absent, unreadable, or read with a type, a size and
// bytes of the input's (mostly plausible: the kind words, ordinals, addresses, anchors
// with surrogates and control characters, as one text or as a list of parts; sizes odd,
// short, empty or too large), each in a heap block of exactly its size. Checks that a
// rejected override leaves the row exactly built in (a stock row its cap) and no text
// recipe, that an accepted one puts only values in range into the row, the stored
// address and anchors among them, that a stored anchor is taken or refused as a plain
// reading of its rules says, and that loading the same values again gives the same row.
//
// With TICKERLET_FUZZ_STATES set, the check's outcomes are recorded, and at exit those
// reached are printed: each problem, and each kind taken (for a run over a corpus).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "model/source_override.h"

namespace {

#define Check(ok) ((ok) ? (void)0 : (std::fprintf(stderr, "override_fuzz: check failed at line %d: %s\n", __LINE__, #ok), std::abort()))

// The outcomes reached over the whole run: each problem, and each kind taken (the text
// kind also with an anchor of more than one part).
constexpr int kProblems = static_cast<int>(OverrideProblem::TooManyParts) + 1;
bool problemReached[kProblems];
bool kindTaken[4];

bool observeOutcomes = std::getenv("TICKERLET_FUZZ_STATES") != nullptr;

void PrintOutcomes() {
  std::printf("override problems:");
  for (int p = 1; p < kProblems; ++p)
    std::printf(" \"%s\"=%s", OverrideProblemText(static_cast<OverrideProblem>(p)), problemReached[p] ? "yes" : "NO");
  std::printf("\noverrides taken: table=%s trade=%s text=%s text in parts=%s\n", kindTaken[0] ? "yes" : "NO",
              kindTaken[1] ? "yes" : "NO", kindTaken[2] ? "yes" : "NO", kindTaken[3] ? "yes" : "NO");
}

const int registered = observeOutcomes ? std::atexit(PrintOutcomes) : 0;

// A character for an anchor: a clean one is printable (ASCII, a no-break space, U+2212,
// a euro sign, a pair of surrogates); any other may also be what the check must refuse
// (NUL, C0, DEL, C1, a surrogate alone or the pair reversed) or any unit at all.
void AddCharacter(FuzzedDataProvider& in, std::u16string& text, bool clean) {
  static const char16_t kPrintable[] = {0xA0, 0xFF, 0x2212, 0x20AC, 0xFFFD, 0xFFFF};
  static const char16_t kControls[] = {0x00, 0x01, 0x1F, 0x7F, 0x80, 0x85, 0x9F};
  switch (in.ConsumeIntegralInRange(0, clean ? 2 : 7)) {
    case 0: text += kPrintable[in.ConsumeIntegralInRange<size_t>(0, sizeof kPrintable / sizeof *kPrintable - 1)]; break;
    case 1:
      text += static_cast<char16_t>(0xD800 + in.ConsumeIntegralInRange(0, 0x3FF));
      text += static_cast<char16_t>(0xDC00 + in.ConsumeIntegralInRange(0, 0x3FF));
      break;
    case 3: text += kControls[in.ConsumeIntegralInRange<size_t>(0, sizeof kControls / sizeof *kControls - 1)]; break;
    case 4: text += static_cast<char16_t>(0xD800 + in.ConsumeIntegralInRange(0, 0x7FF)); break;  // alone
    case 5:
      text += static_cast<char16_t>(0xDC00 + in.ConsumeIntegralInRange(0, 0x3FF));
      text += static_cast<char16_t>(0xD800 + in.ConsumeIntegralInRange(0, 0x3FF));
      break;
    case 6: text += in.ConsumeIntegral<char16_t>(); break;
    default: text += static_cast<char16_t>(in.ConsumeIntegralInRange(0x20, 0x7E)); break;
  }
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// A text for the piece of row: a clean one in the form the piece takes (within its
// limits), any other near them or past them.
std::u16string PlausibleText(FuzzedDataProvider& in, OverridePiece piece, int32_t row, bool clean) {
  std::u16string text;
  switch (piece) {
    case OverrideAddress: {
      static const char* const kSchemes[] = {"http://", "https://", "HTTP://", "ftp://", "http:/", ""};
      text = Ascii(kSchemes[in.ConsumeIntegralInRange(0, clean ? 1 : 5)]);
      static const size_t kLengths[] = {0, 1, 57, 58, 59, 65, 66, 191, 192, 193, 199, 200, 210};
      const size_t max = RowClassOf(row) == RowClass::Stock ? kStockPrefixMax : kLongTextCapacity - 1;
      size_t length = in.ConsumeBool() ? kLengths[in.ConsumeIntegralInRange<size_t>(0, 12)]
                                       : in.ConsumeIntegralInRange<size_t>(0, 220);
      if (clean && length > max) length = max;
      while (text.size() < length) text += in.ConsumeBool() ? u'a' : static_cast<char16_t>(in.ConsumeIntegral<char>());
      return text;
    }
    case OverrideKind: {
      static const char* const kWords[] = {"text", "table", "trade", "Text", "TABLE", "tex", "texts", "table ", ""};
      return Ascii(kWords[in.ConsumeIntegralInRange(0, clean ? 2 : 8)]);
    }
    case OverrideOrdinals: {
      static const char* const kNumbers[] = {"1", "2", "7", "99999", "100000", "0", "100001", "999999", "1000000", "01", ""};
      static const int kCounts[] = {1, 2, 5};
      const int count = clean ? kCounts[in.ConsumeIntegralInRange(0, 2)] : in.ConsumeIntegralInRange(0, 6);
      for (int k = 0; k < count; ++k) {
        if (k > 0) text += clean || in.ConsumeIntegralInRange(0, 7) ? u',' : u' ';
        text += in.ConsumeBool() ? Ascii(kNumbers[in.ConsumeIntegralInRange(0, clean ? 4 : 10)])
                                 : Ascii(std::to_string(in.ConsumeIntegralInRange(clean ? 1 : 0, clean ? 100000 : 1200000)).c_str());
      }
      return text;
    }
    default: {  // an anchor
      static const size_t kLengths[] = {1, 63, 64, 0, 65};
      const size_t length = in.ConsumeBool() ? kLengths[in.ConsumeIntegralInRange<size_t>(0, clean ? 2 : 4)]
                                             : in.ConsumeIntegralInRange<size_t>(clean ? 1 : 0, clean ? 64 : 70);
      size_t characters = 0;
      for (; characters < length; ++characters) AddCharacter(in, text, clean);
      return text;
    }
  }
}

// The stored bytes of one piece: a text as UTF-16LE with its terminator (or else without
// it, or with a unit or a byte more or less, or a NUL inside), a cap, or raw bytes. An
// anchor as a list: its parts (clean: one to four clean ones; else none to six, any of
// them empty or too long), each with its terminator, then the list's (or else not).
std::vector<unsigned char> StoredBytes(FuzzedDataProvider& in, OverridePiece piece, int32_t row, bool clean,
                                       bool list) {
  std::vector<unsigned char> bytes;
  const int shape = clean ? 1 : in.ConsumeIntegralInRange(0, 4);
  if (shape == 0) return in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<size_t>(0, 420));
  if (piece == OverrideCap) {
    static const uint32_t kCaps[] = {1, 5, 9, 0, 10, 0xFFFFFFFF, 0x80000000, 0x00000109};
    const uint32_t cap = in.ConsumeBool() ? kCaps[in.ConsumeIntegralInRange(0, clean ? 2 : 7)]
                         : clean          ? in.ConsumeIntegralInRange<uint32_t>(1, 9)
                                          : in.ConsumeIntegral<uint32_t>();
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(cap >> (8 * i)));
    if (shape >= 3) bytes.resize(in.ConsumeIntegralInRange<size_t>(0, 8));
    return bytes;
  }
  std::u16string text;
  if (list) {
    const int parts = clean ? in.ConsumeIntegralInRange(1, kAnchorPartsMax) : in.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < parts; ++k) text += PlausibleText(in, piece, row, clean) + u'\0';
  } else {
    text = PlausibleText(in, piece, row, clean);
  }
  if (shape != 2) text += u'\0';
  for (const char16_t c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  if (shape >= 3) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: bytes.push_back(in.ConsumeIntegral<unsigned char>()); break;
      case 1: if (!bytes.empty()) bytes.pop_back(); break;
      case 2: bytes.push_back(0), bytes.push_back(0); break;
      default:
        if (bytes.size() >= 4) {
          const size_t unit = in.ConsumeIntegralInRange<size_t>(0, bytes.size() / 2 - 2);
          bytes[2 * unit] = bytes[2 * unit + 1] = 0;
        }
        break;
    }
  }
  return bytes;
}

struct Stored {
  StoredValue values[kOverridePieceCount];
  std::unique_ptr<unsigned char[]> blocks[kOverridePieceCount];  // each exactly its value's size
};

// Each piece: absent most often; else clean (its natural type, a valid form) or not.
void DrawStored(FuzzedDataProvider& in, Stored& s, int32_t row) {
  for (int piece = 0; piece < kOverridePieceCount; ++piece) {
    StoredValue& v = s.values[piece];
    const int state = in.ConsumeIntegralInRange(0, 7);
    const bool clean = state >= 5;
    const bool anchor = piece == OverrideAnchor || piece == OverrideChangeAnchor;
    const uint32_t natural = piece == OverrideCap                      ? kRegistryNumber
                             : anchor && state >= 4 && in.ConsumeBool() ? kRegistryTextList
                                                                         : kRegistryText;
    switch (clean ? 9 : in.ConsumeIntegralInRange(0, 9)) {
      case 0: v.type = natural == kRegistryText ? kRegistryNumber : kRegistryText; break;
      case 1: v.type = in.ConsumeIntegralInRange<uint32_t>(0, 11); break;  // REG_NONE to REG_QWORD
      case 2: v.type = in.ConsumeIntegral<uint32_t>(); break;
      default: v.type = natural; break;
    }
    if (state <= 2) {
      v = {StoredValue::Absent, 0, nullptr, 0};
    } else if (state == 3) {  // larger than the reading buffer: no bytes
      v.state = StoredValue::Unreadable;
      v.data = nullptr;
      v.size = in.ConsumeBool() ? kOverrideValueMaxBytes + in.ConsumeIntegralInRange<uint32_t>(1, 100)
                                : in.ConsumeIntegral<uint32_t>();
    } else {
      const std::vector<unsigned char> bytes =
          StoredBytes(in, static_cast<OverridePiece>(piece), row, clean, anchor && v.type == kRegistryTextList);
      v.state = StoredValue::Read;
      v.size = static_cast<uint32_t>(bytes.size());
      s.blocks[piece].reset(new unsigned char[bytes.size()]);
      if (!bytes.empty()) std::memcpy(s.blocks[piece].get(), bytes.data(), bytes.size());
      v.data = s.blocks[piece].get();
    }
  }
}

// The units of a stored text that the check may take: REG_SZ, even and at most the
// largest size, exactly one terminator, as the last unit. Empty optional: not such a text.
bool StoredText(const StoredValue& v, std::u16string& text) {
  if (v.state != StoredValue::Read || v.type != kRegistryText || v.size % 2 || v.size == 0 ||
      v.size > kOverrideValueMaxBytes)
    return false;
  text.clear();
  for (uint32_t i = 0; i + 1 < v.size; i += 2) text += static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
  if (text.back() != 0) return false;
  text.pop_back();
  return text.find(u'\0') == std::u16string::npos;
}

// What the rules make of a stored anchor: REG_SZ, one part and its terminator, at most
// 200 units; or REG_MULTI_SZ, the parts each with its terminator and then the list's,
// at most 517 units; of an even size; one to four parts, each of 1-64 characters (a
// pair of surrogates is one), none a control character (C0, DEL, C1) or a lone
// surrogate. Taken: the parts in UTF-8. Refused: every problem the value has, any of
// which the check may name.
struct AnchorReading {
  std::vector<std::string> parts;  // none when refused
  std::vector<OverrideProblem> problems;
  bool Has(OverrideProblem p) const { return std::find(problems.begin(), problems.end(), p) != problems.end(); }
};

AnchorReading ReadStoredAnchor(const StoredValue& v) {
  AnchorReading r;
  auto refuse = [&](OverrideProblem p) { r.problems.push_back(p); };
  const bool list = v.type == kRegistryTextList;
  if (v.type != kRegistryText && !list) {
    refuse(OverrideProblem::WrongType);
    refuse(OverrideProblem::WrongSize);  // too large to read is said first
    return r;
  }
  const uint32_t max = list ? kOverrideAnchorMaxBytes : kOverrideTextMaxBytes;
  if (v.state == StoredValue::Unreadable || v.size % 2 || v.size > max) {
    refuse(OverrideProblem::WrongSize);
    return r;
  }
  std::u16string units;
  for (uint32_t i = 0; i + 1 < v.size; i += 2) units += static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
  // The parts, each with the terminator that ends it.
  std::vector<std::u16string> parts;
  if (list) {
    if (units == std::u16string(1, u'\0')) refuse(OverrideProblem::AnchorEmpty);  // the empty list
    if (units.size() < 2 || units[units.size() - 1] != 0 || units[units.size() - 2] != 0) {
      refuse(OverrideProblem::Unterminated);
      return r;
    }
    units.pop_back();
    for (size_t from = 0; from < units.size();) {
      const size_t end = units.find(u'\0', from);
      parts.push_back(units.substr(from, end - from));
      from = end + 1;
    }
    if (parts.size() > static_cast<size_t>(kAnchorPartsMax)) refuse(OverrideProblem::TooManyParts);
  } else {
    if (units.empty() || units.back() != 0 || units.find(u'\0') != units.size() - 1) {
      refuse(OverrideProblem::Unterminated);
      return r;
    }
    units.pop_back();
    parts.push_back(units);
  }
  for (const std::u16string& part : parts) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < part.size(); ++i, ++characters) {
      uint32_t c = part[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < part.size() && part[i + 1] >= 0xDC00 && part[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (part[++i] - 0xDC00);
      if ((c >= 0xD800 && c < 0xE000) || c < 0x20 || (c >= 0x7F && c < 0xA0)) refuse(OverrideProblem::AnchorControl);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    if (characters == 0) refuse(OverrideProblem::AnchorEmpty);
    if (characters > static_cast<size_t>(kAnchorTextMax)) refuse(OverrideProblem::AnchorTooLong);
    r.parts.push_back(out);
  }
  if (!r.problems.empty()) r.parts.clear();
  return r;
}

// Whether the anchor the row in use holds has exactly these parts.
bool HoldsParts(const TextAnchorRecipe& a, const std::vector<std::string>& parts) {
  Check(a.length >= 0 && a.length <= kAnchorPartsMax * kAnchorBytesMax);
  if (a.partCount != static_cast<int32_t>(parts.size())) return false;
  std::string all;
  for (size_t k = 0; k < parts.size(); ++k) {
    all += parts[k];
    if (a.partEnd[k] != static_cast<int32_t>(all.size())) return false;
  }
  return a.length == static_cast<int32_t>(all.size()) && std::memcmp(a.bytes, all.data(), all.size()) == 0;
}

// The anchor as the row in use holds it: its bytes, as a string.
std::string AnchorBytes(const TextAnchorRecipe& a) {
  Check(a.length >= 0 && a.length <= kAnchorPartsMax * kAnchorBytesMax);
  return std::string(reinterpret_cast<const char*>(a.bytes), static_cast<size_t>(a.length));
}

bool UrlEquals(const QuoteSource& row, const std::u16string& url) {
  size_t n = 0;
  while (n < kLongTextCapacity && row.url[n]) ++n;
  Check(n < kLongTextCapacity);  // terminated within the field
  return std::u16string(row.url, n) == url;
}

// The row in use as a settings load leaves it before the next: built in, or with the
// fields an override replaces taken from the input (a stock row's cap from the slot).
QuoteSource PriorRow(FuzzedDataProvider& in, int32_t row) {
  QuoteSource r = BuiltInRow(row);
  if (row >= 1 && row <= 3) r.digitCap = in.ConsumeIntegralInRange(6, 9);
  if (in.ConsumeBool()) {
    r.scanKind = static_cast<ScanKind>(in.ConsumeIntegralInRange(0, 2));
    if (row > 3) r.digitCap = in.ConsumeIntegral<int32_t>();
    r.anchorOrdinal = in.ConsumeIntegral<int32_t>();
    r.changeCellOrdinal = in.ConsumeIntegral<int32_t>();
    for (char16_t& c : r.url) c = in.ConsumeIntegral<char16_t>();
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t pick = in.ConsumeIntegral<uint8_t>();
  static const int32_t kBadRows[] = {0, 46, -1, 100, INT32_MIN, INT32_MAX};
  const int32_t row = pick < 0xF0 ? 1 + pick % 45 : kBadRows[pick % 6];
  const int32_t validRow = row >= 1 && row <= 45 ? row : 1 + pick % 45;
  const QuoteSource prior = PriorRow(in, validRow);
  // The text recipe that the row held before: up to 528 bytes of the input over and over
  // (the corpus's inputs begin with that many), else a fixed pattern.
  TextRecipe priorText;
  const std::vector<unsigned char> garbage = in.ConsumeBytes<unsigned char>(528);
  std::memset(&priorText, 0x5A, sizeof priorText);
  for (size_t i = 0; !garbage.empty() && i < sizeof priorText; i += garbage.size())
    std::memcpy(reinterpret_cast<unsigned char*>(&priorText) + i, garbage.data(),
                std::min(garbage.size(), sizeof priorText - i));
  Stored stored;
  DrawStored(in, stored, validRow);

  QuoteSource inUse = prior;
  TextRecipe text = priorText;
  const OverrideCheck check = LoadSourceRow(row, stored.values, inUse, text);
  Check(OverrideProblemText(check.problem) != nullptr);
  problemReached[static_cast<int>(check.problem)] = true;
  if (check.problem == OverrideProblem::None && check.stored) {
    kindTaken[inUse.scanKind % 3] = true;
    if (inUse.scanKind == TextAnchor && (text.value.partCount > 1 || text.change.partCount > 1)) kindTaken[3] = true;
  }
  if (row != validRow) {  // no such row: nothing is touched
    Check(check.problem == OverrideProblem::BadRow);
    Check(std::memcmp(&inUse, &prior, sizeof inUse) == 0 && std::memcmp(&text, &priorText, sizeof text) == 0);
    return 0;
  }
  bool anyStored = false;
  for (const StoredValue& v : stored.values) anyStored |= v.state != StoredValue::Absent;
  Check(check.stored == anyStored);
  Check(check.piece >= 0 && check.piece < kOverridePieceCount);

  // A stored anchor that the plain reading refuses refuses the row; a problem the check
  // names in an anchor's value is one the value has.
  AnchorReading anchors[2];
  for (int k = 0; k < 2; ++k) {
    const OverridePiece piece = k == 0 ? OverrideAnchor : OverrideChangeAnchor;
    const StoredValue& v = stored.values[piece];
    if (v.state == StoredValue::Absent) continue;
    anchors[k] = ReadStoredAnchor(v);
    if (!anchors[k].problems.empty()) Check(check.problem != OverrideProblem::None);
    if (check.piece != piece) continue;
    switch (check.problem) {
      case OverrideProblem::WrongType:
      case OverrideProblem::WrongSize:
      case OverrideProblem::Unterminated:
      case OverrideProblem::AnchorEmpty:
      case OverrideProblem::AnchorTooLong:
      case OverrideProblem::AnchorControl:
      case OverrideProblem::TooManyParts: Check(anchors[k].Has(check.problem)); break;
      case OverrideProblem::ChangeAnchorOnRateRow: Check(k == 1 && !RowSeeksChange(row)); break;
      case OverrideProblem::None:
      case OverrideProblem::AnchorWithoutText: break;
      default: Check(false);  // no other problem is an anchor's
    }
  }

  const QuoteSource builtIn = BuiltInRow(row);
  const bool stock = RowClassOf(row) == RowClass::Stock;
  // Never the override's to change: the width, the title, the other texts; a stock
  // row's cap.
  Check(inUse.columnWidth == builtIn.columnWidth);
  Check(std::memcmp(inUse.title, builtIn.title, sizeof inUse.title) == 0);
  Check(std::memcmp(inUse.unusedText1, builtIn.unusedText1, sizeof inUse.unusedText1) == 0);
  Check(std::memcmp(inUse.unusedText2, builtIn.unusedText2, sizeof inUse.unusedText2) == 0);
  if (stock) Check(inUse.digitCap == prior.digitCap);

  if (check.problem != OverrideProblem::None || !anyStored) {
    // Rejected, or nothing stored: exactly built in, no text recipe.
    QuoteSource expected = builtIn;
    if (stock) expected.digitCap = prior.digitCap;
    Check(std::memcmp(&inUse, &expected, sizeof inUse) == 0);
    Check(text.value.length == 0 && text.change.length == 0 && !text.overridden);
  } else {
    Check(text.overridden);
    // Taken: every piece present was read, as its type, and every field is in range.
    for (int piece = 0; piece < kOverridePieceCount; ++piece) {
      const StoredValue& v = stored.values[piece];
      if (v.state == StoredValue::Absent) continue;
      Check(v.state == StoredValue::Read);
      if (piece == OverrideAnchor || piece == OverrideChangeAnchor)
        Check(v.type == kRegistryText || v.type == kRegistryTextList);
      else
        Check(v.type == (piece == OverrideCap ? kRegistryNumber : kRegistryText));
      if (piece == OverrideCap) Check(!stock && v.size == 4);
    }
    std::u16string address;
    if (stored.values[OverrideAddress].state == StoredValue::Read) {
      Check(StoredText(stored.values[OverrideAddress], address));
      Check(address.rfind(u"http://", 0) == 0 || address.rfind(u"https://", 0) == 0);
      Check(address.size() <= (stock ? static_cast<size_t>(kStockPrefixMax) : kLongTextCapacity - 1u));
      Check(UrlEquals(inUse, address));
    } else {
      Check(std::memcmp(inUse.url, builtIn.url, sizeof inUse.url) == 0);
    }
    Check(inUse.scanKind >= TableAnchor && inUse.scanKind <= TextAnchor);
    if (!stock) Check(inUse.digitCap >= 1 && inUse.digitCap <= 9);
    if (inUse.scanKind == TextAnchor) {
      std::u16string units;
      Check(StoredText(stored.values[OverrideKind], units) && units == u"text");
      Check(!anchors[0].parts.empty() && HoldsParts(text.value, anchors[0].parts));
      Check(text.value.occurrence >= 1 && text.value.occurrence <= kOverrideOrdinalMax);
      if (stored.values[OverrideChangeAnchor].state == StoredValue::Read) {
        Check(RowSeeksChange(row));
        Check(!anchors[1].parts.empty() && HoldsParts(text.change, anchors[1].parts));
        Check(text.change.occurrence >= 1 && text.change.occurrence <= kOverrideOrdinalMax);
      } else {
        Check(text.change.length == 0);
      }
    } else {
      Check(text.value.length == 0 && text.change.length == 0);
      Check(stored.values[OverrideAnchor].state == StoredValue::Absent &&
            stored.values[OverrideChangeAnchor].state == StoredValue::Absent);
      const int32_t ordinals[5] = {inUse.anchorOrdinal, inUse.valueCellOrdinal, inUse.valueTagEndOrdinal,
                                   inUse.changeCellOrdinal, inUse.changeTagEndOrdinal};
      for (int k = 0; k < 5; ++k) {
        const int32_t min = k == 3 || (k == 4 && !RowSeeksChange(row)) ? 0 : 1;
        Check(ordinals[k] >= min && ordinals[k] <= kOverrideOrdinalMax);
      }
    }
  }

  // The same values once more, on the row as the first load left it: the same row.
  QuoteSource again = inUse;
  TextRecipe againText = text;
  const OverrideCheck second = LoadSourceRow(row, stored.values, again, againText);
  Check(second.problem == check.problem && second.piece == check.piece && second.stored == check.stored);
  Check(std::memcmp(&again, &inUse, sizeof again) == 0);
  Check(againText.value.length == text.value.length && againText.change.length == text.change.length);
  Check(AnchorBytes(againText.value) == AnchorBytes(text.value) && AnchorBytes(againText.change) == AnchorBytes(text.change));
  Check(againText.overridden == text.overridden);
  for (const TextAnchorRecipe* a : {&text.value, &text.change}) {
    const TextAnchorRecipe& b = a == &text.value ? againText.value : againText.change;
    if (a->length == 0) continue;
    Check(b.partCount == a->partCount && a->partCount >= 1 && a->partCount <= kAnchorPartsMax);
    Check(std::memcmp(b.partEnd, a->partEnd, sizeof(int32_t) * static_cast<size_t>(a->partCount)) == 0);
  }
  Check(againText.value.occurrence == text.value.occurrence || text.value.length == 0);
  Check(againText.change.occurrence == text.change.occurrence || text.change.length == 0);
  return 0;
}
