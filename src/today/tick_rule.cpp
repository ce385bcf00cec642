// The automatic download's tick rule.
#include "today/tick_rule.h"

#include "model/state.h"

namespace {

// The hours of the download window. A startIndex outside 0 to 4 or an endIndex outside
// 0 to 8 (possible only from the registry) counts as 0, "07:00" or "15:00", as the other
// stored list positions count as their first entry.
int32_t StartHour(int32_t startIndex) { return 7 + (startIndex >= 0 && startIndex <= 4 ? startIndex : 0); }
int32_t EndHour(int32_t endIndex) { return 15 + (endIndex >= 0 && endIndex <= 8 ? endIndex : 0); }

}  // namespace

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
  if (hour < StartHour(s.startIndex) || hour >= EndHour(s.endIndex)) {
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
  if (due) g.minuteCount = 0;
  g.inWindow = true;
  return due;
}
