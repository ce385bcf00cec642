// Tests of pictures: PNG through WIC, and the per-pixel comparison that png-compare reports.
#include "image.h"

#include <gtest/gtest.h>

// Checks a PNG round trip through a temporary file, error texts that name the file, and comparison
// of two pictures that differ in two known pixels. Filled makes the one-colour pictures; pixels
// lie row by row, so (x,y) is at y * width + x. The operator prints a RECT in gtest's messages and
// stands in the global namespace, where lookup by argument finds it for RECT.
static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

Image Filled(int width, int height, uint32_t pixel) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, pixel);
  return image;
}

// The process id in the name keeps test processes that run at the same time from writing one
// another's file.
std::wstring TempPng(const wchar_t* stem) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + stem + std::to_wstring(GetCurrentProcessId()) + L".png";
}

TEST(HostImageTest, PngKeepsEveryPixelAndTheSize) {
  Image image = Filled(7, 5, 0xFF102030);
  // Gives the 35 pixels (7 x 5) different colours. The last adds 34 * 0x030507 = 0x66AAEE, so no
  // channel carries into the next and alpha stays 0xFF.
  for (int i = 0; i < 35; ++i)
    image.pixels[i] = 0xFF000000u | (static_cast<uint32_t>(i) * 0x030507u);
  const std::wstring path = TempPng(L"image-test-");
  std::wstring error;
  ASSERT_TRUE(WritePng(path, image, &error)) << testing::PrintToString(error);
  Image back;
  ASSERT_TRUE(ReadPng(path, &back, &error)) << testing::PrintToString(error);
  DeleteFileW(path.c_str());
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(HostImageTest, PngErrorsNameTheFile) {
  Image image;
  std::wstring error;
  EXPECT_FALSE(ReadPng(L"Z:\\no\\such\\picture.png", &image, &error));
  EXPECT_NE(error.find(L"picture.png"), std::wstring::npos) << testing::PrintToString(error);
  EXPECT_FALSE(WritePng(L"Z:\\no\\such\\folder\\out.png", Filled(2, 2, 0xFF000000), &error));
  EXPECT_NE(error.find(L"out.png"), std::wstring::npos) << testing::PrintToString(error);
}

TEST(HostImageTest, CompareCountsPixelsBeyondTheToleranceWithinTheRegion) {
  const Image a = Filled(10, 8, 0xFF808080);
  Image b = a;
  b.pixels[2 * 10 + 3] = 0xFF808085;  // (3,2): off by 5 in blue
  b.pixels[6 * 10 + 8] = 0xFF208080;  // (8,6): off by 96 in red
  const RECT all = {0, 0, LONG_MAX, LONG_MAX};
  // Bounds leave out their right and bottom edges: (3,2) and (8,6) together give {3,2,9,7}. A
  // difference equal to the tolerance is not counted, but largest covers the region whatever the
  // tolerance, hence 96 with a count of 0.
  const struct {
    RECT region;
    int tolerance;
    long count;
    RECT bounds;
    int largest;
  } cases[] = {
      {all, 0, 2, {3, 2, 9, 7}, 96},
      {all, 5, 1, {8, 6, 9, 7}, 96},
      {all, 96, 0, {}, 96},
      {{0, 0, 5, 5}, 0, 1, {3, 2, 4, 3}, 5},
      {{8, 6, 9, 7}, 0, 1, {8, 6, 9, 7}, 96},
      {{0, 3, 10, 6}, 0, 0, {}, 0},
      {{-5, -5, 4, 3}, 0, 1, {3, 2, 4, 3}, 5},
  };
  for (const auto& c : cases) {
    const ImageDifference d = CompareImages(a, b, c.region, c.tolerance);
    SCOPED_TRACE(testing::Message() << "region " << c.region << " tolerance " << c.tolerance);
    EXPECT_EQ(d.count, c.count);
    // With no pixel counted, the bounds are left unchecked.
    if (c.count) {
      EXPECT_TRUE(EqualRect(&d.bounds, &c.bounds)) << d.bounds;
    }
    EXPECT_EQ(d.largest, c.largest);
  }
}

TEST(HostImageTest, ChannelDistanceIgnoresAlpha) {
  EXPECT_EQ(ChannelDistance(0x00102030, 0xFF102030), 0);
  // Red differs by 1 and blue by 0x20: the distance is the largest channel difference, not the sum
  // 0x21.
  EXPECT_EQ(ChannelDistance(0xFF102030, 0xFF112010), 0x20);
}

}  // namespace
