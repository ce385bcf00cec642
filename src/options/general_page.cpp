// The General page, tab "About": font size, and the uninstall button.
#include "model/state.h"
#include "options/frame.h"
#include "options/page_lists.h"
#include "options/pages.h"
#include "resources/resource.h"
#include "settings/registry.h"

namespace {

// A message box, or the hook's answer.
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  if (g.messageBoxHook)
    return g.messageBoxHook(owner, reinterpret_cast<const char16_t*>(text), reinterpret_cast<const char16_t*>(caption),
                            type);
  return MessageBoxW(owner, text, caption, type);
}

}  // namespace

namespace {

// The point sizes of FontSizeTable, by position.
const wchar_t* const kFontSizeEntries[kFontSizeCount] = {L"5", L"6",  L"7",  L"8",
                                                          L"9", L"10", L"11", L"12"};

void FillGeneralPage(HWND page) {
  AppendEntries(page, IDC_GENERAL_FONT_SIZE, kFontSizeEntries);
  SelectEntry(page, IDC_GENERAL_FONT_SIZE, g.settings.fontSizeIndex);
}

// The Today item entry: the device's under HKEY_LOCAL_MACHINE, and the one a desktop host
// registers for its user under HKEY_CURRENT_USER.
constexpr wchar_t kTodayItemKeyPath[] = L"Software\\Microsoft\\Today\\Items\\Tickerlet";

// Whatever the answer, the dialog ends without committing or saving, so the deleted
// key is not written again by it. With both item entries gone the host does not load
// the item again when the dialog ends, so no settings load creates the key anew.
void OnUninstall(HWND page) {
  if (ShowMessageBox(page, L"Do you want to delete Tickerlet information?", L"Uninstall",
                     MB_OKCANCEL | MB_ICONERROR) == IDOK) {
    RegDeleteKeyW(HKEY_CURRENT_USER, kSettingsKeyPath);
    RegDeleteKeyW(HKEY_CURRENT_USER, kTodayItemKeyPath);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTodayItemKeyPath);
    ShowMessageBox(page,
                   L"Information was deleted. Please do Settings-System-Remove Programs-Remove "
                   L"Morvek Tickerlet.",
                   L"Info", MB_OK | MB_ICONINFORMATION);
  }
  CloseOptions(GetParent(page));
}

}  // namespace

void CommitGeneralPage(HWND page) {
  g.settings.fontSizeIndex = SelectedEntry(page, IDC_GENERAL_FONT_SIZE);
}

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillGeneralPage(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_GENERAL_UNINSTALL:  // the notification code is not looked at
          OnUninstall(page);
          return TRUE;
        default:  // the font size list's notifications
          return FALSE;
      }
    default:
      return FALSE;
  }
}
