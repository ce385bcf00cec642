// One Today screen per user and session: the named mutex that the running screen holds,
// the record naming the process that serves its pipe, and the pipe on which it takes the
// requests of later runs (--tap, --options).
//
// On the pipe, in UTF-16 messages: a request is "tap" or "options", a tab and the item's
// name; the screen answers "busy" each second while it works on it, then "ok", or
// "refused", a tab and the reason.
//
// Trust runs one way: the screen creates the pipe's first and only instance (and checks
// that it is the only one), then publishes its process id in the record, which only the
// user can write; a client talks to the pipe only when the process serving it
// (GetNamedPipeServerProcessId) is the one in the record. Seen under Wine 8:
// FILE_FLAG_FIRST_PIPE_INSTANCE does not fail when another process made an instance
// first (Windows fails with ERROR_ACCESS_DENIED), but GetNamedPipeHandleState counts the
// instances, and GetNamedPipeServerProcessId names the server; a pipe's DACL is stored
// but not enforced on opening, a mapping's is; a client's SECURITY_IDENTIFICATION still
// lets the server impersonate it at SecurityImpersonation level.
#include "screen_instance.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <tuple>

namespace {

constexpr size_t kMaxInstanceLength = 64;
constexpr DWORD kMessageChars = 512;  // the longest request or answer, in characters
// How long a client waits for a screen that runs but has no pipe yet (it is starting)
// or is busy with another client.
constexpr DWORD kReachMs = 10000;
constexpr DWORD kRetryMs = 100;
// How long a mutex may be seen without its record (or the other way round) while a
// screen makes or lets go of them.
constexpr DWORD kNamesSettleMs = 1000;
// How long the server waits for a connected client to send, to read and to hang up.
constexpr DWORD kClientMs = 2000;
// While the window works on a request, the server says "busy" this often; a client
// gives up on a screen that says nothing for kSilenceMs.
constexpr DWORD kBusyMs = 1000;
constexpr DWORD kSilenceMs = 4000;

constexpr wchar_t kTapVerb[] = L"tap";
constexpr wchar_t kOptionsVerb[] = L"options";
constexpr wchar_t kAccepted[] = L"ok";
constexpr wchar_t kRefused[] = L"refused";
constexpr wchar_t kBusy[] = L"busy";

// The record: which process serves the pipe. Written by the screen while it holds the
// mutex, in a mapping that admits the user alone.
enum RecordState : LONG { kStarting = 0, kServing = 1, kNoRequests = 2, kPipeHeld = 3 };
struct ServerRecord {
  volatile LONG state;
  volatile LONG processId;
};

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

std::wstring ErrorText(DWORD code) { return L"error " + std::to_wstring(code); }

// The user's SID of this process's token; empty when it cannot be read.
std::wstring ReadUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  std::wstring text;
  LPWSTR sid = nullptr;
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// Whether the kernel object's owner is this process's user.
bool OwnedByUser(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  PSID user = nullptr;
  const bool same = owner && ConvertStringSidToSidW(CurrentUserSid().c_str(), &user) &&
                    EqualSid(owner, user);
  if (user) LocalFree(user);
  LocalFree(descriptor);
  return same;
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

bool WaitLimitFromEnvironment(DWORD* limitMs, std::wstring* error) {
  wchar_t value[16] = {};
  const DWORD length =
      GetEnvironmentVariableW(kWaitLimitVariable, value, static_cast<DWORD>(std::size(value)));
  if (length == 0) {
    *limitMs = kLongestTapMs;
    return true;
  }
  DWORD seconds = 0;
  bool valid = length < 5;
  for (DWORD i = 0; valid && i < length; ++i) {
    valid = value[i] >= L'0' && value[i] <= L'9';
    seconds = seconds * 10 + (value[i] - L'0');
  }
  if (!valid || seconds < 1 || seconds > 3600) {
    *error = std::wstring(kWaitLimitVariable) + L" wants a number of seconds, 1 to 3600";
    return false;
  }
  *limitMs = seconds * 1000;
  return true;
}

const std::wstring& CurrentUserSid() {
  static const std::wstring sid = ReadUserSid();
  return sid;
}

DWORD CurrentSessionId() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return session;
}

std::wstring ScreenMutexName(const std::wstring& instance) {
  return L"todayhost-screen-" + CurrentUserSid() + L"-" + instance;
}

std::wstring ServerRecordName(const std::wstring& instance) {
  return ScreenMutexName(instance) + L"-server";
}

std::wstring RequestPipeName(const std::wstring& instance) {
  return L"\\\\.\\pipe\\todayhost-screen-" + std::to_wstring(CurrentSessionId()) + L"-" +
         CurrentUserSid() + L"-" + instance;
}

UserOnlySecurity::UserOnlySecurity() {
  const std::wstring& sid = CurrentUserSid();
  if (sid.empty()) return;
  // Owner the user; a protected DACL with one entry: all access for the user.
  const std::wstring text = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                            &descriptor_, nullptr))
    descriptor_ = nullptr;
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

UserOnlySecurity::~UserOnlySecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

bool ScreenRuns(const std::wstring& instance) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, ScreenMutexName(instance).c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

namespace {

enum class NameState { Absent, Opened, Barred };

// Opened: the name is taken by an object of its kind that the user may open; Barred:
// taken otherwise (denied, or another kind of object).
NameState StateOf(HANDLE opened) {
  if (opened) {
    CloseHandle(opened);
    return NameState::Opened;
  }
  return GetLastError() == ERROR_FILE_NOT_FOUND ? NameState::Absent : NameState::Barred;
}

}  // namespace

std::wstring HeldByAnotherProcess(const std::wstring& instance) {
  const std::wstring mutexName = ScreenMutexName(instance), recordName = ServerRecordName(instance);
  const DWORD started = GetTickCount();
  for (;;) {
    const NameState mutex = StateOf(OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str()));
    const NameState record = StateOf(OpenFileMappingW(FILE_MAP_READ, FALSE, recordName.c_str()));
    for (const auto& [state, what, name] : {std::tuple{mutex, L"mutex ", &mutexName},
                                            std::tuple{record, L"record ", &recordName}}) {
      if (state == NameState::Barred)
        return L"another process holds the Today screen's " + std::wstring(what) + *name +
               L" (the current user cannot open it as a screen's)";
    }
    if ((mutex == NameState::Absent) == (record == NameState::Absent)) return L"";
    if (GetTickCount() - started > kNamesSettleMs) {
      return mutex == NameState::Opened
                 ? L"another process holds the Today screen's mutex " + mutexName +
                       L" (no screen's record " + recordName + L" is beside it)"
                 : L"another process holds the Today screen's record " + recordName +
                       L" (no screen holds the mutex " + mutexName + L")";
    }
    Sleep(kRetryMs);
  }
}

bool ScreenClaim::Claim(const std::wstring& instance) {
  Release();
  UserOnlySecurity security;
  if (!security.attributes()) return false;
  HANDLE mutex = CreateMutexW(security.attributes(), FALSE, ScreenMutexName(instance).c_str());
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  // A record that exists already was made by someone else: ours is made here, while the
  // mutex is held, and lives no longer than the mutex.
  record_ = CreateFileMappingW(INVALID_HANDLE_VALUE, security.attributes(), PAGE_READWRITE, 0,
                               sizeof(ServerRecord), ServerRecordName(instance).c_str());
  const bool fresh = record_ && GetLastError() != ERROR_ALREADY_EXISTS;
  if (fresh) view_ = MapViewOfFile(record_, FILE_MAP_WRITE, 0, 0, sizeof(ServerRecord));
  if (!view_) {
    Release();
    return false;
  }
  return true;
}

void ScreenClaim::Release() {
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  for (HANDLE* handle : {&record_, &mutex_}) {
    if (*handle) CloseHandle(*handle);
    *handle = nullptr;
  }
}

void ScreenClaim::PublishServer(DWORD processId) {
  if (!view_) return;
  auto* record = static_cast<ServerRecord*>(view_);
  InterlockedExchange(&record->processId, static_cast<LONG>(processId));
  InterlockedExchange(&record->state, kServing);
}

void ScreenClaim::PublishNoRequests(bool pipeHeld) {
  if (!view_) return;
  InterlockedExchange(&static_cast<ServerRecord*>(view_)->state, pipeHeld ? kPipeHeld : kNoRequests);
}

bool RequestServer::Start(const std::wstring& instance, HWND window, ScreenClaim* claim,
                          std::wstring* error) {
  Stop();
  window_ = window;
  claim_ = claim;
  const std::wstring name = RequestPipeName(instance);
  UserOnlySecurity security;
  DWORD failure = ERROR_SUCCESS;
  DWORD instances = 0;
  // One instance of the pipe, and the first: clients queue for it, and no other process
  // can add one.
  if (security.attributes()) {
    pipe_ = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        ByteCount(std::wstring(kMessageChars, L' ')), ByteCount(std::wstring(kMessageChars, L' ')),
        0, security.attributes());
    if (pipe_ == INVALID_HANDLE_VALUE) failure = GetLastError();
  }
  if (pipe_ != INVALID_HANDLE_VALUE &&
      !GetNamedPipeHandleStateW(pipe_, nullptr, &instances, nullptr, nullptr, nullptr, 0))
    failure = GetLastError();
  const bool held = failure == ERROR_ACCESS_DENIED || failure == ERROR_PIPE_BUSY || instances > 1;
  if (held) {
    *error = L"another process holds the pipe " + name + L" (" +
             (instances > 1 ? std::to_wstring(instances) + L" instances" : ErrorText(failure)) + L")";
  } else if (!security.attributes()) {
    *error = L"cannot build the security descriptor for " + name;
  } else if (failure != ERROR_SUCCESS) {
    *error = L"cannot take requests on " + name + L" (" + ErrorText(failure) + L")";
  } else {
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    done_ = stop_ ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    if (done_) thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
    if (!thread_) *error = L"cannot take requests on " + name + L" (" + ErrorText(GetLastError()) + L")";
  }
  if (!thread_) {
    Stop();
    if (held && claim) claim->PublishNoRequests(true);
    return false;
  }
  if (claim_) claim_->PublishServer(GetCurrentProcessId());
  return true;
}

void RequestServer::Stop() {
  if (claim_) claim_->PublishNoRequests();
  claim_ = nullptr;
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

// Waits for the overlapped operation that `started` began on the handle, or for stop
// (which may be null); an operation left waiting is cancelled. False on stop, time-out or
// failure, with the error number in *failure.
bool Finish(HANDLE handle, OVERLAPPED* overlapped, BOOL started, HANDLE stop, DWORD timeoutMs,
            DWORD* bytes, DWORD* failure = nullptr) {
  DWORD ignored = 0;
  if (!failure) failure = &ignored;
  *bytes = 0;
  *failure = ERROR_SUCCESS;
  if (!started) {
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return true;  // the client came before the wait
    if (error != ERROR_IO_PENDING) {
      *failure = error;
      return false;
    }
    HANDLE waits[2] = {overlapped->hEvent, stop};
    const DWORD woken = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeoutMs);
    if (woken != WAIT_OBJECT_0) {
      *failure = woken == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_OPERATION_ABORTED;
      CancelIoEx(handle, overlapped);
      GetOverlappedResult(handle, overlapped, bytes, TRUE);
      return false;
    }
  }
  if (GetOverlappedResult(handle, overlapped, bytes, FALSE)) return true;
  *failure = GetLastError();
  return false;
}

// The record of the instance as a client sees it; false with the reason when there is
// none yet or it is not the user's own.
bool ReadRecord(const std::wstring& instance, ServerRecord* copy, bool* missing,
                std::wstring* error) {
  *missing = false;
  HANDLE record = OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE,
                                   ServerRecordName(instance).c_str());
  if (!record) {
    const DWORD failure = GetLastError();
    *missing = failure == ERROR_FILE_NOT_FOUND;
    *error = L"cannot read the running Today screen's record " + ServerRecordName(instance) +
             L" (" + ErrorText(failure) + L")";
    return false;
  }
  bool read = false;
  if (!OwnedByUser(record)) {
    *error = L"the record " + ServerRecordName(instance) + L" is not the current user's own";
  } else if (const void* view = MapViewOfFile(record, FILE_MAP_READ, 0, 0, sizeof(ServerRecord))) {
    const auto* shared = static_cast<const ServerRecord*>(view);
    copy->state = shared->state;
    copy->processId = shared->processId;
    UnmapViewOfFile(view);
    read = true;
  } else {
    *error = L"cannot read the running Today screen's record (" + ErrorText(GetLastError()) + L")";
  }
  CloseHandle(record);
  return read;
}

// A worker's part of a request: the window's answer, on a thread that may block on it.
struct WindowCall {
  HWND window;
  ScreenRequestCall* call;
};

DWORD WINAPI SendToWindow(void* parameter) {
  auto* work = static_cast<WindowCall*>(parameter);
  SendMessageW(work->window, kScreenRequestMessage, 0, reinterpret_cast<LPARAM>(work->call));
  return 0;
}

}  // namespace

void RequestServer::CallWindow(ScreenRequestCall* call, OVERLAPPED* overlapped) {
  WindowCall work = {window_, call};
  HANDLE worker = CreateThread(nullptr, 0, SendToWindow, &work, 0, nullptr);
  if (!worker) {
    SendToWindow(&work);
    return;
  }
  bool listening = true;  // the client still takes "busy"
  // The worker ends when the window has answered (Stop answers it too): `work` lives on
  // this stack until then.
  while (WaitForSingleObject(worker, kBusyMs) == WAIT_TIMEOUT) {
    if (!listening) continue;
    ResetEvent(done_);
    *overlapped = {};
    overlapped->hEvent = done_;
    DWORD bytes = 0;
    listening = Finish(pipe_, overlapped,
                       WriteFile(pipe_, kBusy, ByteCount(kBusy), nullptr, overlapped), stop_,
                       kClientMs, &bytes);
  }
  CloseHandle(worker);
}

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
  // A client that says nothing is dropped after kClientMs: the next one waits no longer.
  wchar_t text[kMessageChars] = {};
  if (Finish(pipe_, &overlapped, ReadFile(pipe_, text, sizeof text, nullptr, fresh()), stop_,
             kClientMs, &bytes)) {
    ScreenRequestCall call;
    if (!DecodeRequest(std::wstring(text, bytes / sizeof(wchar_t)), &call.request)) {
      call.reason = L"a request it does not know";
    } else {
      CallWindow(&call, &overlapped);
    }
    std::wstring answer = call.accepted ? std::wstring(kAccepted) + (call.report.empty() ? L"" : L"\t" + call.report)
                                        : std::wstring(kRefused) + L"\t" + call.reason;
    if (answer.size() > kMessageChars) answer.resize(kMessageChars);
    Finish(pipe_, &overlapped, WriteFile(pipe_, answer.data(), ByteCount(answer), nullptr, fresh()),
           stop_, kClientMs, &bytes);
    // Until the client has read the answer and hung up: disconnecting earlier drops it.
    Finish(pipe_, &overlapped, ReadFile(pipe_, text, sizeof text, nullptr, fresh()), stop_,
           kClientMs, &bytes);
  }
  DisconnectNamedPipe(pipe_);
}

namespace {

// Opens the screen's pipe once its record names a server: false with the reason (and
// *later when trying again may help).
HANDLE OpenScreenPipe(const std::wstring& instance, DWORD* serverId, bool* later,
                      std::wstring* error) {
  *later = false;
  const std::wstring name = RequestPipeName(instance);
  ServerRecord record = {};
  bool missing = false;
  if (!ReadRecord(instance, &record, &missing, error)) {
    *later = missing;  // the screen is making it
    return INVALID_HANDLE_VALUE;
  }
  if (record.state == kPipeHeld) {
    *error = L"another process holds the pipe " + name +
             L", so the running Today screen takes no requests";
    return INVALID_HANDLE_VALUE;
  }
  if (record.state == kNoRequests) {
    *error = L"the running Today screen takes no requests (it could not take the pipe " + name +
             L"; its own output says why)";
    return INVALID_HANDLE_VALUE;
  }
  if (record.state != kServing) {
    *later = true;
    *error = L"the running Today screen does not take requests yet";
    return INVALID_HANDLE_VALUE;
  }
  // Identification only: the server may learn who asks, not act as the asker.
  HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                            nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    *later = failure == ERROR_PIPE_BUSY || failure == ERROR_FILE_NOT_FOUND;
    if (failure == ERROR_PIPE_BUSY) WaitNamedPipeW(name.c_str(), kRetryMs);
    *error = L"cannot reach the running Today screen on " + name + L" (" + ErrorText(failure) + L")";
    return INVALID_HANDLE_VALUE;
  }
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(pipe, &server)) {
    const DWORD failure = GetLastError();
    CloseHandle(pipe);
    *error = L"cannot tell which process serves " + name + L" (" + ErrorText(failure) + L")";
    return INVALID_HANDLE_VALUE;
  }
  if (server != static_cast<ULONG>(record.processId)) {
    CloseHandle(pipe);
    *error = L"the pipe " + name + L" is served by process " + std::to_wstring(server) +
             L", not by the running Today screen (process " +
             std::to_wstring(static_cast<ULONG>(record.processId)) + L"): not asking it";
    return INVALID_HANDLE_VALUE;
  }
  *serverId = server;
  return pipe;
}

}  // namespace

bool SendScreenRequest(const std::wstring& instance, const ScreenRequest& request,
                       std::wstring* error, bool* refused, std::wstring* report,
                       const RequestWait& wait) {
  if (refused) *refused = false;
  if (report) report->clear();
  const DWORD started = GetTickCount();
  HANDLE pipe = INVALID_HANDLE_VALUE;
  DWORD server = 0;
  for (;;) {
    bool later = false;
    pipe = OpenScreenPipe(instance, &server, &later, error);
    if (pipe != INVALID_HANDLE_VALUE) break;
    if (const std::wstring held = HeldByAnotherProcess(instance); !held.empty()) {
      *error = held;
      return false;
    }
    if (!ScreenRuns(instance)) {
      *error = L"the Today screen ended before it could be asked";
      return false;
    }
    if (!later || GetTickCount() - started > kReachMs) return false;
    Sleep(kRetryMs);
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::wstring text = EncodeRequest(request);
  DWORD bytes = 0, failure = ERROR_SUCCESS;
  bool exchanged = overlapped.hEvent &&
                   Finish(pipe, &overlapped,
                          WriteFile(pipe, text.data(), ByteCount(text), nullptr, &overlapped),
                          nullptr, kSilenceMs, &bytes, &failure);
  if (!overlapped.hEvent) failure = GetLastError();
  std::wstring answer;
  // "busy" while the screen works on it; each message within kSilenceMs, and the answer
  // within the wait's limit.
  const DWORD sent = GetTickCount();
  bool heardBusy = false, overLimit = false;
  while (exchanged) {
    const DWORD waited = GetTickCount() - sent;
    if (waited >= wait.limitMs) {
      overLimit = true;
      break;
    }
    const DWORD timeoutMs = std::min(kSilenceMs, wait.limitMs - waited);
    wchar_t reply[kMessageChars] = {};
    ResetEvent(overlapped.hEvent);
    exchanged = Finish(pipe, &overlapped, ReadFile(pipe, reply, sizeof reply, nullptr, &overlapped),
                       nullptr, timeoutMs, &bytes, &failure);
    overLimit = !exchanged && failure == ERROR_TIMEOUT && timeoutMs < kSilenceMs;
    answer.assign(reply, bytes / sizeof(wchar_t));
    if (!exchanged || answer != kBusy) break;
    if (!heardBusy && wait.onBusy) wait.onBusy();
    heardBusy = true;
  }
  CloseHandle(pipe);
  if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
  if (overLimit) {
    *error = L"the running Today screen (process " + std::to_wstring(server) +
             L") was still busy after " + std::to_wstring(wait.limitMs / 1000) +
             L" s (the longest a tap of ten slots can take): given up; the screen may still "
             L"finish the request";
    return false;
  }
  if (!exchanged) {
    *error = failure == ERROR_TIMEOUT
                 ? L"the running Today screen (process " + std::to_wstring(server) +
                       L") did not answer within " + std::to_wstring(kSilenceMs / 1000) + L" s"
                 : L"the running Today screen did not answer (" + ErrorText(failure) + L")";
    return false;
  }
  const size_t tab = answer.find(L'\t');
  if (answer.substr(0, tab) == kAccepted) {
    if (report) *report = tab == std::wstring::npos ? L"" : answer.substr(tab + 1);
    return true;
  }
  const bool reasoned = tab != std::wstring::npos && answer.substr(0, tab) == kRefused;
  if (refused) *refused = reasoned;
  *error = reasoned ? answer.substr(tab + 1)
                    : L"the running Today screen gave an answer it does not know";
  return false;
}
