// The host runs an item's options dialog as the device's Settings do, then loads the
// items anew: the real plug-in, its dialog driven from a second thread as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "host/host_fixture.h"
#include "host/test_item.h"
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

  // Runs the item's options dialog while person(dialog) acts in it from a second thread
  // once it is shown; fails the test when the dialog does not appear or RunOptions fails.
  void RunOptionsAs(const std::wstring& name, const std::function<void(HWND dialog)>& person) {
    std::atomic<bool> shown{false}, returned{false};
    const HWND screen = screen_->window();
    const DWORD thread = GetCurrentThreadId();
    std::thread driver([&] {
      HWND dialog = nullptr;
      for (int i = 0; i < 500 && !dialog && !returned; ++i) {
        dialog = FindShownDialog(thread, screen);
        if (!dialog) Sleep(10);
      }
      if (!dialog) {
        // No dialog to act in: end the modal loop, so that the test fails now
        // instead of waiting for ctest's time-out.
        if (!returned) PostThreadMessageW(thread, WM_QUIT, 0, 0);
        return;
      }
      shown = true;
      person(dialog);
    });
    std::wstring error;
    const bool ran = screen_->RunOptions(name, &error);
    returned = true;
    driver.join();
    ASSERT_TRUE(ran) << testing::PrintToString(error);
    ASSERT_TRUE(shown) << "the options dialog did not appear";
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
  const HWND screen = screen_->window();
  RunOptionsAs(L"Tickerlet", [&](HWND dialog) {
    RECT owner, covered;
    GetWindowRect(screen, &owner);
    GetWindowRect(dialog, &covered);
    EXPECT_TRUE(EqualRect(&owner, &covered)) << "the dialog covers the host's screen";
    HWND fontList = VisiblePageControl(dialog, 1140);
    EXPECT_TRUE(fontList);
    SendMessageW(fontList, CB_SETCURSEL, 7, 0);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  if (HasFatalFailure()) return;

  item = screen_->FindItem(L"Tickerlet");
  EXPECT_NE(item->window, before) << "the item window is created anew";
  EXPECT_FALSE(IsWindow(before));
  EXPECT_EQ(item->height, 28) << "font size 12: (12 + 2) x 2";
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(ReadRaw(HKEY_CURRENT_USER, L"Software\\Morvek\\Tickerlet", L"Size", &type, &bytes));
  EXPECT_EQ(bytes, std::string("\x07\0\0\0", 4));
}

// The caption of a message box the dialog shows; waits for one to be shown.
HWND WaitForMessageBox(DWORD thread, HWND dialog, const wchar_t* caption) {
  for (int i = 0; i < 500; ++i) {
    const HWND box = FindShownDialog(thread, dialog);
    wchar_t text[64] = {};
    if (box) GetWindowTextW(box, text, 64);
    if (box && std::wstring(text) == caption) return box;
    Sleep(10);
  }
  return nullptr;
}

// The About page's Uninstall button, answered as a person would: OK deletes the settings
// and the item's entries wherever the host reads them, and when the dialog ends the item
// leaves the screen, so that nothing loads its settings again (which would create the
// key anew); Cancel keeps everything. Another item stays either way.
TEST_F(HostOptionsTest, UninstallTakesTheItemOffTheScreenAndNothingCreatesItsSettingsAgain) {
  const wchar_t* const settingsKey = L"Software\\Morvek\\Tickerlet";
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "answered OK" : "answered Cancel");
    screen_.reset();
    WriteEntry(L"Tickerlet", BesideTest(L"tickerlet.dll"), 4, 1, 0, HKEY_CURRENT_USER);  // --register
    WriteEntry(L"Tickerlet", BesideTest(L"tickerlet.dll"), 4, 1, 0, HKEY_LOCAL_MACHINE);  // --all-users
    WriteEntry(kTestItemName, TestItemDll(), 4, 1, 1, HKEY_CURRENT_USER);
    WriteDword(HKEY_CURRENT_USER, settingsKey, L"Size", 2);  // no slot to fetch
    screen_ = std::make_unique<TodayScreen>(kScreen);
    ASSERT_TRUE(screen_->Create(false));
    ASSERT_TRUE(screen_->Start(ReadItemEntries()).empty());
    ASSERT_EQ(screen_->items().size(), 2u);
    const DWORD otherInits = ItemReport(kTestItemName, L"Inits");

    const DWORD thread = GetCurrentThreadId();
    bool asked = false, informed = false;
    RunOptionsAs(L"Tickerlet", [&](HWND dialog) {
      const HWND button = VisiblePageControl(dialog, 1002);
      ASSERT_TRUE(button) << "the About page shows the Uninstall button";
      // Posted: the click's message boxes are modal on the dialog's thread.
      PostMessageW(button, BM_CLICK, 0, 0);
      const HWND question = WaitForMessageBox(thread, dialog, L"Uninstall");
      asked = question != nullptr;
      if (!question) return PostMessageW(dialog, WM_CLOSE, 0, 0), void();
      PostMessageW(question, WM_COMMAND, answer, 0);
      if (answer != IDOK) return;
      const HWND info = WaitForMessageBox(thread, dialog, L"Info");
      informed = info != nullptr;
      if (info) PostMessageW(info, WM_COMMAND, IDOK, 0);
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(asked);
    EXPECT_EQ(informed, answer == IDOK);

    const bool kept = answer != IDOK;
    EXPECT_EQ(screen_->FindItem(L"Tickerlet") != nullptr, kept) << "on the screen after the dialog";
    ASSERT_TRUE(screen_->FindItem(kTestItemName));
    EXPECT_EQ(ItemReport(kTestItemName, L"Inits"), otherInits + 1) << "the other item is loaded anew";
    EXPECT_EQ(screen_->items().size(), kept ? 2u : 1u);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, EntryPath(L"Tickerlet").c_str()), kept);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, EntryPath(L"Tickerlet").c_str()), kept);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, EntryPath(kTestItemName).c_str()));
    // The screen goes on: polls and a tap bring nothing back.
    screen_->Poll();
    EXPECT_EQ(screen_->Tap(L"Tickerlet"), kept);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, settingsKey), kept) << "the settings key";
    if (kept) {
      EXPECT_NE(ValueNames(HKEY_CURRENT_USER, settingsKey).find(L"Size"), std::wstring::npos);
    }
  }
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
