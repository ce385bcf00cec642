// tickerlet-recipe's model: a recipe of counts, the catalogue rows it comes from, and the
// address and request target a row fetches, composed as the plug-in composes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"

namespace recipe {

// A row's scan as the walk reads it: the kind of its first anchor, the five ordinals
// (anchor, value cell, value tag end, change cell, change tag end), the digit cap and
// whether the walk goes on from the value to the change. The text kind has no ordinals:
// its anchors and their occurrences are in text.
struct Recipe {
  ScanKind kind = TableAnchor;
  int32_t ordinals[5] = {0, 0, 0, 0, 0};
  int32_t cap = 9;
  bool seeksChange = true;
  TextRecipe text{};

  // The catalogue record the walk takes: only the kind, the cap and the ordinals matter.
  QuoteSource Source() const;
};

// "table", "trade" (the "Last T" label) or "text".
const char* KindName(ScanKind kind);
// "table", "trade", "text", "0", "1" or "2"; nothing for any other text.
std::optional<ScanKind> ParseKind(std::string_view text);

// A text anchor's bytes (UTF-8, its parts back to back), and one made of them;
// occurrence 0 and no bytes: none.
std::string AnchorBytes(const TextAnchorRecipe& anchor);
TextAnchorRecipe MakeAnchor(std::string_view utf8, int32_t occurrence);
// An anchor's parts (UTF-8), and one made of parts (each cut to the bytes a part holds,
// at most four of them); no parts: none.
std::vector<std::string> AnchorParts(const TextAnchorRecipe& anchor);
TextAnchorRecipe MakeAnchor(const std::vector<std::string>& parts, int32_t occurrence);
// An anchor for a message: each part in quotes with escapes, "\"EUR\" then \"<Value>\"".
std::string AnchorShown(const TextAnchorRecipe& anchor);
// Whether the text anchors of two recipes are the same.
bool SameAnchors(const TextRecipe& a, const TextRecipe& b);

// Row 1-45 as the plug-in reads it from source, its record in use (built in, or with a
// taken override) and its anchors: the stock rows 1-3 with the cap of the widest column
// (9), since their catalogue cap is set per refresh.
Recipe RecipeOf(int row, const QuoteSource& source, const TextRecipe& text = {});
// The same for the built-in catalogue's row.
Recipe RowRecipe(int row);
// The row's title in UTF-8 ("" for the stock rows) and its option label.
std::string RowTitle(int row);
std::string RowLabel(int row);

// The address a row fetches: its url, and for the stock rows 1-3 the url followed by the
// code percent-encoded with ComposeStockAddress into the plug-in's 100-unit buffer.
// Nothing when the composed address does not fit: the plug-in fetches nothing then.
std::optional<std::string> AddressOf(int row, const QuoteSource& source, std::string_view codeUtf8);
// The same for the built-in catalogue's row.
std::optional<std::string> RowAddress(int row, std::string_view codeUtf8);
// The stock code check fetches a stock row with, and fetch when given none: 7203 (row 1),
// MSFT (row 2), SIE (row 3); "" for the other rows.
std::string DefaultCode(int row);

// An address split as the plug-in's request sees it.
struct AddressParts {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // as written
  int port = 80;
  // What the plug-in sends after GET: the path ("/" when empty) and the query exactly,
  // an empty "?" kept, from a '#' on nothing.
  std::string target;
};
// Nothing for an address without "scheme://host" or with a bad port.
std::optional<AddressParts> SplitAddress(std::string_view address);
// The address split, when it is one that fetch can download (http:// or https://);
// else nothing, and *error says why ("not an address: ...").
std::optional<AddressParts> FetchableAddress(const std::string& address, std::string* error);
// The request target through an HTTP proxy: the absolute form "http://host[:port]/p?q".
std::string ProxyTarget(const AddressParts& parts);

std::string Utf8Of(const char16_t* text);
std::u16string Utf16Of(std::string_view utf8);

}  // namespace recipe
