// The options dialog frame: ordinal 241, the procedure of the dialog of template 500.
#pragma once

#include <windows.h>

// The frame: full screen, twelve tabs and their pages; a page is copied into memory and
// all settings saved when its tab is left, and on OK.
extern "C" INT_PTR CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                     LPARAM lParam);

// Ends the twelve pages in tab order, then the options dialog, with result 0.
void CloseOptions(HWND dialog);
