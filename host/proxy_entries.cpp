// The Connection Manager's proxy entries under HKEY_LOCAL_MACHINE: written and removed.
#include "proxy_entries.h"

#include <windows.h>

#include <cwctype>
#include <optional>

#include "model/decimal.h"
#include "retrieval/connection.h"

namespace {

constexpr wchar_t kMachine[] = L"HKEY_LOCAL_MACHINE\\";
// The keys above the entries, deepest first: deleted when nothing is left in them.
constexpr const wchar_t* kParentKeys[] = {
    L"Software\\Microsoft\\ConnMgr\\Providers\\{f792e23c-dc19-4668-9be4-f8688b4c18d6}",
    L"Software\\Microsoft\\ConnMgr\\Providers\\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}",
    L"Software\\Microsoft\\ConnMgr\\Providers",
    L"Software\\Microsoft\\ConnMgr",
};
constexpr size_t kMostProxyCharacters = 99;

std::wstring ProxyKeyPath(const std::wstring& destination) { return kProxyKeyPrefix + destination; }

// Why a write or a delete under HKEY_LOCAL_MACHINE failed, for the one who ran it.
std::wstring Failure(const wchar_t* what, const std::wstring& path, LONG status) {
  std::wstring text = std::wstring(L"cannot ") + what + L" " + kMachine + path + L" (error " +
                      std::to_wstring(status) + L")";
  if (status == ERROR_ACCESS_DENIED)
    text += L": the Connection Manager's entries are the machine's, so writing them needs an "
            L"administrator: run it in a Command Prompt run as administrator";
  return text;
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Creates the key and sets its values; the status of the first step that failed.
LONG WriteKey(const std::wstring& path, const std::wstring& textName, const std::wstring& text,
              const wchar_t* numberName, DWORD number) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = SetText(key, textName.c_str(), text);
  if (status == ERROR_SUCCESS && numberName)
    status = RegSetValueExW(key, numberName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                            sizeof number);
  RegCloseKey(key);
  return status;
}

// The current network's DestId, when there is one.
std::optional<std::wstring> CurrentDestination() {
  wchar_t text[100];
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentNetworkKey, L"DestId", RRF_RT_REG_SZ, nullptr, text,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(text);
}

// Deletes a key with all it holds; ERROR_SUCCESS when it is gone, and *deleted when it
// was there.
LONG DeleteKey(const std::wstring& path, bool* deleted) {
  const LONG status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status == ERROR_SUCCESS) *deleted = true;
  return status;
}

bool IsEmptyKey(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 1, values = 1;
  const LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                       &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

}  // namespace

bool IsProxyHostPort(const std::wstring& text) {
  const size_t colon = text.rfind(L':');
  if (colon == std::wstring::npos || colon == 0 || text.size() > kMostProxyCharacters) return false;
  const std::wstring_view port = std::wstring_view(text).substr(colon + 1);
  if (port.empty() || port.size() > 5 || !ParseDecimal(port, 1, 65535)) return false;
  std::wstring_view host = std::wstring_view(text).substr(0, colon);
  if (host.front() == L'[') {
    if (host.size() < 3 || host.back() != L']') return false;
    for (const wchar_t c : host.substr(1, host.size() - 2))
      if (!iswxdigit(c) && c != L':' && c != L'.') return false;
    return true;
  }
  for (const wchar_t c : host)
    if (!(c < 0x80 && (iswalnum(c) || c == L'.' || c == L'-' || c == L'_'))) return false;
  return true;
}

bool WriteProxyEntries(const std::wstring& hostPort, std::wstring* error) {
  // The proxy entry first: the current network names it only once it is whole.
  const std::wstring proxyKey = ProxyKeyPath(kProxyDestination);
  LONG status = WriteKey(proxyKey, L"Proxy", hostPort, L"Type", 1);
  if (status != ERROR_SUCCESS) {
    *error = Failure(L"write the proxy entry", proxyKey, status);
    return false;
  }
  status = WriteKey(kCurrentNetworkKey, L"DestId", kProxyDestination, nullptr, 0);
  if (status != ERROR_SUCCESS) {
    *error = Failure(L"write the current network", kCurrentNetworkKey, status);
    return false;
  }
  return true;
}

bool RemoveProxyEntries(bool* removed, std::wstring* error) {
  *removed = false;
  std::wstring keys[3] = {kCurrentNetworkKey, ProxyKeyPath(kProxyDestination), L""};
  if (const std::optional<std::wstring> destination = CurrentDestination())
    if (*destination != kProxyDestination) keys[2] = ProxyKeyPath(*destination);
  for (const std::wstring& key : keys) {
    if (key.empty()) continue;
    const LONG status = DeleteKey(key, removed);
    if (status != ERROR_SUCCESS) {
      *error = Failure(L"delete", key, status);
      return false;
    }
  }
  for (const wchar_t* parent : kParentKeys) {
    if (!IsEmptyKey(parent)) continue;
    const LONG status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, parent);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      *error = Failure(L"delete", parent, status);
      return false;
    }
  }
  return true;
}
