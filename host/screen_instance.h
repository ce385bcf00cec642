// One Today screen per Wine prefix: the named mutex that the running screen holds, and
// the named pipe on which it takes the requests of later runs (--tap, --options).
//
// Kernel object names are the wineserver's, so they are seen by every process of the
// prefix whatever its desktop (FindWindow is not: the screen runs in a virtual desktop).
// The instance name keeps screens apart within a prefix, e.g. for tests that share one.
#pragma once

#include <windows.h>

#include <string>

// The environment variable naming the instance; unset or empty: "default".
constexpr wchar_t kInstanceVariable[] = L"TODAYHOST_INSTANCE";

// Letters, digits, '.', '-' and '_', 1 to 64 of them.
bool IsValidInstanceName(const std::wstring& name);

// The instance of this process; false with a one-line reason when the variable holds
// a name that IsValidInstanceName refuses.
bool InstanceFromEnvironment(std::wstring* instance, std::wstring* error);

std::wstring ScreenMutexName(const std::wstring& instance);  // todayhost-screen-NAME
std::wstring RequestPipeName(const std::wstring& instance);  // \\.\pipe\todayhost-screen-NAME

// Whether a screen of this instance runs: its mutex exists.
bool ScreenRuns(const std::wstring& instance);

// The running screen's hold on its instance, for as long as this object lives.
class ScreenClaim {
 public:
  ScreenClaim() = default;
  ~ScreenClaim() { Release(); }
  ScreenClaim(const ScreenClaim&) = delete;
  ScreenClaim& operator=(const ScreenClaim&) = delete;

  // False when another screen of the instance holds it (or the mutex cannot be made).
  bool Claim(const std::wstring& instance);
  void Release();

 private:
  HANDLE mutex_ = nullptr;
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
};

// Takes requests on the instance's pipe, on a thread of its own, one client at a time,
// and hands each to the window (SendMessage, so it is answered even while the window's
// thread runs a dialog or a menu).
class RequestServer {
 public:
  RequestServer() = default;
  ~RequestServer() { Stop(); }
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;

  // The pipe exists when this returns true; false with the reason otherwise.
  bool Start(const std::wstring& instance, HWND window, std::wstring* error);
  // Ends the thread; answers what the thread sends to the window meanwhile, so it may
  // be called on the window's thread.
  void Stop();

 private:
  static DWORD WINAPI Serve(void* server);
  // One client: its request, the window's answer, until it hangs up.
  void ServeOne();

  HWND window_ = nullptr;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  HANDLE stop_ = nullptr;   // manual-reset: Stop was called
  HANDLE done_ = nullptr;   // the pipe's overlapped operations
  HANDLE thread_ = nullptr;
};

// Sends the request to the running screen of the instance and waits for its answer:
// true when it accepted; else *error says why (its reason, or that it cannot be reached).
bool SendScreenRequest(const std::wstring& instance, const ScreenRequest& request,
                       std::wstring* error);
