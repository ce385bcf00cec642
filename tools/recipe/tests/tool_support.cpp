// Test support for tickerlet-recipe: child processes, quote-server's pages, the plug-in's
// scan and the JSON reader.
#include "tool_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "model/catalogue.h"
#include "model/text.h"
#include "retrieval/scanner.h"

namespace {


void AppendUtf8(std::string& out, uint32_t c) {
  PutUtf8(static_cast<char32_t>(c), [&](unsigned char byte) {
    out += static_cast<char>(byte);
    return true;
  });
}

}  // namespace


Outcome Tool(const std::vector<std::string>& args, const std::string& stdinFile) {
  // RECIPE_TOOL takes the first place, as the program to run, and args follow it in their own
  // order.
  std::vector<std::string> all{RECIPE_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(all, stdinFile);
}

std::string CodeOf(int row) {
  switch (row) {
    case 1: return "7203";
    case 2: return "MSFT";
    case 3: return "SIE";
    default: return "";
  }
}

std::string TargetOf(int row) {
  // A row for which RowAddress gives no address yields an empty target. Any address it does give
  // must be one that SplitAddress can split, since that result is dereferenced unchecked.
  const std::optional<std::string> address = recipe::RowAddress(row, CodeOf(row));
  return address ? recipe::SplitAddress(*address)->target : "";
}

std::string ServerPage(int row, const std::vector<std::string>& extra) {
  std::vector<std::string> args{QUOTE_SERVER_PROGRAM, "--page", TargetOf(row), "--minute", std::to_string(kMinute)};
  args.insert(args.end(), extra.begin(), extra.end());
  const Outcome o = RunProgram(args);
  // EXPECT_EQ marks the test failed but does not leave the function, so the caller still receives
  // whatever was printed.
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

std::string PlantedRecord(int row, const std::vector<std::string>& extra) {
  std::vector<std::string> args{QUOTE_SERVER_PROGRAM, "--planted", std::to_string(row), "--minute", std::to_string(kMinute)};
  // These are the rows CodeOf has codes for: row 2 adds --code MSFT, while row 4 gets no --code at
  // all.
  if (row <= 3) args.insert(args.end(), {"--code", CodeOf(row)});
  args.insert(args.end(), extra.begin(), extra.end());
  const Outcome o = RunProgram(args);
  EXPECT_EQ(o.status, 0) << o.err;
  return o.out;
}

std::string TempFile(const std::string& name, const std::string& bytes) {
  // The process id keeps test processes that run at once out of each other's files. Within one
  // process, using a name again overwrites the earlier file.
  const std::string path = ::testing::TempDir() + "recipe-" + std::to_string(getpid()) + "-" + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string RegFileText(const std::string& file) {
  if (file.compare(0, 2, "\xFF\xFE") != 0) return file;
  std::u16string units;
  for (size_t i = 2; i + 1 < file.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(file[i]) | static_cast<unsigned char>(file[i + 1]) << 8);
  return recipe::Utf8Of(units.c_str());
}

SlotTexts ScanAsPlugin(int row, const std::string& page, const recipe::Recipe& recipe) {
  // Only the slot's row and texts change, and the row is put back afterwards: the brute
  // force calls this thousands of times, too often for a reset of the whole state.
  g.sourceIndex[0] = row;
  QuoteSource& source = g.SourceCatalogue[row];
  // A full copy of the row, because the assignments below overwrite several of its fields in place
  // through the reference.
  const QuoteSource saved = source;
  const TextRecipe savedText = g.TextRecipes[row];
  g.TextRecipes[row] = recipe.text;
  const QuoteSource r = recipe.Source();
  source.scanKind = r.scanKind;
  source.digitCap = r.digitCap;
  source.anchorOrdinal = r.anchorOrdinal;
  source.valueCellOrdinal = r.valueCellOrdinal;
  source.valueTagEndOrdinal = r.valueTagEndOrdinal;
  source.changeCellOrdinal = r.changeCellOrdinal;
  source.changeTagEndOrdinal = r.changeTagEndOrdinal;
  // Each chunk's scan starts on a mark in both texts, so that the texts it writes are
  // told from those it leaves; ScanPage only writes them.
  SlotTexts texts{"old", "old", false};
  // The three arrays run in parallel: index 0 is the value and index 1 the change, so one loop can
  // serve both texts.
  char16_t* fields[2] = {g.slots[0].value, g.slots[0].change};
  std::string* kept[2] = {&texts.value, &texts.change};
  int* chunks[2] = {&texts.valueChunk, &texts.changeChunk};
  BeginPage(0);
  for (size_t at = 0; at < page.size() && !texts.stopped; at += kPageChunkMax) {
    const size_t n = std::min<size_t>(kPageChunkMax, page.size() - at);
    std::memcpy(g.PageBuffer, page.data() + at, n);
    // The terminator goes just past the chunk, so for a full chunk PageBuffer needs room for
    // kPageChunkMax + 1 bytes.
    g.PageBuffer[n] = 0;
    // The copy takes the mark and its terminating zero, the exact pair tested after the scan.
    for (char16_t* field : fields) std::memcpy(field, u"\x01", sizeof u"\x01");
    texts.stopped = !ScanPage(0, g.PageBuffer, static_cast<uint32_t>(n));
    for (int i = 0; i < 2; ++i) {
      // The mark is still there, so this chunk wrote nothing and the text from an earlier chunk,
      // or "old", stands.
      if (fields[i][0] == 1 && fields[i][1] == 0) continue;
      *kept[i] = recipe::Utf8Of(fields[i]);
      *chunks[i] = static_cast<int>(at / kPageChunkMax);
    }
  }
  // The body ended whole: the text kind cuts a number that runs to its end.
  if (!texts.stopped) {
    // Marked afresh, so that only what EndPage itself writes replaces a kept text. The chunk
    // numbers stay as the scans left them.
    for (char16_t* field : fields) std::memcpy(field, u"\x01", sizeof u"\x01");
    EndPage(0);
    for (int i = 0; i < 2; ++i)
      if (!(fields[i][0] == 1 && fields[i][1] == 0)) *kept[i] = recipe::Utf8Of(fields[i]);
  }
  source = saved;
  g.TextRecipes[row] = savedText;
  g.sourceIndex[0] = 0;
  return texts;
}

// ---- JSON ----------------------------------------------------------------------------

class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : s_(text) {}

  Json Document() {
    Json value = Value();
    Space();
    if (ok_ && i_ != s_.size()) Error("text after the document");
    if (!ok_) {
      // A failed parse drops the partly built tree and returns a Null. The offset is where reading
      // stood at the end, which can lie beyond the first error.
      Json bad;
      bad.error_ = error_ + " at byte " + std::to_string(i_);
      return bad;
    }
    return value;
  }

 private:
  void Error(const std::string& what) {
    // Only the first error is kept, since later ones may merely follow from it.
    if (ok_) error_ = what;
    ok_ = false;
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Leading white space is consumed even when c is not found, so a failed Eat can still move i_.
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(const char* w) {
    const size_t n = std::strlen(w);
    if (s_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }
  Json Value() {
    Json v;
    Space();
    if (!ok_ || i_ >= s_.size()) {
      Error("a value is missing");
      return v;
    }
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.type_ = Json::Type::Object;
      // The empty object is settled here because the loop below demands a member each time round.
      // For the same reason a comma before the closing brace is an error.
      if (Eat('}')) return v;
      do {
        Space();
        Json key = String();
        if (!Eat(':')) Error("':' is missing");
        Json member = Value();
        // Error does not unwind by itself, so each level checks ok_ and returns before it stores a
        // member.
        if (!ok_) return v;
        // When a key is repeated, the last value wins.
        v.members_[key.string_] = std::move(member);
      } while (Eat(','));
      if (!Eat('}')) Error("'}' is missing");
    } else if (c == '[') {
      ++i_;
      v.type_ = Json::Type::Array;
      if (Eat(']')) return v;
      do {
        v.items_.push_back(Value());
        if (!ok_) return v;
      } while (Eat(','));
      if (!Eat(']')) Error("']' is missing");
    } else if (c == '"') {
      return String();
    } else if (Word("true") || Word("false")) {
      v.type_ = Json::Type::Bool;
      // Word has moved i_ past the literal, so the last two letters tell them apart: "true" ends
      // in "ue", "false" in "se".
      v.boolean_ = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u';
    } else if (Word("null")) {
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.type_ = Json::Type::Number;
      const bool negative = c == '-';
      if (negative) ++i_;
      // Only integers are read. For 1.5 the number becomes 1 and the point is left over, which the
      // caller then reports as an error.
      if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') Error("a number is malformed");
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') v.number_ = v.number_ * 10 + (s_[i_++] - '0');
      if (negative) v.number_ = -v.number_;
    } else {
      Error("unexpected character");
    }
    return v;
  }
  // Reads keys as well as string values. It skips no white space, so i_ must already be at the
  // opening quote.
  Json String() {
    Json v;
    v.type_ = Json::Type::String;
    if (i_ >= s_.size() || s_[i_] != '"') {
      Error("a string is missing");
      return v;
    }
    ++i_;
    while (ok_) {
      if (i_ >= s_.size()) {
        Error("a string is not closed");
        break;
      }
      const auto c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') break;
      if (c < 0x20) Error("a control character in a string");
      uint32_t point = c;
      if (c == '\\') {
        // Text that ends right after the backslash gives 0 here, which falls to the default case
        // as a bad escape.
        const char e = i_ < s_.size() ? s_[i_++] : 0;
        switch (e) {
          case '"': point = '"'; break;
          case '\\': point = '\\'; break;
          case '/': point = '/'; break;
          case 'n': point = '\n'; break;
          case 'r': point = '\r'; break;
          case 't': point = '\t'; break;
          case 'b': point = '\b'; break;
          case 'f': point = '\f'; break;
          case 'u': {
            if (i_ + 4 > s_.size()) {
              Error("a \\u escape is cut");
              return v;
            }
            point = static_cast<uint32_t>(std::stoul(s_.substr(i_, 4), nullptr, 16));
            i_ += 4;
            break;
          }
          default: Error("a bad escape");
        }
      } else if (c >= 0x80) {
        // A UTF-8 sequence: its code point.
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        // The mask keeps the lead byte's payload bits. For C3 A9, extra is 1 and C3 & 1F is 3;
        // then (3 << 6) | 29 gives E9.
        point = c & (0x3F >> extra);
        for (int k = 0; k < extra && i_ < s_.size(); ++k) point = (point << 6) | (static_cast<unsigned char>(s_[i_++]) & 0x3F);
      }
      v.codePoints_.push_back(point);
      AppendUtf8(v.string_, point);
    }
    return v;
  }

  // A reference, not a copy: the text must outlive the parser, as it does in Json::Parse.
  const std::string& s_;
  size_t i_ = 0;
  bool ok_ = true;
  std::string error_;
};

Json Json::Parse(const std::string& text) { return JsonParser(text).Document(); }

std::string Json::Bytes() const {
  std::string out;
  // A code point of 256 or more has no single byte and becomes '?', so the result has one byte per
  // code point.
  for (uint32_t c : codePoints_) out += c < 256 ? static_cast<char>(c) : '?';
  return out;
}

const Json& Json::operator[](size_t i) const {
  // The shared Null outlives the call, so a reference to it stays valid and lookups can be chained
  // through absent items without a check at each step.
  static const Json kNull;
  return i < items_.size() ? items_[i] : kNull;
}

const Json& Json::operator[](const std::string& key) const {
  static const Json kNull;
  const auto it = members_.find(key);
  return it == members_.end() ? kNull : it->second;
}
