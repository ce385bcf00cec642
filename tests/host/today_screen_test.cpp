// Tests of the Today screen in-process: loading, stacking, polling, taps, answers, drawing.
// Which items load, ordinal 240 with the record and the parent, stacking by Order at
// the reported heights, later height changes, failing entries.
#include "today_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "host/host_fixture.h"
#include "host/test_item.h"
#include "image.h"
#include "support/dib.h"
#include "support/registry_scope.h"

// Drives a real screen window with real item DLLs: a fixture test writes entries to the registry,
// calls Start to load them, acts on the screen, then compares window positions and the values the
// items reported. Drawing is checked by having the screen paint into a bitmap and comparing its
// pixels with WatermarkColour and the theme colour. The parts tests at the end call plain
// functions and need no window. The two RECT operators stand outside the unnamed namespace because
// argument-dependent lookup, which GoogleTest and std::vector rely on, searches RECT's own global
// namespace.
static bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }
static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

constexpr SIZE kScreen = {240, 320};

// Drops PixelOf's top byte, so that the result compares with bitmap pixels written as 0xFF00FF.
uint32_t Rgb(COLORREF c) { return PixelOf(c) & 0xFFFFFF; }

class TodayScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_unique<TodayScreen>(kScreen);
    ASSERT_TRUE(screen_->Create(false));
  }

  // Writes a plug-in entry of the test item; height 0 leaves the item's default.
  static void AddItem(const std::wstring& name, DWORD order, DWORD height = 0,
                      const std::wstring& dll = TestItemDll()) {
    WriteEntry(name, dll, kPluginItemType, 1, order);
    if (height) WriteDword(HKEY_LOCAL_MACHINE, EntryPath(name).c_str(), kTestHeightValue, height);
  }

  // Entries must be written before this call, which reads them; the result holds one message for
  // each entry that failed.
  std::vector<std::wstring> Start() { return screen_->Start(ReadItemEntries()); }

  // Where the item's window is, in the screen's client coordinates.
  RECT Placement(const std::wstring& name) const {
    const HostedItem* item = screen_->FindItem(name);
    // A rectangle no layout expects, so a missing item fails the comparison instead of crashing
    // the test.
    if (!item) return {-1, -1, -1, -1};
    RECT r;
    GetWindowRect(item->window, &r);
    // Two points, because the RECT is converted as its top-left and bottom-right corners.
    MapWindowPoints(HWND_DESKTOP, screen_->window(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // Declared before the screen so that it is destroyed after it: the items go away while the
  // test's registry is still in place.
  RegistryScope registry_;
  std::unique_ptr<TodayScreen> screen_;
};

// B is written second but has Order 0, so it must come first in items(). "Off" is disabled and
// "Builtin" has another type; both name a working DLL, so only those values can keep them out.
// 0xDEADBEEF is what ItemReport gives for a value the item never wrote.
TEST_F(TodayScreenTest, LoadsEnabledPluginItemsOnceWithTheirRecordAndTheScreenAsParent) {
  AddItem(L"A", 1);
  WriteDword(HKEY_LOCAL_MACHINE, EntryPath(L"A").c_str(), L"Options", 1);
  AddItem(L"B", 0, 0, PlainItemDll());
  WriteEntry(L"Off", TestItemDll(), kPluginItemType, 0, 2);
  WriteEntry(L"Builtin", TestItemDll(), 1, 1, 3);

  EXPECT_TRUE(Start().empty());
  ASSERT_EQ(screen_->items().size(), 2u);
  EXPECT_STREQ(screen_->items()[0]->record.szName, L"B");
  EXPECT_STREQ(screen_->items()[1]->record.szName, L"A");
  EXPECT_EQ(ItemReport(L"Off", L"Inits"), 0xDEADBEEFu);
  EXPECT_EQ(ItemReport(L"Builtin", L"Inits"), 0xDEADBEEFu);

  const struct {
    const wchar_t* name;
    DWORD order, options;
    std::wstring dll;
  } loaded[] = {{L"A", 1, 1, TestItemDll()}, {L"B", 0, 0, PlainItemDll()}};
  for (const auto& e : loaded) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(e.name)));
    EXPECT_EQ(ItemReport(e.name, L"Inits"), 1u);
    EXPECT_EQ(ItemReport(e.name, L"SeenType"), kPluginItemType);
    EXPECT_EQ(ItemReport(e.name, L"SeenOrder"), e.order);
    EXPECT_EQ(ItemReport(e.name, L"SeenCyp"), 0u);
    EXPECT_EQ(ItemReport(e.name, L"SeenEnabled"), 1u);
    EXPECT_EQ(ItemReport(e.name, L"SeenOptions"), e.options);
    EXPECT_EQ(ItemReport(e.name, L"SeenOwnModule"), 1u);
    EXPECT_EQ(ItemReport(e.name, L"SeenParentIsScreen"), 1u);
    DWORD type;
    std::string bytes;
    ASSERT_TRUE(ReadRaw(HKEY_CURRENT_USER,
                        (std::wstring(kTestItemReportPath) + L"\\" + e.name).c_str(), L"SeenDll",
                        &type, &bytes));
    // The item stored the path with its terminating null, so the string can be built from the
    // pointer alone.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data())), e.dll);

    const HostedItem* item = screen_->FindItem(e.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(GetParent(item->window), screen_->window());
    EXPECT_EQ(item->record.hwndCustom, item->window);
    EXPECT_EQ(item->record.hinstDLL, item->module);
    // The first poll came with the same record.
    EXPECT_EQ(ItemReport(e.name, L"Queries"), 1u);
    EXPECT_EQ(ItemReport(e.name, L"ForeignRecords", 0), 0u);
  }
}

// Written in the order 7, 0, 5, so neither writing order nor name order gives the expected stack.
// The rows end 30, 80 and 120 below the header.
TEST_F(TodayScreenTest, StacksItemsByOrderUnderTheHeaderAtTheirReportedHeights) {
  AddItem(L"third", 7);  // the item's own 40
  AddItem(L"first", 0, 30);
  AddItem(L"second", 5, 50);
  ASSERT_TRUE(Start().empty());
  const int h = kHeaderHeight;
  EXPECT_EQ(Placement(L"first"), (RECT{0, h, 240, h + 30}));
  EXPECT_EQ(Placement(L"second"), (RECT{0, h + 30, 240, h + 80}));
  EXPECT_EQ(Placement(L"third"), (RECT{0, h + 80, 240, h + 120}));
}

// The first Poll finds both heights unchanged and returns false. Raising "first" from 30 to 64
// makes the second return true and moves "second" down by 34, though its own height stays 50.
// "second" has then been queried three times: once in Start and once in each Poll.
TEST_F(TodayScreenTest, LaysOutAgainOnlyWhenAnItemAnswersThatItChanged) {
  AddItem(L"first", 0, 30);
  AddItem(L"second", 1, 50);
  ASSERT_TRUE(Start().empty());
  const int h = kHeaderHeight;

  EXPECT_FALSE(screen_->Poll());
  EXPECT_EQ(Placement(L"second"), (RECT{0, h + 30, 240, h + 80}));

  WriteDword(HKEY_LOCAL_MACHINE, EntryPath(L"first").c_str(), kTestHeightValue, 64);
  EXPECT_TRUE(screen_->Poll());
  EXPECT_EQ(Placement(L"first"), (RECT{0, h, 240, h + 64}));
  EXPECT_EQ(Placement(L"second"), (RECT{0, h + 64, 240, h + 114}));
  EXPECT_EQ(ItemReport(L"second", L"Queries"), 3u);
  EXPECT_EQ(ItemReport(L"second", L"ForeignRecords", 0), 0u);
}

TEST_F(TodayScreenTest, PollsOnItsTimer) {
  AddItem(L"first", 0, 30);
  ASSERT_TRUE(Start().empty());
  WriteDword(HKEY_LOCAL_MACHINE, EntryPath(L"first").c_str(), kTestHeightValue, 12);
  // Sending the message directly runs the handler at once, without waiting for the interval. That
  // alone would pass with no timer running, so KillTimer below, which succeeds only on an existing
  // timer, proves that Start or Create set one.
  SendMessageW(screen_->window(), WM_TIMER, kPollTimerId, 0);
  EXPECT_EQ(Placement(L"first"), (RECT{0, kHeaderHeight, 240, kHeaderHeight + 12}));
  EXPECT_TRUE(KillTimer(screen_->window(), kPollTimerId)) << "no poll timer was set";
}

// The three bad entries come first by Order, so "Good" directly under the header shows that a
// failed entry neither stops the loading nor takes up a row.
TEST_F(TodayScreenTest, ReportsFailingEntriesByNameAndLoadsTheRest) {
  AddItem(L"Missing", 0, 0, BesideTest(L"no_such_item.dll"));
  AddItem(L"NoEntry", 1, 0, NoEntryDll());
  AddItem(L"NoDll", 2, 0, L"");
  AddItem(L"Good", 3);
  const std::vector<std::wstring> failures = Start();
  ASSERT_EQ(failures.size(), 3u) << testing::PrintToString(failures);
  const std::wstring expected[][2] = {{L"item 'Missing': ", L"no such DLL"},
                                      {L"item 'NoEntry': ", L"ordinal 240"},
                                      {L"item 'NoDll': ", L"no DLL value"}};
  for (size_t i = 0; i < 3; ++i) {
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(failures[i].rfind(expected[i][0], 0), 0u) << testing::PrintToString(failures[i]);
    EXPECT_NE(failures[i].find(expected[i][1]), std::wstring::npos)
        << testing::PrintToString(failures[i]);
  }
  ASSERT_EQ(screen_->items().size(), 1u);
  EXPECT_EQ(Placement(L"Good"), (RECT{0, kHeaderHeight, 240, kHeaderHeight + 40}));
}

TEST_F(TodayScreenTest, TapSendsButtonDownAndUpAtTheItemsCentre) {
  AddItem(L"A", 0, 30);
  AddItem(L"B", 1);
  ASSERT_TRUE(Start().empty());
  EXPECT_TRUE(screen_->Tap(L"B"));
  EXPECT_EQ(ItemReport(L"B", L"Downs"), 1u);
  EXPECT_EQ(ItemReport(L"B", L"Taps"), 1u);
  // The point is in the item's own client coordinates: B is 240 by 40, so its centre is (120, 20)
  // wherever the row stands on the screen.
  EXPECT_EQ(ItemReport(L"B", L"TapPoint"), static_cast<DWORD>(MAKELPARAM(120, 20)));
  EXPECT_EQ(ItemReport(L"A", L"Taps"), 0xDEADBEEFu);
  EXPECT_FALSE(screen_->Tap(L"Nobody"));
}

// Both entries use the same DLL, and Windows keeps it loaded until each load has been released, so
// a single missed release leaves the handle non-null. GetModuleHandleW takes no reference itself
// and cannot disturb the result.
TEST_F(TodayScreenTest, ReleasesItemWindowsAndDllsWithTheScreen) {
  AddItem(L"A", 0);
  AddItem(L"B", 1);
  ASSERT_TRUE(Start().empty());
  const HWND a = screen_->FindItem(L"A")->window;
  EXPECT_NE(GetModuleHandleW(L"host_test_item.dll"), nullptr);
  screen_.reset();
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(GetModuleHandleW(L"host_test_item.dll"), nullptr);
}

TEST_F(TodayScreenTest, AnswersADarkTextColourThatReadsOnTheWatermark) {
  const auto colour =
      static_cast<COLORREF>(SendMessageW(screen_->window(), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
  EXPECT_EQ(colour, kThemeTextColour);
  // The top, middle and bottom rows, since the ground darkens down the screen.
  for (int y : {0, 160, 319}) {
    const COLORREF ground = WatermarkColour(1, y, kScreen.cy);
    EXPECT_GE(ChannelDistance(PixelOf(colour), PixelOf(ground)), 0x90) << "at row " << y;
  }
}

// The child stands at y 100, so bitmap pixel (10, 5) must get the colour of screen pixel (10,
// 105). The second case asks for a part of the item only, and the magenta fill shows any pixel
// drawn outside it.
TEST_F(TodayScreenTest, DrawsTheWatermarkUnderAnItemWhereTheItemSitsOnTheScreen) {
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 100, 240, 40,
                               screen_->window(), nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  const struct { RECT rc; } cases[] = {{{0, 0, 240, 40}}, {{10, 5, 50, 25}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rc));
    Dib dib(240, 40, 0xFF00FF);
    TODAYDRAWWATERMARKINFO info = {dib.dc(), c.rc, child};
    EXPECT_NE(
        SendMessageW(screen_->window(), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&info)),
        0);
    int wrong = 0;
    POINT first = {-1, -1};
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 240; ++x) {
        const POINT p = {x, y};
        // PtInRect leaves out the right and bottom edges, as GDI fills do.
        const uint32_t expected =
            PtInRect(&c.rc, p) ? Rgb(WatermarkColour(x, y + 100, kScreen.cy)) : 0xFF00FF;
        if (dib.At(x, y) != expected && wrong++ == 0) first = p;
      }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first.x << "," << first.y;
  }
  DestroyWindow(child);
  EXPECT_EQ(SendMessageW(screen_->window(), TODAYM_DRAWWATERMARK, 0, 0), 0);
}

// Magenta marks whatever was left unpainted. The header's last row is a rule, so the text count
// stops above it; the rule must be one colour across and differ from the watermark.
TEST_F(TodayScreenTest, PaintsTheWatermarkAndABoldDateLine) {
  Dib dib(kScreen.cx, kScreen.cy, 0xFF00FF);
  screen_->PaintContent(dib.dc());
  int wrong = 0;
  for (int y = kHeaderHeight; y < kScreen.cy - kSoftKeyHeight; ++y)
    for (int x = 0; x < kScreen.cx; ++x)
      wrong += dib.At(x, y) != Rgb(WatermarkColour(x, y, kScreen.cy));
  EXPECT_EQ(wrong, 0) << "pixels below the header that are not the watermark";

  int text = 0;
  for (int y = 0; y < kHeaderHeight - 1; ++y)
    for (int x = 0; x < kScreen.cx; ++x) text += dib.At(x, y) == Rgb(kThemeTextColour);
  EXPECT_GT(text, 100) << "text-coloured pixels of the date";
  for (int x = 0; x < kScreen.cx; ++x)
    EXPECT_EQ(dib.At(x, kHeaderHeight - 1), dib.At(0, kHeaderHeight - 1)) << "the rule at x " << x;
  EXPECT_NE(dib.At(0, kHeaderHeight - 1), Rgb(WatermarkColour(0, kHeaderHeight - 1, kScreen.cy)));

  // The soft-key bar: its own colour, with white text at its right.
  int white = 0, whiteOnTheLeft = 0;
  for (int y = kScreen.cy - kSoftKeyHeight; y < kScreen.cy; ++y)
    for (int x = 0; x < kScreen.cx; ++x) {
      const bool isWhite = dib.At(x, y) == Rgb(RGB(0xFF, 0xFF, 0xFF));
      white += isWhite;
      whiteOnTheLeft += isWhite && x < kScreen.cx / 2;
    }
  EXPECT_GT(white, 20) << "the \"Settings\" label";
  EXPECT_EQ(whiteOnTheLeft, 0);
}

// The weekday is set to match the date, and the explicit locale keeps the expected text
// independent of the machine's language.
TEST(TodayScreenPartsTest, DateLineUsesTheLongDateFormat) {
  SYSTEMTIME date = {};
  date.wYear = 2026;
  date.wMonth = 12;
  date.wDay = 22;
  date.wDayOfWeek = 2;
  EXPECT_EQ(
      LongDateText(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), date),
      L"Tuesday, December 22, 2026");
}

// Width 200 and top 24 are passed in. A height of 0 gives an empty row at 34 that moves nothing,
// and -3 counts as 0, so the next row still starts at 24.
TEST(TodayScreenPartsTest, StackItemsPlacesFullWidthRowsOneUnderAnother) {
  const struct {
    std::vector<int> heights;
    std::vector<RECT> rects;
  } cases[] = {
      {{}, {}},
      {{40}, {{0, 24, 200, 64}}},
      {{10, 0, 5}, {{0, 24, 200, 34}, {0, 34, 200, 34}, {0, 34, 200, 39}}},
      {{-3, 7}, {{0, 24, 200, 24}, {0, 24, 200, 31}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StackItems(200, 24, c.heights), c.rects) << testing::PrintToString(c.heights);
  }
}

TEST(TodayScreenPartsTest, WatermarkIsAPaleVerticalGradientWithAFaintLattice) {
  // Lighter at the top than at the bottom, and never far from its row's colour.
  const COLORREF top = WatermarkColour(1, 0, 320), bottom = WatermarkColour(1, 319, 320);
  EXPECT_GT(GetRValue(top) + GetGValue(top) + GetBValue(top),
            GetRValue(bottom) + GetGValue(bottom) + GetBValue(bottom));
  for (int y = 0; y < 320; y += 7) {
    // The row's largest pixel value stands for its ground colour. Pixels that differ from it are
    // the lattice: at least 1 and at most 59 of the 240, each no more than 12 away.
    uint32_t lightest = 0;
    for (int x = 0; x < 240; ++x)
      lightest = std::max(lightest, PixelOf(WatermarkColour(x, y, 320)));
    int lattice = 0;
    for (int x = 0; x < 240; ++x) {
      const int d = ChannelDistance(PixelOf(WatermarkColour(x, y, 320)), lightest);
      EXPECT_LE(d, 12) << x << "," << y;
      lattice += d > 0;
    }
    EXPECT_GT(lattice, 0) << "row " << y;
    EXPECT_LT(lattice, 60) << "row " << y;
  }
}

}  // namespace
