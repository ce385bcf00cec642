// The Connection Manager's proxy entries that the plug-in reads its proxy from
// (retrieval/connection.h), written and removed for desktop Windows, where no
// Connection Manager keeps them.
#pragma once

#include <string>

// The destination network that written entries name: its HTTP proxy entry is
// "...\HTTP-Internet".
constexpr wchar_t kProxyDestination[] = L"Internet";

// Writes, under HKEY_LOCAL_MACHINE, the destination's HTTP proxy entry (Proxy = hostPort,
// Type = 1) and then the current network (DestId = the destination). False with the
// reason in *error; an entry that could not be written is named.
bool WriteProxyEntries(const std::wstring& hostPort, std::wstring* error);

// Deletes the current network's key, the HTTP proxy entry of its destination and of
// kProxyDestination, then the Connection Manager's keys above them that are left empty.
// *removed says whether any entry was there. False with the reason in *error.
bool RemoveProxyEntries(bool* removed, std::wstring* error);

// Whether text is HOST:PORT as a proxy entry holds it: a host of letters, digits, '.',
// '-', '_' (or an IPv6 address in brackets), a port from 1 to 65535, at most 99
// characters in all (what the plug-in reads).
bool IsProxyHostPort(const std::wstring& text);
