// Refresh triggers: the tap, and the one-minute timer of the automatic download.
#pragma once

#include <windows.h>

// Refreshes slots 0 to slotCount - 1 in order.
void RefreshAll();

// WM_LBUTTONUP anywhere on the item: refresh all, save the values, repaint.
void TapRefresh(HWND window);

// Starts the one-minute timer (identifier 1) and the download count.
void StartDownloadTimer(HWND window);

// WM_TIMER: refreshes all slots and repaints when the tick rule says so; no save.
void DownloadTimerTick(HWND window);

