// host_snapshot_check: checks todayhost's snapshot of the screen with the test item alone.
// Usage: host_snapshot_check FILE.png
#include <gtest/gtest.h>

#include "host/test_item.h"
#include "image.h"
#include "today_screen.h"

namespace {

std::wstring snapshotPath;
constexpr int kWidth = 240, kHeight = 320;
constexpr int kItemTop = kHeaderHeight,
              kItemBottom = kHeaderHeight + static_cast<int>(kTestItemHeight);

class SnapshotTest : public testing::Test {
 protected:
  void SetUp() override {
    std::wstring error;
    ASSERT_TRUE(ReadPng(snapshotPath, &image_, &error)) << testing::PrintToString(error);
    ASSERT_EQ(image_.width, kWidth);
    ASSERT_EQ(image_.height, kHeight);
  }
  Image image_;
};

bool InRectangle(int x, int y) {
  return x >= kTestItemInset && x < kWidth - kTestItemInset && y >= kItemTop + kTestItemInset &&
         y < kItemBottom - kTestItemInset;
}

TEST_F(SnapshotTest, HeaderShowsTheDateInTheTextColour) {
  int text = 0;
  for (int y = 0; y < kHeaderHeight - 1; ++y)
    for (int x = 0; x < kWidth; ++x)
      text += ChannelDistance(image_.At(x, y), PixelOf(kThemeTextColour)) < 48;
  EXPECT_GT(text, 100) << "pixels of the date's text";
}

TEST_F(SnapshotTest, ItemRectangleIsInTheHostsTextColour) {
  int wrong = 0;
  for (int y = kItemTop + kTestItemInset; y < kItemBottom - kTestItemInset; ++y)
    for (int x = kTestItemInset; x < kWidth - kTestItemInset; ++x)
      wrong += image_.At(x, y) != PixelOf(kThemeTextColour);
  EXPECT_EQ(wrong, 0) << "pixels of the item's rectangle in another colour";
}

// Around the rectangle the item shows the host's watermark, at its place on the
// screen, so item and screen join without a seam; below the item, the screen's, down
// to the soft-key bar.
TEST_F(SnapshotTest, EverythingElseBelowTheHeaderIsTheWatermarkInPlace) {
  int wrong = 0;
  POINT first = {-1, -1};
  for (int y = kHeaderHeight; y < kHeight - kSoftKeyHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (InRectangle(x, y)) continue;
      if (image_.At(x, y) != PixelOf(WatermarkColour(x, y, kHeight)) && wrong++ == 0)
        first = {x, y};
    }
  }
  EXPECT_EQ(wrong, 0) << "first at " << first.x << "," << first.y;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: host_snapshot_check [gtest options] FILE.png\n");
    return 2;
  }
  snapshotPath = argv[1];
  return RUN_ALL_TESTS();
}
