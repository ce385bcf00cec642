// The item window class, InitializeCustomItem (ordinal 240) and ItemWndProc.
#include "today/item.h"

#include "model/catalogue.h"
#include "settings/registry.h"
#include "today/paint.h"
#include "today/triggers.h"

static_assert(kSlotCapacity <= kRefreshReportSlotsMax, "every slot has its entry in the report");

namespace {

// The slots that show a quote, and of them those that the last refresh renewed; into
// detail, where the host passed one, what each slot's attempt came to.
LRESULT RefreshReport(TODAYREFRESHREPORT* detail) {
  if (detail && detail->cbSize < sizeof *detail) detail = nullptr;
  int32_t tried = 0, renewed = 0;
  for (int slot = 0; slot < g.slotCount; ++slot) {
    if (RowClassOf(g.sourceIndex[slot]) == RowClass::None) continue;
    if (detail) {
      detail->outcome[tried] = g.slotOutcome[slot];
      detail->error[tried] = g.slotError[slot];
    }
    ++tried;
    renewed += !g.slotStale[slot];
  }
  if (detail) detail->slotCount = static_cast<DWORD>(tried);
  return MAKELRESULT(renewed, tried);
}

// The first height query after the window's creation reports the height and starts the
// timer; every later one answers that nothing changed.
LRESULT OnQueryRefreshCache(HWND window, TODAYLISTITEM* item) {
  if (!g.firstQueryPending) return 0;
  g.firstQueryPending = false;
  if (item) item->cyp = static_cast<DWORD>((FontSizePixels() + 2) * g.lineCount);
  StartDownloadTimer(window);
  return 1;
}

}  // namespace

const wchar_t* ProductName() {
  // With no buffer, LoadStringW returns a pointer into the resource; the empty string 2
  // that follows string 1 in its block ends it with a zero.
  const wchar_t* text = nullptr;
  LoadStringW(Module(), 1, reinterpret_cast<LPWSTR>(&text), 0);
  return text;
}

bool RegisterItemClass() {
  WNDCLASSW wc = {};
  wc.style = 0;
  wc.lpfnWndProc = ItemWndProc;
  wc.hInstance = Module();
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = ProductName();
  g.refreshReportMessage = RegisterWindowMessageW(kRefreshReportMessageName);
  return RegisterClassW(&wc) != 0;
}

extern "C" HWND InitializeCustomItem(TODAYLISTITEM*, HWND parent) {
  const wchar_t* name = ProductName();
  g.firstQueryPending = true;
  g.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  HWND window = CreateWindowExW(0, name, name, WS_CHILD | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 240, 0, parent, nullptr, Module(), nullptr);
  LoadSettings();
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

LRESULT CALLBACK ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:  // the timer ends with the window
      return 0;
    case WM_PAINT:
      PaintItems(window);
      return 0;
    case WM_ERASEBKGND:
      RequestWatermark(window, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_TIMER:
      DownloadTimerTick(window);
      return 1;
    case WM_LBUTTONUP:
      TapRefresh(window);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_TODAYCUSTOM_CLEARCACHE:
      return 0;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
      return OnQueryRefreshCache(window, reinterpret_cast<TODAYLISTITEM*>(wParam));
    default:
      if (message == g.refreshReportMessage && message != 0)
        return RefreshReport(reinterpret_cast<TODAYREFRESHREPORT*>(lParam));
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
