// todayhost.exe: a Today screen for desktop Windows and Wine that loads Today item plug-ins.
// It loads them as the device shell does; it also registers and lists their entries.
//
// Under Xvfb (no window manager) the Wine prefix needs HKCU\Software\Wine\X11 Driver
// "Managed" = "N", or every hide or destroy of a top-level window costs about 2 s;
// the item's Japanese titles need Tahoma linked to a CJK font. scripts/prepare-prefix sets
// both; whoever prepares the prefix (scripts, test fixtures) runs it.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "console_output.h"
#include "desktop_relaunch.h"
#include "image.h"
#include "item_registry.h"
#include "proxy_entries.h"
#include "screen_instance.h"
#include "today_screen.h"

namespace {

void Report(const std::wstring& message) {
  WriteStd(STD_ERROR_HANDLE, L"todayhost: " + message + L"\n");
}

// Runs what is queued, without waiting for more.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PaintNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
}

// The screen's client area; a dialog whole, its title bar (with the OK button) included.
bool WriteSnapshot(HWND window, const std::wstring& path, bool wholeWindow = false) {
  Image image;
  std::wstring error;
  const bool captured = wholeWindow ? CaptureWholeWindow(window, &image, &error)
                                    : CaptureClientArea(window, &image, &error);
  if (!captured || !WritePng(path, image, &error)) {
    Report(L"snapshot: " + error);
    return false;
  }
  WriteStd(STD_OUTPUT_HANDLE, L"todayhost: snapshot " + path + L" (" +
                                  std::to_wstring(image.width) + L"x" +
                                  std::to_wstring(image.height) + L")\n");
  return true;
}

// What the prefix's wineserver needs when it was started with a display driver that this
// run cannot use: it keeps the desktop and its driver until it stops.
std::wstring PrefixServerCure() {
  wchar_t prefix[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  const std::wstring variable =
      length > 0 && length < MAX_PATH ? L"WINEPREFIX=" + std::wstring(prefix, length) + L" " : L"";
  return L"stop the prefix's wineserver (" + variable + L"wineserver -k), then start again";
}

// A later run while a screen runs, or while another process holds the screen's names:
// hands --tap and --options to the screen.
int AskRunningScreen(const std::wstring& instance, DWORD waitLimitMs, const HostOptions& options) {
  if (const std::wstring held = HeldByAnotherProcess(instance); !held.empty()) {
    Report(held + L": no Today screen runs; end that process, or give this screen another name "
                  L"with TODAYHOST_INSTANCE");
    return 1;
  }
  if (!options.snapshotPath.empty() || (options.tapName.empty() && options.optionsName.empty())) {
    Report(L"a Today screen runs in this prefix already; --tap NAME and --options NAME ask it" +
           std::wstring(options.snapshotPath.empty() ? L"" : L" (--snapshot needs a screen of its own)"));
    return 1;
  }
  const struct {
    const std::wstring& item;
    RequestKind kind;
    const wchar_t* option;
  } asks[] = {{options.tapName, RequestKind::Tap, L"--tap"},
              {options.optionsName, RequestKind::Options, L"--options"}};
  RequestWait wait;
  wait.limitMs = waitLimitMs;
  std::wstring error;
  for (const auto& ask : asks) {
    if (ask.item.empty()) continue;
    std::wstring report;
    bool refused = false;
    wait.onBusy = [&] {
      Report(std::wstring(ask.option) + L": the running Today screen is at work on it; waiting up to " +
             std::to_wstring(wait.limitMs / 1000) + L" s for its answer");
    };
    if (!SendScreenRequest(instance, {ask.kind, ask.item}, &error, &refused, &report, wait)) {
      Report(std::wstring(ask.option) + (refused ? L": the running Today screen refused: " : L": ") +
             error);
      return 1;
    }
    if (!report.empty()) WriteStd(STD_OUTPUT_HANDLE, L"todayhost: tap " + report + L"\n");
  }
  return 0;
}

int ShowScreen(const HostOptions& options) {
  std::wstring instance, error;
  DWORD waitLimitMs = 0;
  if (!InstanceFromEnvironment(&instance, &error) || !WaitLimitFromEnvironment(&waitLimitMs, &error)) {
    Report(error);
    return 2;
  }
  const bool rerun = ReportToLauncher();
  if (ScreenRuns(instance)) return AskRunningScreen(instance, waitLimitMs, options);
  const bool underWine = RunningUnderWine();
  const SIZE metrics = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (NeedsDesktopRelaunch(underWine, WineUsesNullDisplayDriver(), rerun, metrics, options.screen)) {
    const int code = RelaunchInDesktop(options.screen, DesktopName(options.screen), false,
                                       ArgumentsTail(GetCommandLineW()), &error);
    if (!error.empty()) Report(error);
    return code;
  }

  // A snapshot run is over in a moment and takes no requests; any other holds the
  // instance while it runs.
  ScreenClaim claim;
  if (options.snapshotPath.empty() && !claim.Claim(instance))
    return AskRunningScreen(instance, waitLimitMs, options);
  auto screen = std::make_unique<TodayScreen>(options.screen);
  const bool fillsDesktop = metrics.cx == options.screen.cx && metrics.cy == options.screen.cy;
  if (!screen->Create(fillsDesktop)) {
    const DWORD failure = GetLastError();
    // Seen under Wine: the prefix's desktop was made by a display driver that this process
    // cannot use (made without a display, or under another driver setting). A desktop of
    // our own gets the driver anew.
    if (ShouldRetryInFreshDesktop(underWine)) {
      screen.reset();
      claim.Release();
      const int code = RelaunchInDesktop(options.screen, FreshDesktopName(options.screen), true,
                                         ArgumentsTail(GetCommandLineW()), &error);
      if (!error.empty()) Report(error);
      return code;
    }
    Report(L"cannot create the screen window (error " + std::to_wstring(failure) + L")" +
           (underWine ? L": it needs a display or the null display driver; with one, " +
                            PrefixServerCure()
                      : std::wstring()));
    return 1;
  }
  screen->SetQuitOnDestroy(true);
  bool failed = false;
  for (const std::wstring& failure : screen->Start(ReadItemEntries())) {
    Report(failure);
    failed = true;
  }
  ShowWindow(screen->window(), SW_SHOWNORMAL);
  PaintNow(screen->window());
  RequestServer requests;
  if (options.snapshotPath.empty() && !requests.Start(instance, screen->window(), &claim, &error))
    Report(error + L"; later runs cannot ask this screen");

  if (!options.tapName.empty()) {
    std::wstring report;
    if (!screen->Tap(options.tapName, &report)) {
      Report(L"--tap: no item named '" + options.tapName + L"' is on the screen");
      failed = true;
    } else if (!report.empty()) {
      WriteStd(STD_OUTPUT_HANDLE, L"todayhost: tap " + report + L"\n");
    }
    PumpMessages();
    screen->Poll();
  }
  if (!options.optionsName.empty()) {
    // With --snapshot the picture is of the dialog, which then closes unsaved.
    bool written = false;
    if (!options.snapshotPath.empty()) {
      screen->SetOnOptionsShown([&](HWND dialog) {
        PaintNow(dialog);
        written = WriteSnapshot(dialog, options.snapshotPath, true);
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      });
    }
    if (!screen->RunOptions(options.optionsName, &error)) {
      Report(L"--options: " + error);
      failed = true;
    }
    if (!options.snapshotPath.empty()) return written && !failed ? 0 : 1;
  }
  if (!options.snapshotPath.empty()) {
    PumpMessages();
    PaintNow(screen->window());
    const bool written = WriteSnapshot(screen->window(), options.snapshotPath);
    return written && !failed ? 0 : 1;
  }

  // From here on nothing is reported: a console this run attached to may close.
  DetachFromParentConsole();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  requests.Stop();
  return 0;
}

int RegisterCommand(const HostOptions& options) {
  Registration registration;
  std::wstring error;
  if (!RegisterItemDll(options.target, options.allUsers, &registration, &error)) {
    Report(error);
    return 1;
  }
  WriteStd(STD_OUTPUT_HANDLE, L"todayhost: registered item '" + registration.name + L"' (order " +
                                  std::to_wstring(registration.order) +
                                  (registration.options ? L", with options" : L"") +
                                  (options.allUsers ? L", for all users" : L"") + L")\n");
  return 0;
}

int UnregisterCommand(const HostOptions& options) {
  Unregistration deleted;
  std::wstring error;
  if (!UnregisterItem(options.target, &deleted, &error)) {
    Report(error);
    return 1;
  }
  const wchar_t* which = deleted.perUser && deleted.allUsers
                             ? L"the current user's entry and the one for all users"
                         : deleted.perUser ? L"the current user's entry"
                                           : L"the entry for all users";
  WriteStd(STD_OUTPUT_HANDLE, L"todayhost: unregistered item '" + options.target + L"' (" + which + L")\n");
  return 0;
}

int ProxyCommand(const HostOptions& options) {
  std::wstring error;
  if (!WriteProxyEntries(options.target, &error)) {
    Report(error);
    return 1;
  }
  WriteStd(STD_OUTPUT_HANDLE,
           L"todayhost: the plug-in downloads through the proxy " + options.target +
               L": the Connection Manager's entries under HKEY_LOCAL_MACHINE name it (network '" +
               kProxyDestination + L"'); a Today screen running now takes it at its next download\n");
  return 0;
}

int NoProxyCommand() {
  std::wstring error;
  bool removed = false;
  if (!RemoveProxyEntries(&removed, &error)) {
    Report(error);
    return 1;
  }
  // The plug-in keeps the last proxy it found while it stays loaded.
  WriteStd(STD_OUTPUT_HANDLE,
           removed ? L"todayhost: removed the Connection Manager's proxy entries: the plug-in connects "
                     L"directly from its next start (a Today screen running now keeps the proxy it "
                     L"found until it is closed)\n"
                   : L"todayhost: there are no Connection Manager proxy entries to remove: the plug-in "
                     L"connects directly\n");
  return 0;
}

}  // namespace

// A GUI-subsystem program (no console window of its own); its text reaches the console
// it was started from, or wherever its standard handles are redirected.
int wmain(int argc, wchar_t** argv) {
  AttachToParentConsole();
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  HostOptions options;
  std::wstring error;
  if (!ParseArguments(args, &options, &error)) {
    WriteStd(STD_ERROR_HANDLE, UsageErrorText(error));
    return 2;
  }
  switch (options.command) {
    case HostCommand::Help:
      WriteStd(STD_OUTPUT_HANDLE, UsageText());
      return 0;
    case HostCommand::Version:
      WriteStd(STD_OUTPUT_HANDLE, VersionText());
      return 0;
    case HostCommand::Register:
      return RegisterCommand(options);
    case HostCommand::Unregister:
      return UnregisterCommand(options);
    case HostCommand::Proxy:
      return ProxyCommand(options);
    case HostCommand::NoProxy:
      return NoProxyCommand();
    case HostCommand::List:
      WriteStd(STD_OUTPUT_HANDLE, ListItemEntries(ReadItemEntries()));
      return 0;
    case HostCommand::Show:
      return ShowScreen(options);
  }
  return 2;
}
