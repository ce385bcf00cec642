// The host tests' own Today item: its names, its height and the registry values it reports in.
#pragma once

#include <windows.h>

constexpr wchar_t kTestItemName[] = L"Host Test Item";    // string 1 of host_test_item.dll
constexpr wchar_t kPlainItemName[] = L"host_test_plain";  // no string table: its file name
constexpr DWORD kTestItemHeight = 40;  // reported unless the entry's TestHeight says otherwise
constexpr int kTestItemInset = 8;      // the rectangle's distance from the window's edges

// Read by the item from its own entry (HKEY_LOCAL_MACHINE\<Items>\<name>) at every
// height query: a change makes the next query report the new height.
constexpr wchar_t kTestHeightValue[] = L"TestHeight";

// Under HKEY_CURRENT_USER, one subkey per item name. DWORD counts: Inits (ordinal 240
// calls), Queries, ForeignRecords (queries whose wParam was not the record that
// ordinal 240 got), Downs, Taps (WM_LBUTTONUP); TapPoint (lParam of the last
// WM_LBUTTONUP). What ordinal 240 saw in the record: SeenType, SeenOrder, SeenCyp,
// SeenEnabled, SeenOptions, SeenOwnModule (hinstDLL is this DLL), SeenParentIsScreen
// (parent is a top-level window), SeenScreenWidth (SM_CXSCREEN), and SeenDll (REG_SZ).
constexpr wchar_t kTestItemReportPath[] = L"Software\\TodayHostTestItem";
