// The plug-in's entry points and its item window on the Today screen.
#pragma once

#include <windows.h>

#include "model/state.h"
#include "today/today_host.h"

// The plug-in's module, as DllMain recorded it: its resources and window class.
inline HINSTANCE Module() { return static_cast<HINSTANCE>(g.moduleInstance); }

// String resource 1 ("Tickerlet"), read in place: the window class name and title.
const wchar_t* ProductName();

// Registers the item window class; true when the platform returned a class atom.
bool RegisterItemClass();

LRESULT CALLBACK ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern "C" HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent);

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
