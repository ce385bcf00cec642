// The baseline for the host's start-up figure: a bare Win32 program that opens one
// 240 x 320 window and paints a line of text. Under today_bench it then sets the
// first-paint event and runs until the bench closes the window; alone it exits after
// its first paint.
#include <windows.h>

#include "first_paint.h"

namespace {

HANDLE firstPaint;  // set after each paint; only the first one counts

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      TextOutW(dc, 4, 4, L"Tuesday", 7);
      EndPaint(window, &ps);
      if (firstPaint) SetEvent(firstPaint);
      else PostQuitMessage(0);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  firstPaint = OpenEventW(EVENT_MODIFY_STATE, FALSE, kFirstPaintEvent);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BareWindow";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"BareWindow", L"bare", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320,
                                nullptr, nullptr, wc.hInstance, nullptr);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
