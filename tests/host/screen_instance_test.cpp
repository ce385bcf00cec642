// Tests of one Today screen per prefix: the claim on an instance, the names that keep
// instances apart, and requests of later runs carried over the pipe to a screen in this
// process (the test's own instance, so that parallel tests do not meet).
#include "screen_instance.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "host/host_fixture.h"
#include "support/registry_scope.h"
#include "today_screen.h"

namespace {

// An instance name of this test process alone.
std::wstring OwnInstance(const wchar_t* suffix) {
  return L"test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + suffix;
}

// Runs work on a second thread while this one dispatches messages, as a screen's thread
// does, until work is done.
void WhilePumping(const std::function<void()>& work) {
  HANDLE other = CreateThread(
      nullptr, 0,
      [](void* w) -> DWORD {
        (*static_cast<const std::function<void()>*>(w))();
        return 0;
      },
      const_cast<std::function<void()>*>(&work), 0, nullptr);
  ASSERT_TRUE(other);
  while (MsgWaitForMultipleObjects(1, &other, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  CloseHandle(other);
}

TEST(ScreenInstanceTest, OneClaimPerInstanceWhileItLasts) {
  const std::wstring a = OwnInstance(L"a"), b = OwnInstance(L"b");
  EXPECT_FALSE(ScreenRuns(a));
  {
    ScreenClaim first;
    ASSERT_TRUE(first.Claim(a));
    EXPECT_TRUE(ScreenRuns(a));
    EXPECT_FALSE(ScreenRuns(b)) << "another instance is apart";
    ScreenClaim second;
    EXPECT_FALSE(second.Claim(a)) << "a second screen of the instance";
    EXPECT_TRUE(second.Claim(b));
  }
  EXPECT_FALSE(ScreenRuns(a)) << "released with the claim";
  EXPECT_FALSE(ScreenRuns(b));
}

TEST(ScreenInstanceTest, TheInstanceComesFromTheEnvironment) {
  static const wchar_t kLongest[] = L"0123456789012345678901234567890123456789012345678901234567890123";
  const struct {
    const wchar_t* value;  // null: unset
    const wchar_t* instance;  // null: refused
  } cases[] = {
      {nullptr, L"default"},
      {L"", L"default"},
      {L"host-tests_2.a", L"host-tests_2.a"},
      {L"a b", nullptr},
      {L"a\\b", nullptr},
      {L"x:y", nullptr},
      {kLongest, kLongest},
      {L"01234567890123456789012345678901234567890123456789012345678901234", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value ? c.value : L"(unset)")));
    SetEnvironmentVariableW(kInstanceVariable, c.value);
    std::wstring instance, error;
    const bool taken = InstanceFromEnvironment(&instance, &error);
    EXPECT_EQ(taken, c.instance != nullptr) << testing::PrintToString(error);
    if (c.instance) {
      EXPECT_EQ(instance, c.instance);
    } else {
      EXPECT_NE(error.find(kInstanceVariable), std::wstring::npos);
    }
  }
  SetEnvironmentVariableW(kInstanceVariable, nullptr);
}

// A screen with the test item "Item" (no options dialog) and the plug-in (with one),
// taking requests on its own instance.
class ScreenRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteEntry(L"Item", TestItemDll(), 4, 1, 0);
    WriteEntry(L"Tickerlet", BesideTest(L"tickerlet.dll"), 4, 1, 1);
    screen_ = std::make_unique<TodayScreen>(SIZE{240, 320});
    ASSERT_TRUE(screen_->Create(false));
    ASSERT_TRUE(screen_->Start(ReadItemEntries()).empty());
    std::wstring error;
    ASSERT_TRUE(server_.Start(instance_, screen_->window(), &error)) << testing::PrintToString(error);
    ASSERT_TRUE(claim_.Claim(instance_));
  }
  void TearDown() override { server_.Stop(); }

  // The request from a second thread, as a later run sends it; "" when accepted.
  std::wstring Ask(RequestKind kind, const std::wstring& item) {
    std::wstring error;
    bool accepted = false;
    WhilePumping([&] { accepted = SendScreenRequest(instance_, {kind, item}, &error); });
    return accepted ? L"" : error.empty() ? L"(refused without a reason)" : error;
  }

  RegistryScope registry_;
  const std::wstring instance_ = OwnInstance(L"screen");
  std::unique_ptr<TodayScreen> screen_;
  ScreenClaim claim_;
  RequestServer server_;
};

TEST_F(ScreenRequestTest, TapsAreMadeAndUnknownItemsRefused) {
  const struct {
    RequestKind kind;
    const wchar_t* item;
    const wchar_t* refusal;  // "" when accepted
  } cases[] = {
      {RequestKind::Tap, L"Item", L""},
      {RequestKind::Tap, L"Nobody", L"no item named 'Nobody' is on the screen"},
      {RequestKind::Options, L"Nobody", L"no item named 'Nobody' is on the screen"},
      {RequestKind::Options, L"Item", L"has no options dialog"},
      {RequestKind::Tap, L"Item", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.item)));
    const std::wstring answer = Ask(c.kind, c.item);
    if (*c.refusal)
      EXPECT_NE(answer.find(c.refusal), std::wstring::npos) << testing::PrintToString(answer);
    else
      EXPECT_EQ(answer, L"");
  }
  EXPECT_EQ(ItemReport(L"Item", L"Taps"), 2u) << "each accepted tap reached the item";
  EXPECT_EQ(ItemReport(L"Item", L"Downs"), 2u);
}

TEST_F(ScreenRequestTest, OptionsOpenAfterTheAnswerAndOnlyOneAtATime) {
  const HWND screen = screen_->window();
  const DWORD thread = GetCurrentThreadId();
  std::wstring first, second, tap;
  bool shown = false;
  WhilePumping([&] {
    std::wstring error;
    first = SendScreenRequest(instance_, {RequestKind::Options, L"Tickerlet"}, &error) ? L"" : error;
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && !dialog; ++i) {
      dialog = FindShownDialog(thread, screen);
      if (!dialog) Sleep(10);
    }
    shown = dialog != nullptr;
    // While the dialog runs, its loop answers: a second dialog is refused, a tap made.
    second = SendScreenRequest(instance_, {RequestKind::Options, L"Tickerlet"}, &error) ? L"" : error;
    tap = SendScreenRequest(instance_, {RequestKind::Tap, L"Item"}, &error) ? L"" : error;
    if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(first, L"");
  EXPECT_TRUE(shown) << "the dialog the request asked for";
  EXPECT_NE(second.find(L"open on the Today screen already"), std::wstring::npos)
      << testing::PrintToString(second);
  EXPECT_EQ(tap, L"");
  EXPECT_EQ(ItemReport(L"Item", L"Taps"), 1u);
  EXPECT_EQ(Ask(RequestKind::Options, L"Nobody").find(L"no item named"), 0u)
      << "after the dialog, requests are taken again";
}

TEST_F(ScreenRequestTest, AnotherInstanceDoesNotReachThisScreen) {
  std::wstring error;
  bool accepted = true;
  WhilePumping([&] { accepted = SendScreenRequest(OwnInstance(L"other"), {RequestKind::Tap, L"Item"}, &error); });
  EXPECT_FALSE(accepted);
  EXPECT_EQ(ItemReport(L"Item", L"Taps"), 0xDEADBEEFu);
}

TEST_F(ScreenRequestTest, AClosedScreenRefusesAndAStoppedServerIsGone) {
  DestroyWindow(screen_->window());
  EXPECT_NE(Ask(RequestKind::Tap, L"Item").find(L"closing"), std::wstring::npos);
  server_.Stop();
  claim_.Release();
  EXPECT_FALSE(ScreenRuns(instance_));
  std::wstring error;
  EXPECT_FALSE(SendScreenRequest(instance_, {RequestKind::Tap, L"Item"}, &error));
}

}  // namespace
