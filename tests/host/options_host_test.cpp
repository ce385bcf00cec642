// The host runs an item's options dialog as the device's Settings do, then loads the
// items anew: the real plug-in, its dialog driven from a second thread as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/host_fixture.h"
#include "support/registry_scope.h"
#include "today_screen.h"

namespace {

constexpr SIZE kScreen = {240, 320};

// The visible page's control of this number, under the dialog.
HWND VisiblePageControl(HWND dialog, int id) {
  struct Search {
    int id;
    HWND found;
  } search = {id, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        if (GetDlgCtrlID(child) == s->id && IsWindowVisible(GetParent(child))) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class HostOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_unique<TodayScreen>(kScreen);
    ASSERT_TRUE(screen_->Create(false));
    WriteEntry(L"Tickerlet", BesideTest(L"tickerlet.dll"), 4, 1, 0);
    ASSERT_TRUE(screen_->Start(ReadItemEntries()).empty());
  }
  RegistryScope registry_;
  std::unique_ptr<TodayScreen> screen_;
};

TEST_F(HostOptionsTest, ADialogEndedWithOkReloadsTheItemAtItsNewHeight) {
  const HostedItem* item = screen_->FindItem(L"Tickerlet");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->height, 14) << "font size 5, two empty lines";
  const HWND before = item->window;

  // A person picks font size "12" on the first page and presses OK.
  std::atomic<bool> shown{false}, returned{false};
  const HWND screen = screen_->window();
  const DWORD thread = GetCurrentThreadId();
  std::thread person([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && !dialog && !returned; ++i) {
      dialog = FindShownDialog(thread, screen);
      if (!dialog) Sleep(10);
    }
    if (!dialog) {
      // No dialog to press OK in: end the modal loop, so that the test fails now
      // instead of waiting for ctest's time-out.
      if (!returned) PostThreadMessageW(thread, WM_QUIT, 0, 0);
      return;
    }
    shown = true;
    RECT owner, covered;
    GetWindowRect(screen, &owner);
    GetWindowRect(dialog, &covered);
    EXPECT_TRUE(EqualRect(&owner, &covered)) << "the dialog covers the host's screen";
    HWND fontList = VisiblePageControl(dialog, 1140);
    EXPECT_TRUE(fontList);
    SendMessageW(fontList, CB_SETCURSEL, 7, 0);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  std::wstring error;
  const bool ran = screen_->RunOptions(L"Tickerlet", &error);
  returned = true;
  person.join();
  ASSERT_TRUE(ran) << testing::PrintToString(error);
  ASSERT_TRUE(shown) << "the options dialog did not appear";

  item = screen_->FindItem(L"Tickerlet");
  EXPECT_NE(item->window, before) << "the item window is created anew";
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(item->height, 28) << "font size 12: (12 + 2) x 2";
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(ReadRaw(HKEY_CURRENT_USER, L"Software\\Morvek\\Tickerlet", L"Size", &type, &bytes));
  EXPECT_EQ(bytes, std::string("\x07\0\0\0", 4));
}

TEST_F(HostOptionsTest, AnItemWithoutAnOptionsDialogIsRefused) {
  WriteEntry(L"Plain", PlainItemDll(), 4, 1, 1);
  ASSERT_TRUE(screen_->Start(ReadItemEntries()).empty());
  std::wstring error;
  EXPECT_FALSE(screen_->RunOptions(L"Plain", &error));
  EXPECT_NE(error.find(L"no options dialog"), std::wstring::npos);
  EXPECT_FALSE(screen_->RunOptions(L"Nobody", &error));
  EXPECT_NE(error.find(L"no item named"), std::wstring::npos);
}

}  // namespace
