// The words of an item's refresh report: how many of its slots the refresh renewed and,
// from the detail the item gave, why the others were not and which texts are no numbers.
#pragma once

#include <windows.h>

#include <string>

#include "today/today_host.h"

// What the host says of a refresh: "3 of 10 renewed: 7 could not connect (no such host)".
// With no detail (an item that does not fill it, slotCount 0): from the counts alone,
// "3 of 10 renewed, 7 kept their texts".
std::wstring RefreshReportText(unsigned renewed, unsigned tried, const TODAYREFRESHREPORT& detail);

// Why a download failed, by WinINet's error: "no such host", "refused or unreachable",
// "time-out", "certificate refused", ...; empty for an error that is not of connecting.
std::wstring ConnectFailureText(DWORD error);
// The words for a download that failed past the connection ("more than 5 redirects").
std::wstring DownloadFailureText(DWORD error);
