// Reruns todayhost in a Wine virtual desktop of the screen's size, under Wine with a display.
// There the items see that size as the screen (SM_CXSCREEN).
#pragma once

#include <windows.h>

#include <string>

bool RunningUnderWine();

// Whether the Wine prefix uses the null display driver (headless: the screen
// metrics stay 1024 x 768 and no virtual desktop helps).
bool WineUsesNullDisplayDriver();

// Whether to rerun in a virtual desktop: under Wine with a real display driver, not
// rerun already, and the screen metrics differ from the screen asked for.
bool NeedsDesktopRelaunch(bool underWine, bool nullDriver, bool relaunched, SIZE metrics,
                          SIZE requested);

// In a rerun process: hands its own process handle to the launcher, which waits for
// it and takes its exit code. Returns whether this process is such a rerun.
bool ReportToLauncher();

// The desktop that reruns of this screen size share: todayhost-WxH.
std::wstring DesktopName(SIZE screen);
// A desktop of this process's own, new: todayhost-WxH-PID. Its explorer loads the display
// driver that the prefix names now, with this process's display.
std::wstring FreshDesktopName(SIZE screen);

// Whether to rerun in a fresh desktop when the screen window cannot be created: under
// Wine, once (a rerun for that reason carries a marker and does not try again).
bool ShouldRetryInFreshDesktop(bool underWine);

// Runs `explorer.exe /desktop=DESKTOP,WxH "<this program>" <arguments>` with the
// environment marker that ReportToLauncher finds (and, with fresh, the marker that
// ShouldRetryInFreshDesktop finds), waits for the rerun process and returns its exit
// code; 1 with the reason in *error when it could not be run.
int RelaunchInDesktop(SIZE screen, const std::wstring& desktop, bool fresh,
                      const std::wstring& arguments, std::wstring* error);
