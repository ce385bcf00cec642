// Connection discovery from the Connection Manager's registry entries.
#include "retrieval/connection.h"

#include <windows.h>

#include "model/state.h"
#include "model/text.h"
#include "settings/registry_text.h"

namespace {

// sizeof counts the array's terminator, so one unit is taken off: 82 units give a length of 81.
constexpr size_t kPrefixLength = sizeof kProxyKeyPrefix / sizeof(wchar_t) - 1;
static_assert(kPrefixLength == 81);

constexpr int kDestinationCapacity = 100;  // 99 characters and the terminator

}  // namespace

// Two lookups in a chain: the DestId text read from the first key completes the path of the
// second, so a failure in the first ends the call with the settings untouched.
int32_t ReadConnectionProxy() {
  wchar_t destinationText[kDestinationCapacity];
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentNetworkKey, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;
  status = ReadRegistryText(key, L"DestId", destinationText, kDestinationCapacity);
  // Closed before the status is tested, so a failed read does not leak the key.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return status;

  // The destination text follows the prefix exactly as read.
  wchar_t proxyKeyPath[kPrefixLength + kDestinationCapacity];
  for (size_t i = 0; i < kPrefixLength; ++i) proxyKeyPath[i] = kProxyKeyPrefix[i];
  // The terminator is copied before the loop ends, so it closes the path too: a 36-character text
  // puts it at index 81 + 36 = 117.
  for (size_t i = 0;; ++i) {
    proxyKeyPath[kPrefixLength + i] = destinationText[i];
    if (destinationText[i] == 0) break;
  }
  status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, proxyKeyPath, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;

  wchar_t proxy[kProxyTextCapacity];
  if (ReadRegistryText(key, L"Proxy", proxy, kProxyTextCapacity) == ERROR_SUCCESS)
    CopyText(g.settings.proxyText, kProxyTextCapacity, reinterpret_cast<const char16_t*>(proxy));

  // Only a whole 32-bit number is taken.
  DWORD type = 0;
  // On return size holds the stored byte count: a shorter value fails the comparison below, a
  // longer one fails the query.
  DWORD size = sizeof type;
  if (RegQueryValueExW(key, L"Type", nullptr, nullptr, reinterpret_cast<BYTE*>(&type), &size) ==
          ERROR_SUCCESS &&
      size == sizeof type)
    g.settings.proxyType = static_cast<int32_t>(type);

  return RegCloseKey(key);
}
