// tickerlet-recipe's model: recipes from catalogue rows, and row addresses.
#include "recipe.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "model/decimal.h"
#include "model/text.h"
#include "page_text.h"
#include "retrieval/address.h"
#include "retrieval/scan_walk.h"

namespace recipe {

// Builds recipes from catalogue records, and composes, splits and converts the addresses that rows
// fetch. RecipeOf copies a record's five ordinals into an array and Source puts them back in the
// same order, so the two must change together; text anchors stay in the recipe and are not part of
// the record. Addresses go from UTF-16 records to UTF-8 through AddressOf, and SplitAddress then
// cuts them into the parts that FetchableAddress checks and ProxyTarget joins again.
QuoteSource Recipe::Source() const {
  QuoteSource row{};
  row.scanKind = kind;
  row.digitCap = cap;
  row.anchorOrdinal = ordinals[0];
  row.valueCellOrdinal = ordinals[1];
  row.valueTagEndOrdinal = ordinals[2];
  row.changeCellOrdinal = ordinals[3];
  row.changeTagEndOrdinal = ordinals[4];
  return row;
}

const char* KindName(ScanKind kind) {
  return kind == TradeLabelAnchor ? "trade" : kind == TextAnchor ? "text" : "table";
}

std::optional<ScanKind> ParseKind(std::string_view text) {
  if (text == "table" || text == "0") return TableAnchor;
  if (text == "trade" || text == "1") return TradeLabelAnchor;
  if (text == "text" || text == "2") return TextAnchor;
  return std::nullopt;
}

std::string AnchorBytes(const TextAnchorRecipe& anchor) {
  return std::string(reinterpret_cast<const char*>(anchor.bytes), static_cast<size_t>(anchor.length));
}

TextAnchorRecipe MakeAnchor(std::string_view utf8, int32_t occurrence) {
  return MakeAnchor(std::vector<std::string>{std::string(utf8)}, occurrence);
}

// Empty parts are skipped, and the first part that AddAnchorPart refuses ends the list, so later
// parts are dropped too. An anchor left without bytes gets occurrence 0 whatever was asked for,
// which keeps the "none" form uniform.
TextAnchorRecipe MakeAnchor(const std::vector<std::string>& parts, int32_t occurrence) {
  TextAnchorRecipe a{};
  for (const std::string& part : parts)
    if (!part.empty() && !AddAnchorPart(a, part.data(), std::min<size_t>(part.size(), kAnchorBytesMax))) break;
  a.occurrence = a.length ? occurrence : 0;
  return a;
}

// The parts lie back to back without separators, so only PartBegin and PartEnd tell where one
// stops and the next starts.
std::vector<std::string> AnchorParts(const TextAnchorRecipe& anchor) {
  std::vector<std::string> parts;
  if (anchor.length <= 0) return parts;
  const std::string bytes = AnchorBytes(anchor);
  for (int32_t k = 0; k < PartCount(anchor); ++k)
    parts.push_back(bytes.substr(static_cast<size_t>(PartBegin(anchor, k)),
                                 static_cast<size_t>(PartEnd(anchor, k) - PartBegin(anchor, k))));
  return parts;
}

std::string AnchorShown(const TextAnchorRecipe& anchor) {
  std::string out;
  for (const std::string& part : AnchorParts(anchor)) out += (out.empty() ? "\"" : " then \"") + Escaped(part) + "\"";
  return out;
}

// Compares part by part because the joined bytes are not enough: "ab" then "c" and "abc" hold the
// same bytes but are different anchors. The occurrence is ignored when there is no anchor, and the
// overridden flag is not compared.
bool SameAnchors(const TextRecipe& a, const TextRecipe& b) {
  auto same = [](const TextAnchorRecipe& x, const TextAnchorRecipe& y) {
    return AnchorParts(x) == AnchorParts(y) && (x.length == 0 || x.occurrence == y.occurrence);
  };
  return same(a.value, b.value) && same(a.change, b.change);
}

Recipe RowRecipe(int row) { return RecipeOf(row, BuiltInRow(CatalogueRowNumber(row))); }

Recipe RecipeOf(int row, const QuoteSource& source, const TextRecipe& text) {
  Recipe r;
  r.kind = source.scanKind;
  if (r.kind == TextAnchor) r.text = text;
  // Copied for every kind, since the line above takes the text only for TextAnchor and the flag
  // would otherwise be lost for the others.
  r.text.overridden = text.overridden;
  r.ordinals[0] = source.anchorOrdinal;
  r.ordinals[1] = source.valueCellOrdinal;
  r.ordinals[2] = source.valueTagEndOrdinal;
  r.ordinals[3] = source.changeCellOrdinal;
  r.ordinals[4] = source.changeTagEndOrdinal;
  r.cap = RowClassOf(row) == RowClass::Stock ? DigitCapForColumn(3) : source.digitCap;
  // Depends on the row alone, so a different source record does not alter whether the change is
  // sought.
  r.seeksChange = RowSeeksChange(row);
  return r;
}

std::string RowTitle(int row) { return Utf8Of(BuiltInRow(CatalogueRowNumber(row)).title); }

std::string RowLabel(int row) { return Utf8Of(kSourceOptionLabels[CatalogueRowNumber(row)]); }

// Uses the built-in record only; for a row with an override laid over it, call AddressOf with the
// record in use.
std::optional<std::string> RowAddress(int row, std::string_view codeUtf8) {
  return AddressOf(row, BuiltInRow(CatalogueRowNumber(row)), codeUtf8);
}

std::string DefaultCode(int row) {
  switch (row) {
    case 1: return "7203";
    case 2: return "MSFT";
    case 3: return "SIE";
    default: return "";
  }
}

std::optional<std::string> AddressOf(int row, const QuoteSource& source, std::string_view codeUtf8) {
  // Rows outside the stock class ignore the code and return their url unchanged.
  if (RowClassOf(row) != RowClass::Stock) return Utf8Of(source.url);
  char16_t address[kUrlBufferCapacity];
  const std::u16string code = Utf16Of(codeUtf8);
  if (!ComposeStockAddress(address, kUrlBufferCapacity, source.url, code.c_str())) return std::nullopt;
  return Utf8Of(address);
}

std::optional<AddressParts> SplitAddress(std::string_view address) {
  const size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  AddressParts parts;
  for (char c : address.substr(0, schemeEnd))
    parts.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string_view rest = address.substr(schemeEnd + 3);
  // The authority is cut off before the search for a port, so a ':' in the path or query is not
  // taken for one.
  const size_t hostEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, hostEnd);
  const size_t colon = authority.rfind(':');
  // The scheme's default, replaced below when the authority names a port.
  parts.port = parts.scheme == "https" ? 443 : 80;
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    const std::optional<int64_t> port = digits.size() <= 5 ? ParseDecimal(digits, 1, 65535) : std::nullopt;
    if (!port) return std::nullopt;
    parts.port = static_cast<int>(*port);
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return std::nullopt;
  parts.host = authority;
  // The path runs to the first '?' or '#'; the query with it, up to a '#'.
  const std::string_view tail = hostEnd == std::string_view::npos ? "" : rest.substr(hostEnd);
  // Searching for both characters at once keeps a '?' that follows a '#' out of the query.
  const size_t pathEnd = tail.find_first_of("?#");
  const std::string_view path = tail.substr(0, pathEnd);
  const std::string_view extra = pathEnd == std::string_view::npos ? "" : tail.substr(pathEnd);
  parts.target = path.empty() ? "/" : std::string(path);
  parts.target += extra.substr(0, extra.find('#'));
  return parts;
}

// error must point to a string and is written only on failure. A bad port also ends in the "not an
// address" message, because SplitAddress returns nothing for it.
std::optional<AddressParts> FetchableAddress(const std::string& address, std::string* error) {
  std::optional<AddressParts> parts = SplitAddress(address);
  if (!parts)
    *error = "not an address: " + EscapedPath(address);  // a redirect's is the server's text
  else if (parts->scheme != "http" && parts->scheme != "https")
    *error = "not an http:// or https:// address: " + EscapedPath(address);
  else
    return parts;
  return std::nullopt;
}

std::string ProxyTarget(const AddressParts& parts) {
  std::string target = parts.scheme + "://" + parts.host;
  if (parts.port != (parts.scheme == "https" ? 443 : 80)) target += ":" + std::to_string(parts.port);
  return target + parts.target;
}

std::string Utf8Of(const char16_t* text) {
  std::string out;
  PutUtf8(text, TextLength(text), [&](unsigned char byte) {
    out += static_cast<char>(byte);
    return true;
  });
  return out;
}

std::u16string Utf16Of(std::string_view utf8) {
  // Bytes that do not form UTF-8 become U+FFFD, one each, as a lone surrogate does in
  // ComposeStockAddress: a code is typed text, so this is only a fallback.
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte's top bits give the number of bytes that follow; -1 marks a byte that cannot
    // start a sequence, such as a stray continuation byte.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    // Testing extra >= 0 first matters, as -1 cast to size_t would be huge. The second test
    // requires the last byte of the sequence to lie inside the text.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((next >> 6) != 2) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, values past U+10FFFF and surrogates: C0 80 decodes to 0, which is
    // below 0x80, so it is not accepted as a two-byte form.
    if (ok && ((extra == 1 && c < 0x80) || (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) ||
               c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)))
      ok = false;
    if (!ok) {
      out += u'\uFFFD';
      // Moves on by one byte only, so valid text after a broken lead byte survives: C3 41 becomes
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    // Units above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace recipe
