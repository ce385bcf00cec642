// Test support: per-process registry redirection onto scratch keys.
#include "support/registry_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Gives a test a private registry by pointing the two predefined keys at scratch keys, and
// supplies helpers that read and write through whatever those keys mean at the time. While a
// RegistryScope lives, the helpers work on its scratch keys; without one they reach the real
// registry. The override holds for the whole process, so scopes are not meant to overlap. This
// counter, together with the process id, keeps the scratch paths of successive scopes and of
// parallel test programs apart.
std::atomic<int> scopeCounter{0};

// Creates missing parent keys too, and opens the key if it exists. A failure is reported to the
// test and returns null; otherwise the caller must close the key.
HKEY CreateKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  const LONG status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr);
  EXPECT_EQ(status, ERROR_SUCCESS) << "creating a key for the test";
  return key;
}

}  // namespace

RegistryScope::RegistryScope() {
  // The second scope of process 1234 gets a path ending in "1234-2".
  root_ = L"Software\\TickerletTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++scopeCounter);
  // Both keys are created before either override, because afterwards a path under
  // HKEY_CURRENT_USER would resolve inside the scratch key.
  HKEY user = CreateKey(HKEY_CURRENT_USER, root_ + L"\\HKCU");
  HKEY machine = CreateKey(HKEY_CURRENT_USER, root_ + L"\\HKLM");
  EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
  EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
  // The overrides stay in force after these handles are closed.
  RegCloseKey(user);
  RegCloseKey(machine);
}

RegistryScope::~RegistryScope() {
  // Passing null restores the real key. This has to come before the delete, since root_ is a path
  // under the real HKEY_CURRENT_USER.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str());
}

bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void WriteRaw(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* data,
              DWORD size) {
  HKEY key = CreateKey(root, path);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void WriteString(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value) {
  // The size is in bytes and includes the terminating null, at 2 bytes a character: "abc" is
  // stored as 8 bytes.
  WriteRaw(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * 2));
}

void WriteDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
  WriteRaw(root, path, name, REG_DWORD, &value, sizeof value);
}

void DeleteValue(HKEY root, const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  // A missing key, like a missing value below, is accepted silently: the value is absent either
  // way.
  if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

bool ReadRaw(HKEY root, const wchar_t* path, const wchar_t* name, DWORD* type, std::string* bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // The first query has no buffer and yields only the size; the second fetches the data. The bytes
  // come back as stored, so a string keeps its terminating null if it was written with one.
  LONG status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    bytes->assign(size, '\0');
    status = RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes->data()), &size);
    bytes->resize(size);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

std::wstring ValueNames(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  std::vector<std::wstring> names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites length with the name's own length, so it must be reset to the buffer
    // size on each pass.
    DWORD length = 256;
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  std::sort(names.begin(), names.end());
  std::wstring joined;
  for (const std::wstring& n : names) joined += (joined.empty() ? L"" : L" ") + n;
  return joined;
}

namespace {

// Walks the tree depth first, adding each key before its children. The prefix carries the path so
// far: a key A with a child B yields "A" and "A\B".
void CollectKeys(HKEY key, const std::wstring& prefix, std::vector<std::wstring>* out) {
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring path = prefix + std::wstring(name, length);
    out->push_back(path);
    HKEY child = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
      CollectKeys(child, path + L"\\", out);
      RegCloseKey(child);
    }
  }
}

}  // namespace

// Sorting makes the text independent of enumeration order, so two trees can be compared as
// strings. A missing key and one without subkeys both give an empty text.
std::wstring KeyTree(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  std::vector<std::wstring> keys;
  CollectKeys(key, L"", &keys);
  RegCloseKey(key);
  std::sort(keys.begin(), keys.end());
  std::wstring tree;
  for (const std::wstring& k : keys) tree += k + L"\n";
  return tree;
}
