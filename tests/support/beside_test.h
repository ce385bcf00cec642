// Test support: files beside the test program, where the build puts the test DLLs and
// the ctest fixtures keep their services' ports, pids and logs.
#pragma once

#include <windows.h>

#include <string>

// The path of name in the folder of this test program.
inline std::wstring BesideTest(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}
