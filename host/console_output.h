// Text to the standard handles of todayhost and png-compare.
#pragma once

#include <windows.h>

#include <string>

// UTF-16 to a console, UTF-8 to a file or pipe; nothing when the handle is missing.
void WriteStd(DWORD which, const std::wstring& text);

// Whether a standard handle leads somewhere: a file, a pipe, a character device (a
// console, NUL). A GUI program started from a console without redirection has none.
bool StdHandleUsable(HANDLE handle);

// For a GUI-subsystem program: attaches to the console of the process that started it,
// when there is one, and points the standard output and error handles that lead nowhere
// at it; handles redirected to a file or pipe stay as they are. True when it attached.
bool AttachToParentConsole();

// Undoes AttachToParentConsole, when it attached: the console handles closed, the
// process detached, so that closing that console does not end this process.
void DetachFromParentConsole();
