// Reading a text value from the registry so that what is taken is always terminated.
#pragma once

#include <windows.h>

// Reads value name of key into buffer, at most capacity units (2 x capacity bytes). The
// text is taken only when it ends with its terminator inside the buffer; stored bytes
// that carry none get one when there is room. The stored type is not looked at.
// Returns the read's status, or ERROR_MORE_DATA for a text with no room for its
// terminator; on failure the buffer's contents are undefined.
LONG ReadRegistryText(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD capacity);
