// The host tests' own Today item DLL: a fixed height, a rectangle, counts in the registry.
// Its child window reports its height once, paints a rectangle in the host's text
// colour over the host's watermark, and counts what the host does to it.
#include "host/test_item.h"

#include <windows.h>

#include <string>

#include "today/today_host.h"

namespace {

// Gives the host one child window per entry and leaves a trace in the registry of what the host
// did, where the tests can read it. InitializeCustomItem notes the record it was given, then
// creates the window with an ItemState that travels through the create parameters into the
// window's user data and stays there until WM_NCDESTROY. Drawing is shared with the parent window,
// which paints the background and names the text colour. DllMain must have set the module handle
// first, since class registration and window creation both use it.
constexpr wchar_t kClassName[] = L"HostTestItem";
HINSTANCE module = nullptr;

// One item window's own state; the DLL may serve several entries at once.
struct ItemState {
  // The host's own record, not a copy: its address tells foreign queries apart and its cyp carries
  // the height back.
  TODAYLISTITEM* record;
  std::wstring name;
  DWORD reported = 0;  // the height last reported; 0 before the first query
};

std::wstring ReportPath(const std::wstring& name) {
  return std::wstring(kTestItemReportPath) + L"\\" + name;
}

void SetDword(const std::wstring& name, const wchar_t* value, DWORD data) {
  // RegSetKeyValueW creates the item's subkey when it is missing, so the first report needs no
  // setup.
  RegSetKeyValueW(HKEY_CURRENT_USER, ReportPath(name).c_str(), value, REG_DWORD, &data,
                  sizeof data);
}

DWORD GetDword(HKEY root, const std::wstring& path, const wchar_t* value, DWORD fallback) {
  DWORD data = 0, size = sizeof data;
  // A missing value and one of another type both fail here and give the fallback.
  if (RegGetValueW(root, path.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) !=
      ERROR_SUCCESS)
    return fallback;
  return data;
}

// A missing value counts as 0, so the first event writes 1; until then the value does not exist at
// all.
void Count(const std::wstring& name, const wchar_t* value) {
  SetDword(name, value, GetDword(HKEY_CURRENT_USER, ReportPath(name), value, 0) + 1);
}

// Runs before the item window exists, so SeenCyp is the record's height before this window has
// answered a query.
void RecordInitialization(const TODAYLISTITEM* item, HWND parent) {
  const std::wstring name = item->szName;
  Count(name, L"Inits");
  SetDword(name, L"SeenType", static_cast<DWORD>(item->itemType));
  SetDword(name, L"SeenOrder", item->dwOrder);
  SetDword(name, L"SeenCyp", item->cyp);
  SetDword(name, L"SeenEnabled", static_cast<DWORD>(item->fEnabled));
  SetDword(name, L"SeenOptions", static_cast<DWORD>(item->fOptions));
  SetDword(name, L"SeenOwnModule", item->hinstDLL == module);
  SetDword(name, L"SeenParentIsScreen", parent && !GetParent(parent));
  SetDword(name, L"SeenScreenWidth", static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN)));
  RegSetKeyValueW(HKEY_CURRENT_USER, ReportPath(name).c_str(), L"SeenDll", REG_SZ, item->szDLLPath,
                  static_cast<DWORD>((wcslen(item->szDLLPath) + 1) * sizeof(wchar_t)));
}

LRESULT OnQueryRefreshCache(ItemState* state, TODAYLISTITEM* record) {
  Count(state->name, L"Queries");
  if (record != state->record) {
    Count(state->name, L"ForeignRecords");
    return 0;
  }
  const std::wstring entry = std::wstring(L"Software\\Microsoft\\Today\\Items\\") + state->name;
  const DWORD height = GetDword(HKEY_LOCAL_MACHINE, entry, kTestHeightValue, kTestItemHeight);
  // Answers 1 just once per change: with the default 40, the first query stores 40 and returns 1,
  // the next finds 40 again and returns 0.
  if (height == state->reported) return 0;
  record->cyp = height;
  state->reported = height;
  return 1;
}

void RequestWatermark(HWND window, HDC dc) {
  TODAYDRAWWATERMARKINFO info = {};
  info.hdc = dc;
  GetClientRect(window, &info.rc);
  info.hwnd = window;
  SendMessageW(GetParent(window), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&info));
}

void PaintContent(HWND window, HDC dc) {
  const auto colour =
      static_cast<COLORREF>(SendMessageW(GetParent(window), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
  RECT r;
  GetClientRect(window, &r);
  // A 240 by 40 window leaves (8,8)-(232,32). One 12 high would leave top 8 and bottom 4, which
  // counts as empty, so nothing is filled.
  InflateRect(&r, -kTestItemInset, -kTestItemInset);
  if (IsRectEmpty(&r)) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  // BeginPaint sends WM_ERASEBKGND when an erase is due, so the watermark is drawn before the
  // rectangle goes over it.
  HDC dc = BeginPaint(window, &ps);
  PaintContent(window, dc);
  EndPaint(window, &ps);
}

LRESULT CALLBACK ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ItemState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(
          window, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete state;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
      return OnQueryRefreshCache(state, reinterpret_cast<TODAYLISTITEM*>(wParam));
    case WM_ERASEBKGND:
      RequestWatermark(window, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT:
      OnPaint(window);
      return 0;
    case WM_LBUTTONDOWN:
      Count(state->name, L"Downs");
      return 0;
    case WM_LBUTTONUP:
      // A tap refreshes at once, as the plug-in does.
      Count(state->name, L"Taps");
      SetDword(state->name, L"TapPoint", static_cast<DWORD>(lParam));
      InvalidateRect(window, nullptr, TRUE);
      UpdateWindow(window);
      return 0;
    default: {
      // The refresh report the host asks for after a tap: one of two renewed.
      static const UINT report = RegisterWindowMessageW(kRefreshReportMessageName);
      if (message == report) return MAKELRESULT(1, 2);
      return DefWindowProcW(window, message, wParam, lParam);
    }
  }
}

}  // namespace

extern "C" HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  WNDCLASSW wc = {};
  // Several entries can share this DLL, so the first one registers the class and later ones find
  // it.
  if (!GetClassInfoW(module, kClassName, &wc)) {
    wc.lpfnWndProc = ItemWndProc;
    wc.hInstance = module;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
  }
  RecordInitialization(item, parent);
  auto* state = new ItemState{item, item->szName};
  HWND window = CreateWindowExW(0, kClassName, item->szName, WS_CHILD | WS_VISIBLE, 0, 0, 240, 0,
                                parent, nullptr, module, state);
  if (!window) delete state;
  return window;
}

// Exported as ordinal 241 by host_test_item.dll only: it has an options dialog.
extern "C" INT_PTR CALLBACK CustomItemOptionsDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) module = instance;
  // Windows does not drop a DLL's window classes when the DLL unloads; one left behind would still
  // name a window procedure that is gone.
  if (reason == DLL_PROCESS_DETACH) UnregisterClassW(kClassName, instance);
  return TRUE;
}
