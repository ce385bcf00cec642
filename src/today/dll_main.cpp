// The DLL's entry routine: keeps the module handle and registers the item window class.
// Built into tickerlet.dll itself, so that the linker takes it and not a runtime default.
#include <windows.h>
#include <delayimp.h>

#include "model/state.h"
#include "today/item.h"

namespace {

// Stands in for a delay-loaded function that its DLL does not export: every WinINet and
// comctl32 function the plug-in calls reports failure by a zero result (a null handle,
// FALSE) or returns nothing, and on x64 the caller removes its own arguments, so one
// function serves them all.
static_assert(sizeof(void*) == 8, "one stand-in serves every signature only under the x64 convention");
INT_PTR WINAPI ImportMissing() {
  SetLastError(ERROR_PROC_NOT_FOUND);
  return 0;
}

// The delay-load helper's failure hook. Without one, a function missing from its DLL
// raises an exception that ends the host; with it the call fails as the caller expects.
// A DLL that does not load is not answered here (the helper would take any module
// returned as that DLL): the refresh asks whether WinINet loads before it calls it.
FARPROC WINAPI DelayLoadFailed(unsigned notification, PDelayLoadInfo) {
  return notification == dliFailGetProc ? reinterpret_cast<FARPROC>(ImportMissing) : nullptr;
}

}  // namespace

// Declared with C linkage by delayimp.h; this definition takes the place of the runtime's null one.
PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g.moduleInstance = module;
      // A class of the same name left registered by an earlier load of the module goes.
      UnregisterClassW(ProductName(), module);
      RegisterItemClass();
      break;
    case DLL_PROCESS_DETACH:
      UnregisterClassW(ProductName(), static_cast<HINSTANCE>(g.moduleInstance));
      g.moduleInstance = nullptr;
      break;
    default:
      break;
  }
  return TRUE;
}

