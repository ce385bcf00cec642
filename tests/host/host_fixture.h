// Test support for the host's suites: test DLL paths, item entries written to the registry.
#pragma once

#include <windows.h>

#include <string>

#include "support/beside_test.h"
#include "owned_dialog.h"

#include "item_registry.h"

// The full path of a file in the test executable's folder.

// Test item DLLs: with string 1 and ordinal 241; without both; without ordinal 240.
inline std::wstring TestItemDll() { return BesideTest(L"host_test_item.dll"); }
inline std::wstring PlainItemDll() { return BesideTest(L"host_test_plain.dll"); }
inline std::wstring NoEntryDll() { return BesideTest(L"host_test_noentry.dll"); }

std::wstring EntryPath(const std::wstring& name);

// Writes an item entry as an installer would, with the given values (by default the
// machine's, as on the device).
void WriteEntry(const std::wstring& name, const std::wstring& dll, DWORD type, DWORD enabled,
                DWORD order, HKEY root = HKEY_LOCAL_MACHINE);

// A DWORD that the test item wrote about the item of this name; `missing` if none.
DWORD ItemReport(const std::wstring& name, const wchar_t* value, DWORD missing = 0xDEADBEEF);

