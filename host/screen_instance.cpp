// One Today screen per Wine prefix: the named mutex that the running screen holds, and
// the named pipe on which it takes the requests of later runs (--tap, --options).
//
// On the pipe, in UTF-16 messages: a request is "tap" or "options", a tab and the item's
// name; the answer is "ok", or "refused", a tab and the reason.
#include "screen_instance.h"

namespace {

constexpr size_t kMaxInstanceLength = 64;
constexpr DWORD kMessageChars = 512;  // the longest request or answer, in characters
// How long a client waits for a screen that runs but has no pipe yet (it is starting)
// or is busy with another client.
constexpr DWORD kReachMs = 10000;
constexpr DWORD kRetryMs = 100;
// How long the server waits for a connected client to send, to read and to hang up.
constexpr DWORD kClientMs = 10000;

constexpr wchar_t kTapVerb[] = L"tap";
constexpr wchar_t kOptionsVerb[] = L"options";
constexpr wchar_t kAccepted[] = L"ok";
constexpr wchar_t kRefused[] = L"refused";

std::wstring EncodeRequest(const ScreenRequest& request) {
  return std::wstring(request.kind == RequestKind::Tap ? kTapVerb : kOptionsVerb) + L"\t" +
         request.item;
}

bool DecodeRequest(const std::wstring& text, ScreenRequest* request) {
  const size_t tab = text.find(L'\t');
  if (tab == std::wstring::npos) return false;
  const std::wstring verb = text.substr(0, tab);
  if (verb != kTapVerb && verb != kOptionsVerb) return false;
  request->kind = verb == kTapVerb ? RequestKind::Tap : RequestKind::Options;
  request->item = text.substr(tab + 1);
  return true;
}

DWORD ByteCount(const std::wstring& text) {
  return static_cast<DWORD>(text.size() * sizeof(wchar_t));
}

}  // namespace

bool IsValidInstanceName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxInstanceLength) return false;
  for (wchar_t c : name) {
    const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                         (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'_';
    if (!allowed) return false;
  }
  return true;
}

bool InstanceFromEnvironment(std::wstring* instance, std::wstring* error) {
  wchar_t value[kMaxInstanceLength + 2] = {};
  const DWORD length =
      GetEnvironmentVariableW(kInstanceVariable, value, static_cast<DWORD>(std::size(value)));
  if (length == 0) {
    *instance = L"default";
    return true;
  }
  const std::wstring name = length < std::size(value) ? std::wstring(value, length) : L"";
  if (!IsValidInstanceName(name)) {
    *error = std::wstring(kInstanceVariable) +
             L" may hold only letters, digits, '.', '-' and '_', 1 to 64 of them";
    return false;
  }
  *instance = name;
  return true;
}

std::wstring ScreenMutexName(const std::wstring& instance) { return L"todayhost-screen-" + instance; }

std::wstring RequestPipeName(const std::wstring& instance) {
  return L"\\\\.\\pipe\\todayhost-screen-" + instance;
}

bool ScreenRuns(const std::wstring& instance) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, ScreenMutexName(instance).c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

bool ScreenClaim::Claim(const std::wstring& instance) {
  Release();
  HANDLE mutex = CreateMutexW(nullptr, FALSE, ScreenMutexName(instance).c_str());
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  return true;
}

void ScreenClaim::Release() {
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

bool RequestServer::Start(const std::wstring& instance, HWND window, std::wstring* error) {
  Stop();
  window_ = window;
  // One instance of the pipe: a second server of the name cannot make another, and
  // clients queue for the one.
  pipe_ = CreateNamedPipeW(RequestPipeName(instance).c_str(),
                           PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                           ByteCount(std::wstring(kMessageChars, L' ')),
                           ByteCount(std::wstring(kMessageChars, L' ')), 0, nullptr);
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (pipe_ != INVALID_HANDLE_VALUE && stop_ && done_)
    thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
  if (!thread_) {
    *error = L"cannot take requests on " + RequestPipeName(instance) + L" (error " +
             std::to_wstring(GetLastError()) + L")";
    Stop();
    return false;
  }
  return true;
}

void RequestServer::Stop() {
  if (thread_) {
    SetEvent(stop_);
    // The thread may be inside SendMessage to a window of this thread: answer it.
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
  for (HANDLE* event : {&stop_, &done_}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
}

DWORD WINAPI RequestServer::Serve(void* server) {
  auto* self = static_cast<RequestServer*>(server);
  while (WaitForSingleObject(self->stop_, 0) == WAIT_TIMEOUT) self->ServeOne();
  return 0;
}

namespace {

// Waits for the overlapped operation that `started` began on pipe, or for stop; an
// operation left waiting is cancelled. False on stop, time-out or failure.
bool Finish(HANDLE pipe, OVERLAPPED* overlapped, BOOL started, HANDLE stop, DWORD timeoutMs,
            DWORD* bytes) {
  *bytes = 0;
  if (!started) {
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return true;  // the client came before the wait
    if (error != ERROR_IO_PENDING) return false;
    HANDLE waits[2] = {overlapped->hEvent, stop};
    if (WaitForMultipleObjects(2, waits, FALSE, timeoutMs) != WAIT_OBJECT_0) {
      CancelIo(pipe);
      GetOverlappedResult(pipe, overlapped, bytes, TRUE);
      return false;
    }
  }
  return GetOverlappedResult(pipe, overlapped, bytes, FALSE) != FALSE;
}

}  // namespace

void RequestServer::ServeOne() {
  OVERLAPPED overlapped = {};
  // A cleared record and event for each operation.
  auto fresh = [&]() -> OVERLAPPED* {
    ResetEvent(done_);
    overlapped = {};
    overlapped.hEvent = done_;
    return &overlapped;
  };
  DWORD bytes = 0;
  if (!Finish(pipe_, &overlapped, ConnectNamedPipe(pipe_, fresh()), stop_, INFINITE, &bytes)) {
    DisconnectNamedPipe(pipe_);
    WaitForSingleObject(stop_, kRetryMs);  // no busy loop on a pipe that keeps failing
    return;
  }
  wchar_t text[kMessageChars] = {};
  std::wstring answer;
  if (Finish(pipe_, &overlapped, ReadFile(pipe_, text, sizeof text, nullptr, fresh()), stop_,
             kClientMs, &bytes)) {
    ScreenRequestCall call;
    if (!DecodeRequest(std::wstring(text, bytes / sizeof(wchar_t)), &call.request)) {
      call.reason = L"a request it does not know";
    } else {
      SendMessageW(window_, kScreenRequestMessage, 0, reinterpret_cast<LPARAM>(&call));
    }
    answer = call.accepted ? std::wstring(kAccepted) : std::wstring(kRefused) + L"\t" + call.reason;
    if (answer.size() > kMessageChars) answer.resize(kMessageChars);
    Finish(pipe_, &overlapped, WriteFile(pipe_, answer.data(), ByteCount(answer), nullptr, fresh()),
           stop_, kClientMs, &bytes);
    // Until the client has read the answer and hung up: disconnecting earlier drops it.
    Finish(pipe_, &overlapped, ReadFile(pipe_, text, sizeof text, nullptr, fresh()), stop_,
           kClientMs, &bytes);
  }
  DisconnectNamedPipe(pipe_);
}

bool SendScreenRequest(const std::wstring& instance, const ScreenRequest& request,
                       std::wstring* error) {
  const std::wstring name = RequestPipeName(instance);
  const DWORD started = GetTickCount();
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (;;) {
    pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (pipe != INVALID_HANDLE_VALUE) break;
    const DWORD failure = GetLastError();
    const bool later = failure == ERROR_PIPE_BUSY || failure == ERROR_FILE_NOT_FOUND;
    if (!later || GetTickCount() - started > kReachMs || !ScreenRuns(instance)) {
      *error = failure == ERROR_FILE_NOT_FOUND && !ScreenRuns(instance)
                   ? L"the Today screen ended before it could be asked"
                   : L"cannot reach the running Today screen on " + name + L" (error " +
                         std::to_wstring(failure) + L")";
      return false;
    }
    if (failure == ERROR_PIPE_BUSY)
      WaitNamedPipeW(name.c_str(), kRetryMs);
    else
      Sleep(kRetryMs);
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  const std::wstring text = EncodeRequest(request);
  wchar_t reply[kMessageChars] = {};
  DWORD written = 0, read = 0;
  const bool exchanged = WriteFile(pipe, text.data(), ByteCount(text), &written, nullptr) &&
                         ReadFile(pipe, reply, sizeof reply, &read, nullptr);
  const DWORD failure = GetLastError();
  CloseHandle(pipe);
  if (!exchanged) {
    *error = L"the running Today screen did not answer (error " + std::to_wstring(failure) + L")";
    return false;
  }
  const std::wstring answer(reply, read / sizeof(wchar_t));
  if (answer == kAccepted) return true;
  const size_t tab = answer.find(L'\t');
  *error = tab != std::wstring::npos && answer.substr(0, tab) == kRefused
               ? answer.substr(tab + 1)
               : L"the running Today screen gave an answer it does not know";
  return false;
}
