// The desktop's full-screen dialog set-up: covers the owner's screen, adds the OK button.
//
// The OK button lives in the title bar, as on the device: a child window would have to sit
// in the client area, where the pages and their controls are. So the dialog is subclassed:
// it answers WM_NCHITTEST over the button with kDoneButtonHitTest, tracks a press there
// with the mouse captured, and draws the button after each caption redraw.
#include "options/fullscreen.h"

namespace {

constexpr wchar_t kOriginalProcProp[] = L"TickerletDoneButtonProc";
constexpr wchar_t kStateProp[] = L"TickerletDoneButtonState";
constexpr UINT_PTR kTracking = 1;  // a press began on the button; the mouse is captured
constexpr UINT_PTR kPressed = 2;   // and is over it now

// Width of the button in caption-button widths; gap to the close box in pixels.
constexpr int kDoneButtonSpan = 2;
constexpr int kCloseBoxGap = 2;

// OffsetRect's work, without its import (each import costs the DLL's footprint).
void ShiftRect(RECT& r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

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

// The button in the dialog's window coordinates: in the caption row, which ends where
// the client area begins, inset as the caption buttons are, left of the close box.
bool DoneButtonInWindow(HWND dialog, RECT* button) {
  if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return false;
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  POINT origin = {0, 0};
  ClientToScreen(dialog, &origin);
  const int captionBottom = origin.y - window.top - 1;  // the caption's own lower line
  const int captionTop = captionBottom - GetSystemMetrics(SM_CYCAPTION) + 1;
  const int closeBox = GetSystemMetrics(SM_CXSIZE);
  const int right = origin.x - window.left + client.right - closeBox - kCloseBoxGap;
  *button = {right - kDoneButtonSpan * closeBox, captionTop + 2, right, captionBottom - 2};
  return button->right > button->left && button->bottom > button->top;
}

UINT_PTR State(HWND dialog) { return reinterpret_cast<UINT_PTR>(GetPropW(dialog, kStateProp)); }

void SetState(HWND dialog, UINT_PTR state) {
  SetPropW(dialog, kStateProp, reinterpret_cast<HANDLE>(state));
}

bool OverDoneButton(HWND dialog, POINT onScreen) {
  RECT button;
  return GetDoneButtonRect(dialog, &button) && onScreen.x >= button.left && onScreen.x < button.right &&
         onScreen.y >= button.top && onScreen.y < button.bottom;
}

void PaintDoneButton(HWND dialog) {
  RECT button;
  if (!DoneButtonInWindow(dialog, &button)) return;
  HDC dc = GetWindowDC(dialog);
  const bool pressed = (State(dialog) & kPressed) != 0;
  DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  HGDIOBJ keptFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if (pressed) ShiftRect(button, 1, 1);
  DrawTextW(dc, L"OK", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, keptFont);
  ReleaseDC(dialog, dc);
}

// A press that ends over the button is a tap: the dialog gets IDOK as from a push button.
LRESULT CALLBACK DoneButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(dialog, kOriginalProcProp));
  switch (message) {
    case WM_NCHITTEST: {
      const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (OverDoneButton(dialog, at)) return kDoneButtonHitTest;
      break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (wParam != static_cast<WPARAM>(kDoneButtonHitTest)) break;
      SetState(dialog, kTracking | kPressed);
      SetCapture(dialog);
      PaintDoneButton(dialog);
      return 0;
    case WM_MOUSEMOVE:
      if (State(dialog) & kTracking) {
        POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(dialog, &at);
        const UINT_PTR state = kTracking | (OverDoneButton(dialog, at) ? kPressed : 0);
        if (state != State(dialog)) {
          SetState(dialog, state);
          PaintDoneButton(dialog);
        }
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (State(dialog) & kTracking) {
        POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(dialog, &at);
        SetState(dialog, 0);
        ReleaseCapture();
        PaintDoneButton(dialog);
        if (OverDoneButton(dialog, at))
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      if (State(dialog) & kTracking) {
        SetState(dialog, 0);
        PaintDoneButton(dialog);
      }
      break;
    case WM_NCDESTROY:
      SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      RemovePropW(dialog, kOriginalProcProp);
      RemovePropW(dialog, kStateProp);
      return CallWindowProcW(original, dialog, message, wParam, lParam);
    default:
      break;
  }
  const LRESULT result = CallWindowProcW(original, dialog, message, wParam, lParam);
  // Each of these redraws the caption, and so paints over the button.
  if (message == WM_NCPAINT || message == WM_NCACTIVATE || message == WM_SETTEXT)
    PaintDoneButton(dialog);
  return result;
}

void AddDoneButton(HWND dialog) {
  if (GetPropW(dialog, kOriginalProcProp)) return;
  const LONG_PTR original =
      SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DoneButtonProc));
  SetPropW(dialog, kOriginalProcProp, reinterpret_cast<HANDLE>(original));
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

BOOL GetDoneButtonRect(HWND dialog, RECT* onScreen) {
  RECT button, window;
  if (!GetPropW(dialog, kOriginalProcProp) || !DoneButtonInWindow(dialog, &button)) return FALSE;
  GetWindowRect(dialog, &window);
  ShiftRect(button, window.left, window.top);
  *onScreen = button;
  return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info || !IsWindow(info->hDlg)) return FALSE;
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  if (info->dwFlags & SHIDIF_SIZEDLGFULLSCREEN) SizeToOwnerScreen(info->hDlg);
  if (info->dwFlags & SHIDIF_DONEBUTTON) AddDoneButton(info->hDlg);
  return TRUE;
}
