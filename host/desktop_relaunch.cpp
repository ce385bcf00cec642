// Reruns todayhost in a Wine virtual desktop of the screen's size, under Wine with a display.
// There the items see that size as the screen (SM_CXSCREEN).
//
// Seen under Wine 8 with the X11 driver: inside `explorer /desktop=NAME,WxH prog`,
// GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) gives W x H; the program inherits the
// environment, the working folder and the standard handles, but explorer's own exit
// code is 0 whatever the program returns, and explorer returns at once when a desktop
// of that name is up already. So the rerun process hands its process handle to the
// launcher through two named objects, and the launcher waits on that.
#include "desktop_relaunch.h"

#include <cstdint>

namespace {

constexpr wchar_t kMarkerVariable[] = L"TODAYHOST_LAUNCHER";  // the launcher's process id
// Set for a rerun in a fresh desktop: it does not retry once more.
constexpr wchar_t kFreshVariable[] = L"TODAYHOST_FRESH_DESKTOP";
// After explorer returns, how long a rerun may still take to report.
constexpr DWORD kLateReportMs = 15000;
// After the rerun ends, how long to let its desktop close (about 1 s, seen), so that
// the next run does not land in a desktop that is closing.
constexpr DWORD kDesktopCloseMs = 5000;

std::wstring HandoverName(DWORD launcherId) {
  return L"todayhost-launcher-" + std::to_wstring(launcherId);
}
std::wstring ReadyName(DWORD launcherId) { return HandoverName(launcherId) + L"-ready"; }

}  // namespace

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool WineUsesNullDisplayDriver() {
  wchar_t driver[64] = {};
  DWORD size = sizeof driver;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ,
                   nullptr, driver, &size) != ERROR_SUCCESS)
    return false;
  CharLowerW(driver);
  return wcsstr(driver, L"null") != nullptr;
}

bool NeedsDesktopRelaunch(bool underWine, bool nullDriver, bool relaunched, SIZE metrics,
                          SIZE requested) {
  if (!underWine || nullDriver || relaunched) return false;
  return metrics.cx != requested.cx || metrics.cy != requested.cy;
}

std::wstring DesktopName(SIZE screen) {
  return L"todayhost-" + std::to_wstring(screen.cx) + L"x" + std::to_wstring(screen.cy);
}

std::wstring FreshDesktopName(SIZE screen) {
  return DesktopName(screen) + L"-" + std::to_wstring(GetCurrentProcessId());
}

bool ShouldRetryInFreshDesktop(bool underWine) {
  return underWine && !GetEnvironmentVariableW(kFreshVariable, nullptr, 0);
}

bool ReportToLauncher() {
  wchar_t value[16] = {};
  if (!GetEnvironmentVariableW(kMarkerVariable, value, static_cast<DWORD>(std::size(value))))
    return false;
  const DWORD launcherId = wcstoul(value, nullptr, 10);
  // Reruns of our own do not pass the marker on.
  SetEnvironmentVariableW(kMarkerVariable, nullptr);
  HANDLE launcher = OpenProcess(PROCESS_DUP_HANDLE, FALSE, launcherId);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, HandoverName(launcherId).c_str());
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, ReadyName(launcherId).c_str());
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(uint64_t)) : nullptr;
  HANDLE inLauncher = nullptr;
  if (launcher && view && ready &&
      DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), launcher, &inLauncher,
                      SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0)) {
    *static_cast<uint64_t*>(view) = reinterpret_cast<uintptr_t>(inLauncher);
    SetEvent(ready);
  }
  if (view) UnmapViewOfFile(view);
  for (HANDLE h : {launcher, mapping, ready})
    if (h) CloseHandle(h);
  return true;
}

int RelaunchInDesktop(SIZE screen, const std::wstring& desktop, bool fresh,
                      const std::wstring& arguments, std::wstring* error) {
  const DWORD self = GetCurrentProcessId();
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(uint64_t), HandoverName(self).c_str());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ReadyName(self).c_str());
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(uint64_t)) : nullptr;
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::wstring size = std::to_wstring(screen.cx) + L"x" + std::to_wstring(screen.cy);
  std::wstring command = L"explorer.exe /desktop=" + desktop + L"," + size + L" \"" + program +
                        L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  SetEnvironmentVariableW(kMarkerVariable, std::to_wstring(self).c_str());
  if (fresh) SetEnvironmentVariableW(kFreshVariable, L"1");

  int exitCode = 1;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION explorer = {};
  if (!view || !ready) {
    *error = L"cannot create the objects to hand over the rerun (error " +
             std::to_wstring(GetLastError()) + L")";
  } else if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &explorer)) {
    *error = L"cannot start a virtual desktop: " + command + L" (error " +
             std::to_wstring(GetLastError()) + L")";
  } else {
    CloseHandle(explorer.hThread);
    HANDLE waits[2] = {ready, explorer.hProcess};
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) woken = WaitForSingleObject(ready, kLateReportMs);
    if (woken == WAIT_OBJECT_0) {
      auto child = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(*static_cast<uint64_t*>(view)));
      DWORD code = 1;
      WaitForSingleObject(child, INFINITE);
      GetExitCodeProcess(child, &code);
      CloseHandle(child);
      exitCode = static_cast<int>(code);
      WaitForSingleObject(explorer.hProcess, kDesktopCloseMs);
    } else {
      *error = L"the rerun in a virtual desktop did not start: " + command;
    }
    CloseHandle(explorer.hProcess);
  }
  SetEnvironmentVariableW(kMarkerVariable, nullptr);
  if (fresh) SetEnvironmentVariableW(kFreshVariable, nullptr);
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
  if (ready) CloseHandle(ready);
  return exitCode;
}
