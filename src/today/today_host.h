// The Today screen host's contract as the plug-in and our host use it: entry-point
// ordinals, message numbers and the two records.
#pragma once

#include <windows.h>

#include "model/refresh_outcome.h"

constexpr WORD kOrdinalInitializeCustomItem = 240;  // creates the item window
constexpr WORD kOrdinalCustomItemOptions = 241;     // the options dialog procedure

// Host to item window.
constexpr UINT WM_TODAYCUSTOM_CLEARCACHE = WM_USER + 242;         // 1266
constexpr UINT WM_TODAYCUSTOM_QUERYREFRESHCACHE = WM_USER + 243;  // 1267

// Item window to the host (its parent).
constexpr UINT TODAYM_GETCOLOR = WM_USER + 100;       // 1124
// Registered by name: asked of an item after a refresh, it answers MAKELRESULT(renewed,
// tried) over what it shows (0: no report). Our desktop host's, not the device's. A host
// may pass a TODAYREFRESHREPORT as lParam for the detail; lParam 0 asks for the counts.
constexpr wchar_t kRefreshReportMessageName[] = L"TodayItemRefreshReport";
constexpr UINT TODAYM_DRAWWATERMARK = WM_USER + 101;  // 1125
constexpr WPARAM TODAYCOLOR_TEXT = 0x10000004;

// The host's record of one Today item. The plug-in touches only cyp; the fields after
// it are the host's own.
struct TODAYLISTITEM {
  WCHAR szName[32];
  INT32 itemType;    // 4 for a plug-in item
  DWORD dwOrder;     // 0 is the top
  DWORD cyp;         // the item's height in pixels, as the item reports it
  BOOL fEnabled;
  BOOL fOptions;     // the item has an options dialog
  WCHAR szDLLPath[MAX_PATH];
  HINSTANCE hinstDLL;
  HWND hwndCustom;
};

// The detail of a refresh report: the host sets cbSize; an item that knows the record
// fills one entry per slot that it counted as tried, in slot order, and sets slotCount.
// An item that does not know it leaves it as it was (slotCount 0).
constexpr int kRefreshReportSlotsMax = 32;
struct TODAYREFRESHREPORT {
  DWORD cbSize;
  DWORD slotCount;
  BYTE outcome[kRefreshReportSlotsMax];  // a RefreshOutcome
  DWORD error[kRefreshReportSlotsMax];   // DownloadFailed: WinINet's error; else 0
};

// Asks the host to paint its background into hdc over rc of hwnd.
struct TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
};

using InitializeCustomItemProc = HWND (*)(TODAYLISTITEM* item, HWND parent);
