// find: the recipes that cut a given value (and change) from a page.
//
// Two searches, and one ranking of what they find by how likely the recipe is to
// survive the page's next version (FindRanked; find --kind narrows it to one search).
// The ranking does not depend on the list's limit: a shorter list is the start of a
// longer one, and find --mend writes the first. Its keys, in order:
//   1. not positional: a recipe that counts (table, trade), takes a later occurrence,
//      names nothing (markup that could stand before any number), or has only the
//      quote's symbol and then bare markup, comes after every recipe that names its number;
//   2. a word for the number sought, or a name of the site's own, before a word for
//      another quantity of the quote (bid, ask, open, high, low, previous close, volume);
//   3. a number of its own before an element of a JSON list (one record of several);
//   4. what the anchors name (find_names.h): the symbol and a word, a word, the symbol,
//      a name of the site's own; a strong word before "value" and its kin;
//   5. the old groups: markup anchors at occurrence 1, the table and trade recipes
//      (simplest first, as below), every other text anchor;
//   6. whole tokens in each part, the smaller sum of occurrences, the longer anchor
//      (ties never go to the shorter), fewer parts, fewer bytes to the number, the
//      earlier number.
//
// Table and trade. A recipe is listed when the slot ends with exactly these texts after
// the whole page, read chunk by chunk as the plug-in reads it, and the value and the
// change were cut by the walk over one chunk. (A value of one chunk beside a change left
// from an earlier chunk would be an accident of the chunking, not a recipe.)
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
//
// Text. The texts are compared as the text kind cuts them (U+2212 as '-', every grouping
// space as U+00A0), so they are typed as the page shows them. The search starts from
// every place where the text kind would cut the number; from right before it (its sign
// included), and from right after the last markup byte before it (past a currency sign
// or spaces), an anchor grows leftwards a byte at a time, keeping the occurrences that
// still match, and is taken at the edges of tags, attributes, quoted texts and keys: the
// shortest unique in the page, and (when that holds a digit or none is found within 64
// characters) the shortest digit-free one at its lowest occurrence, or with neither the
// shortest at its lowest occurrence whatever it holds. Each is checked with
// the plug-in's walk over the whole page, chunk by chunk as one stream.
// Anchors in parts start from the markup before the number too: the last part is the
// whole token there (a tag's name with its attributes' end, a quoted key with its ':',
// an attribute with its '="') or only the markup bytes that end it; earlier parts, within
// the walk's 512 bytes, are the tokens that name the number (the quote's symbols, words
// for the number) and the keys of the JSON objects that hold it, never a closing tag, a
// name with its own number right after it, or one that stands again nearer the number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find_names.h"
#include "page_text.h"
#include "recipe.h"

namespace recipe {

struct FindQuery {
  std::string value;                  // the value as the slot shows it: the bytes kept
  std::optional<std::string> change;  // the change likewise ("-" for an empty change cell)
  std::optional<ScanKind> kind;       // only this anchor kind (FindRecipes: table or trade)
  size_t limit = 20;                  // at most this many recipes
};

// Why no table or trade recipe can cut these texts, or nothing when they could be cut.
std::optional<std::string> ImpossibleQuery(const FindQuery& query);
// Why no text recipe can cut them.
std::optional<std::string> ImpossibleTextQuery(const FindQuery& query);
// For texts that no walk can cut as typed: how to type them instead, when a page's number
// typed as it shows it is the cause. A currency sign before or after the number ("$288.63":
// "288.63"), or more characters than the slot keeps ("16,937,123.00": its first 9). Each
// line names the option and the text to give; nothing when the texts typed so could not be
// cut either.
std::optional<std::string> TypingAdvice(const FindQuery& query);
// A number typed as a page shows it, as the text kind's slot holds it: U+2212 as '-',
// a space, U+00A0, U+2009 and U+202F as U+00A0.
std::u16string NormalisedNumber(std::string_view typed);

// The ranking's three groups, best first.
constexpr int32_t kSurvivalMarkup = 0;    // text recipes of markup anchors at occurrence 1
constexpr int32_t kSurvivalCounting = 1;  // table and trade recipes
constexpr int32_t kSurvivalWeaker = 2;    // other text recipes

struct FoundRecipe {
  Recipe recipe;        // cap: the smallest cap that cuts the texts exactly
  int32_t capMax = 9;   // every cap from recipe.cap to capMax does
  int64_t sum = 0;      // of the five ordinals
  uint32_t valueOffset = 0;                 // where the value starts in the page
  std::optional<uint32_t> changeOffset;     // where the change starts
  bool changeIsDash = false;                // the change is the "-" of an empty change cell
  int32_t survival = kSurvivalCounting;     // the group in the ranking
  bool markupAnchors = false;               // text: every anchor is markup
  // What the anchors name (the table and trade recipes: nothing, they count), and whether
  // the recipe is positional: it counts, takes a later occurrence, or names nothing.
  AnchorNaming valueNaming, changeNaming;
  Naming naming = Naming::Nothing;
  bool weak = false;    // a word of the number, but "value" or its kin
  bool inList = false;  // a number in a JSON list: one of several records
  bool positional = true;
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

// Table and trade recipes, simplest first.
FindResult FindRecipes(const PageText& page, const FindQuery& query);
// Text recipes, best first. symbols: the quote's ("AAPL"; "EUR", "JPY"), names of the number.
FindResult FindTextRecipes(const PageText& page, const FindQuery& query, const std::vector<std::string>& symbols = {});
// Every kind the query allows, in the ranking above.
FindResult FindRanked(const PageText& page, const FindQuery& query, const std::vector<std::string>& symbols = {});

}  // namespace recipe
