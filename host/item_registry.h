// The Today item entries in the registry: read, written as an installer would, deleted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Under HKEY_CURRENT_USER (the user's own entries) and HKEY_LOCAL_MACHINE (the machine's,
// as on the device), with one layout: one subkey per item, named by the item.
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
  bool perUser = false;  // read from HKEY_CURRENT_USER
};

// Every entry under both Items keys, by Order (0 first), equal Orders by name. A name
// under both (compared without case, as the registry does) is the current user's entry.
std::vector<ItemEntry> ReadItemEntries();

// Whether the host loads the entry: an enabled plug-in item.
bool IsLoadablePlugin(const ItemEntry& entry);

struct Registration {
  std::wstring name;  // the item name, the entry's key
  DWORD order = 0;
  bool options = false;
};

// Writes the entry for a plug-in DLL under HKEY_CURRENT_USER, or with allUsers under
// HKEY_LOCAL_MACHINE: DLL (full path), Type 4, Enabled 1, Options (1 when the DLL
// exports ordinal 241), Order (one past the highest of all entries, or the entry's own
// when the name is registered already), Selectability 0. On failure returns false with
// the reason in *error and writes nothing.
bool RegisterItemDll(const std::wstring& dllPath, bool allUsers, Registration* result,
                     std::wstring* error);

// Which entries an unregistration deleted.
struct Unregistration {
  bool perUser = false;   // the current user's, under HKEY_CURRENT_USER
  bool allUsers = false;  // the machine's, under HKEY_LOCAL_MACHINE
};

// Deletes the entry of that name wherever it is: the current user's, the machine's, or
// both, and says which in *result; false with the reason when there is none or one
// cannot be deleted.
bool UnregisterItem(const std::wstring& name, Unregistration* result, std::wstring* error);

// One line per entry, in Order: NAME, DLL, ENABLED (0 or 1), ORDER, tab-separated.
std::wstring ListItemEntries(const std::vector<ItemEntry>& entries);
