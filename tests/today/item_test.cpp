// The item window: DLL entry, creation, the one-time height query and the routing of
// the host's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <string>

#include "model/text.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"
#include "support/test_host.h"
#include "today/item.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Morvek\\Tickerlet";

// Members are built before SetUp runs, so the scratch registry is in place before any item loads
// settings, and they go only after TearDown, so the host window outlives the item that is its
// child.
class ItemWindowTest : public PluginStateTest {
 protected:
  void SetUp() override {
    PluginStateTest::SetUp();
    AttachPluginToThisModule();
  }
  void TearDown() override {
    // The item goes while its parent still exists and before the reset, so its procedure does not
    // run on state that has already been put back.
    if (item_) DestroyWindow(item_);
    PluginStateTest::TearDown();
  }
  HWND Create() {
    // A case may call this more than once. Each call gives a new window that reads the settings
    // afresh and will again answer one height query.
    if (item_) DestroyWindow(item_);
    TODAYLISTITEM record = {};
    item_ = InitializeCustomItem(&record, host_.window());
    return item_;
  }
  // Sends the height query as the host would. cypBefore is a marker: when 999 comes back, the item
  // left the record's height alone, which is how a refused query differs from a reported height.
  DWORD Query(LRESULT* result, DWORD cypBefore = 999) {
    TODAYLISTITEM record = {};
    record.cyp = cypBefore;
    *result = SendMessageW(item_, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&record), 0);
    return record.cyp;
  }

  RegistryScope registry_;
  TestHostWindow host_;
  HWND item_ = nullptr;
};

TEST_F(ItemWindowTest, CreatesAChildOfTheHostNamedByStringOne) {
  ASSERT_TRUE(Create());
  wchar_t text[32] = {};
  GetClassNameW(item_, text, 32);
  EXPECT_STREQ(text, L"Tickerlet");
  GetWindowTextW(item_, text, 32);
  EXPECT_STREQ(text, L"Tickerlet");
  EXPECT_EQ(GetParent(item_), host_.window());
  // Masks out the other style bits, so both flags must be set but further styles do not fail the
  // check.
  EXPECT_EQ(GetWindowLongW(item_, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
  RECT r;
  GetWindowRect(item_, &r);
  // The item starts 240 wide whatever the screen, and with no height, which the host learns only
  // from the later query.
  EXPECT_EQ(r.right - r.left, 240);
  EXPECT_EQ(r.bottom - r.top, 0);
  EXPECT_EQ(g.screenWidth, GetSystemMetrics(SM_CXSCREEN));
  // The settings were loaded: the key exists now.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));

  // The class is looked up under this executable's module, because SetUp attached the copy of the
  // plug-in linked in here and not the DLL.
  WNDCLASSW wc;
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), L"Tickerlet", &wc));
  EXPECT_EQ(wc.lpfnWndProc, ItemWndProc);
  EXPECT_EQ(wc.style, 0u);
  EXPECT_EQ(wc.hbrBackground, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(wc.hCursor, nullptr);
}

TEST_F(ItemWindowTest, ReportsItsHeightOncePerCreation) {
  // Must be written before Create, since the item reads its settings while it is being created.
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"Size", 4);  // 9 pixels
  ASSERT_TRUE(Create());
  LRESULT result;
  EXPECT_EQ(Query(&result), 22u) << "every slot empty: two lines of 11";
  EXPECT_EQ(result, 1);
  // KillTimer succeeds only if the timer exists, so this both proves that the first query started
  // it and removes it. The same call after the second query can then fail only if no new timer was
  // started.
  EXPECT_TRUE(KillTimer(item_, 1)) << "the first query starts the one-minute timer";
  EXPECT_EQ(Query(&result), 999u);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(KillTimer(item_, 1)) << "later queries start no timer";

  // The worked grid: a stock, an index, three rates, then an index on a second row.
  const int rows[] = {1, 4, 18, 18, 18, 10};
  // Value names count from one while slots count from zero: slot 0 is Key1 and slot 5 is Key6. The
  // running item does not see them until the next Create.
  for (int slot = 0; slot < 6; ++slot)
    WriteDword(HKEY_CURRENT_USER, kSettingsKey, (L"Key" + std::to_wstring(slot + 1)).c_str(), rows[slot]);
  ASSERT_TRUE(Create());
  // The height on the screen the item was made on: on a device's 240 pixels the worked
  // grid takes two grid rows of three lines, on the null driver's 1024 one of two.
  // snapshot_test.sh runs this case again in a 240-pixel virtual desktop.
  if (const char* expected = std::getenv("TICKERLET_EXPECT_SCREEN_WIDTH")) {
    EXPECT_EQ(g.screenWidth, std::atoi(expected));
  }
  // With lines of 11 pixels, two grid rows of three lines make 66, and one grid row makes 33.
  const struct {
    int32_t width;
    DWORD height;
  } kHeights[] = {{240, 66}, {1024, 33}};
  const auto* expected = std::find_if(std::begin(kHeights), std::end(kHeights),
                                      [](const auto& h) { return h.width == g.screenWidth; });
  // Stops the case here on an unlisted screen width, because expected is dereferenced next.
  ASSERT_NE(expected, std::end(kHeights)) << "no expected height for a screen " << g.screenWidth << " wide";
  EXPECT_EQ(Query(&result), expected->height) << "on a screen " << g.screenWidth << " wide";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Query(&result), 999u);
}

TEST_F(ItemWindowTest, RoutesTheHostsMessages) {
  ASSERT_TRUE(Create());
  HDC dc = GetDC(item_);
  // The 9 for WM_GETTEXTLENGTH is the length of "Tickerlet", the window's title. WM_DESTROY is
  // merely sent as a message here, which does not destroy a window by itself, so the cases after
  // it still have a live item.
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    LRESULT expected;
  } cases[] = {
      {"WM_DESTROY", WM_DESTROY, 0, 0},
      {"WM_PAINT", WM_PAINT, 0, 0},
      {"WM_ERASEBKGND", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 1},
      {"WM_TIMER", WM_TIMER, 7, 1},
      {"WM_TODAYCUSTOM_CLEARCACHE", WM_TODAYCUSTOM_CLEARCACHE, 0, 0},
      {"WM_LBUTTONUP", WM_LBUTTONUP, 0, 0},
      {"WM_GETTEXTLENGTH (default procedure)", WM_GETTEXTLENGTH, 0, 9},
      {"WM_QUERYENDSESSION (default procedure)", WM_QUERYENDSESSION, 0, TRUE},
  };
  for (const auto& c : cases) {
    host_.ClearRecords();
    EXPECT_EQ(SendMessageW(item_, c.message, c.wParam, 0), c.expected) << c.name;
  }
  EXPECT_TRUE(IsWindow(item_)) << "WM_DESTROY from the host changes nothing";
  ReleaseDC(item_, dc);
}

TEST_F(ItemWindowTest, AsksTheHostForItsBackground) {
  ASSERT_TRUE(Create());
  // The offset of 30 from the host's top shows that the rectangle passed on is in the item's own
  // coordinates: its top must still be 0, and its bottom 44.
  SetWindowPos(item_, nullptr, 0, 30, 240, 44, SWP_NOZORDER);
  HDC dc = GetDC(item_);
  host_.ClearRecords();
  EXPECT_EQ(SendMessageW(item_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  // Fatal on a mismatch, since back() on an empty record list would be undefined.
  ASSERT_EQ(host_.Count(TODAYM_DRAWWATERMARK), 1);
  const HostRecord& r = host_.records().back();
  EXPECT_EQ(r.wParam, 0u);
  EXPECT_EQ(r.watermark.hdc, dc);
  EXPECT_EQ(r.watermark.hwnd, item_);
  EXPECT_EQ(r.watermark.rc.left, 0);
  EXPECT_EQ(r.watermark.rc.top, 0);
  EXPECT_EQ(r.watermark.rc.right, 240);
  EXPECT_EQ(r.watermark.rc.bottom, 44);
  ReleaseDC(item_, dc);
}

TEST_F(ItemWindowTest, ATapSavesTheQuotesAndRepaints) {
  ASSERT_TRUE(Create());
  // The item is created with no height, and a window without area gets no paint message, so it
  // needs a size before the repaint can be counted.
  SetWindowPos(item_, nullptr, 0, 0, 240, 22, SWP_NOZORDER);
  SetField(g.slots[2].value, u"118.25");
  // Clears what creation stored, so the values found afterwards can only come from the tap.
  RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  host_.ClearRecords();
  SendMessageW(item_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // Every slot shows nothing, so nothing is fetched; the quotes are saved all the same.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kSettingsKey),
            L"Diff0 Diff1 Diff2 Diff3 Diff4 Diff5 Diff6 Diff7 Diff8 Diff9 "
            L"Value0 Value1 Value2 Value3 Value4 Value5 Value6 Value7 Value8 Value9");
  DWORD type;
  std::string bytes;
  ASSERT_TRUE(ReadRaw(HKEY_CURRENT_USER, kSettingsKey, L"Value2", &type, &bytes));
  // Six characters and the terminator at two bytes each make 14. The length is given outright
  // because the UTF-16 bytes contain zeros.
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(u"118.25"), 14));
  // No message loop runs between the tap and this check, so a repaint left pending would count as
  // 0.
  EXPECT_EQ(host_.Count(TODAYM_DRAWWATERMARK), 1) << "background repainted before the handler returns";
  EXPECT_EQ(host_.Count(TODAYM_GETCOLOR), 1) << "texts repainted before the handler returns";
}

// The host's refresh report: the counts over the slots that show a quote, and, where the
// host passes the record, what each one's last attempt came to, in slot order.
TEST_F(ItemWindowTest, AnswersTheRefreshReportForTheSlotsShown) {
  ASSERT_TRUE(Create());
  const struct {
    int32_t row;
    RefreshOutcome outcome;
    DWORD error;
    bool stale;
  } slots[] = {
      {4, Renewed, 0, false},
      {0, DownloadFailed, 99, true},  // not shown: left out
      {18, DownloadFailed, 12007, true},
      {2, RenewedNotNumber, 0, false},
      {45, CutNotNumber, 0, true},
  };
  // The slots past these five keep row 0 and are not shown, which leaves four in the report.
  for (int slot = 0; slot < 5; ++slot) {
    g.sourceIndex[slot] = slots[slot].row;
    g.slotOutcome[slot] = slots[slot].outcome;
    g.slotError[slot] = slots[slot].error;
    g.slotStale[slot] = slots[slot].stale;
  }
  const UINT message = RegisterWindowMessageW(kRefreshReportMessageName);
  ASSERT_NE(message, 0u);
  // The low word is 2, and the high word is 4, the number of slots shown.
  EXPECT_EQ(SendMessageW(item_, message, 0, 0), MAKELRESULT(2, 4)) << "no record: the counts alone";

  TODAYREFRESHREPORT detail;
  // The fill makes untouched entries recognisable. cbSize and slotCount are set after it, so that
  // the size is valid and a count of 4 must come from the item.
  std::memset(&detail, 0xAB, sizeof detail);
  detail.cbSize = sizeof detail;
  detail.slotCount = 0;
  EXPECT_EQ(SendMessageW(item_, message, 0, reinterpret_cast<LPARAM>(&detail)), MAKELRESULT(2, 4));
  ASSERT_EQ(detail.slotCount, 4u);
  // Entries are packed without a gap for the hidden slot 1: entry 1 describes slot 2, with error
  // 12007.
  const int shown[] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(detail.outcome[i], slots[shown[i]].outcome) << "entry " << i;
    EXPECT_EQ(detail.error[i], slots[shown[i]].error) << "entry " << i;
  }
  EXPECT_EQ(detail.outcome[4], 0xAB) << "nothing past the slots shown";

  // A record shorter than the item knows is not written.
  std::memset(&detail, 0, sizeof detail);
  detail.cbSize = sizeof detail - 1;
  EXPECT_EQ(SendMessageW(item_, message, 0, reinterpret_cast<LPARAM>(&detail)), MAKELRESULT(2, 4));
  EXPECT_EQ(detail.slotCount, 0u);
  EXPECT_EQ(detail.outcome[0], 0);
}

TEST_F(PluginStateTest, AttachReplacesAClassLeftRegisteredAndDetachRemovesIt) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  // An earlier case in this process may have left the class registered, and registering the stale
  // one below would then fail as a duplicate.
  UnregisterClassW(L"Tickerlet", self);
  WNDCLASSW stale = {};
  stale.lpfnWndProc = DefWindowProcW;
  stale.hInstance = self;
  stale.lpszClassName = L"Tickerlet";
  ASSERT_TRUE(RegisterClassW(&stale));

  EXPECT_TRUE(DllMain(self, DLL_PROCESS_ATTACH, nullptr));
  WNDCLASSW wc;
  ASSERT_TRUE(GetClassInfoW(self, L"Tickerlet", &wc));
  EXPECT_EQ(wc.lpfnWndProc, ItemWndProc);
  EXPECT_EQ(g.moduleInstance, self);
  EXPECT_STREQ(ProductName(), L"Tickerlet");

  // Thread notices must leave both the class and the recorded instance as they were.
  EXPECT_TRUE(DllMain(self, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllMain(self, DLL_THREAD_DETACH, nullptr));
  EXPECT_TRUE(GetClassInfoW(self, L"Tickerlet", &wc));
  EXPECT_EQ(g.moduleInstance, self);

  EXPECT_TRUE(DllMain(self, DLL_PROCESS_DETACH, nullptr));
  EXPECT_FALSE(GetClassInfoW(self, L"Tickerlet", &wc));
  EXPECT_EQ(g.moduleInstance, nullptr);
}

// Needs no fixture: the loaded DLL has its own module handle, and its class is registered apart
// from this executable's.
TEST(PluginDllTest, ExportsOrdinal240AndOwnsItsClassWhileLoaded) {
  HMODULE dll = LoadLibraryW(L"tickerlet.dll");
  ASSERT_TRUE(dll) << GetLastError();
  EXPECT_TRUE(GetProcAddress(dll, MAKEINTRESOURCEA(240)));
  EXPECT_FALSE(GetProcAddress(dll, "InitializeCustomItem")) << "exported by ordinal only";
  WNDCLASSW wc;
  EXPECT_TRUE(GetClassInfoW(dll, L"Tickerlet", &wc));
  const wchar_t* name = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself and returns the
  // length. Resource strings are counted and need not end in a zero, so the comparison below also
  // checks that one follows the ninth character.
  EXPECT_EQ(LoadStringW(dll, 1, reinterpret_cast<LPWSTR>(&name), 0), 9);
  EXPECT_STREQ(name, L"Tickerlet") << "string 1 ends in place";
  FreeLibrary(dll);
  EXPECT_FALSE(GetClassInfoW(dll, L"Tickerlet", &wc));
}

}  // namespace
