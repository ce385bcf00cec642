// The automatic download's rule for one timer tick, given the local hour.
#pragma once

#include <cstdint>

// The period threshold in ticks for a periodIndex: 10, 30 or 60; 0 (none) otherwise.
int32_t PeriodTicks(int32_t periodIndex);

// Applies one tick at local hour (0 to 23) to minuteCount and inWindow and returns
// whether all slots are to be refreshed now: on the first tick inside the download
// hours, and whenever the count reaches the period's threshold inside them. A start or
// end outside its list counts as its first entry, "07:00" or "15:00".
bool DownloadTickDue(int32_t hour);
