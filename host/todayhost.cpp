// todayhost.exe: a Today screen for desktop Windows and Wine that loads Today item plug-ins.
// It loads them as the device shell does; it also registers and lists their entries.
//
// Under Xvfb (no window manager) the Wine prefix needs HKCU\Software\Wine\X11 Driver
// "Managed" = "N", or every hide or destroy of a top-level window costs about 2 s;
// Japanese item titles need the CJK font replacement for "System". host/prepare-prefix
// sets both; whoever prepares the prefix (scripts, test fixtures) runs it.
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "console_output.h"
#include "desktop_relaunch.h"
#include "image.h"
#include "item_registry.h"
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

bool WriteSnapshot(HWND window, const std::wstring& path) {
  Image image;
  std::wstring error;
  if (!CaptureClientArea(window, &image, &error) || !WritePng(path, image, &error)) {
    Report(L"snapshot: " + error);
    return false;
  }
  WriteStd(STD_OUTPUT_HANDLE, L"todayhost: snapshot " + path + L" (" +
                                  std::to_wstring(image.width) + L"x" +
                                  std::to_wstring(image.height) + L")\n");
  return true;
}

int ShowScreen(const HostOptions& options) {
  const bool rerun = ReportToLauncher();
  const SIZE metrics = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (NeedsDesktopRelaunch(RunningUnderWine(), WineUsesNullDisplayDriver(), rerun, metrics,
                           options.screen)) {
    std::wstring error;
    const int code = RelaunchInDesktop(options.screen, ArgumentsTail(GetCommandLineW()), &error);
    if (!error.empty()) Report(error);
    return code;
  }

  TodayScreen screen(options.screen);
  const bool fillsDesktop = metrics.cx == options.screen.cx && metrics.cy == options.screen.cy;
  if (!screen.Create(fillsDesktop)) {
    Report(L"cannot create the screen window (error " + std::to_wstring(GetLastError()) +
           L"); under Wine it needs a display or the null display driver");
    return 1;
  }
  screen.SetQuitOnDestroy(true);
  bool failed = false;
  for (const std::wstring& failure : screen.Start(ReadItemEntries())) {
    Report(failure);
    failed = true;
  }
  ShowWindow(screen.window(), SW_SHOWNORMAL);
  PaintNow(screen.window());

  if (!options.tapName.empty()) {
    if (!screen.Tap(options.tapName)) {
      Report(L"--tap: no item named '" + options.tapName + L"' is on the screen");
      failed = true;
    }
    PumpMessages();
    screen.Poll();
  }
  if (!options.optionsName.empty()) {
    // With --snapshot the picture is of the dialog, which then closes unsaved.
    bool written = false;
    if (!options.snapshotPath.empty()) {
      screen.SetOnOptionsShown([&](HWND dialog) {
        PaintNow(dialog);
        written = WriteSnapshot(dialog, options.snapshotPath);
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      });
    }
    std::wstring error;
    if (!screen.RunOptions(options.optionsName, &error)) {
      Report(L"--options: " + error);
      failed = true;
    }
    if (!options.snapshotPath.empty()) return written && !failed ? 0 : 1;
  }
  if (!options.snapshotPath.empty()) {
    PumpMessages();
    PaintNow(screen.window());
    const bool written = WriteSnapshot(screen.window(), options.snapshotPath);
    return written && !failed ? 0 : 1;
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

int RegisterCommand(const HostOptions& options) {
  Registration registration;
  std::wstring error;
  if (!RegisterItemDll(options.target, &registration, &error)) {
    Report(error);
    return 1;
  }
  WriteStd(STD_OUTPUT_HANDLE, L"todayhost: registered item '" + registration.name + L"' (order " +
                                  std::to_wstring(registration.order) +
                                  (registration.options ? L", with options" : L"") + L")\n");
  return 0;
}

int UnregisterCommand(const HostOptions& options) {
  std::wstring error;
  if (!UnregisterItem(options.target, &error)) {
    Report(error);
    return 1;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  HostOptions options;
  std::wstring error;
  if (!ParseArguments(args, &options, &error)) {
    WriteStd(STD_ERROR_HANDLE, L"todayhost: " + error + L"\n" + UsageText());
    return 2;
  }
  switch (options.command) {
    case HostCommand::Help:
      WriteStd(STD_OUTPUT_HANDLE, UsageText());
      return 0;
    case HostCommand::Register:
      return RegisterCommand(options);
    case HostCommand::Unregister:
      return UnregisterCommand(options);
    case HostCommand::List:
      WriteStd(STD_OUTPUT_HANDLE, ListItemEntries(ReadItemEntries()));
      return 0;
    case HostCommand::Show:
      return ShowScreen(options);
  }
  return 2;
}
