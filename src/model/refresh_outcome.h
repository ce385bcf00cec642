// What a slot's last refresh attempt came to: the item keeps one per slot and hands them
// to the host with its refresh report (today/today_host.h), which words them.
#pragma once

#include <cstdint>

// The numbers are part of the report's record: new ones go at the end.
enum RefreshOutcome : uint8_t {
  NotTried = 0,          // nothing tried since the load
  Renewed = 1,           // every number sought cut and written
  RenewedNotNumber = 2,  // renewed, but a text that a built-in recipe cut is no number
  DownloadFailed = 3,    // no connection, or the download failed: the platform's error says why
  RecipeIncomplete = 4,  // the page came, the recipe did not reach every number it seeks
  CutNotNumber = 5,      // an override's recipe cut a text that is no number, and it was refused
  AddressUnusable = 6,   // a stock code too long for the address
};
