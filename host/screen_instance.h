// One Today screen per user and session in a Wine prefix: the named mutex that the running
// screen holds, the record where it publishes which process serves its pipe, and the named
// pipe on which it takes the requests of later runs (--tap, --options).
//
// Kernel object names are the wineserver's, so they are seen by every process of the
// prefix whatever its desktop (FindWindow is not: the screen runs in a virtual desktop).
// The mutex and the record live in the session's namespace and carry the user's SID; the
// pipe's name is machine-wide on Windows, so it carries the session id as well. All three
// admit the current user alone. The instance name keeps screens apart within a prefix,
// e.g. for tests that share one.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "model/state.h"
#include "retrieval/http_request.h"

// The environment variable naming the instance; unset or empty: "default".
constexpr wchar_t kInstanceVariable[] = L"TODAYHOST_INSTANCE";

// Letters, digits, '.', '-' and '_', 1 to 64 of them.
bool IsValidInstanceName(const std::wstring& name);

// The instance of this process; false with a one-line reason when the variable holds
// a name that IsValidInstanceName refuses.
bool InstanceFromEnvironment(std::wstring* instance, std::wstring* error);

// The longest a tap can take: each of the ten slots' downloads ends within the plug-in's
// download bound (60 s), and the saving and painting after them are given 30 s more. A
// client waits no longer for the screen's answer.
constexpr DWORD kLongestTapMs = kSlotCapacity * kDownloadTimeMs + 30000;

// The environment variable that shortens that wait, in seconds (for tests); unset:
// kLongestTapMs.
constexpr wchar_t kWaitLimitVariable[] = L"TODAYHOST_WAIT_LIMIT";

// The client's wait limit of this process; false with a one-line reason when the
// variable holds anything but 1 to 3600 (seconds).
bool WaitLimitFromEnvironment(DWORD* limitMs, std::wstring* error);

// The SID of this process's user as text (S-1-5-...), and the session it runs in.
const std::wstring& CurrentUserSid();
DWORD CurrentSessionId();

std::wstring ScreenMutexName(const std::wstring& instance);   // todayhost-screen-SID-NAME
std::wstring ServerRecordName(const std::wstring& instance);  // todayhost-screen-SID-NAME-server
// \\.\pipe\todayhost-screen-SESSION-SID-NAME
std::wstring RequestPipeName(const std::wstring& instance);

// Security attributes that admit the current user alone (owner and only ACE: the user's
// SID), for the screen's mutex, record and pipe.
class UserOnlySecurity {
 public:
  UserOnlySecurity();
  ~UserOnlySecurity();
  UserOnlySecurity(const UserOnlySecurity&) = delete;
  UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

  // Null when the descriptor could not be built (then nothing is created with it).
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// Whether a screen of this instance runs: its mutex exists.
bool ScreenRuns(const std::wstring& instance);

// Whether another process holds a name of the instance as no screen leaves it: the
// mutex without the record beside it, the record without the mutex, or either made so
// that the current user cannot open it (or as another kind of object). "" when neither
// name is taken, or a screen holds both; else the one-line reason, naming the name.
// Waits a moment for a screen that is making or letting go of its names.
std::wstring HeldByAnotherProcess(const std::wstring& instance);

// The running screen's hold on its instance, for as long as this object lives: the
// mutex, and the record of its request server.
class ScreenClaim {
 public:
  ScreenClaim() = default;
  ~ScreenClaim() { Release(); }
  ScreenClaim(const ScreenClaim&) = delete;
  ScreenClaim& operator=(const ScreenClaim&) = delete;

  // False when another screen of the instance holds it, or the mutex or the record
  // cannot be made (a record made by someone else first counts as held).
  bool Claim(const std::wstring& instance);
  void Release();

  // The record: the process that serves the pipe; or that this screen takes no requests.
  // pipeHeld: because another process holds the pipe.
  void PublishServer(DWORD processId);
  void PublishNoRequests(bool pipeHeld = false);

 private:
  HANDLE mutex_ = nullptr;
  HANDLE record_ = nullptr;
  void* view_ = nullptr;
};

// What a later run asks of the running screen.
enum class RequestKind { Tap, Options };

struct ScreenRequest {
  RequestKind kind;
  std::wstring item;  // the item's name
};

// A request on its way to the screen window: sent as kScreenRequestMessage with its
// address in lParam, on the window's thread; the window fills in the answer.
constexpr UINT kScreenRequestMessage = WM_APP + 1;
struct ScreenRequestCall {
  ScreenRequest request;
  bool accepted = false;
  std::wstring reason = L"the Today screen is closing";  // why it was refused
  std::wstring report;  // accepted: what the screen says of it ("NAME: 3 of 10 renewed, ..."), or ""
};

// Takes requests on the instance's pipe, on a thread of its own, one client at a time,
// and hands each to the window (SendMessage, so it is answered even while the window's
// thread runs a dialog or a menu). A client that connects and says nothing, or stops
// reading, is dropped after a few seconds; while the window works on a request (a tap
// refreshes every slot) the client hears "busy" every second.
class RequestServer {
 public:
  RequestServer() = default;
  ~RequestServer() { Stop(); }
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;

  // Creates the pipe, makes sure that it is the pipe's only instance (no other process
  // made one first) and publishes this process in the claim's record. The pipe is taken
  // when this returns true; false with the reason otherwise, and the record says that
  // the screen takes no requests.
  bool Start(const std::wstring& instance, HWND window, ScreenClaim* claim, std::wstring* error);
  // Ends the thread; answers what the thread sends to the window meanwhile, so it may
  // be called on the window's thread.
  void Stop();

 private:
  static DWORD WINAPI Serve(void* server);
  // One client: its request, the window's answer, until it hangs up.
  void ServeOne();
  // Hands the request to the window on a thread of its own, telling the client "busy"
  // each second until the window has answered.
  void CallWindow(ScreenRequestCall* call, OVERLAPPED* overlapped);

  HWND window_ = nullptr;
  ScreenClaim* claim_ = nullptr;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE stop_ = nullptr;   // manual-reset: Stop was called
  HANDLE done_ = nullptr;   // the pipe's overlapped operations
  HANDLE thread_ = nullptr;
};

// How a client waits for the screen's answer: at most limitMs from sending the request;
// onBusy, where given, is called once, when the screen first says "busy".
struct RequestWait {
  DWORD limitMs = kLongestTapMs;
  std::function<void()> onBusy;
};

// Sends the request to the running screen of the instance and waits for its answer:
// true when it accepted; else *error says why: its reason when it refused (*refused
// set, where given), or that it cannot be reached, that the pipe is served by another
// process than the screen, that it fell silent, or that it was still busy at the wait's
// limit. When it accepted with a report, *report holds it (else it is emptied), where
// given.
bool SendScreenRequest(const std::wstring& instance, const ScreenRequest& request,
                       std::wstring* error, bool* refused = nullptr, std::wstring* report = nullptr,
                       const RequestWait& wait = {});
