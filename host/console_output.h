// Text to the standard handles of todayhost and png-compare.
#pragma once

#include <windows.h>

#include <string>

// UTF-16 to a console, UTF-8 to a file or pipe; nothing when the handle is missing.
void WriteStd(DWORD which, const std::wstring& text);
