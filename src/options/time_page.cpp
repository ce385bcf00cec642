// The Time page, tab "Time": automatic download on or off, its hours and its period.
#include "model/state.h"
#include "options/page_lists.h"
#include "options/pages.h"
#include "resources/resource.h"

namespace {

// Position p of the start list is hour 7 + p, of the end list hour 15 + p.
const wchar_t* const kStartEntries[] = {L"07:00", L"08:00", L"09:00", L"10:00", L"11:00"};
const wchar_t* const kEndEntries[] = {L"15:00", L"16:00", L"17:00", L"18:00", L"19:00",
                                      L"20:00", L"21:00", L"22:00", L"23:00"};
const wchar_t* const kPeriodEntries[] = {L"10 minutes", L"30 minutes", L"1 hour"};

void FillTimePage(HWND page) {
  const PluginSettings& s = g.settings;
  SendDlgItemMessageW(page, IDC_TIME_ENABLE, BM_SETCHECK, static_cast<WPARAM>(s.downloadEnabled),
                      0);
  AppendEntries(page, IDC_TIME_START, kStartEntries);
  SelectEntry(page, IDC_TIME_START, s.startIndex);
  AppendEntries(page, IDC_TIME_END, kEndEntries);
  SelectEntry(page, IDC_TIME_END, s.endIndex);
  AppendEntries(page, IDC_TIME_PERIOD, kPeriodEntries);
  SelectEntry(page, IDC_TIME_PERIOD, s.periodIndex);
}

}  // namespace

// Nothing is validated: the lists count when the box is unchecked too.
void CommitTimePage(HWND page) {
  PluginSettings& s = g.settings;
  s.downloadEnabled =
      static_cast<int32_t>(SendDlgItemMessageW(page, IDC_TIME_ENABLE, BM_GETCHECK, 0, 0));
  s.periodIndex = SelectedEntry(page, IDC_TIME_PERIOD);
  s.startIndex = SelectedEntry(page, IDC_TIME_START);
  s.endIndex = SelectedEntry(page, IDC_TIME_END);
}

INT_PTR CALLBACK TimePageProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillTimePage(page);
      return TRUE;
    default:
      return FALSE;
  }
}
