// A stand-in Today item for the start-up figure of scripts/bench-today: it creates the
// real item through tickerlet.dll in its own folder and sets the first-paint event once
// that item's first WM_PAINT has been handled. The host does all of its usual work; the
// probe adds one small DLL load.
#include <windows.h>

#include "first_paint.h"
#include "today/today_host.h"

namespace {

HMODULE self;
HANDLE firstPaint;  // opened before the item exists, so that painting costs no lookup
WNDPROC itemProc;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcW(itemProc, window, message, wParam, lParam);
  if (message == WM_PAINT && firstPaint) {
    SetEvent(firstPaint);
    CloseHandle(firstPaint);
    firstPaint = nullptr;
  }
  return result;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = module;
  return TRUE;
}

extern "C" HWND InitializeCustomItem(TODAYLISTITEM* record, HWND parent) {
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/') --length;
  const wchar_t kPlugin[] = L"tickerlet.dll";
  if (length + sizeof kPlugin / sizeof kPlugin[0] > MAX_PATH) return nullptr;
  for (size_t i = 0; i < sizeof kPlugin / sizeof kPlugin[0]; ++i) path[length + i] = kPlugin[i];
  HMODULE plugin = LoadLibraryW(path);
  auto initialize = plugin ? reinterpret_cast<InitializeCustomItemProc>(reinterpret_cast<void*>(
                                 GetProcAddress(plugin, MAKEINTRESOURCEA(kOrdinalInitializeCustomItem))))
                           : nullptr;
  if (!initialize) return nullptr;
  firstPaint = OpenEventW(EVENT_MODIFY_STATE, FALSE, kFirstPaintEvent);
  HWND item = initialize(record, parent);
  if (item)
    itemProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProbeProc)));
  return item;
}
