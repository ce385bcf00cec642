// Test support: the stand-in host window.
#include "support/test_host.h"

#include "today/item.h"

namespace {
// Creates a popup window to act as the item's parent and finds its object again through the
// window's user data. The window procedure records the colour and watermark requests there and
// answers them; other messages get the default handling.
const wchar_t kHostClass[] = L"TickerletTestHost";
}

TestHostWindow::TestHostWindow(COLORREF textColour) : textColour_(textColour) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);  // fails harmlessly when a previous test registered it
  window_ = CreateWindowExW(0, kHostClass, L"host", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  // Messages sent during creation come before this and find a null pointer, so Proc leaves them to
  // the default procedure.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Visible, so that the item's repaints really paint.
  ShowWindow(window_, SW_SHOWNOACTIVATE);
}

// The records still exist while the window goes, since members are destroyed after this body.
TestHostWindow::~TestHostWindow() { DestroyWindow(window_); }

int TestHostWindow::Count(UINT message) const {
  int n = 0;
  for (const HostRecord& r : records_) n += r.message == message;
  return n;
}

LRESULT CALLBACK TestHostWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TestHostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && (message == TODAYM_GETCOLOR || message == TODAYM_DRAWWATERMARK)) {
    HostRecord record = {message, wParam, {}};
    // Only this message has a structure behind lParam; for a colour request the watermark stays
    // zeroed.
    if (message == TODAYM_DRAWWATERMARK)
      record.watermark = *reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam);
    self->records_.push_back(record);
    return message == TODAYM_GETCOLOR ? static_cast<LRESULT>(self->textColour_) : 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void AttachPluginToThisModule() { DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr); }
