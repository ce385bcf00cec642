// The refresh triggers against quote-server: a tap refreshes, saves and repaints; the
// timer refreshes and repaints inside the download hours but saves nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/quote_server.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"
#include "support/test_host.h"
#include "today/item.h"
#include "today/triggers.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Morvek\\Tickerlet";

// Reads a stored text back from the registry itself, so that a test sees what was saved and not
// what the slots hold. The marker "<absent>" tells a missing value from any text the tests store.
std::wstring StoredText(const wchar_t* name) {
  DWORD type = 0;
  std::string bytes;
  if (!ReadRaw(HKEY_CURRENT_USER, kSettingsKey, name, &type, &bytes)) return L"<absent>";
  // Drops the terminating null: "1.00" is stored as 10 bytes, and 10 / 2 - 1 leaves 4 characters.
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2 - 1);
}

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

class TriggersTest : public PluginStateTest {
 protected:
  void SetUp() override {
    PluginStateTest::SetUp();
    // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs, then
    // with item_ null.
    ASSERT_TRUE(server_.available()) << "quote-server is not running (the quotes fixture)";
    UseConnectionProxy(server_.HostPort(), 1);
    AttachPluginToThisModule();
    TODAYLISTITEM record = {};
    item_ = InitializeCustomItem(&record, host_.window());
    ASSERT_TRUE(item_);
    SetWindowPos(item_, nullptr, 0, 0, 240, 44, SWP_NOZORDER);
    // A rate and an index; the other slots show nothing.
    g.sourceIndex[0] = 18;
    g.sourceIndex[1] = 4;
    // Row 18 is a rate and reads no change, so a refresh must leave this text standing.
    SetField(g.slots[0].change, u"kept");
    // hour_ is static and outlives a test, so each one has to start again inside the download
    // hours.
    hour_ = 10;
    g.localHourHook = [] { return hour_; };
  }
  void TearDown() override {
    // The item goes first, while host_, a member, still has its window.
    DestroyWindow(item_);
    PluginStateTest::TearDown();
  }

  std::u16string PlantedValue(int row) { return Capped(server_.PlantedFor(row).value, g.SourceCatalogue[row].digitCap); }

  // Static because the hook's lambda captures nothing and so cannot reach a member of the fixture.
  static inline int hour_ = 10;
  RegistryScope registry_;
  QuoteServerClient server_;
  TestHostWindow host_;
  HWND item_ = nullptr;
};

TEST_F(TriggersTest, ATapRefreshesEverySlotSavesAndRepaints) {
  // SetUp has already shown and sized the item; clearing makes the counts below those of the tap
  // alone.
  host_.ClearRecords();
  SendMessageW(item_, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(FieldText(g.slots[0].value), PlantedValue(18));
  EXPECT_EQ(FieldText(g.slots[0].change), u"kept");
  EXPECT_EQ(FieldText(g.slots[1].value), PlantedValue(4));
  EXPECT_EQ(StoredText(L"Value0"), Wide(PlantedValue(18)));
  EXPECT_EQ(StoredText(L"Value1"), Wide(PlantedValue(4)));
  EXPECT_EQ(StoredText(L"Diff0"), L"kept");
  EXPECT_EQ(host_.Count(TODAYM_DRAWWATERMARK), 1);
  EXPECT_EQ(host_.Count(TODAYM_GETCOLOR), 1);
}

TEST_F(TriggersTest, TheTimerRefreshesAndRepaintsButSavesNothing) {
  g.settings.downloadEnabled = 1;
  // A planted old value: had the timer saved, this text would be overwritten, and Value1 would
  // exist.
  WriteString(HKEY_CURRENT_USER, kSettingsKey, L"Value0", L"1.00");
  host_.ClearRecords();
  EXPECT_EQ(SendMessageW(item_, WM_TIMER, 1, 0), 1);
  EXPECT_EQ(FieldText(g.slots[0].value), PlantedValue(18));
  EXPECT_EQ(host_.Count(TODAYM_GETCOLOR), 1) << "repainted";
  EXPECT_EQ(StoredText(L"Value0"), L"1.00") << "an automatic refresh saves nothing";
  EXPECT_EQ(StoredText(L"Value1"), L"<absent>");

  // The second tick inside the hours is not due (ten-minute period).
  host_.ClearRecords();
  // A text no page holds shows whether the tick fetched: a refresh would replace it.
  SetField(g.slots[0].value, u"old");
  SendMessageW(item_, WM_TIMER, 1, 0);
  EXPECT_EQ(FieldText(g.slots[0].value), u"old");
  EXPECT_EQ(host_.Count(TODAYM_GETCOLOR), 0);

  // A restart of the item shows what the last tap saved, not what the timer fetched.
  TODAYLISTITEM record = {};
  DestroyWindow(item_);
  item_ = InitializeCustomItem(&record, host_.window());
  EXPECT_EQ(FieldText(g.slots[0].value), u"1.00");
}

TEST_F(TriggersTest, ATapDoesNotMoveTheNextAutomaticRefresh) {
  g.settings.downloadEnabled = 1;
  SendMessageW(item_, WM_TIMER, 1, 0);  // first tick inside: refresh, count 0
  // Four more ticks count 1 to 4, short of the ten that make a refresh due.
  for (int i = 0; i < 4; ++i) SendMessageW(item_, WM_TIMER, 1, 0);
  EXPECT_EQ(g.minuteCount, 4);
  SendMessageW(item_, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(g.minuteCount, 4);
  EXPECT_TRUE(g.inWindow);
  // The count goes on from 4 to 5 outside the hours, while the window flag falls.
  hour_ = 16;  // outside the hours: counts, refreshes nothing
  SetField(g.slots[0].value, u"old");
  SendMessageW(item_, WM_TIMER, 1, 0);
  EXPECT_EQ(FieldText(g.slots[0].value), u"old");
  EXPECT_FALSE(g.inWindow);
  EXPECT_EQ(g.minuteCount, 5);
}

}  // namespace
