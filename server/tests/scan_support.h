// Test support for quote-server: the plug-in's own walk over a body, chunk by chunk.
#pragma once

#include <cstdint>
#include <string>

#include "model/catalogue.h"
#include "model/catalogue_table.h"
#include "pages.h"
#include "retrieval/scan_walk.h"

// The digit cap a row reads with: the catalogue's, and for the stock rows the widest
// column's.
inline int32_t CapOf(int row, int32_t stockCap = kMaxDigitCap) {
  return row <= 3 ? stockCap : BuiltInRow(row).digitCap;
}

struct ScanResult {
  std::string value;   // "old" when no chunk completed the value
  std::string change;  // "old" likewise; always "old" for rate rows
  bool stopped;        // a chunk held the empty change cell: reading stopped
};

inline std::string Narrow16(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// What the plug-in makes of body: chunks of kPageChunkMax bytes, each walked from its
// top with the row's recipe, until one reports the empty change cell.
inline ScanResult ScanAsPlugin(int row, const std::string& body, int32_t stockCap = kMaxDigitCap) {
  QuoteSource source = BuiltInRow(row);
  source.digitCap = CapOf(row, stockCap);
  char16_t value[kShortTextCapacity] = u"old";
  char16_t change[kShortTextCapacity] = u"old";
  NullScanObserver quiet;
  bool stopped = false;
  for (size_t at = 0; at < body.size() && !stopped; at += kPageChunkMax) {
    const std::string chunk = body.substr(at, kPageChunkMax);
    stopped = !WalkRecipe(source, RowSeeksChange(row), value, change, chunk.c_str(),
                          static_cast<uint32_t>(chunk.size()), quiet);
  }
  return {Narrow16(value), Narrow16(change), stopped};
}

// What the row should read from a page with these planted numbers, after the cap.
inline ScanResult Expected(int row, const quote_server::PlantedNumbers& planted,
                           int32_t stockCap = kMaxDigitCap) {
  const size_t cap = static_cast<size_t>(CapOf(row, stockCap));
  return {planted.value.substr(0, cap), planted.change ? planted.change->substr(0, cap) : "old",
          planted.change == "-"};
}

inline bool operator==(const ScanResult& a, const ScanResult& b) {
  return a.value == b.value && a.change == b.change && a.stopped == b.stopped;
}

inline void PrintTo(const ScanResult& r, std::ostream* os) {
  *os << "{value \"" << r.value << "\", change \"" << r.change << "\"" << (r.stopped ? ", stopped" : "")
      << "}";
}

// The page a row fetches.
inline quote_server::Page PageOfRow(int row, const std::string& code, int64_t minute,
                                    const quote_server::SiteConfig& config = {}) {
  return quote_server::BuildPage(*quote_server::RouteTarget(quote_server::RowTarget(row, code)), minute,
                                 config);
}
