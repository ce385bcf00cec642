// Test support for the options dialog: a modal run driven from a second thread.
// The driver sends the messages that a person's taps would cause.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/registry_scope.h"
#include "support/state_fixture.h"
#include "support/test_host.h"

// Tab positions: "About", "Item1" to "Item10", "Time".
constexpr int kAboutTab = 0;
constexpr int kTimeTab = 11;
constexpr int kTabCount = 12;
constexpr int ItemTab(int slot) { return slot + 1; }

// Control numbers of the pages.
constexpr int kTabStrip = 1040;
constexpr int kUninstallButton = 1002;
constexpr int kFontSizeList = 1140;
constexpr int kEnableBox = 1101;
constexpr int kStartList = 1140;
constexpr int kEndList = 1141;
constexpr int kPeriodList = 1142;

struct ItemControls {
  int templateId;
  int source, name, code, width, column;
};
// By slot, "Item1" (slot 0) to "Item10".
extern const ItemControls kItemControls[10];

// Runs the dialog of template 500 of module (this executable when null) with procedure,
// owned by owner, on this thread. drive gets the dialog on a second thread once it is
// visible and is to end it; a dialog it leaves open is cancelled and the test fails.
// Returns the dialog's result.
INT_PTR RunOptionsDialog(HWND owner, const std::function<void(HWND dialog)>& drive,
                         HMODULE module = nullptr, DLGPROC procedure = nullptr);

// The page of a tab, found by the controls it holds; null when there is none.
HWND PageOfTab(HWND dialog, int tab);
// The tabs whose pages are visible, in tab order.
std::vector<int> VisibleTabs(HWND dialog);

// A change of tab as the tab strip makes it for a tap: TCN_SELCHANGING while the old tab
// is selected, the selection, TCN_SELCHANGE.
void ChangeTab(HWND dialog, int tab);
// A tap with the mouse on the tab's caption in the tab strip.
void TapTab(HWND dialog, int tab);
int SelectedTab(HWND dialog);
// A tap with the mouse on the OK button in the title bar: press and release at its centre.
void TapDoneButton(HWND dialog);

// Lists, edits and boxes of a page, through the window's messages.
int Selection(HWND page, int list);
void Choose(HWND page, int list, int position);
std::vector<std::wstring> Entries(HWND page, int list);
std::wstring Text(HWND window);
std::wstring Text(HWND page, int control);
void Type(HWND page, int edit, const std::wstring& text);
bool Checked(HWND page, int box);
void SetChecked(HWND page, int box, bool checked);
std::wstring ClassOf(HWND window);

// A case that runs the options dialog of this executable's copy of the plug-in, owned by
// a stand-in host screen, with the registry redirected and the state reset.
class OptionsDialogTest : public PluginStateTest {
 protected:
  void SetUp() override;
  INT_PTR Run(const std::function<void(HWND dialog)>& drive) {
    return RunOptionsDialog(host_.window(), drive);
  }

  RegistryScope registry_;
  TestHostWindow host_;
};

// Values of the settings key, HKEY_CURRENT_USER\Software\Morvek\Tickerlet.
extern const wchar_t kSettingsKey[];
std::optional<int32_t> StoredNumber(const wchar_t* name);
std::optional<std::wstring> StoredText(const wchar_t* name);
// "Key" + number and the like.
std::wstring Named(const wchar_t* stem, int number);

// One call of the message box hook.
struct MessageBoxCall {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;
};

// Answers the General page's message boxes in turn with the given answers while it
// lives, and records each call.
class MessageBoxAnswers {
 public:
  explicit MessageBoxAnswers(std::vector<int> answers);
  ~MessageBoxAnswers();
  MessageBoxAnswers(const MessageBoxAnswers&) = delete;
  MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;
  const std::vector<MessageBoxCall>& calls() const { return calls_; }

 private:
  static int32_t Answer(void* owner, const char16_t* text, const char16_t* caption, uint32_t type);
  std::vector<int> answers_;
  std::vector<MessageBoxCall> calls_;
};
