// The desktop's full-screen dialog set-up: covers the owner's screen, adds the OK button.
#include "options/fullscreen.h"

namespace {

// Size and margin of the OK button, in dialog units of the dialog's font.
constexpr int kDoneButtonWidth = 24;
constexpr int kDoneButtonHeight = 12;
constexpr int kDoneButtonMargin = 2;

void SizeToOwnerScreen(HWND dialog) {
  RECT area;
  const HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner)
    GetWindowRect(owner, &area);
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(dialog, nullptr, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A push button's click reaches the dialog as WM_COMMAND with its id, IDOK.
void AddDoneButton(HWND dialog) {
  RECT size = {0, 0, kDoneButtonWidth, kDoneButtonHeight};
  RECT margin = {0, 0, kDoneButtonMargin, kDoneButtonMargin};
  MapDialogRect(dialog, &size);
  MapDialogRect(dialog, &margin);
  RECT client;
  GetClientRect(dialog, &client);
  const HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
  HWND button = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                client.right - margin.right - size.right, margin.bottom,
                                size.right, size.bottom, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance,
                                nullptr);
  SendMessageW(button, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0)),
               FALSE);
  SetWindowPos(button, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info || !IsWindow(info->hDlg)) return FALSE;
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  if (info->dwFlags & SHIDIF_SIZEDLGFULLSCREEN) SizeToOwnerScreen(info->hDlg);
  if (info->dwFlags & SHIDIF_DONEBUTTON) AddDoneButton(info->hDlg);
  return TRUE;
}
