// The options dialog frame: CustomItemOptionsDlgProc (ordinal 241) and its twelve pages.
// It makes the dialog full-screen, fills the tab strip, creates, shows and commits the
// pages, and saves the settings on every tab change and on OK.
#include "options/frame.h"

#include <commctrl.h>

#include "model/state.h"
#include "options/fullscreen.h"
#include "options/pages.h"
#include "resources/resource.h"
#include "settings/registry.h"
#include "today/item.h"

namespace {

constexpr int kPageCount = kOptionsPageCount;
constexpr int kGeneralTab = 0;
constexpr int kFirstItemTab = 1;
constexpr int kLastItemTab = 10;
constexpr int kTimeTab = 11;

struct PageEntry {
  const wchar_t* caption;
  int templateId;
  DLGPROC procedure;
};

// Tab positions 0 to 11; item tab k edits slot k - 1. The Time page's template is 130.
const PageEntry kPages[kPageCount] = {
    {L"About", IDD_GENERAL_PAGE, GeneralPageProc}, {L"Item1", IDD_ITEM1_PAGE, ItemPageProc},
    {L"Item2", IDD_ITEM2_PAGE, ItemPageProc},      {L"Item3", IDD_ITEM3_PAGE, ItemPageProc},
    {L"Item4", IDD_ITEM4_PAGE, ItemPageProc},      {L"Item5", IDD_ITEM5_PAGE, ItemPageProc},
    {L"Item6", IDD_ITEM6_PAGE, ItemPageProc},      {L"Item7", IDD_ITEM7_PAGE, ItemPageProc},
    {L"Item8", IDD_ITEM8_PAGE, ItemPageProc},      {L"Item9", IDD_ITEM9_PAGE, ItemPageProc},
    {L"Item10", IDD_ITEM10_PAGE, ItemPageProc},    {L"Time", IDD_TIME_PAGE, TimePageProc},
};

// The frame's windows for the life of one dialog, in the state block; it keeps no copy
// of the settings.
HWND TabControl() { return static_cast<HWND>(g.optionsTabControl); }
HWND Page(int tab) { return static_cast<HWND>(g.optionsPages[tab]); }

int SelectedTab() {
  return static_cast<int>(SendMessageW(TabControl(), TCM_GETCURSEL, 0, 0));
}

// A child of the dialog at (0, 0) with its template's size; it fills itself from memory
// before this returns.
HWND CreatePage(HWND dialog, const PageEntry& page) {
  return CreateDialogParamW(Module(), MAKEINTRESOURCEW(page.templateId), dialog, page.procedure, 0);
}

// A position outside 0 to 11 (-1: no tab selected) commits nothing.
void CommitPage(int tab) {
  if (tab == kGeneralTab) {
    CommitGeneralPage(Page(tab));
  } else if (tab >= kFirstItemTab && tab <= kLastItemTab) {
    CommitItemPage(Page(tab), tab - kFirstItemTab);
  } else if (tab == kTimeTab) {
    CommitTimePage(Page(tab));
  }
}

void ShowPage(int tab) {
  for (int i = 0; i < kPageCount; ++i)
    ShowWindow(Page(i), i == tab ? SW_SHOW : SW_HIDE);
  UpdateWindow(Page(tab));
}

// The pages, made last, lie above the tab strip and as tall as the screen would cover
// it; it is raised above the pages, and the pages clipped by it, so that the tabs stay in
// sight and reachable. (The OK button is in the title bar, above them all.)
void KeepTabsAbovePages() {
  for (int tab = 0; tab < kPageCount; ++tab)
    SetWindowLongW(Page(tab), GWL_STYLE, GetWindowLongW(Page(tab), GWL_STYLE) | WS_CLIPSIBLINGS);
  SetWindowPos(TabControl(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void OnInitDialog(HWND dialog) {
  SHINITDLGINFO info = {SHIDIM_FLAGS, dialog,
                        SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
  SHInitDialog(&info);
  SetWindowTextW(dialog, L"Tickerlet");
  InitCommonControls();
  g.optionsTabControl = GetDlgItem(dialog, IDC_OPTIONS_TAB);
  // The first tab inserted becomes the selected one.
  for (int tab = 0; tab < kPageCount; ++tab) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(kPages[tab].caption);
    SendMessageW(TabControl(), TCM_INSERTITEMW, static_cast<WPARAM>(tab),
                 reinterpret_cast<LPARAM>(&item));
  }
  // The pages fill themselves from memory, which the item window loaded when it was
  // created. A host may open the dialog with no item in this process; then nothing has
  // been read yet, and the settings are read here first. Every load and save computes
  // the layout, so a lineCount of 0 says that neither has happened.
  if (g.lineCount == 0) LoadSettings();
  for (int tab = 0; tab < kPageCount; ++tab)
    g.optionsPages[tab] = CreatePage(dialog, kPages[tab]);
  KeepTabsAbovePages();
  // Read again; the pages keep what they were filled with.
  LoadSettings();
  ShowPage(kGeneralTab);
}

// The tab strip asks before it moves (its selection is still the tab being left), and
// tells after. The frame never sets a notification result: no change is refused.
void OnNotify(const NMHDR* header) {
  if (header->hwndFrom != TabControl()) return;
  switch (header->code) {
    case TCN_SELCHANGING:
      CommitPage(SelectedTab());
      SaveSettings();
      break;
    case TCN_SELCHANGE: {
      const int tab = SelectedTab();
      if (tab >= 0 && tab < kPageCount) ShowPage(tab);
      break;
    }
    default:
      break;
  }
}

void OnOk(HWND dialog) {
  CommitPage(SelectedTab());
  SaveSettings();
  CloseOptions(dialog);
}

}  // namespace

void CloseOptions(HWND dialog) {
  for (int tab = 0; tab < kPageCount; ++tab) EndDialog(Page(tab), 0);
  EndDialog(dialog, 0);
}

extern "C" INT_PTR CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return TRUE;
    case WM_NOTIFY:
      OnNotify(reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:  // the high word is not looked at
          OnOk(dialog);
          return TRUE;
        default:  // IDCANCEL and every other command: nothing is committed or saved
          CloseOptions(dialog);
          return TRUE;
      }
    case WM_CLOSE:
      CloseOptions(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}
