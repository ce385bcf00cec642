// Drop-down lists of the option pages, with the chosen entry's position as the value.
// Entries are appended in a fixed order.
#pragma once

#include <windows.h>

#include <cstdint>

inline void AppendEntry(HWND page, int list, const wchar_t* text) {
  SendDlgItemMessageW(page, list, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(text));
}

template <size_t N>
void AppendEntries(HWND page, int list, const wchar_t* const (&entries)[N]) {
  for (const wchar_t* text : entries) AppendEntry(page, list, text);
}

// A position outside the list leaves it without a selection.
inline void SelectEntry(HWND page, int list, int32_t position) {
  SendDlgItemMessageW(page, list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

// The chosen position, or -1 (CB_ERR) when nothing is chosen.
inline int32_t SelectedEntry(HWND page, int list) {
  return static_cast<int32_t>(SendDlgItemMessageW(page, list, CB_GETCURSEL, 0, 0));
}
