// The Today item entries in the registry: read, written as an installer would, deleted.
#include "item_registry.h"

#include <algorithm>

#include "today/today_host.h"

namespace {

// The path is relative to a root, so the same text serves HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE. The name must hold no backslash, or the result would point below another
// item's key.
std::wstring EntryPath(const std::wstring& name) {
  return std::wstring(kItemsKeyPath) + L"\\" + name;
}

std::wstring ErrorText(DWORD code) { return L"error " + std::to_wstring(code); }

// RegGetValueW opens the item's subkey itself, so the caller needs only the Items key. The type
// filter makes a value of another type fail like a missing one.
DWORD ReadDword(HKEY items, const std::wstring& name, const wchar_t* value) {
  DWORD data = 0;
  DWORD size = sizeof data;
  if (RegGetValueW(items, name.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) !=
      ERROR_SUCCESS)
    return 0;
  return data;
}

// Two calls: the first asks for the size alone, the second fetches the text. A value that outgrows
// the buffer between them makes the second call fail and reads as empty.
std::wstring ReadString(HKEY items, const std::wstring& name, const wchar_t* value) {
  DWORD size = 0;
  if (RegGetValueW(items, name.c_str(), value, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return L"";
  // The size is in bytes, the buffer in characters with one to spare: 18 bytes give 18 / 2 + 1 =
  // 10 characters.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(items, name.c_str(), value, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS)
    return L"";
  // Cuts the string at its first null, so that the terminator and the spare character do not count
  // in its length and spoil later comparisons or joins.
  text.resize(wcslen(text.c_str()));
  return text;
}

// The item name a DLL gives itself: its string resource 1, read without running the
// DLL; the file name without its extension when it has none. Fails on a file that is
// not a DLL.
bool ItemNameOf(const std::wstring& path, std::wstring* name, std::wstring* error) {
  HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!data) {
    *error = L"not a DLL: " + path + L" (" + ErrorText(GetLastError()) + L")";
    return false;
  }
  // A data-file module handle is the mapped file's address with its low bits set.
  const auto* base =
      reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(data) & ~ULONG_PTR{3});
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // An EXE can be mapped as a data file too, so a successful load proves little; the
  // IMAGE_FILE_DLL flag tells the two apart.
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || nt->Signature != IMAGE_NT_SIGNATURE ||
      !(nt->FileHeader.Characteristics & IMAGE_FILE_DLL)) {
    FreeLibrary(data);
    *error = L"not a DLL: " + path;
    return false;
  }
  wchar_t text[256] = {};
  // The text is copied into the buffer, so it outlives FreeLibrary. A longer string is cut to 255
  // characters, the most that a registry key name can have. 0 means that there is no such string,
  // and the file name is used.
  const int length = LoadStringW(data, 1, text, static_cast<int>(std::size(text)));
  FreeLibrary(data);
  if (length > 0) {
    *name = std::wstring(text, static_cast<size_t>(length));
  } else {
    // For C:\items\clock.dll the name becomes clock.dll and then clock. Only the last extension
    // goes (a.b.dll gives a.b), and a name whose only dot comes first, such as .dll, stays whole.
    const size_t slash = path.find_last_of(L"\\/");
    *name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    const size_t dot = name->find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name->resize(dot);
  }
  // The name becomes one registry key. With a backslash it would create nested keys, and
  // ReadEntriesUnder, which lists direct subkeys, would find only the first part.
  if (name->find(L'\\') != std::wstring::npos) {
    *error = L"the item name '" + *name + L"' of " + path + L" contains a backslash";
    return false;
  }
  return true;
}

// Loads the DLL as the screen will and looks up its two entry points.
bool CheckEntryPoints(const std::wstring& path, bool* hasOptions, std::wstring* error) {
  // The altered search path looks for the DLL's own dependencies in its folder and needs a full
  // path, which RegisterItemDll supplies. Unlike the data-file load in ItemNameOf, this one runs
  // the DLL's start-up code.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    *error = L"cannot load " + path + L" (" + ErrorText(GetLastError()) + L")";
    return false;
  }
  // Both lookups are reduced to yes or no while the module is loaded; the addresses mean nothing
  // after FreeLibrary.
  const bool hasItem = GetProcAddress(module, MAKEINTRESOURCEA(kOrdinalInitializeCustomItem));
  *hasOptions = GetProcAddress(module, MAKEINTRESOURCEA(kOrdinalCustomItemOptions)) != nullptr;
  FreeLibrary(module);
  if (!hasItem) {
    *error = path + L" does not export ordinal 240 (InitializeCustomItem): not a Today item";
    return false;
  }
  return true;
}

// The size is in bytes, and for a string it must include the terminating null. On failure the
// message names the value, so a caller can chain writes with && and return the first error as it
// is.
bool SetValue(HKEY key, const wchar_t* name, DWORD type, const void* data, size_t size,
              std::wstring* error) {
  const LONG status =
      RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  if (status == ERROR_SUCCESS) return true;
  *error = std::wstring(L"cannot write the value ") + name + L" (" + ErrorText(status) + L")";
  return false;
}

bool SetDword(HKEY key, const wchar_t* name, DWORD value, std::wstring* error) {
  return SetValue(key, name, REG_DWORD, &value, sizeof value, error);
}

// The entries under one root's Items key whose names are not among those read already.
void ReadEntriesUnder(HKEY root, std::vector<ItemEntry>* entries) {
  HKEY items = nullptr;
  // A root without an Items key simply adds no entries; that is not an error.
  if (RegOpenKeyExW(root, kItemsKeyPath, 0, KEY_READ, &items) != ERROR_SUCCESS) return;
  // Only entries from the root read before are compared by name. Subkeys of one key cannot share a
  // name, so this root's own entries need no check.
  const size_t earlier = entries->size();
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExW overwrites the length with that of the name found, so it must be set back to
    // the full buffer size for each key.
    DWORD length = static_cast<DWORD>(std::size(name));
    if (RegEnumKeyExW(items, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    ItemEntry entry;
    entry.name.assign(name, length);
    const bool shadowed =
        std::any_of(entries->begin(), entries->begin() + static_cast<ptrdiff_t>(earlier),
                    [&](const ItemEntry& e) { return lstrcmpiW(e.name.c_str(), name) == 0; });
    // The user's entry hides the machine's even when it is disabled: a user's "Clock" with Enabled
    // 0 keeps a machine-wide "CLOCK" out of the list.
    if (shadowed) continue;
    entry.dll = ReadString(items, entry.name, L"DLL");
    entry.type = ReadDword(items, entry.name, L"Type");
    entry.enabled = ReadDword(items, entry.name, L"Enabled");
    entry.options = ReadDword(items, entry.name, L"Options");
    entry.order = ReadDword(items, entry.name, L"Order");
    entry.perUser = root == HKEY_CURRENT_USER;
    entries->push_back(std::move(entry));
  }
  RegCloseKey(items);
}

}  // namespace

std::vector<ItemEntry> ReadItemEntries() {
  std::vector<ItemEntry> entries;
  ReadEntriesUnder(HKEY_CURRENT_USER, &entries);  // first: the user's entry wins
  ReadEntriesUnder(HKEY_LOCAL_MACHINE, &entries);
  // Names are unique by now, ignoring case, so the name settles every tie and the sequence does
  // not depend on the registry's. Orders B=1, Z=0, a=1 come out as Z, a, B.
  std::sort(entries.begin(), entries.end(), [](const ItemEntry& a, const ItemEntry& b) {
    if (a.order != b.order) return a.order < b.order;
    return lstrcmpiW(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}

// Any nonzero Enabled counts as on. An entry without a Type value reads as 0 and is therefore not
// loaded.
bool IsLoadablePlugin(const ItemEntry& entry) {
  return entry.type == kPluginItemType && entry.enabled != 0;
}

// Path, name, entry points and order are all settled before the key is created, so a DLL that
// fails a check leaves the registry untouched.
bool RegisterItemDll(const std::wstring& dllPath, bool allUsers, Registration* result,
                     std::wstring* error) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(dllPath.c_str(), MAX_PATH, full, nullptr);
  // When the buffer is too small, the call returns the size it needs instead of 0, so both ends
  // must be tested. The full path is what gets stored, so the entry does not depend on the current
  // directory.
  if (length == 0 || length >= MAX_PATH) {
    *error = L"bad DLL path: " + dllPath;
    return false;
  }
  const std::wstring path = full;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = L"no such DLL: " + path;
    return false;
  }
  Registration registration;
  bool hasOptions = false;
  // ItemNameOf comes first: it turns away files that are not DLLs before CheckEntryPoints loads
  // one for execution.
  if (!ItemNameOf(path, &registration.name, error) || !CheckEntryPoints(path, &hasOptions, error))
    return false;
  registration.options = hasOptions;

  // Order: the entry's own when the name is registered already, else one past the
  // highest (key names compare without case, as the registry does).
  bool existing = false;
  DWORD next = 0;
  for (const ItemEntry& entry : ReadItemEntries()) {
    if (lstrcmpiW(entry.name.c_str(), registration.name.c_str()) == 0) {
      existing = true;
      registration.order = entry.order;
    }
    // Orders 0, 1 and 5 give 6; with no entries it stays 0.
    next = std::max(next, entry.order + 1);
  }
  if (!existing) registration.order = next;

  HKEY key = nullptr;
  // Opens the key if it exists, so registering again overwrites the values below and leaves any
  // others in place.
  const LONG status =
      RegCreateKeyExW(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                      EntryPath(registration.name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    *error = std::wstring(L"cannot create the item entry ") +
             (allUsers ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") +
             EntryPath(registration.name) + L" (" + ErrorText(status) + L")" +
             (allUsers && status == ERROR_ACCESS_DENIED
                  ? L": --all-users needs an administrator; without it the entry is the current user's"
                  : L"");
    return false;
  }
  // The chain stops at the first failed write, whose message is then in *error. Enabled is set to
  // 1 even for an existing entry, so registering again switches a disabled item back on.
  const bool written =
      SetValue(key, L"DLL", REG_SZ, path.c_str(), (path.size() + 1) * sizeof(wchar_t), error) &&
      SetDword(key, L"Type", kPluginItemType, error) && SetDword(key, L"Enabled", 1, error) &&
      SetDword(key, L"Options", hasOptions ? 1 : 0, error) &&
      SetDword(key, L"Order", registration.order, error) &&
      SetDword(key, L"Selectability", 0, error);
  RegCloseKey(key);
  if (written) *result = registration;
  return written;
}

bool UnregisterItem(const std::wstring& name, Unregistration* result, std::wstring* error) {
  Unregistration deleted;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (name.empty() || name.find(L'\\') != std::wstring::npos) break;
    HKEY items = nullptr;
    LONG status = RegOpenKeyExW(root, kItemsKeyPath, 0, KEY_READ, &items);
    if (status != ERROR_SUCCESS) continue;
    HKEY entry = nullptr;
    status = RegOpenKeyExW(items, name.c_str(), 0, KEY_READ, &entry);
    if (status == ERROR_SUCCESS) {
      RegCloseKey(entry);
      status = RegDeleteTreeW(items, name.c_str());  // the key and all below it
    }
    RegCloseKey(items);
    if (status == ERROR_SUCCESS) {
      (root == HKEY_CURRENT_USER ? deleted.perUser : deleted.allUsers) = true;
    } else if (status != ERROR_FILE_NOT_FOUND) {
      const bool machine = root == HKEY_LOCAL_MACHINE;
      *error = std::wstring(L"cannot delete the item entry ") +
               (machine ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") + EntryPath(name) +
               L" (" + ErrorText(status) + L")" +
               (machine && status == ERROR_ACCESS_DENIED ? L": that needs an administrator" : L"");
      return false;
    }
  }
  if (deleted.perUser || deleted.allUsers) {
    *result = deleted;
    return true;
  }
  *error = L"no item entry named '" + name + L"'";
  return false;
}

std::wstring ListItemEntries(const std::vector<ItemEntry>& entries) {
  std::wstring text;
  for (const ItemEntry& entry : entries) {
    // Enabled is reduced to 0 or 1, whatever nonzero number is stored.
    text += entry.name + L"\t" + entry.dll + L"\t" + (entry.enabled ? L"1" : L"0") + L"\t" +
            std::to_wstring(entry.order) + L"\n";
  }
  return text;
}
