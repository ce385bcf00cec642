// The page scanner: follows a catalogue row's recipe of counts over one chunk of raw
// page bytes and cuts the value and the change. Nothing is parsed.
#pragma once

#include <cstdint>

// Fills the slot's value and change from one chunk of n bytes (chunk[n] is 0), walking
// the recipe of the slot's catalogue row from the top of the chunk. Returns false when
// the change cell held no number (the change becomes "-") and reading must stop.
bool ScanPage(int32_t slot, const char* chunk, uint32_t n);
