// Text to the standard handles of todayhost and png-compare.
//
// Seen under Wine 8: a GUI-subsystem program started by a Unix shell gets the shell's
// descriptors as its standard handles (a file, a pipe, or a console when they are a
// terminal), and AttachConsole(ATTACH_PARENT_PROCESS) fails (ERROR_INVALID_HANDLE, or
// ERROR_ACCESS_DENIED when it has a console already). Started by a console program
// without handles, it has none but is attached to that program's console already;
// started with DETACHED_PROCESS, AttachConsole succeeds and sets the missing handles.
// On Windows a GUI program started from a Command Prompt without redirection has no
// usable standard handles and no console: attaching to the parent's reaches it.
#include "console_output.h"

namespace {

// The console handles that AttachToParentConsole opened, to close on detaching.
HANDLE g_consoleOut[2] = {nullptr, nullptr};
bool g_attached = false;

}  // namespace

void WriteStd(DWORD which, const std::wstring& text) {
  HANDLE handle = GetStdHandle(which);
  if (!handle || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool StdHandleUsable(HANDLE handle) {
  // A stale or closed handle value reads as FILE_TYPE_UNKNOWN.
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool AttachToParentConsole() {
  const DWORD streams[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  bool missing = false;
  for (DWORD which : streams) missing = missing || !StdHandleUsable(GetStdHandle(which));
  if (!missing) return false;
  // ERROR_ACCESS_DENIED: attached to a console already. Seen under Wine for a GUI
  // program that a console program starts: its starter's console, with no handles to it.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return false;
  g_attached = true;
  for (int i = 0; i < 2; ++i) {
    if (StdHandleUsable(GetStdHandle(streams[i]))) continue;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) continue;
    g_consoleOut[i] = console;
    SetStdHandle(streams[i], console);
  }
  return true;
}

void DetachFromParentConsole() {
  if (!g_attached) return;
  g_attached = false;
  const DWORD streams[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 2; ++i) {
    if (!g_consoleOut[i]) continue;
    SetStdHandle(streams[i], nullptr);
    CloseHandle(g_consoleOut[i]);
    g_consoleOut[i] = nullptr;
  }
  FreeConsole();
}
