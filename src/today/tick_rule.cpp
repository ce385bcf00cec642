// The automatic download's tick rule.
#include "today/tick_rule.h"

#include "model/state.h"

int32_t PeriodTicks(int32_t periodIndex) {
  switch (periodIndex) {
    case 0: return 10;
    case 1: return 30;
    case 2: return 60;
    default: return 0;  // no threshold: only the window's first tick refreshes
  }
}

bool DownloadTickDue(int32_t hour) {
  const PluginSettings& s = g.settings;
  if (s.downloadEnabled == 0) {
    g.inWindow = false;
    return false;
  }
  ++g.minuteCount;
  // The end hour is outside: startIndex 2 and endIndex 3 admit hours 9 to 17.
  if (hour < s.startIndex + 7 || hour >= s.endIndex + 15) {
    g.inWindow = false;
    return false;
  }
  bool due = false;
  if (!g.inWindow) {
    due = true;
  } else {
    const int32_t threshold = PeriodTicks(s.periodIndex);
    due = threshold != 0 && g.minuteCount == threshold;
  }
  // Entering the hours restarts the count, so ticks counted outside them do not shorten the first
  // period.
  if (due) g.minuteCount = 0;
  g.inWindow = true;
  return due;
}
