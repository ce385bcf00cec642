// The dialog that a window owns: how the Today screen and the test drivers find a modal one.
#pragma once

#include <windows.h>

#include <cwchar>

// The first visible dialog-class window (#32770) of thread that owner owns, or null. A
// modal dialog exists before its WM_INITDIALOG has run; it is visible only after.
inline HWND FindShownDialog(DWORD thread, HWND owner) {
  struct Search {
    HWND owner, found;
  } search = {owner, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (GetWindow(window, GW_OWNER) != s->owner || !IsWindowVisible(window) ||
            std::wcscmp(name, L"#32770") != 0)
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
