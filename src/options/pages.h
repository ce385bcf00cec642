// The pages of the options dialog: their procedures and their commit rules.
#pragma once

#include <windows.h>

#include <cstdint>

// Tabs "Item1" to "Item10". A page fills itself for the slot whose source list it holds.
INT_PTR CALLBACK ItemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Tab "About": font size and uninstall.
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Tab "Time": automatic download.
INT_PTR CALLBACK TimePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Source, name, code, width and column of an item page into slot.
void CommitItemPage(HWND page, int32_t slot);
// The font size list into fontSizeIndex.
void CommitGeneralPage(HWND page);
// Box and lists into downloadEnabled, periodIndex, startIndex, endIndex.
void CommitTimePage(HWND page);

// How the General page asks its uninstall questions: MessageBoxW, unless a test answers.
