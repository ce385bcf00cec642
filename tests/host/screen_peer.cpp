// screen_peer: a process that stands where the Today screen's request channel expects the
// screen, for the tests of that channel.
//
//   screen_peer squat INSTANCE READY_FILE    holds the instance's pipe name (as many
//                                            instances as it likes) and answers "ok" to
//                                            every request, as a squatter would
//   screen_peer silent INSTANCE READY_FILE   claims the instance as a screen does, takes
//                                            its pipe and publishes itself, then never
//                                            reads or answers
//   screen_peer busy INSTANCE READY_FILE     claims the instance and serves its pipe as a
//                                            screen does, but answers every request with
//                                            "busy" each second and never more
//   screen_peer mutex INSTANCE READY_FILE    holds the instance's mutex alone, and
//   screen_peer record INSTANCE READY_FILE   its record alone, as no screen does
//
// It writes READY_FILE once it is in place and lives until it is ended (at most 120 s).
#include <windows.h>

#include <string>

#include "screen_instance.h"

namespace {

constexpr DWORD kLifeMs = 120000;

void Ready(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

int Squat(const std::wstring& instance, const wchar_t* ready) {
  const std::wstring name = RequestPipeName(instance);
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                 PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  Ready(ready);
  const DWORD started = GetTickCount();
  while (GetTickCount() - started < kLifeMs) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
    wchar_t request[512];
    DWORD bytes = 0;
    if (ReadFile(pipe, request, sizeof request, &bytes, nullptr))
      WriteFile(pipe, L"ok", 4, &bytes, nullptr);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
  }
  return 0;
}

// Claims the instance, takes its one pipe and publishes this process, as a screen does;
// INVALID_HANDLE_VALUE when any of it fails.
HANDLE ServeAsScreen(ScreenClaim& claim, const std::wstring& instance, const wchar_t* ready) {
  if (!claim.Claim(instance)) return INVALID_HANDLE_VALUE;
  HANDLE pipe = CreateNamedPipeW(RequestPipeName(instance).c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1024,
                                 1024, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return pipe;
  claim.PublishServer(GetCurrentProcessId());
  Ready(ready);
  return pipe;
}

int Silent(const std::wstring& instance, const wchar_t* ready) {
  ScreenClaim claim;
  if (ServeAsScreen(claim, instance, ready) == INVALID_HANDLE_VALUE) return 1;
  Sleep(kLifeMs);
  return 0;
}

int Busy(const std::wstring& instance, const wchar_t* ready) {
  ScreenClaim claim;
  HANDLE pipe = ServeAsScreen(claim, instance, ready);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  const DWORD started = GetTickCount();
  while (GetTickCount() - started < kLifeMs) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
    wchar_t request[512];
    DWORD bytes = 0;
    if (ReadFile(pipe, request, sizeof request, &bytes, nullptr)) {
      while (GetTickCount() - started < kLifeMs && WriteFile(pipe, L"busy", 8, &bytes, nullptr))
        Sleep(1000);
    }
    DisconnectNamedPipe(pipe);
  }
  return 0;
}

// The mutex or the record of the instance, made by a process that is no screen.
int Hold(const std::wstring& instance, bool mutex, const wchar_t* ready) {
  HANDLE held = mutex ? CreateMutexW(nullptr, FALSE, ScreenMutexName(instance).c_str())
                      : CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                           ServerRecordName(instance).c_str());
  if (!held) return 1;
  Ready(ready);
  Sleep(kLifeMs);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 || !IsValidInstanceName(argv[2])) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"squat") return Squat(argv[2], argv[3]);
  if (mode == L"silent") return Silent(argv[2], argv[3]);
  if (mode == L"busy") return Busy(argv[2], argv[3]);
  if (mode == L"mutex" || mode == L"record") return Hold(argv[2], mode == L"mutex", argv[3]);
  return 2;
}
