// Tests of the options dialog's pages: fill, list entries, commit, limits, uninstall.
// What each shows when it is created, what leaving its tab copies into memory and the
// registry, stored values outside the lists, long texts, and the General page's uninstall.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/text.h"
#include "options/options_driver.h"

namespace {

const wchar_t kTodayItemKey[] = L"Software\\Microsoft\\Today\\Items\\Tickerlet";
// This name begins with the whole of the key above, so an uninstall that matched by prefix would
// delete it too.
const wchar_t kOtherItemKey[] = L"Software\\Microsoft\\Today\\Items\\Tickerlet Clock";

// n letters a, b, c, ..., so that a cut shows where it fell.
std::wstring Letters(size_t n) {
  std::wstring text;
  // The letters start again after z, but a shorter result is always the beginning of a longer one.
  // That is why a cut text can be compared with Letters of the length kept.
  for (size_t i = 0; i < n; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
  return text;
}

// Copies unit by unit, which keeps the text intact because wchar_t has 16 bits on Windows, like
// char16_t.
std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Gives an empty text when nothing is selected, since the position is then -1 and must not be used
// as an index.
std::wstring SelectedText(HWND page, int list) {
  const int position = Selection(page, list);
  const std::vector<std::wstring> entries = Entries(page, list);
  return position >= 0 && position < static_cast<int>(entries.size()) ? entries[position] : L"";
}

// The source list of a slot's page, as it should read: the catalogue's option labels,
// with row 12 doubled ampersands on the tenth page only.
std::vector<std::wstring> SourceEntries(int slot) {
  std::vector<std::wstring> entries;
  for (int row = 0; row < kCatalogueRows; ++row) {
    const char16_t* label = kSourceOptionLabels[row];
    // char16_t and wchar_t are different types, so the label is copied as a range of units and not
    // passed as a string.
    entries.emplace_back(label, label + TextLength(label));
  }
  if (slot == 9) entries[12] = L"Indexes:S&&P";
  return entries;
}

class ItemPageTest : public OptionsDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(ItemPageTest, ShowsItsSlotAndCommitsItWhenItsTabIsLeft) {
  const int slot = GetParam();
  const ItemControls& c = kItemControls[slot];
  const int tab = ItemTab(slot);
  // The slot is filled in memory before the dialog runs, because the page takes its contents from
  // there when it is created.
  g.sourceIndex[slot] = 1;  // a stock
  SetField(g.slots[slot].title, U16(L"Name" + std::to_wstring(slot)));
  SetField(g.slots[slot].code, U16(L"Code" + std::to_wstring(slot)));
  g.slots[slot].widthChoice = 2;
  g.slots[slot].columnChoice = 3;
  // The page has no controls for these two texts. They are set so that a commit which reset the
  // whole slot would be noticed.
  SetField(g.slots[slot].value, u"101.5");
  SetField(g.slots[slot].change, u"+0.5");

  const INT_PTR result = Run([&](HWND dialog) {
    ChangeTab(dialog, tab);
    HWND page = PageOfTab(dialog, tab);
    // A failed assertion returns from this lambda only. The dialog is then still open, and
    // RunOptionsDialog cancels it.
    ASSERT_TRUE(page);
    EXPECT_EQ(VisibleTabs(dialog), std::vector<int>{tab});
    const struct {
      int id;
      const wchar_t* className;
    } controls[] = {{c.source, L"ComboBox"}, {c.name, L"Edit"}, {c.code, L"Edit"},
                    {c.width, L"ComboBox"},  {c.column, L"ComboBox"}};
    for (const auto& control : controls)
      EXPECT_EQ(ClassOf(GetDlgItem(page, control.id)), control.className) << control.id;
    EXPECT_EQ(Selection(page, c.source), 1);
    EXPECT_EQ(Text(page, c.name), L"Name" + std::to_wstring(slot));
    EXPECT_EQ(Text(page, c.code), L"Code" + std::to_wstring(slot));
    EXPECT_EQ(Selection(page, c.width), 2);
    EXPECT_EQ(Selection(page, c.column), 3);

    // From the stock to an index: the stock's fields stay as they are shown.
    Choose(page, c.source, 12);
    EXPECT_EQ(SelectedText(page, c.source), slot == 9 ? L"Indexes:S&&P" : L"Indexes:S&P");
    // Only the source, the name and the column are changed. The code and the width are committed
    // as they were shown, and the checks below expect them in the registry too.
    Type(page, c.name, L"Renamed");
    Choose(page, c.column, 1);
    // Leaving the tab is what commits, so the target must be another tab: the page on tab 1 goes
    // to tab 2, and the others go to tab 1.
    ChangeTab(dialog, tab == 1 ? 2 : 1);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g.sourceIndex[slot], 12);
  EXPECT_EQ(FieldText(g.slots[slot].title), u"Renamed");
  EXPECT_EQ(FieldText(g.slots[slot].code), U16(L"Code" + std::to_wstring(slot)));
  EXPECT_EQ(g.slots[slot].widthChoice, 2);
  EXPECT_EQ(g.slots[slot].columnChoice, 1);
  EXPECT_EQ(FieldText(g.slots[slot].value), u"101.5") << "the last value stays";
  EXPECT_EQ(FieldText(g.slots[slot].change), u"+0.5");
  // The source is stored under a number that counts from 1, the other values under one that counts
  // from 0. Slot 3, for example, uses Key4 but Title3, Http3, Width3 and Column3.
  EXPECT_EQ(StoredNumber(Named(L"Key", slot + 1).c_str()), 12);
  EXPECT_EQ(StoredText(Named(L"Title", slot).c_str()), L"Renamed");
  EXPECT_EQ(StoredText(Named(L"Http", slot).c_str()), L"Code" + std::to_wstring(slot));
  EXPECT_EQ(StoredNumber(Named(L"Width", slot).c_str()), 2);
  EXPECT_EQ(StoredNumber(Named(L"Column", slot).c_str()), 1);
  // All ten pages share the same kind of commit, so a wrong slot number would show up as a change
  // in one of the others.
  for (int other = 0; other < kSlotCapacity; ++other) {
    if (other == slot) continue;
    EXPECT_EQ(g.sourceIndex[other], 0) << "slot " << other;
    EXPECT_EQ(FieldText(g.slots[other].title), u"") << "slot " << other;
  }
}

// Slots count from 0 and the tabs' captions from 1, so slot 0 is reported as Item1.
std::string PageName(const ::testing::TestParamInfo<int>& slot) {
  return "Item" + std::to_string(slot.param + 1);
}
INSTANTIATE_TEST_SUITE_P(Slots, ItemPageTest, ::testing::Range(0, 10), PageName);

using PageListsTest = OptionsDialogTest;

// The registry stores positions, not texts, so the order of the entries is part of the stored
// format. A sorted list would put "10" before "5" and change the meaning of every stored size.
TEST_F(PageListsTest, OfferTheirEntriesInTheirOwnOrder) {
  Run([&](HWND dialog) {
    const struct {
      int tab;
      int list;
      std::vector<std::wstring> entries;
    } lists[] = {
        {kAboutTab, kFontSizeList, {L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12"}},
        {kTimeTab, kStartList, {L"07:00", L"08:00", L"09:00", L"10:00", L"11:00"}},
        {kTimeTab,
         kEndList,
         {L"15:00", L"16:00", L"17:00", L"18:00", L"19:00", L"20:00", L"21:00", L"22:00",
          L"23:00"}},
        {kTimeTab, kPeriodList, {L"10 minutes", L"30 minutes", L"1 hour"}},
    };
    for (const auto& l : lists)
      EXPECT_EQ(Entries(PageOfTab(dialog, l.tab), l.list), l.entries)
          << "tab " << l.tab << ", list " << l.list;
    for (int slot = 0; slot < kSlotCapacity; ++slot) {
      // No tab is changed first: the hidden pages must have their lists filled already.
      HWND page = PageOfTab(dialog, ItemTab(slot));
      const ItemControls& c = kItemControls[slot];
      const std::vector<std::wstring> sources = Entries(page, c.source);
      EXPECT_EQ(sources, SourceEntries(slot)) << "Item" << slot + 1;
      ASSERT_EQ(sources.size(), 46u);
      // The comparison above takes its texts from the catalogue itself. These fixed entries also
      // catch a catalogue whose rows have moved.
      EXPECT_EQ(sources[0], L"No Display");
      EXPECT_EQ(sources[12], slot == 9 ? L"Indexes:S&&P" : L"Indexes:S&P");
      EXPECT_EQ(sources[45], L"Rates:[Danish]EUR/DKK");
      EXPECT_EQ(Entries(page, c.width), (std::vector<std::wstring>{L"48", L"56", L"64"}));
      EXPECT_EQ(Entries(page, c.column), (std::vector<std::wstring>{L"6", L"7", L"8", L"9"}));
    }
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

TEST_F(PageListsTest, EveryEntryOfTheSourceListStoresItsPosition) {
  Run([&](HWND dialog) {
    HWND page = PageOfTab(dialog, ItemTab(0));
    for (int row = 0; row < kCatalogueRows; ++row) {
      // Only leaving the tab stores the choice, so each round has to come back to it first. The
      // page's handle stays good throughout, as the page is hidden and shown again, not rebuilt.
      ChangeTab(dialog, ItemTab(0));
      Choose(page, kItemControls[0].source, row);
      ChangeTab(dialog, kAboutTab);
      EXPECT_EQ(StoredNumber(L"Key1"), row);
    }
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

using GeneralPageTest = OptionsDialogTest;

TEST_F(GeneralPageTest, CommitsTheChosenFontSizeWhenItsTabIsLeft) {
  const struct {
    // The position in the list is what gets stored, not the size: "12" is stored as 7 and "5" as
    // 0.
    int position;
    const wchar_t* text;
  } cases[] = {{7, L"12"}, {0, L"5"}, {3, L"8"}};
  Run([&](HWND dialog) {
    HWND page = PageOfTab(dialog, kAboutTab);
    for (const auto& c : cases) {
      ChangeTab(dialog, kAboutTab);
      Choose(page, kFontSizeList, c.position);
      EXPECT_EQ(SelectedText(page, kFontSizeList), c.text);
      ChangeTab(dialog, kTimeTab);
      EXPECT_EQ(StoredNumber(L"Size"), c.position) << "\"" << c.text << "\"";
    }
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(g.settings.fontSizeIndex, 3);
}

struct UninstallCase {
  const char* name;
  int answer;
  bool machineEntry;  // the Today item entry under HKEY_LOCAL_MACHINE exists beforehand
  bool userEntry;     // and the one under HKEY_CURRENT_USER
};

void PrintTo(const UninstallCase& c, std::ostream* out) { *out << c.name; }

class UninstallTest : public OptionsDialogTest,
                      public ::testing::WithParamInterface<UninstallCase> {};

TEST_P(UninstallTest, AsksThenDeletesOnOkAndClosesWithoutSaving) {
  const UninstallCase& c = GetParam();
  // Opening the dialog reads this into memory. The 2 differs both from a cleared setting and from
  // the 6 chosen below, so the later check can tell the three apart.
  WriteDword(HKEY_CURRENT_USER, kSettingsKey, L"Size", 2);
  if (c.machineEntry)
    WriteString(HKEY_LOCAL_MACHINE, kTodayItemKey, L"DLL", L"\\Windows\\tickerlet.dll");
  if (c.userEntry) {
    WriteString(HKEY_CURRENT_USER, kTodayItemKey, L"DLL", L"C:\\Tickerlet\\tickerlet.dll");
    WriteDword(HKEY_CURRENT_USER, kTodayItemKey, L"Type", 4);
  }
  // Another item's entries stay.
  WriteString(HKEY_CURRENT_USER, kOtherItemKey, L"DLL", L"other.dll");
  WriteString(HKEY_LOCAL_MACHINE, kOtherItemKey, L"DLL", L"other.dll");
  // The second answer is for the information box. After Cancel that box does not appear, and the
  // answer stays unused.
  MessageBoxAnswers answers({c.answer, IDOK});
  // Kept outside the lambda so that the owner of each box can be compared after the run. The
  // window is gone by then; only the value of the handle is used.
  HWND page = nullptr;
  const INT_PTR result = Run([&](HWND dialog) {
    page = PageOfTab(dialog, kAboutTab);
    Choose(page, kFontSizeList, 6);  // dropped: nothing is committed
    // No WM_CLOSE follows, so the button itself has to end the dialog, after Cancel as well as
    // after OK.
    SendDlgItemMessageW(page, kUninstallButton, BM_CLICK, 0, 0);
  });
  EXPECT_EQ(result, 0) << "the dialog ended";

  const std::vector<MessageBoxCall>& calls = answers.calls();
  ASSERT_EQ(calls.size(), c.answer == IDOK ? 2u : 1u);
  EXPECT_EQ(calls[0].owner, page);
  EXPECT_EQ(calls[0].text, L"Do you want to delete Tickerlet information?");
  EXPECT_EQ(calls[0].caption, L"Uninstall");
  EXPECT_EQ(calls[0].type, 0x11u) << "OK and Cancel, stop icon";
  EXPECT_EQ(g.settings.fontSizeIndex, 2) << "memory is neither committed nor cleared";
  if (c.answer == IDOK) {
    EXPECT_EQ(calls[1].owner, page);
    EXPECT_EQ(calls[1].text,
              L"Information was deleted. Please do Settings-System-Remove Programs-Remove "
              L"Morvek Tickerlet.");
    EXPECT_EQ(calls[1].caption, L"Info");
    EXPECT_EQ(calls[1].type, 0x40u) << "OK, information icon";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettingsKey)) << "and not written again";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kTodayItemKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTodayItemKey));
  } else {
    // A commit of the page would have added more value names or changed the 2, so both are
    // checked.
    EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kSettingsKey), L"Size") << "nothing saved";
    EXPECT_EQ(StoredNumber(L"Size"), 2);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kTodayItemKey), c.machineEntry);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, kTodayItemKey), c.userEntry);
  }
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kOtherItemKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kOtherItemKey));
}

// With OK, the entries are tried in all four combinations, because a key missing from one hive
// must not keep the other one, or the settings key, from being deleted.
const UninstallCase kUninstallCases[] = {
    {"answered OK", IDOK, true, false},
    {"answered OK with the user's entry alone", IDOK, false, true},
    {"answered OK with both entries", IDOK, true, true},
    {"answered OK with no Today item entry", IDOK, false, false},
    {"answered Cancel", IDCANCEL, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, UninstallTest, ::testing::ValuesIn(kUninstallCases),
                         NamedCase());

using TimePageTest = OptionsDialogTest;

TEST_F(TimePageTest, ShowsTheZeroSettingsAndCommitsWhenItsTabIsLeft) {
  // The second case differs from the first in every value, so a control or a registry value left
  // over from the first round cannot pass.
  const struct {
    bool checked;
    int start, end, period;
    const wchar_t *startText, *endText, *periodText;
  } cases[] = {
      {true, 0, 8, 2, L"07:00", L"23:00", L"1 hour"},
      {false, 4, 0, 1, L"11:00", L"15:00", L"30 minutes"},
  };
  Run([&](HWND dialog) {
    HWND page = PageOfTab(dialog, kTimeTab);
    // The reset state is all zeros: the box is clear and each list shows its first entry.
    EXPECT_FALSE(Checked(page, kEnableBox));
    EXPECT_EQ(SelectedText(page, kStartList), L"07:00");
    EXPECT_EQ(SelectedText(page, kEndList), L"15:00");
    EXPECT_EQ(SelectedText(page, kPeriodList), L"10 minutes");
    for (const auto& c : cases) {
      ChangeTab(dialog, kTimeTab);
      SetChecked(page, kEnableBox, c.checked);
      Choose(page, kStartList, c.start);
      Choose(page, kEndList, c.end);
      Choose(page, kPeriodList, c.period);
      EXPECT_EQ(SelectedText(page, kStartList), c.startText);
      EXPECT_EQ(SelectedText(page, kEndList), c.endText);
      EXPECT_EQ(SelectedText(page, kPeriodList), c.periodText);
      ChangeTab(dialog, kAboutTab);
      EXPECT_EQ(StoredNumber(L"DownloadEnable"), c.checked ? 1 : 0);
      EXPECT_EQ(StoredNumber(L"Start"), c.start) << c.startText;
      EXPECT_EQ(StoredNumber(L"End"), c.end) << c.endText;
      EXPECT_EQ(StoredNumber(L"Period"), c.period) << c.periodText;
    }
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  // Memory holds what the last case committed: start 4 is 11:00, end 0 is 15:00 and period 1 is 30
  // minutes.
  EXPECT_EQ(g.settings.downloadEnabled, 0);
  EXPECT_EQ(g.settings.startIndex, 4);
  EXPECT_EQ(g.settings.endIndex, 0);
  EXPECT_EQ(g.settings.periodIndex, 1);
}

using StoredValuesTest = OptionsDialogTest;

// Values that no list offers, from the key: shown as no selection, committed as -1,
// and harmless to the layout and to the next opening.
TEST_F(StoredValuesTest, OutsideTheListsShowNoSelectionAndCommitMinusOne) {
  // Several values lie just past the end of their lists: Column0 has positions 0 to 3, End 0 to 8
  // and Period 0 to 2. Start is negative, and the others lie further out.
  const struct {
    const wchar_t* name;
    DWORD stored;
  } values[] = {{L"Size", 99},  {L"Key1", 77},  {L"Width0", 5},
                {L"Column0", 4}, {L"Start", static_cast<DWORD>(-3)}, {L"End", 9},
                {L"Period", 3}};
  for (const auto& v : values) WriteDword(HKEY_CURRENT_USER, kSettingsKey, v.name, v.stored);
  const struct {
    int tab;
    int list;
  } lists[] = {{kAboutTab, kFontSizeList},
               {ItemTab(0), kItemControls[0].source},
               {ItemTab(0), kItemControls[0].width},
               {ItemTab(0), kItemControls[0].column},
               {kTimeTab, kStartList},
               {kTimeTab, kEndList},
               {kTimeTab, kPeriodList}};
  // The first opening replaces the odd values with -1. The second reads that -1 back and must show
  // and store the same again.
  for (int opening = 0; opening < 2; ++opening) {
    const INT_PTR result = Run([&](HWND dialog) {
      for (const auto& l : lists)
        EXPECT_EQ(Selection(PageOfTab(dialog, l.tab), l.list), -1)
            << "opening " << opening << ", tab " << l.tab << ", list " << l.list;
      // The two changes of tab and the OK command together commit the three pages that hold the
      // lists.
      ChangeTab(dialog, ItemTab(0));
      ChangeTab(dialog, kTimeTab);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, 0);
    for (const auto& v : values) EXPECT_EQ(StoredNumber(v.name), -1) << "opening " << opening;
  }
  EXPECT_EQ(g.settings.fontSizeIndex, -1);
  EXPECT_EQ(g.sourceIndex[0], -1);
  EXPECT_EQ(g.slots[0].widthChoice, -1);
  EXPECT_EQ(g.slots[0].columnChoice, -1);
  EXPECT_EQ(g.settings.startIndex, -1);
  EXPECT_EQ(g.settings.endIndex, -1);
  EXPECT_EQ(g.settings.periodIndex, -1);
  EXPECT_EQ(g.lineCount, 2) << "nothing shown: an empty grid of two lines";
}

// The lengths typed and the lengths expected to remain. The title field keeps at most 49
// characters and the code field 199.
struct TextCase {
  const char* name;
  size_t nameLength, nameKept;
  size_t codeLength, codeKept;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ItemTextTest : public OptionsDialogTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ItemTextTest, NameAndCodeAreCutToTheirFields) {
  const TextCase& c = GetParam();
  // Both fields start with a text, so the empty case shows that an emptied edit clears the field
  // and is not ignored.
  SetField(g.slots[0].title, u"old name");
  SetField(g.slots[0].code, u"old code");
  Run([&](HWND dialog) {
    ChangeTab(dialog, ItemTab(0));
    HWND page = PageOfTab(dialog, ItemTab(0));
    Type(page, kItemControls[0].name, Letters(c.nameLength));
    Type(page, kItemControls[0].code, Letters(c.codeLength));
    ChangeTab(dialog, kAboutTab);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(FieldText(g.slots[0].title), U16(Letters(c.nameKept)));
  EXPECT_EQ(FieldText(g.slots[0].code), U16(Letters(c.codeKept)));
  // The registry must receive the cut text, the same as memory, so that the next opening shows
  // what was in use.
  EXPECT_EQ(StoredText(L"Title0"), Letters(c.nameKept));
  EXPECT_EQ(StoredText(L"Http0"), Letters(c.codeKept));
}

const TextCase kTextCases[] = {
    {"longer than the fields", 60, 49, 250, 199},
    {"as long as the fields hold", 49, 49, 199, 199},
    {"one over", 50, 49, 200, 199},
    {"empty", 0, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ItemTextTest, ::testing::ValuesIn(kTextCases), NamedCase());

}  // namespace
