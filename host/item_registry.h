// The Today item entries in the registry: read, written as an installer would, deleted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Under HKEY_LOCAL_MACHINE; one subkey per item, named by the item.
constexpr wchar_t kItemsKeyPath[] = L"Software\\Microsoft\\Today\\Items";
constexpr DWORD kPluginItemType = 4;

// One entry as stored; a missing or mistyped value reads as empty or 0.
struct ItemEntry {
  std::wstring name;
  std::wstring dll;
  DWORD type = 0;
  DWORD enabled = 0;
  DWORD options = 0;
  DWORD order = 0;
};

// Every entry under the Items key, by Order (0 first), equal Orders by name.
std::vector<ItemEntry> ReadItemEntries();

// Whether the host loads the entry: an enabled plug-in item.
bool IsLoadablePlugin(const ItemEntry& entry);

struct Registration {
  std::wstring name;  // the item name, the entry's key
  DWORD order = 0;
  bool options = false;
};

// Writes the entry for a plug-in DLL: DLL (full path), Type 4, Enabled 1, Options (1
// when the DLL exports ordinal 241), Order (one past the highest, or the entry's own
// when the name is registered already), Selectability 0. On failure returns false
// with the reason in *error and writes nothing.
bool RegisterItemDll(const std::wstring& dllPath, Registration* result, std::wstring* error);

// Deletes the entry; false with the reason when there is none.
bool UnregisterItem(const std::wstring& name, std::wstring* error);

// One line per entry, in Order: NAME, DLL, ENABLED (0 or 1), ORDER, tab-separated.
std::wstring ListItemEntries(const std::vector<ItemEntry>& entries);
