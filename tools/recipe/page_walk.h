// The plug-in's reading of a whole page: chunk after chunk, each walked from the start of
// the recipe with WalkRecipe (scan_walk.h, the code ScanPage runs), until a walk reports
// the "-" case. The observer is told where each chunk starts and how its walk ended.
#pragma once

#include <cstdint>
#include <string>

#include "page_text.h"
#include "recipe.h"
#include "retrieval/scan_walk.h"

namespace recipe {

// Observer: WalkRecipe's hooks (chunk offsets) plus BeginChunk(k, start) and
// EndChunk(keepsReading). value and change are the slot's fields, kept across chunks as
// the slot keeps them. walks(k) may say that chunk k's walk can change nothing (it can
// never reach its anchor ordinal there); that chunk is then passed over unwalked.
// Returns how many chunks were read.
template <class Observer, class Walks>
size_t WalkChunks(const PageText& page, const Recipe& recipe, char16_t* value, char16_t* change,
                  Observer& observer, Walks walks) {
  const QuoteSource source = recipe.Source();
  // Each chunk goes into a buffer of its own with the terminator after it, as the
  // plug-in's PageBuffer holds it: no test of the walk may see the next chunk's bytes.
  std::string chunk;
  size_t read = 0;
  for (size_t k = 0; k < page.ChunkCount(); ++k) {
    ++read;
    if (!walks(k)) continue;
    const uint32_t start = page.ChunkStart(k), length = page.ChunkLength(k);
    chunk.assign(page.bytes(), start, length);
    observer.BeginChunk(k, start);
    const bool keepsReading = WalkRecipe(source, recipe.seeksChange, value, change, chunk.c_str(), length, observer);
    observer.EndChunk(keepsReading);
    if (!keepsReading) break;
  }
  return read;
}

template <class Observer>
size_t WalkChunks(const PageText& page, const Recipe& recipe, char16_t* value, char16_t* change,
                  Observer& observer) {
  return WalkChunks(page, recipe, value, change, observer, [](size_t) { return true; });
}

// The text kind's reading of a whole page, as the plug-in's BeginPage, ScanPage and
// EndPage read it: one stream over the chunks, each in a buffer of its own, until
// WalkText says that nothing further can change the slot; a number that runs to the
// page's end is cut there. The observer gets WalkText's hooks (offsets in the page) and
// BeginChunk(k, start), EndChunk(keepsReading). Returns how many chunks were read.
template <class Observer>
size_t WalkTextPage(const PageText& page, const Recipe& recipe, char16_t* value, char16_t* change,
                    Observer& observer) {
  TextScan scan;
  BeginTextScan(scan, recipe.text, recipe.seeksChange);
  std::string chunk;
  size_t read = 0;
  bool keepsReading = true;
  for (size_t k = 0; k < page.ChunkCount() && keepsReading; ++k) {
    ++read;
    const uint32_t start = page.ChunkStart(k), length = page.ChunkLength(k);
    chunk.assign(page.bytes(), start, length);
    observer.BeginChunk(k, start);
    keepsReading = WalkText(recipe.text, recipe.cap, value, change, scan, chunk.c_str(), length, observer);
    observer.EndChunk(keepsReading);
  }
  EndText(value, change, scan, observer);
  return read;
}

}  // namespace recipe
