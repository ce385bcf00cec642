// The page scanner: follows a catalogue row's recipe over the raw bytes of a page and
// cuts the value and the change. Nothing is parsed.
#pragma once

#include <cstdint>

#include "model/refresh_outcome.h"

// Starts the reading of a body for the slot. The table and trade kinds keep nothing
// from one chunk to the next; the text kind reads the body as one stream from here.
// g.unrenewed then holds the numbers the row seeks; each cut clears its own.
void BeginPage(int32_t slot);
// Fills the slot's value and change from one chunk of n bytes (chunk[n] is 0). The table
// and trade kinds walk the recipe from the top of the chunk; the text kind goes on from
// where the chunk before left it. Returns false when reading must stop: the change cell
// held no number (the change becomes "-"), or the text kind has cut all it seeks.
bool ScanPage(int32_t slot, const char* chunk, uint32_t n);
// The body ended whole: a text-kind number that runs to its last byte is cut there.
void EndPage(int32_t slot);
// What the attempt on the slot came to once its body was read (wholly or not): renewed,
// and for a built-in recipe whether its texts are numbers; or which of the numbers sought
// were not cut, or cut and refused by an override's number check.
RefreshOutcome PageOutcome(int32_t slot);
