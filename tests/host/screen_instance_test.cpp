// Tests of one Today screen per user and session: the claim on an instance, the names that
// keep instances apart, and requests of later runs carried over the pipe to a screen in
// this process (the test's own instance, so that parallel tests do not meet); and the
// channel against a squatter on the pipe, a client that never writes and a server that
// never answers.
#include "screen_instance.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <functional>
#include <memory>
#include <string>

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

// A kernel object's owner and DACL as SDDL text; "" when they cannot be read.
std::wstring SecurityText(HANDLE object) {
  const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, parts, nullptr, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return L"";
  LPWSTR text = nullptr;
  std::wstring result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts, &text,
                                                           nullptr)) {
    result = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

// What the screen's objects carry: owned by the user, all access for the user alone.
std::wstring UserOnlyText() {
  return L"O:" + CurrentUserSid() + L"D:P(A;;GA;;;" + CurrentUserSid() + L")";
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

// The pipe's name is machine-wide on Windows: it carries the session and the user, as the
// mutex's and the record's carry the user (they are per session already).
TEST(ScreenInstanceTest, NamesCarryTheSessionAndTheUser) {
  const std::wstring& sid = CurrentUserSid();
  ASSERT_EQ(sid.rfind(L"S-1-", 0), 0u) << testing::PrintToString(sid);
  DWORD session = 0xFFFF;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  EXPECT_EQ(RequestPipeName(L"x"),
            L"\\\\.\\pipe\\todayhost-screen-" + std::to_wstring(session) + L"-" + sid + L"-x");
  EXPECT_EQ(ScreenMutexName(L"x"), L"todayhost-screen-" + sid + L"-x");
  EXPECT_EQ(ServerRecordName(L"x"), L"todayhost-screen-" + sid + L"-x-server");
}

// The mutex and the record admit the current user alone.
TEST(ScreenInstanceTest, TheClaimsObjectsAreTheUsersAlone) {
  const std::wstring instance = OwnInstance(L"acl");
  ScreenClaim claim;
  ASSERT_TRUE(claim.Claim(instance));
  for (const std::wstring& name : {ScreenMutexName(instance), ServerRecordName(instance)}) {
    HANDLE object = name == ScreenMutexName(instance)
                        ? OpenMutexW(READ_CONTROL, FALSE, name.c_str())
                        : OpenFileMappingW(READ_CONTROL, FALSE, name.c_str());
    ASSERT_TRUE(object) << testing::PrintToString(name);
    EXPECT_EQ(SecurityText(object), UserOnlyText()) << testing::PrintToString(name);
    CloseHandle(object);
  }
}

// A record made by someone else before the screen claims the instance: the claim fails.
TEST(ScreenInstanceTest, ARecordMadeFirstByAnotherKeepsTheClaimFromBeingMade) {
  const std::wstring instance = OwnInstance(L"record");
  HANDLE squatted = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                       ServerRecordName(instance).c_str());
  ASSERT_TRUE(squatted);
  ScreenClaim claim;
  EXPECT_FALSE(claim.Claim(instance));
  EXPECT_FALSE(ScreenRuns(instance)) << "the mutex is let go again";
  CloseHandle(squatted);
  EXPECT_TRUE(claim.Claim(instance));
}

// Names of the instance taken as no screen leaves them: the claim fails, and both the
// check and a request say that another process holds that name, not that a screen runs;
// a screen's own claim and no names at all are no such thing.
TEST(ScreenInstanceTest, NamesHeldByAnotherProcessAreSaidToBeSo) {
  const std::wstring instance = OwnInstance(L"held");
  const std::wstring mutex = ScreenMutexName(instance), record = ServerRecordName(instance);
  // A descriptor whose empty DACL admits nobody.
  PSECURITY_DESCRIPTOR barred = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P", SDDL_REVISION_1, &barred,
                                                                   nullptr));
  SECURITY_ATTRIBUTES admitsNobody = {sizeof admitsNobody, barred, FALSE};
  const struct {
    const char* name;
    std::function<HANDLE()> make;  // null handle: nothing made
    std::wstring held;             // what the check says; "" for nothing held
  } cases[] = {
      {"nothing", [] { return HANDLE(nullptr); }, L""},
      {"the mutex alone", [&] { return CreateMutexW(nullptr, FALSE, mutex.c_str()); },
       L"another process holds the Today screen's mutex " + mutex + L" (no screen's record"},
      {"the record alone",
       [&] {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, record.c_str());
       },
       L"another process holds the Today screen's record " + record + L" (no screen holds the mutex"},
      {"an event of the mutex's name", [&] { return CreateEventW(nullptr, TRUE, FALSE, mutex.c_str()); },
       L"another process holds the Today screen's mutex " + mutex + L" (the current user cannot open"},
      {"a record that admits nobody",
       [&] {
         return CreateFileMappingW(INVALID_HANDLE_VALUE, &admitsNobody, PAGE_READWRITE, 0, 8,
                                   record.c_str());
       },
       L"another process holds the Today screen's record " + record + L" (the current user cannot open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE made = c.make();
    EXPECT_EQ(made != nullptr, !c.held.empty());
    const std::wstring held = HeldByAnotherProcess(instance);
    if (c.held.empty()) {
      EXPECT_EQ(held, L"");
    } else {
      EXPECT_EQ(held.find(c.held), 0u) << testing::PrintToString(held);
      std::wstring error;
      EXPECT_FALSE(SendScreenRequest(instance, {RequestKind::Tap, L"Item"}, &error));
      EXPECT_EQ(error.find(c.held), 0u) << testing::PrintToString(error);
    }
    ScreenClaim claim;
    EXPECT_EQ(claim.Claim(instance), c.held.empty());
    EXPECT_EQ(HeldByAnotherProcess(instance), c.held.empty() ? L"" : held)
        << "a screen's claim holds both names; a failed one leaves what was held";
    claim.Release();
    if (made) CloseHandle(made);
    EXPECT_EQ(HeldByAnotherProcess(instance), L"") << "all let go";
  }
  LocalFree(barred);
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
// holding its own instance; ScreenRequestTest starts its request server.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteEntry(L"Item", TestItemDll(), 4, 1, 0);
    WriteEntry(L"Tickerlet", BesideTest(L"tickerlet.dll"), 4, 1, 1);
    screen_ = std::make_unique<TodayScreen>(SIZE{240, 320});
    ASSERT_TRUE(screen_->Create(false));
    ASSERT_TRUE(screen_->Start(ReadItemEntries()).empty());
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

class ScreenRequestTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::wstring error;
    ASSERT_TRUE(server_.Start(instance_, screen_->window(), &claim_, &error))
        << testing::PrintToString(error);
  }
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
  EXPECT_NE(Ask(RequestKind::Tap, L"Item").find(L"takes no requests"), std::wstring::npos)
      << "the record says so once the server stops";
  claim_.Release();
  EXPECT_FALSE(ScreenRuns(instance_));
  std::wstring error;
  EXPECT_FALSE(SendScreenRequest(instance_, {RequestKind::Tap, L"Item"}, &error));
}

// The pipe, as a client sees it, admits the current user alone, as the claim's objects.
TEST_F(ScreenRequestTest, ThePipeIsTheUsersAlone) {
  HANDLE client = CreateFileW(RequestPipeName(instance_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(SecurityText(client), UserOnlyText());
  CloseHandle(client);
}

// Clients that connect and never write hold the only pipe instance for a few seconds at
// most: a request after them is still answered within the client's reach time.
TEST_F(ScreenRequestTest, ClientsThatNeverWriteDoNotStopTheScreenServingOthers) {
  HANDLE silent[2];
  for (HANDLE& client : silent) {
    client = CreateFileW(RequestPipeName(instance_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
      WaitNamedPipeW(RequestPipeName(instance_).c_str(), 5000);
      client = CreateFileW(RequestPipeName(instance_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
  }
  EXPECT_EQ(Ask(RequestKind::Tap, L"Item"), L"");
  EXPECT_EQ(ItemReport(L"Item", L"Taps"), 1u);
  for (HANDLE client : silent) CloseHandle(client);
}

// A window that works on a request for longer than the client's silence limit (as a tap
// that refreshes every slot does): the server's "busy" keeps the client waiting, and the
// client says once that it waits; past its wait's limit it gives up, with its reason.
TEST_F(ScreenRequestTest, AScreenThatWorksLongKeepsItsClientWaitingUpToItsLimit) {
  WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(screen_->window(), GWLP_WNDPROC));
  static WNDPROC forward;
  forward = original;
  SetWindowLongPtrW(screen_->window(), GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (m == kScreenRequestMessage) Sleep(5500);
                      return CallWindowProcW(forward, w, m, wp, lp);
                    }));
  const struct {
    DWORD limitMs;
    const wchar_t* error;  // "" when accepted
    unsigned taps;         // the item's taps after it
  } cases[] = {
      {kLongestTapMs, L"", 1},
      {2000, L") was still busy after 2 s (the longest a tap of ten slots can take): given up", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limitMs);
    RequestWait wait;
    wait.limitMs = c.limitMs;
    int busyCalls = 0;
    wait.onBusy = [&] { ++busyCalls; };
    std::wstring error;
    bool accepted = false;
    WhilePumping([&] {
      accepted = SendScreenRequest(instance_, {RequestKind::Tap, L"Item"}, &error, nullptr, nullptr, wait);
    });
    EXPECT_EQ(accepted, !*c.error);
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::wstring::npos) << testing::PrintToString(error);
    }
    EXPECT_EQ(busyCalls, 1) << "one word that it waits, however long";
    EXPECT_EQ(ItemReport(L"Item", L"Taps"), c.taps) << "the screen finishes the tap all the same";
  }
  SetWindowLongPtrW(screen_->window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

// A screen_peer process in one of its parts, ended with the test.
class Peer {
 public:
  Peer(const wchar_t* mode, const std::wstring& instance) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    ready_ = std::wstring(folder) + L"screen-peer-" + std::to_wstring(GetCurrentProcessId()) +
             L"-" + instance + L".ready";
    DeleteFileW(ready_.c_str());
    std::wstring line = L"\"" + BesideTest(L"screen_peer.exe") + L"\" " + mode + L" " + instance +
                        L" \"" + ready_ + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
      return;
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    id_ = process.dwProcessId;
    for (int i = 0; i < 1000 && GetFileAttributesW(ready_.c_str()) == INVALID_FILE_ATTRIBUTES &&
                    WaitForSingleObject(process_, 10) == WAIT_TIMEOUT;
         ++i) {
    }
  }
  ~Peer() {
    if (process_) {
      TerminateProcess(process_, 0);
      WaitForSingleObject(process_, 5000);
      CloseHandle(process_);
    }
    DeleteFileW(ready_.c_str());
  }
  bool ready() const { return GetFileAttributesW(ready_.c_str()) != INVALID_FILE_ATTRIBUTES; }
  DWORD id() const { return id_; }

 private:
  std::wstring ready_;
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

class ScreenChannelTest : public ScreenTest {};

// Another process made the pipe first and answers "ok" to everything: the screen notices
// and says it takes no requests; a client that finds the record naming the screen still
// will not talk to the squatter, and no tap is made.
TEST_F(ScreenChannelTest, ASquatterOnThePipeIsNoticedAndRefused) {
  Peer squatter(L"squat", instance_);
  ASSERT_TRUE(squatter.ready());
  std::wstring error;
  EXPECT_FALSE(server_.Start(instance_, screen_->window(), &claim_, &error));
  EXPECT_NE(error.find(L"another process holds the pipe " + RequestPipeName(instance_)),
            std::wstring::npos)
      << testing::PrintToString(error);
  const std::wstring noRequests = Ask(RequestKind::Tap, L"Item");
  EXPECT_EQ(noRequests.find(L"another process holds the pipe " + RequestPipeName(instance_) +
                            L", so the running Today screen takes no requests"),
            0u)
      << testing::PrintToString(noRequests);

  claim_.PublishServer(GetCurrentProcessId());  // as if this screen served the pipe
  const std::wstring refusal = Ask(RequestKind::Tap, L"Item");
  EXPECT_NE(refusal.find(L"served by process " + std::to_wstring(squatter.id()) +
                         L", not by the running Today screen (process " +
                         std::to_wstring(GetCurrentProcessId()) + L")"),
            std::wstring::npos)
      << testing::PrintToString(refusal);
  EXPECT_EQ(ItemReport(L"Item", L"Taps"), 0xDEADBEEFu);
}

// The screen's process takes the pipe and says nothing: the client gives up after a few
// seconds, with its reason, rather than hanging.
TEST_F(ScreenChannelTest, AServerThatNeverAnswersIsGivenUp) {
  HANDLE pipe = CreateNamedPipeW(RequestPipeName(instance_).c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1024,
                                 1024, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  claim_.PublishServer(GetCurrentProcessId());
  struct Result {
    std::wstring instance, error;
    bool accepted = true;
  } result{instance_, L"", true};
  HANDLE client = CreateThread(
      nullptr, 0,
      [](void* r) -> DWORD {
        auto* out = static_cast<Result*>(r);
        out->accepted = SendScreenRequest(out->instance, {RequestKind::Tap, L"Item"}, &out->error);
        return 0;
      },
      &result, 0, nullptr);
  ASSERT_TRUE(client);
  EXPECT_EQ(WaitForSingleObject(client, 30000), WAIT_OBJECT_0) << "the client gave up";
  CloseHandle(client);
  EXPECT_FALSE(result.accepted);
  EXPECT_NE(result.error.find(L"did not answer within"), std::wstring::npos)
      << testing::PrintToString(result.error);
  CloseHandle(pipe);
}

}  // namespace
