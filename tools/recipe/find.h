// find: the recipes that cut a given value (and change) from a page, simplest first.
//
// A recipe is listed when the slot ends with exactly these texts after the whole page,
// read chunk by chunk as the plug-in reads it, and the value and the change were cut by
// the walk over one chunk. (A value of one chunk beside a change left from an earlier
// chunk would be an accident of the chunking, not a recipe.)
//
// "Simplest" orders recipes by the sum of their five ordinals (the change ordinals count
// 0 when no change is sought), then by their largest ordinal, then by the ordinals
// themselves in recipe order (anchor, value cell, value tag end, change cell, change tag
// end), then "<table" anchors before "Last T".
//
// The search starts from where the texts can be cut: every place the value occurs as the
// walk would cut it (after the forward move to a digit or '.', up to '<', within a cap),
// every '>' whose forward move lands there, and likewise for the change after it. The
// ordinals of a recipe through such a place are differences of running counts of
// anchors, <td and '>', so the cost splits into terms of the anchor, the cell and the
// tag end; a best-first search over them, with exact lower bounds from prefix and range
// minima, yields candidates in order without trying ordinal combinations. Each candidate
// is then checked with the plug-in's own walk over the whole page, chunk by chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "page_text.h"
#include "recipe.h"

namespace recipe {

struct FindQuery {
  std::string value;                  // the value as the slot shows it: the bytes kept
  std::optional<std::string> change;  // the change likewise ("-" for an empty change cell)
  std::optional<ScanKind> kind;       // only this anchor kind
  size_t limit = 20;                  // at most this many recipes
};

// Why no recipe can cut these texts, or nothing when they could be cut.
std::optional<std::string> ImpossibleQuery(const FindQuery& query);

struct FoundRecipe {
  Recipe recipe;        // cap: the smallest cap that cuts the texts exactly
  int32_t capMax = 9;   // every cap from recipe.cap to capMax does
  int64_t sum = 0;      // of the five ordinals
  uint32_t valueOffset = 0;                 // where the value starts in the page
  std::optional<uint32_t> changeOffset;     // where the change starts
  bool changeIsDash = false;                // the change is the "-" of an empty change cell
};

struct FindResult {
  std::vector<FoundRecipe> recipes;  // simplest first
  bool more = false;                 // at least one more recipe lies beyond the limit
  bool exhausted = false;            // every candidate was examined
  bool budgetSpent = false;          // the search stopped at its work bound
  size_t valueSites = 0;             // places where the value could be cut
  size_t checked = 0;                // candidates walked over the whole page
};

// Whether a is simpler than b in the order above.
bool Simpler(const Recipe& a, const Recipe& b);

FindResult FindRecipes(const PageText& page, const FindQuery& query);

}  // namespace recipe
