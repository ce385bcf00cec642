// The DLL's entry routine: keeps the module handle and registers the item window class.
// Built into tickerlet.dll itself, so that the linker takes it and not a runtime default.
#include "model/state.h"
#include "today/item.h"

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

