// Test support for the options dialog: the modal run, the driver thread and its helpers.
#include "options/options_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "options/frame.h"
#include "options/fullscreen.h"
#include "options/pages.h"
#include "owned_dialog.h"

// Opens the options dialog on the calling thread and works it from a second one through window
// messages. SendMessage to another thread's window returns only when that thread has handled it,
// so a helper's effect is complete when the helper returns. Pages are recognised by the controls
// they hold, with the table below giving those of each item page by slot. The rest reads settings
// back from the registry and stands in for message boxes through a hook in the shared state g.
const ItemControls kItemControls[10] = {
    {119, 1141, 1042, 1111, 1089, 1142}, {120, 1043, 1052, 1053, 1090, 1091},
    {121, 1044, 1055, 1056, 1092, 1093}, {122, 1045, 1058, 1059, 1094, 1095},
    {123, 1046, 1061, 1062, 1096, 1097}, {124, 1047, 1064, 1065, 1098, 1099},
    {125, 1048, 1067, 1068, 1100, 1101}, {126, 1049, 1070, 1071, 1102, 1103},
    {127, 1050, 1073, 1074, 1104, 1105}, {128, 1051, 1076, 1077, 1106, 1107},
};

namespace {

// The class is compared as well as the number because pages share numbers: 1101 is the enable box
// on the time page, but the column list on the page of slot 6.
bool HasControl(HWND page, int id, const wchar_t* className) {
  HWND control = GetDlgItem(page, id);
  return control && ClassOf(control) == className;
}

bool IsPageOfTab(HWND page, int tab) {
  if (tab == kAboutTab) return HasControl(page, kUninstallButton, L"Button");
  if (tab == kTimeTab) return HasControl(page, kEnableBox, L"Button");
  // Keeps tab - 1 within the ten rows of the table: tab 1 reads row 0 and tab 10 reads row 9.
  if (tab < 1 || tab > 10) return false;
  const ItemControls& c = kItemControls[tab - 1];
  // One control would not do: 1141 is the source list of slot 0 and also the end list of the time
  // page, both combo boxes. The name edit tells them apart.
  return HasControl(page, c.source, L"ComboBox") && HasControl(page, c.name, L"Edit");
}

}  // namespace

INT_PTR RunOptionsDialog(HWND owner, const std::function<void(HWND dialog)>& drive,
                         HMODULE module, DLGPROC procedure) {
  if (!module) module = GetModuleHandleW(nullptr);
  if (!procedure) procedure = CustomItemOptionsDlgProc;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(500), RT_DIALOG);
  EXPECT_TRUE(found) << "template 500";
  if (!found) return -1;
  const auto* dialogTemplate =
      static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module, found)));

  // Shared by both threads, hence atomic. It also lets the driver stop polling when no dialog ever
  // appears, for example when creation fails.
  std::atomic<bool> returned{false};
  // Read here, before the thread starts, because inside the lambda the call would give the
  // driver's own thread.
  const DWORD uiThread = GetCurrentThreadId();
  std::thread driver([&] {
    // A modal dialog exists before its WM_INITDIALOG has run: wait until it is shown.
    HWND dialog = nullptr;
    while (!returned && !(dialog = FindShownDialog(uiThread, owner))) Sleep(1);
    if (returned || !dialog) return;
    drive(dialog);
    // An ended dialog is hidden at once and destroyed once its loop has ended.
    if (!returned && IsWindowVisible(dialog)) {
      // Also reached when an ASSERT in drive fails, since that only returns from drive. Without
      // the cancel, the modal loop below would go on and the test would hang.
      ADD_FAILURE() << "the dialog was left open";
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  const INT_PTR result = DialogBoxIndirectParamW(module, dialogTemplate, owner, procedure, 0);
  // Must be set before the join: a driver that has found no dialog leaves its loop only on this
  // flag. The join in turn keeps the locals captured by reference alive until the driver is done.
  returned = true;
  driver.join();
  return result;
}

HWND PageOfTab(HWND dialog, int tab) {
  // Looks at direct children only and does not ask whether they are visible, so hidden pages are
  // found too.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (ClassOf(child) == L"#32770" && IsPageOfTab(child, tab)) return child;
  return nullptr;
}

std::vector<int> VisibleTabs(HWND dialog) {
  std::vector<int> tabs;
  for (int tab = 0; tab < kTabCount; ++tab) {
    HWND page = PageOfTab(dialog, tab);
    // Reads the page's own style bit. IsWindowVisible would also depend on the windows above it.
    if (page && (GetWindowLongW(page, GWL_STYLE) & WS_VISIBLE)) tabs.push_back(tab);
  }
  return tabs;
}

void ChangeTab(HWND dialog, int tab) {
  HWND strip = GetDlgItem(dialog, kTabStrip);
  NMHDR header = {strip, kTabStrip, TCN_SELCHANGING};
  SendMessageW(dialog, WM_NOTIFY, kTabStrip, reinterpret_cast<LPARAM>(&header));
  // TCM_SETCURSEL sends no notifications itself, which is why both are sent by hand around it. The
  // answer to TCN_SELCHANGING is ignored, so the selection moves regardless of it.
  SendMessageW(strip, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  header.code = TCN_SELCHANGE;
  SendMessageW(dialog, WM_NOTIFY, kTabStrip, reinterpret_cast<LPARAM>(&header));
}

void TapTab(HWND dialog, int tab) {
  HWND strip = GetDlgItem(dialog, kTabStrip);
  RECT r = {};
  ASSERT_TRUE(SendMessageW(strip, TCM_GETITEMRECT, static_cast<WPARAM>(tab),
                           reinterpret_cast<LPARAM>(&r)));
  // The rectangle is in the strip's client coordinates, as the mouse messages expect. The strip
  // then notifies the dialog itself, unlike in ChangeTab.
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(strip, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(strip, WM_LBUTTONUP, 0, at);
}

void TapDoneButton(HWND dialog) {
  RECT r = {};
  ASSERT_TRUE(GetDoneButtonRect(dialog, &r)) << "the dialog has no OK button";
  POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Hit testing and the non-client press both take screen coordinates, so the point is converted
  // only afterwards, for the release.
  const LRESULT hit = SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  ASSERT_EQ(hit, kDoneButtonHitTest) << "what is at the OK button's centre";
  SendMessageW(dialog, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(at.x, at.y));
  ScreenToClient(dialog, &at);  // the mouse is captured: the release comes in client terms
  SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

int SelectedTab(HWND dialog) {
  return static_cast<int>(SendDlgItemMessageW(dialog, kTabStrip, TCM_GETCURSEL, 0, 0));
}

int Selection(HWND page, int list) {
  // CB_GETCURSEL gives -1 when nothing is selected.
  return static_cast<int>(SendDlgItemMessageW(page, list, CB_GETCURSEL, 0, 0));
}

void Choose(HWND page, int list, int position) {
  // CB_SETCURSEL raises no CBN_SELCHANGE, so the page learns of the choice only when it reads the
  // list.
  SendDlgItemMessageW(page, list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

std::vector<std::wstring> Entries(HWND page, int list) {
  std::vector<std::wstring> entries;
  const int count = static_cast<int>(SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXT takes no buffer size, so entries must stay below 128 characters.
    wchar_t text[128] = {};
    SendDlgItemMessageW(page, list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text));
    entries.emplace_back(text);
  }
  return entries;
}

std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring Text(HWND page, int control) { return Text(GetDlgItem(page, control)); }

void Type(HWND page, int edit, const std::wstring& text) {
  // Replaces the whole content. An edit's typing limit does not apply to WM_SETTEXT, so over-long
  // texts arrive uncut.
  SendDlgItemMessageW(page, edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool Checked(HWND page, int box) {
  return SendDlgItemMessageW(page, box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND page, int box, bool checked) {
  SendDlgItemMessageW(page, box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

void OptionsDialogTest::SetUp() {
  PluginStateTest::SetUp();
  AttachPluginToThisModule();
}

const wchar_t kSettingsKey[] = L"Software\\Morvek\\Tickerlet";

std::optional<int32_t> StoredNumber(const wchar_t* name) {
  DWORD type = 0;
  std::string bytes;
  // A missing value, another type and a wrong size all give nullopt, which differs from a stored
  // 0.
  if (!ReadRaw(HKEY_CURRENT_USER, kSettingsKey, name, &type, &bytes) || type != REG_DWORD ||
      bytes.size() != 4)
    return std::nullopt;
  int32_t value = 0;
  // The four bytes are taken over as they are, so a stored 0xFFFFFFFF reads as -1.
  bytes.copy(reinterpret_cast<char*>(&value), 4);
  return value;
}

std::optional<std::wstring> StoredText(const wchar_t* name) {
  DWORD type = 0;
  std::string bytes;
  if (!ReadRaw(HKEY_CURRENT_USER, kSettingsKey, name, &type, &bytes) || type != REG_SZ)
    return std::nullopt;
  std::wstring text(bytes.size() / 2, L'\0');
  bytes.copy(reinterpret_cast<char*>(text.data()), text.size() * 2);
  // Drops one terminator if it was stored: "Renamed" with its null is 16 bytes, 8 units, then 7
  // characters. An empty stored string gives an empty text, not nullopt.
  if (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

std::wstring Named(const wchar_t* stem, int number) { return stem + std::to_wstring(number); }

namespace {
// Answer is static and gets no object, so it finds the live one here. Only one MessageBoxAnswers
// may exist at a time, as a second would replace the first and clear both pointers when it ends.
MessageBoxAnswers* currentAnswers = nullptr;
}

MessageBoxAnswers::MessageBoxAnswers(std::vector<int> answers) : answers_(std::move(answers)) {
  currentAnswers = this;
  g.messageBoxHook = Answer;
}

MessageBoxAnswers::~MessageBoxAnswers() {
  // The hook goes first, so that it is never installed while the pointer is null.
  g.messageBoxHook = nullptr;
  currentAnswers = nullptr;
}

int32_t MessageBoxAnswers::Answer(void* owner, const char16_t* text, const char16_t* caption, uint32_t type) {
  MessageBoxAnswers* self = currentAnswers;
  // Text and caption are copied, so the record outlives the caller's buffers. Neither may be null.
  self->calls_.push_back({static_cast<HWND>(owner), reinterpret_cast<const wchar_t*>(text),
                          reinterpret_cast<const wchar_t*>(caption), type});
  // The call just recorded gives the index of its answer. Once the answers run out, the result is
  // IDCANCEL: with two answers, the third call gets it.
  const size_t n = self->calls_.size() - 1;
  return n < self->answers_.size() ? self->answers_[n] : IDCANCEL;
}
