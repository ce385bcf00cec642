// Tests of when todayhost reruns itself in a Wine virtual desktop.
// Also that the headless test prefix is seen for what it is.
#include "desktop_relaunch.h"

#include <gtest/gtest.h>

namespace {

TEST(HostRelaunchTest, RerunsOnlyUnderWineWithADisplayOfAnotherSize) {
  const SIZE screen = {240, 320};
  const struct {
    bool wine, nullDriver, rerun;
    SIZE metrics;
    bool relaunch;
  } cases[] = {
      {true, false, false, {1024, 768}, true},    {true, false, false, {240, 768}, true},
      {true, false, false, {240, 320}, false},  // the display is the screen already
      {true, false, true, {1024, 768}, false},  // rerun already: no loop
      {true, true, false, {1024, 768}, false},  // headless: metrics never change
      {false, false, false, {1920, 1080}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NeedsDesktopRelaunch(c.wine, c.nullDriver, c.rerun, c.metrics, screen), c.relaunch)
        << "wine " << c.wine << " null " << c.nullDriver << " rerun " << c.rerun << " metrics "
        << c.metrics.cx << "x" << c.metrics.cy;
  }
}

TEST(HostRelaunchTest, SeesWineAndTheNullDriverOfTheTestPrefix) {
  EXPECT_TRUE(RunningUnderWine());
  EXPECT_TRUE(WineUsesNullDisplayDriver());
}

}  // namespace
