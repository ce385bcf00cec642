// The full-screen dialog set-up (SHInitDialog) as our own desktop stand-in.
// On the desktop the dialog covers its owner's screen and gets an OK button.
#pragma once

#include <windows.h>

constexpr DWORD SHIDIM_FLAGS = 0x0001;  // dwFlags is to be read

constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;         // an OK button that sends WM_COMMAND IDOK
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;  // the dialog covers the screen
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;            // lower the input panel: there is none here

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

// Full screen: the dialog takes its owner's window rectangle, or the work area when it
// has no owner. Done button: "OK" in the dialog's title bar, left of its close box,
// where it covers none of the dialog's controls; a tap on it sends WM_COMMAND with IDOK
// (and BN_CLICKED). A dialog without a caption gets none. FALSE when the record names
// no window.
BOOL SHInitDialog(SHINITDLGINFO* info);

// What the dialog answers to WM_NCHITTEST over its done button.
constexpr LRESULT kDoneButtonHitTest = HTOBJECT;

// The done button's rectangle in screen coordinates; FALSE when the dialog has none.
BOOL GetDoneButtonRect(HWND dialog, RECT* onScreen);
