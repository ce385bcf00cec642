// A DLL that is no Today item: it exports no ordinal 240.
#include <windows.h>

extern "C" int NotAnItem() { return 0; }
