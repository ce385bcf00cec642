// Tests of the options dialog frame, run as a host runs it and driven as a person would.
// Full screen, tabs and pages, commits and saves on tab changes and OK, the ways of
// closing, and ordinal 241 of tickerlet.dll.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "options/fullscreen.h"
#include "options/options_driver.h"
#include "today/item.h"

namespace {

// Dialog-unit sizes of the page templates, by tab.
const SIZE kPageSizes[kTabCount] = {{122, 156}, {120, 162}, {121, 153}, {121, 158},
                                    {121, 154}, {121, 153}, {121, 144}, {121, 147},
                                    {120, 142}, {120, 142}, {120, 150}, {121, 137}};

// In tab order. The captions count items from 1 while slots count from 0, so the page called Item3
// edits slot 2.
const wchar_t* const kCaptions[kTabCount] = {L"About", L"Item1", L"Item2", L"Item3",
                                             L"Item4", L"Item5", L"Item6", L"Item7",
                                             L"Item8", L"Item9", L"Item10", L"Time"};

std::wstring TabCaption(HWND strip, int tab) {
  wchar_t text[32] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  // TCM_GETITEMW copies the caption into memory that the caller provides, so both the pointer and
  // its capacity have to be set before the message goes out.
  item.pszText = text;
  item.cchTextMax = 32;
  SendMessageW(strip, TCM_GETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
  return text;
}

RECT RectIn(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // A RECT is passed as two points, its opposite corners, and the null source window means screen
  // coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The command number sits in the low word of wParam and a notification code in the high word; an
// lParam of 0 means that no control sent it.
void Command(HWND dialog, WPARAM wParam) { SendMessageW(dialog, WM_COMMAND, wParam, 0); }

using FrameTest = OptionsDialogTest;

TEST_F(FrameTest, CoversItsOwnerWithTwelveTabsAndShowsTheGeneralPage) {
  // The checks stand inside the callback because the dialog's windows exist only until Run
  // returns.
  const INT_PTR result = Run([&](HWND dialog) {
    EXPECT_EQ(Text(dialog), L"Tickerlet");
    RECT owner, own;
    GetWindowRect(host_.window(), &owner);
    GetWindowRect(dialog, &own);
    EXPECT_TRUE(EqualRect(&owner, &own)) << "the dialog covers the host's screen";

    HWND strip = GetDlgItem(dialog, kTabStrip);
    EXPECT_EQ(ClassOf(strip), L"SysTabControl32");
    ASSERT_EQ(SendMessageW(strip, TCM_GETITEMCOUNT, 0, 0), kTabCount);
    for (int tab = 0; tab < kTabCount; ++tab) EXPECT_EQ(TabCaption(strip, tab), kCaptions[tab]);
    EXPECT_EQ(SelectedTab(dialog), kAboutTab);
    EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{kAboutTab});

    // Every page a child at (0, 0) of its own template's size.
    for (int tab = 0; tab < kTabCount; ++tab) {
      HWND page = PageOfTab(dialog, tab);
      ASSERT_TRUE(page) << "tab " << tab;
      EXPECT_EQ(GetParent(page), dialog);
      RECT expected = {0, 0, kPageSizes[tab].cx, kPageSizes[tab].cy};
      // The template sizes are in dialog units. MapDialogRect turns them into pixels by the page's
      // own font, so no pixel size is written down here.
      MapDialogRect(page, &expected);
      const RECT r = RectIn(dialog, page);
      EXPECT_TRUE(EqualRect(&r, &expected))
          << "tab " << tab << ": " << r.left << "," << r.top << " " << r.right << "x" << r.bottom;
    }

    // The OK button: in the title bar at its right, left of the close box; no window.
    EXPECT_FALSE(GetDlgItem(dialog, IDOK));
    RECT ok, window, client;
    ASSERT_TRUE(GetDoneButtonRect(dialog, &ok));
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // Brings the client area into screen coordinates, in which the button's rectangle and the
    // window's already are.
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_GE(ok.top, window.top);
    EXPECT_LE(ok.bottom, client.top) << "above the client area";
    EXPECT_GT(ok.left, (window.left + window.right) / 2) << "at the right";
    const POINT centre = {(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    // WM_NCHITTEST takes a screen position packed into lParam, which is why the centre is not
    // converted to client coordinates.
    EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), kDoneButtonHitTest);
    // Half a caption button's width and 2 pixels more to the right of the button should land
    // inside the close box.
    const POINT closeBox = {ok.right + GetSystemMetrics(SM_CXSIZE) / 2 + 2, centre.y};
    EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(closeBox.x, closeBox.y)), HTCLOSE)
        << "the close box stays beside it";

    // The tab strip stays in sight and reachable: above the pages, which are clipped by
    // it, although the pages are as tall as the screen.
    const RECT c = RectIn(dialog, strip);
    const POINT middle = {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    // This gives the topmost visible child at the point, so the strip has to lie above the shown
    // page in the z-order. Hidden pages are skipped.
    EXPECT_EQ(ChildWindowFromPointEx(dialog, middle, CWP_SKIPINVISIBLE), strip);
    for (int tab = 0; tab < kTabCount; ++tab)
      EXPECT_TRUE(GetWindowLongW(PageOfTab(dialog, tab), GWL_STYLE) & WS_CLIPSIBLINGS) << "tab " << tab;
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(IsWindowEnabled(host_.window())) << "the owner is enabled again";
}

TEST_F(FrameTest, OkCoversNoControlOfAnyPage) {
  // The device's screen, and the null display driver's.
  const SIZE screens[] = {{240, 320}, {1024, 768}};
  for (const SIZE& size : screens) {
    SCOPED_TRACE(testing::Message() << "screen " << size.cx << "x" << size.cy);
    // The dialog takes the size of its owner, so a bare popup of the wanted size stands in for a
    // screen.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, size.cx, size.cy,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    RunOptionsDialog(owner, [&](HWND dialog) {
      RECT ok;
      ASSERT_TRUE(GetDoneButtonRect(dialog, &ok));
      for (int tab = 0; tab < kTabCount; ++tab) {
        ChangeTab(dialog, tab);
        // EnumChildWindows takes a plain function pointer, which a lambda with captures cannot
        // become, so the callback gets its data through lParam.
        struct Check {
          RECT ok;
          int tab;
          int visible;
        } check = {ok, tab, 0};
        EnumChildWindows(
            dialog,
            [](HWND control, LPARAM lParam) -> BOOL {
              auto* c = reinterpret_cast<Check*>(lParam);
              // IsWindowVisible also looks at the parents, so the controls of hidden pages drop
              // out here. Returning TRUE goes on to the next window; EnumChildWindows descends
              // into the pages by itself.
              if (!IsWindowVisible(control)) return TRUE;
              ++c->visible;
              RECT r, overlap;
              GetWindowRect(control, &r);
              // IntersectRect reports an overlap only for a shared area, so a control that merely
              // touches the button's edge passes.
              EXPECT_FALSE(IntersectRect(&overlap, &r, &c->ok))
                  << "tab " << c->tab << ": " << ClassOf(control) << " " << GetDlgCtrlID(control)
                  << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&check));
        // Guards against an empty pass: with nothing visible, no overlap could be found and the
        // loop would prove nothing.
        EXPECT_GT(check.visible, 3) << "tab " << tab << ": the page, its controls, the tab strip";
      }
      SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    DestroyWindow(owner);
  }
}

TEST_F(FrameTest, OkAtOnceCommitsTheGeneralPageAsShownAndSavesEverything) {
  // The item window is running and loaded the (empty) key; memory then moved on, and
  // the key was changed behind the plug-in's back.
  TODAYLISTITEM record = {};
  HWND item = InitializeCustomItem(&record, host_.window());
  ASSERT_TRUE(item);
  g.settings.fontSizeIndex = 3;  // 8 pixels
  g.sourceIndex[4] = 10;         // an index
  g.settings.startIndex = 2;
  SetField(g.slots[0].title, u"Sony");
  // From here the key says 5 and memory 3. The dialog fills its list from memory, reads the key
  // again, and on OK commits the list, so 3 wins over the 5 just read.
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"Size", 5);

  const INT_PTR result = Run([&](HWND dialog) {
    EXPECT_EQ(Selection(PageOfTab(dialog, kAboutTab), kFontSizeList), 3) << "filled from memory";
    EXPECT_EQ(g.settings.fontSizeIndex, 5) << "then the key was read again";
    TapDoneButton(dialog);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g.settings.fontSizeIndex, 3) << "the list as shown";
  EXPECT_EQ(StoredNumber(L"Size"), 3);
  // Key names count slots from 1, so slot 4 is Key5, while the Title, Http, Width and Column names
  // count from 0.
  EXPECT_EQ(StoredNumber(L"Key5"), 10);
  EXPECT_EQ(StoredNumber(L"Start"), 2);
  EXPECT_EQ(StoredText(L"Title0"), L"Sony");
  // A save writes the whole set, values never changed included, so a new stored setting has to be
  // added here. The names are in text order, which puts Key10 before Key2.
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kSettingsKey),
            L"Column0 Column1 Column2 Column3 Column4 Column5 Column6 Column7 Column8 Column9 "
            L"DownloadEnable End "
            L"Http0 Http1 Http2 Http3 Http4 Http5 Http6 Http7 Http8 Http9 "
            L"Key1 Key10 Key2 Key3 Key4 Key5 Key6 Key7 Key8 Key9 Period Proxy ProxyEnable "
            L"Size Start Title0 Title1 Title2 Title3 Title4 Title5 Title6 Title7 Title8 Title9 "
            L"Width0 Width1 Width2 Width3 Width4 Width5 Width6 Width7 Width8 Width9");
  // The layout follows the committed font size (8 pixels), not the reloaded one (10).
  EXPECT_EQ(g.layout[4].titleRect.bottom - g.layout[4].titleRect.top, 9);
  DestroyWindow(item);
}

TEST_F(FrameTest, LeavingItem3ForTimeCommitsItem3AndShowsTheTimePage) {
  // Stands for a value fetched earlier; the last checks show that committing a new source does not
  // clear it.
  SetField(g.slots[2].value, u"118.25");
  const INT_PTR result = Run([&](HWND dialog) {
    ChangeTab(dialog, ItemTab(2));
    const ItemControls& c = kItemControls[2];
    HWND page = PageOfTab(dialog, ItemTab(2));
    Choose(page, c.source, 2);
    Type(page, c.name, L"Acme");
    Type(page, c.code, L"ACME");
    Choose(page, c.width, 1);
    Choose(page, c.column, 3);
    // The hidden Time page, edited before its tab is entered.
    SetChecked(PageOfTab(dialog, kTimeTab), kEnableBox, true);

    ChangeTab(dialog, kTimeTab);
    EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{kTimeTab});
    // Leaving the tab both commits and saves, so the key can be read while the dialog is still
    // open.
    EXPECT_EQ(StoredNumber(L"Key3"), 2);
    EXPECT_EQ(StoredText(L"Title2"), L"Acme");
    EXPECT_EQ(StoredText(L"Http2"), L"ACME");
    EXPECT_EQ(StoredNumber(L"Width2"), 1);
    EXPECT_EQ(StoredNumber(L"Column2"), 3);
    EXPECT_EQ(StoredNumber(L"DownloadEnable"), 0) << "entering a tab commits nothing";
    // Closing does not commit the page shown, so the ticked box is lost and downloadEnabled stays
    // 0.
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g.sourceIndex[2], 2);
  EXPECT_EQ(FieldText(g.slots[2].title), u"Acme");
  EXPECT_EQ(FieldText(g.slots[2].code), u"ACME");
  EXPECT_EQ(g.slots[2].widthChoice, 1);
  EXPECT_EQ(g.slots[2].columnChoice, 3);
  EXPECT_EQ(FieldText(g.slots[2].value), u"118.25") << "the last value stays";
  EXPECT_EQ(g.settings.downloadEnabled, 0);
}

struct CloseCase {
  const char* name;
  UINT message;
  WPARAM wParam;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages; without
// it the struct would appear as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class ClosingTest : public OptionsDialogTest, public ::testing::WithParamInterface<CloseCase> {};

// Item1 edited, Item2 entered and edited, then closed: Item1's edits were saved on the
// way, Item2's are lost.
TEST_P(ClosingTest, KeepsThePagesLeftAndDropsThePageShown) {
  const CloseCase& c = GetParam();
  const INT_PTR result = Run([&](HWND dialog) {
    ChangeTab(dialog, ItemTab(0));
    HWND first = PageOfTab(dialog, ItemTab(0));
    Choose(first, kItemControls[0].source, 4);
    Type(first, kItemControls[0].name, L"First");
    ChangeTab(dialog, ItemTab(1));
    HWND second = PageOfTab(dialog, ItemTab(1));
    Choose(second, kItemControls[1].source, 18);
    Type(second, kItemControls[1].name, L"Second");
    SendMessageW(dialog, c.message, c.wParam, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g.sourceIndex[0], 4);
  EXPECT_EQ(FieldText(g.slots[0].title), u"First");
  EXPECT_EQ(StoredNumber(L"Key1"), 4);
  EXPECT_EQ(StoredText(L"Title0"), L"First");
  EXPECT_EQ(g.sourceIndex[1], 0);
  EXPECT_EQ(FieldText(g.slots[1].title), u"");
  // Key2 exists although Item2 was never committed: the save on leaving Item1 wrote the values of
  // all slots, this one still at 0.
  EXPECT_EQ(StoredNumber(L"Key2"), 0);
  EXPECT_EQ(StoredText(L"Title1"), L"");
}

// Only the low word of a command decides. The commands here have something other than IDOK there,
// so they close without committing; the last one carries IDOK in the high word, where a
// notification code belongs.
const CloseCase kCloseCases[] = {
    {"WM_CLOSE", WM_CLOSE, 0},
    {"IDCANCEL", WM_COMMAND, IDCANCEL},
    {"IDCANCEL from a button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
    {"command 0", WM_COMMAND, 0},
    {"command 1040, the tab strip's number", WM_COMMAND, kTabStrip},
    {"command 0x10001, IDOK only in the high word", WM_COMMAND, MAKEWPARAM(0, IDOK)},
};
INSTANTIATE_TEST_SUITE_P(Cases, ClosingTest, ::testing::ValuesIn(kCloseCases), NamedCase());

struct OkCase {
  const char* name;
  // When set, the title bar button is tapped and wParam is not used.
  bool tapButton;
  WPARAM wParam;
};

void PrintTo(const OkCase& c, std::ostream* out) { *out << c.name; }

class OkTest : public OptionsDialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkTest, CommitsThePageShownAndSaves) {
  const OkCase& c = GetParam();
  const INT_PTR result = Run([&](HWND dialog) {
    ChangeTab(dialog, kTimeTab);
    HWND page = PageOfTab(dialog, kTimeTab);
    SetChecked(page, kEnableBox, true);
    Choose(page, kStartList, 3);
    if (c.tapButton)
      TapDoneButton(dialog);
    else
      Command(dialog, c.wParam);
  });
  EXPECT_EQ(result, 0);
  // Unlike the ways of closing above, OK commits the page still shown, without any change of tab.
  EXPECT_EQ(g.settings.downloadEnabled, 1);
  EXPECT_EQ(g.settings.startIndex, 3);
  EXPECT_EQ(StoredNumber(L"DownloadEnable"), 1);
  EXPECT_EQ(StoredNumber(L"Start"), 3);
}

// Both commands have IDOK in the low word, and the code 1 in the high word of the second must make
// no difference.
const OkCase kOkCases[] = {
    {"IDOK", false, IDOK},
    {"IDOK with notification code 1", false, MAKEWPARAM(IDOK, 1)},
    {"the OK button tapped", true, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, OkTest, ::testing::ValuesIn(kOkCases), NamedCase());

TEST_F(FrameTest, EveryTabShowsItsOwnPageAndNoOther) {
  // All twelve tabs, forwards and backwards. Tabs 11 and 0 come twice, so a page also has to
  // reappear after it was hidden.
  const int order[] = {3, 11, 1, 10, 0, 2, 4, 5, 6, 7, 8, 9, 11, 0};
  Run([&](HWND dialog) {
    for (int tab : order) {
      ChangeTab(dialog, tab);
      EXPECT_EQ(SelectedTab(dialog), tab);
      EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{tab}) << "tab " << tab;
    }
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

TEST_F(FrameTest, ATapOnATabCommitsTheOldPageAndShowsTheNewOne) {
  // The tab strip makes its own notifications here, and asks whether it may move.
  Run([&](HWND dialog) {
    Choose(PageOfTab(dialog, kAboutTab), kFontSizeList, 6);
    TapTab(dialog, ItemTab(0));
    // The strip first sends TCN_SELCHANGING and stays on the old tab if the answer is nonzero, so
    // the dialog has to answer that notification with zero.
    EXPECT_EQ(SelectedTab(dialog), ItemTab(0)) << "the change is not refused";
    EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{ItemTab(0)});
    EXPECT_EQ(StoredNumber(L"Size"), 6);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(g.settings.fontSizeIndex, 6);
}

TEST_F(FrameTest, WithNoTabSelectedNothingIsCommittedOrShownButOkSaves) {
  g.settings.fontSizeIndex = 2;
  const INT_PTR result = Run([&](HWND dialog) {
    Choose(PageOfTab(dialog, kAboutTab), kFontSizeList, 6);
    HWND strip = GetDlgItem(dialog, kTabStrip);
    // -1 clears the selection. TCM_SETCURSEL sends no notifications of its own, so the test sends
    // both by hand below.
    SendMessageW(strip, TCM_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ASSERT_EQ(SelectedTab(dialog), -1);
    NMHDR header = {strip, kTabStrip, TCN_SELCHANGE};
    SendMessageW(dialog, WM_NOTIFY, kTabStrip, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{kAboutTab}) << "nothing shown or hidden";
    // This is the notification that commits and saves. Without a selected tab there is no page to
    // commit, so the save writes the 2 from memory although the list shows 6.
    header.code = TCN_SELCHANGING;
    SendMessageW(dialog, WM_NOTIFY, kTabStrip, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(StoredNumber(L"Size"), 2) << "saved, with nothing committed";
    // OK commits the page of the selected tab, of which there is none here, so this text must not
    // reach the slot.
    Type(PageOfTab(dialog, ItemTab(0)), kItemControls[0].name, L"Unseen");
    Command(dialog, IDOK);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g.settings.fontSizeIndex, 2);
  EXPECT_EQ(FieldText(g.slots[0].title), u"");
  EXPECT_EQ(StoredText(L"Title0"), L"") << "saved on OK";
}

TEST_F(FrameTest, NotificationsOfOtherKindsOrFromOtherWindowsChangeNothing) {
  Run([&](HWND dialog) {
    HWND strip = GetDlgItem(dialog, kTabStrip);
    HWND page = PageOfTab(dialog, kAboutTab);
    Choose(page, kFontSizeList, 6);
    // First the right sender with another code, then the right codes from another window: the
    // dialog has to check both before it acts.
    const NMHDR headers[] = {
        {strip, kTabStrip, static_cast<UINT>(NM_CLICK)},
        {page, 0, TCN_SELCHANGING},
        {page, 0, TCN_SELCHANGE},
    };
    for (NMHDR header : headers) {
      SendMessageW(dialog, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
      EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{kAboutTab});
      // A save writes every setting, so an empty key proves that none took place.
      EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kSettingsKey), L"") << "nothing saved";
    }
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(g.settings.fontSizeIndex, 0);
}

// What a call hook sees of EndDialog: it hides each window with SetWindowPos, which
// sends WM_WINDOWPOSCHANGING (hidden pages included) before anything is destroyed.
struct EndRecorder {
  // Static, because a hook procedure is a plain callback and gets no pointer to data of the test's
  // own.
  static std::vector<HWND> ended;
  // Set just before the closing message, so that hiding pages on a change of tab is not recorded.
  static bool closing;
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The message has to be checked first, since lParam points to a WINDOWPOS only in the messages
    // that carry one.
    if (closing && call->message == WM_WINDOWPOSCHANGING &&
        (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_HIDEWINDOW))
      ended.push_back(call->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};
std::vector<HWND> EndRecorder::ended;
bool EndRecorder::closing = false;

TEST_F(FrameTest, EndsThePagesInTabOrderBeforeTheDialog) {
  const CloseCase ways[] = {{"WM_CLOSE", WM_CLOSE, 0}, {"IDOK", WM_COMMAND, IDOK}};
  for (const CloseCase& way : ways) {
    // The recorder is shared by both passes, so what the first one left has to be cleared.
    EndRecorder::ended.clear();
    EndRecorder::closing = false;
    // With this thread's id the hook sees the messages sent to windows of this thread, among them
    // the dialog and its pages.
    HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROC, EndRecorder::Hook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    std::vector<HWND> expected;
    Run([&](HWND dialog) {
      // With a page from the middle shown, an order that began with the visible page would differ
      // from the order of the tabs.
      ChangeTab(dialog, 5);
      for (int tab = 0; tab < kTabCount; ++tab) expected.push_back(PageOfTab(dialog, tab));
      expected.push_back(dialog);
      EndRecorder::closing = true;
      SendMessageW(dialog, way.message, way.wParam, 0);
    });
    UnhookWindowsHookEx(hook);
    // The dialog is hidden once more as it is destroyed; the first hide of each counts.
    std::vector<HWND> firstEnds;
    // Keeps the first entry of each window in the order of arrival, which a sorted set would lose.
    for (HWND w : EndRecorder::ended)
      if (std::find(firstEnds.begin(), firstEnds.end(), w) == firstEnds.end())
        firstEnds.push_back(w);
    EXPECT_EQ(firstEnds, expected) << way.name;
  }
}

TEST_F(FrameTest, OpenedWithNoItemReadsTheKeyBeforeThePagesFillThemselves) {
  // No item window is started here, so it has to be the dialog that loads the key, and before its
  // pages fill themselves, unlike in the test with a running item.
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"Size", 4);
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"Key3", 10);
  WriteString(HKEY_CURRENT_USER, kSettingsKey, L"Title2", L"Dow");
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"DownloadEnable", 1);
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"End", 8);
  Run([&](HWND dialog) {
    EXPECT_EQ(Selection(PageOfTab(dialog, kAboutTab), kFontSizeList), 4);
    // Key3 and Title2 both belong to slot 2, whose page is Item3.
    HWND item3 = PageOfTab(dialog, ItemTab(2));
    EXPECT_EQ(Selection(item3, kItemControls[2].source), 10);
    EXPECT_EQ(Text(item3, kItemControls[2].name), L"Dow");
    HWND time = PageOfTab(dialog, kTimeTab);
    EXPECT_TRUE(Checked(time, kEnableBox));
    EXPECT_EQ(Selection(time, kEndList), 8);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

TEST_F(FrameTest, TheDllExportsOrdinal241AndRunsTheDialogFromItsOwnTemplate) {
  HMODULE dll = LoadLibraryW(L"tickerlet.dll");
  ASSERT_TRUE(dll) << GetLastError();
  // Through void (*)(): the one function pointer type that GCC lets every other become.
  const auto procedure = reinterpret_cast<DLGPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(dll, MAKEINTRESOURCEA(241))));
  ASSERT_TRUE(procedure);
  EXPECT_FALSE(GetProcAddress(dll, "CustomItemOptionsDlgProc")) << "exported by ordinal only";
  // The module goes in along with the procedure, so that the dialog template comes from the DLL
  // and not from the test program.
  const INT_PTR result = RunOptionsDialog(
      host_.window(),
      [&](HWND dialog) {
        EXPECT_EQ(Text(dialog), L"Tickerlet");
        EXPECT_EQ(SendDlgItemMessageW(dialog, kTabStrip, TCM_GETITEMCOUNT, 0, 0), kTabCount);
        EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{kAboutTab});
        Command(dialog, IDOK);
      },
      dll, procedure);
  EXPECT_EQ(result, 0);
  // The DLL keeps its own settings apart from the g linked into this test, so the result can only
  // be read from the key.
  EXPECT_EQ(StoredNumber(L"Size"), 0) << "the DLL's own settings, saved on OK";
  EXPECT_EQ(StoredNumber(L"Key10"), 0);
  // The DLL may go only now: its dialog procedure had to stay loaded for as long as the dialog
  // ran.
  FreeLibrary(dll);
}

}  // namespace
