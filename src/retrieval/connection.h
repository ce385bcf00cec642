// Connection discovery: which HTTP proxy the Connection Manager's entries name now.
#pragma once

#include <cstdint>

// Reads the current destination network and its HTTP proxy entry from the registry
// (HKEY_LOCAL_MACHINE, read only) into the settings' proxyType and proxyText; whatever
// cannot be read leaves them as they are. Returns 0 when the proxy key was read and
// closed, else the error code of the step that stopped it.
int32_t ReadConnectionProxy();

// Under HKEY_LOCAL_MACHINE: the current destination network (value DestId), and the
// prefix of its HTTP proxy entry's key, to which the destination's text is appended
// (values Proxy and Type).
constexpr wchar_t kCurrentNetworkKey[] =
    L"Software\\Microsoft\\ConnMgr\\Providers\\{f792e23c-dc19-4668-9be4-f8688b4c18d6}"
    L"\\CurrentWirelessNetwork";
constexpr wchar_t kProxyKeyPrefix[] =
    L"Software\\Microsoft\\ConnMgr\\Providers\\{EF097F4C-DC4B-4c98-8FF6-AEF805DC0E8E}\\HTTP-";
