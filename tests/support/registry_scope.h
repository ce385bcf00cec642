// Test support: redirects HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process to
// fresh scratch keys for the life of the scope, and deletes them afterwards.
#pragma once

#include <windows.h>

#include <string>

class RegistryScope {
 public:
  RegistryScope();
  ~RegistryScope();
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

 private:
  std::wstring root_;  // under the real HKEY_CURRENT_USER
};

// Small registry helpers for tests, on whatever the predefined keys point at now.
bool KeyExists(HKEY root, const wchar_t* path);
void WriteString(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value);
void WriteDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value);
// Writes raw bytes with the given type, for values that no writer of ours would make.
void WriteRaw(HKEY root, const wchar_t* path, const wchar_t* name, DWORD type, const void* data,
              DWORD size);
void DeleteValue(HKEY root, const wchar_t* path, const wchar_t* name);
// The stored type and bytes of a value; false when it is absent.
bool ReadRaw(HKEY root, const wchar_t* path, const wchar_t* name, DWORD* type, std::string* bytes);
// Every key below path, one relative path a line, sorted.
std::wstring KeyTree(HKEY root, const wchar_t* path);
// Names of the values directly in a key, sorted, separated by spaces.
std::wstring ValueNames(HKEY root, const wchar_t* path);
