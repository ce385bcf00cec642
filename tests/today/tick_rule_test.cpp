// The automatic download's tick rule, and the font-height rule of the item's painting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/state_fixture.h"
#include "today/font_height.h"
#include "today/tick_rule.h"

namespace {

// Feeds hours to DownloadTickDue one tick at a time and checks which ticks ask for a refresh. The
// rule keeps its memory between ticks in g.minuteCount and g.inWindow, so the order of the hours
// matters as much as their values. The table cases preset both fields and check what the ticks
// leave in them, while a longer run walks minute by minute from one morning to the next. The font
// heights are checked separately, as a plain function of size and resolution.
struct TickCase {
  const char* name;
  int32_t enabled, start, end, period;
  int32_t minuteCount;      // before the first tick
  // Whether the tick before the first one fell inside the hours; if false, the first tick inside
  // them refreshes whatever the count.
  bool inWindow;
  std::vector<int> hours;   // one tick per entry
  // Must be as long as hours, since the test builds one character per tick.
  std::string refreshes;    // 'R' where a tick refreshes, '.' where not
  int32_t finalCount;
  bool finalInWindow;
};

// With the download on, a refresh sets the count to 0 and any other tick adds one. For ten
// minutes, the entering tick leaves 0, nine more reach 9, and the next makes 10, which refreshes
// and leaves 0 again.
const TickCase kCases[] = {
    {"off: nothing refreshes, nothing counts", 0, 0, 0, 0, 4, true, {9, 9, 9}, "...", 4, false},
    {"first tick inside the hours refreshes at once", 1, 0, 0, 0, 0, false, {7}, "R", 0, true},
    {"the start hour is inside", 1, 2, 0, 0, 0, false, {8, 9}, ".R", 0, true},
    {"the end hour is outside", 1, 0, 0, 0, 0, true, {14, 15, 16}, "...", 3, false},
    {"counting goes on outside the hours", 1, 4, 8, 0, 0, false, {3, 4, 5}, "...", 3, false},
    {"ten minutes: the tenth tick refreshes",
     1, 0, 0, 0, 0, false, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, "R.........R", 0, true},
    {"an hour", 1, 0, 8, 2, 0, false, std::vector<int>(61, 20), "R" + std::string(59, '.') + "R", 0, true},
    {"a period out of range refreshes only at the window's first tick",
     1, 0, 0, 3, 0, false, std::vector<int>(70, 10), "R" + std::string(69, '.'), 69, true},
    {"the count must equal the threshold", 1, 0, 0, 0, 25, true, {9, 9, 9}, "...", 28, true},
    {"leaving and re-entering the hours refreshes again",
     1, 0, 0, 1, 0, false, {10, 15, 10}, "R.R", 0, true},
    // Stored positions that no list offers count as the first entry, 07:00 and 15:00.
    {"start and end past their lists", 1, 5, 9, 0, 0, false, {6, 7, 14, 15}, ".R..", 2, false},
    {"start and end before their lists", 1, -1, -1, 0, 0, false, {6, 7, 14, 15}, ".R..", 2, false},
    {"start and end at the largest 32-bit number",
     1, INT32_MAX, INT32_MAX, 0, 0, false, {6, 7, 14, 15}, ".R..", 2, false},
    {"start and end at the smallest 32-bit number",
     1, INT32_MIN, INT32_MIN, 0, 0, false, {6, 7, 14, 15}, ".R..", 2, false},
    {"the largest end with a start in its list", 1, 4, INT32_MAX, 0, 0, false, {10, 11, 15, 23}, ".R..", 2, false},
};

class TickRuleTest : public PluginStateTest, public ::testing::WithParamInterface<TickCase> {};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TickCase.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

TEST_P(TickRuleTest, RefreshesWhenDue) {
  const TickCase& c = GetParam();
  g.settings.downloadEnabled = c.enabled;
  g.settings.startIndex = c.start;
  g.settings.endIndex = c.end;
  g.settings.periodIndex = c.period;
  g.minuteCount = c.minuteCount;
  g.inWindow = c.inWindow;
  std::string refreshes;
  for (int hour : c.hours) refreshes += DownloadTickDue(hour) ? 'R' : '.';
  EXPECT_EQ(refreshes, c.refreshes);
  EXPECT_EQ(g.minuteCount, c.finalCount);
  EXPECT_EQ(g.inWindow, c.finalInWindow);
}

INSTANTIATE_TEST_SUITE_P(Cases, TickRuleTest, ::testing::ValuesIn(kCases), NamedCase());

// Start 09:00, end 15:00, every 30 minutes, timer started at 08:50:20: a tick at 20 s
// past every minute, through the day and into the next.
TEST_F(PluginStateTest, AWorkedDayOfTicks) {
  g.settings.downloadEnabled = 1;
  g.settings.startIndex = 2;
  g.settings.endIndex = 0;
  g.settings.periodIndex = 1;
  std::vector<std::string> refreshedAt;
  int countBeforeNine = -1;
  // Minutes run on past midnight, so the second morning's 09:05 is 33 * 60 + 5, and the hour is
  // wrapped with % 24.
  for (int minuteOfDay = 8 * 60 + 51; minuteOfDay <= 24 * 60 + 9 * 60 + 5; ++minuteOfDay) {
    const int hour = (minuteOfDay / 60) % 24;
    // Read before the 08:59 tick runs, hence the + 1: the ticks from 08:51 to 08:58 have counted
    // 8. The refresh at 09:00 therefore comes from entering the hours, not from reaching 30.
    if (minuteOfDay == 8 * 60 + 59) countBeforeNine = g.minuteCount + 1;
    if (DownloadTickDue(hour)) {
      char at[8];
      std::snprintf(at, sizeof at, "%02d:%02d", hour, minuteOfDay % 60);
      refreshedAt.push_back(at);
    }
  }
  EXPECT_EQ(countBeforeNine, 9);
  // 15:00 is absent although 30 minutes have passed since 14:30, because the end hour is already
  // outside. The last entry is the next morning's re-entry.
  const std::vector<std::string> expected = {"09:00", "09:30", "10:00", "10:30", "11:00", "11:30",
                                             "12:00", "12:30", "13:00", "13:30", "14:00", "14:30",
                                             "09:00"};
  EXPECT_EQ(refreshedAt, expected);
}

TEST(ItemFontHeightTest, RoundsHalfUpAtEveryResolution) {
  const struct {
    int32_t dpi;
    // Negative, as GDI then takes lfHeight as the character height without internal leading.
    int32_t heights[8];  // sizes 5 to 12
  } cases[] = {
      {96, {-5, -6, -7, -8, -9, -10, -11, -12}},
      {120, {-6, -8, -9, -10, -11, -13, -14, -15}},
      {192, {-10, -12, -14, -16, -18, -20, -22, -24}},
  };
  // At 120 dots per inch, size 10 gives 12.5 and so -13, while size 9 gives 11.25 and so -11.
  for (const auto& c : cases)
    for (int size = 5; size <= 12; ++size)
      EXPECT_EQ(ItemFontHeight(size, c.dpi), c.heights[size - 5]) << "size " << size << " at " << c.dpi;
}

}  // namespace
