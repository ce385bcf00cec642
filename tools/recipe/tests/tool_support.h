// Test support for tickerlet-recipe: running it and quote-server as child processes, the
// pages quote-server prints, the plug-in's own scan of a page, and a small JSON reader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "recipe.h"
#include "support/run_program.h"

// tickerlet-recipe with args.
Outcome Tool(const std::vector<std::string>& args, const std::string& stdinFile = "");

// The frozen minute of the tests' pages and servers.
constexpr int64_t kMinute = RECIPE_MINUTE;

// The stock code each stock row is tested with, and "" for the other rows.
std::string CodeOf(int row);
// The request target of a row with its code, as the plug-in sends it.
std::string TargetOf(int row);
// quote-server's page for a row (with CodeOf), from quote-server --page; extra arguments
// such as {"--empty-change", "13"} go along.
std::string ServerPage(int row, const std::vector<std::string>& extra = {});
// What quote-server planted for the row: its JSON record from --planted.
std::string PlantedRecord(int row, const std::vector<std::string>& extra = {});

// Writes bytes to a file under the test's temporary directory; returns its path.
std::string TempFile(const std::string& name, const std::string& bytes);

// A registry file's text as UTF-8: an 8-bit file as it is, a UTF-16LE one (after its
// byte order mark) converted, so that a test reads both kinds alike.
std::string RegFileText(const std::string& file);

// The texts BeginPage, ScanPage and EndPage leave in a slot on row's catalogue row (or
// the given recipe, its anchors too) after the page, chunk by chunk as the plug-in reads
// it; "old" where nothing was cut. For the text kind stopped says that the scan stopped
// the reading.
struct SlotTexts {
  std::string value, change;
  bool stopped;  // ScanPage returned false: the "-" case
  // The chunk whose scan last wrote each text, -1 for none; not compared.
  int valueChunk = -1, changeChunk = -1;
  bool operator==(const SlotTexts& o) const {
    return value == o.value && change == o.change && stopped == o.stopped;
  }
};
SlotTexts ScanAsPlugin(int row, const std::string& page, const recipe::Recipe& recipe);

// A JSON value, parsed from a whole document. Strings keep their code points as UTF-8,
// except that the tool's byte strings can be read back byte for byte with Bytes().
class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };
  static Json Parse(const std::string& text);  // a Null with error() set on failure

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  const std::string& error() const { return error_; }
  bool boolean() const { return boolean_; }
  int64_t number() const { return number_; }
  const std::string& str() const { return string_; }
  std::string Bytes() const;  // each code point below 256 as one byte
  size_t size() const { return items_.size(); }
  const Json& operator[](size_t i) const;
  const Json& operator[](const std::string& key) const;  // Null when absent
  bool Has(const std::string& key) const { return members_.count(key) != 0; }

 private:
  friend class JsonParser;
  Type type_ = Type::Null;
  bool boolean_ = false;
  int64_t number_ = 0;
  std::string string_;
  std::vector<uint32_t> codePoints_;
  std::vector<Json> items_;
  std::map<std::string, Json> members_;
  std::string error_;
};
