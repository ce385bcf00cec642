// Test support for the host's suites: test DLL paths, item entries written to the registry.
#include "host/host_fixture.h"

#include "host/test_item.h"
#include "support/registry_scope.h"

// Registry access for the host's suites. WriteEntry puts an item entry into the given root, at the
// path EntryPath builds, and ItemReport reads what the test item left under the current user.
std::wstring EntryPath(const std::wstring& name) {
  return std::wstring(kItemsKeyPath) + L"\\" + name;
}

void WriteEntry(const std::wstring& name, const std::wstring& dll, DWORD type, DWORD enabled,
                DWORD order, HKEY root) {
  const std::wstring path = EntryPath(name);
  WriteString(root, path.c_str(), L"DLL", dll);
  WriteDword(root, path.c_str(), L"Type", type);
  WriteDword(root, path.c_str(), L"Enabled", enabled);
  WriteDword(root, path.c_str(), L"Options", 0);
  WriteDword(root, path.c_str(), L"Order", order);
  WriteDword(root, path.c_str(), L"Selectability", 0);
}

DWORD ItemReport(const std::wstring& name, const wchar_t* value, DWORD missing) {
  DWORD type = 0;
  std::string bytes;
  const std::wstring path = std::wstring(kTestItemReportPath) + L"\\" + name;
  // A value of another type or size counts as missing too, so the memcpy below has exactly four
  // bytes to take.
  if (!ReadRaw(HKEY_CURRENT_USER, path.c_str(), value, &type, &bytes) || type != REG_DWORD ||
      bytes.size() != sizeof(DWORD))
    return missing;
  DWORD data;
  memcpy(&data, bytes.data(), sizeof data);
  return data;
}
