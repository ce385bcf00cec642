// press_uninstall: a person at an open Tickerlet options dialog of another process (the
// Today screen's), for the release test's removal steps: it presses the About page's
// Uninstall button, answers both message boxes with OK and waits for the dialog to end.
//
//   press_uninstall
//
// Prints the caption and text of each message box it answered ("Uninstall: Do you want
// to ..."); exits 0 once the dialog has ended after both, 1 when something did not appear
// (said on standard error). The dialog and this process share a desktop: the screen runs
// with Wine's null display driver.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kUninstallButton = 1002;
constexpr int kMessageTextId = 0xFFFF;  // the text of a message box
constexpr int kTries = 600;             // of 100 ms each
constexpr DWORD kPauseMs = 100;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The Uninstall button shown in a visible top-level dialog, or null.
HWND FindUninstallButton() {
  struct Search {
    HWND button;
  } search = {nullptr};
  EnumWindows(
      [](HWND top, LPARAM lParam) -> BOOL {
        if (!IsWindowVisible(top) || ClassOf(top) != L"#32770") return TRUE;
        auto* s = reinterpret_cast<Search*>(lParam);
        EnumChildWindows(
            top,
            [](HWND child, LPARAM found) -> BOOL {
              if (GetDlgCtrlID(child) != kUninstallButton || !IsWindowVisible(child) ||
                  ClassOf(child) != L"Button")
                return TRUE;
              reinterpret_cast<Search*>(found)->button = child;
              return FALSE;
            },
            lParam);
        return s->button ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.button;
}

// A visible message box of this caption that the dialog owns, waited for.
HWND WaitForMessageBox(HWND dialog, const wchar_t* caption) {
  for (int i = 0; i < kTries; ++i) {
    struct Search {
      HWND owner;
      const wchar_t* caption;
      HWND found;
    } search = {dialog, caption, nullptr};
    EnumWindows(
        [](HWND top, LPARAM lParam) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lParam);
          if (GetWindow(top, GW_OWNER) != s->owner || !IsWindowVisible(top) ||
              ClassOf(top) != L"#32770" || TextOf(top) != s->caption)
            return TRUE;
          s->found = top;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(kPauseMs);
  }
  return nullptr;
}

bool Answer(HWND dialog, const wchar_t* caption) {
  const HWND box = WaitForMessageBox(dialog, caption);
  if (!box) {
    fwprintf(stderr, L"press_uninstall: no message box \"%ls\" appeared\n", caption);
    return false;
  }
  wchar_t text[512] = {};
  GetDlgItemTextW(box, kMessageTextId, text, 512);
  wprintf(L"%ls: %ls\n", caption, text);
  fflush(stdout);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return true;
}

}  // namespace

int wmain() {
  HWND button = nullptr;
  for (int i = 0; i < kTries && !button; ++i) {
    button = FindUninstallButton();
    if (!button) Sleep(kPauseMs);
  }
  if (!button) {
    fwprintf(stderr, L"press_uninstall: no options dialog with an Uninstall button appeared\n");
    return 1;
  }
  const HWND dialog = GetAncestor(button, GA_ROOT);
  // Posted: the click's message boxes are modal in the dialog's process.
  PostMessageW(button, BM_CLICK, 0, 0);
  if (!Answer(dialog, L"Uninstall") || !Answer(dialog, L"Info")) return 1;
  for (int i = 0; i < kTries; ++i) {
    if (!IsWindow(dialog)) return 0;
    Sleep(kPauseMs);
  }
  fwprintf(stderr, L"press_uninstall: the options dialog did not end\n");
  return 1;
}
