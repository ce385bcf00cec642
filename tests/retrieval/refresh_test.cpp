// The item refresh against quote-server over loopback: every catalogue row through the
// Connection Manager's proxy entries, direct connections, stock addresses and caps,
// chunking, and every fault mode of the server.
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <string>

#include "model/catalogue.h"
#include "model/text.h"
#include "retrieval/refresh.h"
#include "settings/registry.h"
#include "support/quote_server.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"

namespace {

// Stock codes per stock row.
const char* StockCode(int row) { return row == 1 ? "6758" : row == 2 ? "AAPL" : "BMW"; }

class RefreshTest : public PluginStateTest {
 protected:
  void SetUp() override {
    PluginStateTest::SetUp();
    ASSERT_TRUE(server_.available()) << "quote-server is not running (the quotes fixture)";
    UseConnectionProxy(server_.HostPort(), 1);
  }

  // Slot 0 on row, with "old" texts and the given code and column choice.
  void Configure(int row, const std::string& code = "", int columnChoice = 3) {
    g.sourceIndex[0] = row;
    SetField(g.slots[0].value, u"old");
    SetField(g.slots[0].change, u"old");
    SetField(g.slots[0].code, std::u16string(code.begin(), code.end()));
    g.slots[0].columnChoice = columnChoice;
  }

  // The row's address with a fault prefix in front of its path; with direct, on the
  // server's own host and port instead of the site's.
  void Rewrite(int row, const std::u16string& prefix, bool direct = false) {
    std::u16string url = FieldText(g.SourceCatalogue[row].url);
    const size_t path = url.find(u'/', 7);
    const std::wstring origin = server_.Origin();
    const std::u16string host = direct ? std::u16string(origin.begin(), origin.end()) : url.substr(0, path);
    url = host + prefix + url.substr(path);
    CopyText(g.SourceCatalogue[row].url, kLongTextCapacity, url.c_str());
  }

  void ExpectPlanted(int row, const std::string& code = "", int cap = 9, long long minute = -1) {
    ExpectSlot0Planted(server_, row, code, cap, minute);
  }

  void ExpectUnchanged() { ExpectSlot0Unchanged(); }

  // What slot 0's attempt came to, as the refresh report hands it to the host.
  void ExpectOutcome(RefreshOutcome outcome, DWORD error = 0) {
    EXPECT_EQ(static_cast<int>(g.slotOutcome[0]), static_cast<int>(outcome));
    EXPECT_EQ(g.slotError[0], error);
  }

  RegistryScope registry_;
  QuoteServerClient server_;
};

TEST_F(RefreshTest, EveryRowLandsOnItsPlantedNumberThroughTheProxy) {
  for (int row = 1; row < kCatalogueRows; ++row) {
    const std::string code = row <= 3 ? StockCode(row) : "";
    Configure(row, code);
    RefreshItem(0);
    SCOPED_TRACE("row " + std::to_string(row));
    ExpectPlanted(row, code, row <= 3 ? 9 : g.SourceCatalogue[row].digitCap);
    ExpectOutcome(Renewed);
  }
  EXPECT_EQ(g.settings.proxyType, 1);
  const std::wstring proxy = server_.HostPort();
  EXPECT_EQ(FieldText(g.settings.proxyText), std::u16string(proxy.begin(), proxy.end()));
}

TEST_F(RefreshTest, ADirectConnectionIgnoresTheProxyText) {
  UseConnectionProxy(L"127.0.0.1:1", 0);  // nothing listens there
  Configure(8);
  Rewrite(8, u"", /*direct=*/true);
  RefreshItem(0);
  ExpectPlanted(8, "", 8);
  EXPECT_EQ(g.settings.proxyType, 0);
}

TEST_F(RefreshTest, StockCapsFollowTheColumnChoice) {
  for (const int columnChoice : {0, 2, 1, -1}) {
    Configure(1, "6758", columnChoice);
    RefreshItem(0);
    const int cap = DigitCapForColumn(columnChoice);
    EXPECT_EQ(g.SourceCatalogue[1].digitCap, cap);
    ExpectPlanted(1, "6758", cap);
  }
}

TEST_F(RefreshTest, StockCodesArePercentEncoded) {
  for (const std::string code : {"", "A&B #1", "X/Y?z=1", "\xc3\xbc"}) {
    Configure(2);
    SetField(g.slots[0].code, code == "\xc3\xbc" ? std::u16string(u"\u00fc") : std::u16string(code.begin(), code.end()));
    RefreshItem(0);
    SCOPED_TRACE("code " + code);
    ExpectPlanted(2, code);
  }
}

TEST_F(RefreshTest, ATooLongCodeIsNotFetched) {
  Configure(3, std::string(35, '7'));
  RefreshItem(0);
  ExpectUnchanged();
  ExpectOutcome(AddressUnusable);
  EXPECT_EQ(server_.LoggedRequests("Symbol=" + std::string(34, '7')), 0u);
  Configure(3, std::string(34, '7'));
  RefreshItem(0);
  ExpectPlanted(3, std::string(34, '7'));
  EXPECT_EQ(server_.LoggedRequests("Symbol=" + std::string(34, '7')), 1u);
}

TEST_F(RefreshTest, NoDisplayLooksNothingUpAndFetchesNothing) {
  // The refresh ends before connection discovery, so before anything could be fetched.
  for (const int32_t row : {0, 99}) {
    Configure(0);
    g.sourceIndex[0] = row;
    RefreshItem(0);
    ExpectUnchanged();
    EXPECT_EQ(FieldText(g.settings.proxyText), u"") << "no connection discovery for row " << row;
  }
}

TEST_F(RefreshTest, EveryRequestReachesTheServer) {
  Configure(18);
  Rewrite(18, u"/_fault/delay/7");
  const std::string target = "/_fault/delay/7/investor/market/rates.asp";
  const size_t before = server_.LoggedRequests(target);
  RefreshItem(0);
  RefreshItem(0);
  EXPECT_EQ(server_.LoggedRequests(target), before + 2) << "no response is taken from a cache";
}

TEST_F(RefreshTest, ARealHttpProxyCarriesTheRequest) {
  const int proxy = FixturePort(L"tinyproxy");
  ASSERT_GT(proxy, 0) << "tinyproxy is not running";
  UseConnectionProxy(L"127.0.0.1:" + std::to_wstring(proxy), 1);
  Configure(2, "MSFT");
  RefreshItem(0);
  ExpectPlanted(2, "MSFT");
  Configure(29);
  RefreshItem(0);
  ExpectPlanted(29, "", 9);
}

TEST_F(RefreshTest, EveryChunkIsScannedFromTheStart) {
  // Three 100000-byte blocks, each a whole page of the next minute: the last one wins.
  const Planted now = server_.PlantedFor(4);
  ASSERT_GE(now.minute, 0);
  Configure(4);
  Rewrite(4, u"/_fault/repeat/3");
  RefreshItem(0);
  ExpectPlanted(4, "", 9, now.minute + 2);
}

TEST_F(RefreshTest, AnEmptyChangeCellEndsTheRead) {
  // The server empties row 17's change cells: the first block gives "-" and stops the
  // read, so the later blocks' values never arrive.
  const Planted now = server_.PlantedFor(17);
  ASSERT_EQ(now.change, "-") << "quote-server runs with --empty-change 17";
  Configure(17);
  Rewrite(17, u"/_fault/repeat/3");
  RefreshItem(0);
  EXPECT_EQ(FieldText(g.slots[0].change), u"-");
  EXPECT_EQ(FieldText(g.slots[0].value), Capped(now.value, 9));
}

struct FaultCase {
  const char* name;
  const char16_t* prefix;
  enum { Planted, Unchanged } outcome;
  RefreshOutcome reason;  // what the refresh report says of it
};

class RefreshFaultTest : public RefreshTest, public ::testing::WithParamInterface<FaultCase> {};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Every fault leaves the slot as a silent refresh should: the body that arrived is
// scanned, whatever its status; what did not arrive changes nothing.
TEST_P(RefreshFaultTest, LeavesTheTextsAsTheBodyThatArrivedSays) {
  const FaultCase& c = GetParam();
  Configure(4);
  Rewrite(4, c.prefix);
  RefreshItem(0);
  switch (c.outcome) {
    case FaultCase::Planted:
      ExpectPlanted(4);
      break;
    case FaultCase::Unchanged:
      ExpectUnchanged();
      break;
  }
  EXPECT_EQ(g.slotStale[0], c.outcome == FaultCase::Unchanged) << "painted gray until renewed";
  ExpectOutcome(c.reason);
}

const FaultCase kFaults[] = {
    {"a slow answer", u"/_fault/delay/300", FaultCase::Planted, Renewed},
    {"status 404 with the page as its body", u"/_fault/status/404", FaultCase::Planted, Renewed},
    {"chunked transfer", u"/_fault/chunked", FaultCase::Planted, Renewed},
    {"a body of several megabytes", u"/_fault/big/3000000", FaultCase::Planted, Renewed},
    {"a page on which the recipe does not complete", u"/_fault/incomplete", FaultCase::Unchanged, RecipeIncomplete},
    {"an unknown address", u"/no/such/page", FaultCase::Unchanged, RecipeIncomplete},
};

INSTANTIATE_TEST_SUITE_P(Faults, RefreshFaultTest, ::testing::ValuesIn(kFaults), NamedCase());

// Hostile answers: each download ends within its bounds (5 redirects, 8 MB, its time,
// here 5 s in place of the plug-in's 60), the slot keeps its texts, marked stale, and
// the report gives the reason; the plain page then renews the slot. Row 4's numbers lie
// in the first half of its page, so the short, the reset, the dripped and the long bodies
// had them cut before the download failed.
struct HostileCase {
  const char* name;
  const char16_t* prefix;
  DWORD error;       // 0: the page renews the slot
  DWORD otherError;  // another error that says the same (Wine's word for a receive time-out)
};

constexpr uint32_t kHostileLimitMs = 5000;

class RefreshHostileTest : public RefreshTest, public ::testing::WithParamInterface<HostileCase> {};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

TEST_P(RefreshHostileTest, EndsWithinItsBoundsAndTakesNothingFromAFailedDownload) {
  const HostileCase& c = GetParam();
  Configure(4);
  const std::u16string plain = FieldText(g.SourceCatalogue[4].url);
  Rewrite(4, c.prefix);
  const ULONGLONG start = GetTickCount64();
  RefreshItem(0, kHostileLimitMs);
  const ULONGLONG elapsed = GetTickCount64() - start;
  RecordProperty("elapsed_ms", std::to_string(elapsed));
  // Not a timing of our speed: the bound is the behaviour (a server that never stops
  // would otherwise hold the refresh for ever); the margin is the host's slowness.
  EXPECT_LT(elapsed, kHostileLimitMs + 10000u);
  if (!c.error) {
    ExpectPlanted(4);
    EXPECT_FALSE(g.slotStale[0]);
    ExpectOutcome(Renewed);
    return;
  }
  ExpectUnchanged();
  EXPECT_TRUE(g.slotStale[0]) << "painted gray until renewed";
  EXPECT_EQ(static_cast<int>(g.slotOutcome[0]), static_cast<int>(DownloadFailed));
  EXPECT_TRUE(g.slotError[0] == c.error || (c.otherError && g.slotError[0] == c.otherError))
      << "error " << g.slotError[0];

  CopyText(g.SourceCatalogue[4].url, kLongTextCapacity, plain.c_str());
  RefreshItem(0);
  ExpectPlanted(4);
  EXPECT_FALSE(g.slotStale[0]);
  ExpectOutcome(Renewed);
}

const HostileCase kHostile[] = {
    {"the plain page", u"", 0, 0},
    {"five redirects, relative", u"/_fault/redirect/5", 0, 0},
    {"six redirects", u"/_fault/redirect/6", ERROR_HTTP_REDIRECT_FAILED, 0},
    {"a redirect to itself", u"/_fault/redirect-self", ERROR_HTTP_REDIRECT_FAILED, 0},
    {"a redirect loop, absolute", u"/_fault/redirect-loop", ERROR_HTTP_REDIRECT_FAILED, 0},
    {"a body of more than 8 MB", u"/_fault/big/8388609", ERROR_FILE_TOO_LARGE, 0},
    {"a body of 8 MB", u"/_fault/big/8388608", 0, 0},
    {"a body cut short of its Content-Length", u"/_fault/close-mid-body", ERROR_HTTP_INVALID_SERVER_RESPONSE, 0},
    // Past its time the watchdog gives up the download, wherever WinINet waits.
    {"a body dripped a byte every 100 ms", u"/_fault/drip/100", ERROR_TIMEOUT, 0},
    {"a body that never ends", u"/_fault/endless", ERROR_FILE_TOO_LARGE, 0},
    {"header lines that never end", u"/_fault/endless-headers", ERROR_TIMEOUT, 0},
    {"a redirect whose body never ends", u"/_fault/endless/_fault/redirect/1", ERROR_TIMEOUT, 0},
    // Wine's WinINet ends the read on an RST as on a close: the body is short.
    {"a connection reset mid-body", u"/_fault/reset", ERROR_INTERNET_CONNECTION_RESET,
     ERROR_HTTP_INVALID_SERVER_RESPONSE},
};

INSTANTIATE_TEST_SUITE_P(Hostile, RefreshHostileTest, ::testing::ValuesIn(kHostile), NamedCase());

// A proxy or a site that cannot be reached leaves the texts, and the report says why:
// WinINet's error, which the host words.
TEST_F(RefreshTest, AnUnreachableProxyLeavesTheTexts) {
  const struct {
    const char* name;
    const wchar_t* proxy;     // empty: direct, to the address
    const char16_t* address;  // null: the row's own
    DWORD error;
  } cases[] = {
      {"a proxy port nothing listens on", L"127.0.0.1:1", nullptr, ERROR_INTERNET_CANNOT_CONNECT},
      {"a proxy name that does not resolve", L"no-such-proxy.invalid:3128", nullptr, ERROR_INTERNET_NAME_NOT_RESOLVED},
      {"a site's port nothing listens on", L"", u"http://127.0.0.1:1/refused", ERROR_INTERNET_CANNOT_CONNECT},
      {"a site name that does not resolve", L"", u"http://no-such-host.invalid/rates.asp",
       ERROR_INTERNET_NAME_NOT_RESOLVED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseConnectionProxy(c.proxy, *c.proxy ? 1 : 0);
    Configure(18);
    if (c.address) CopyText(g.SourceCatalogue[18].url, kLongTextCapacity, c.address);
    RefreshItem(0);
    ExpectUnchanged();
    EXPECT_TRUE(g.slotStale[0]);
    ExpectOutcome(DownloadFailed, c.error);
  }
}

// The built-in recipes on the redesigned pages still cut and write, as on the device, so
// the slots are drawn as renewed; the report tells that the texts are no numbers. A cut
// that happens to be a number (a colour code) passes for one.
TEST_F(RefreshTest, ARedesignedPageRenewsTextsThatAreNoNumbers) {
  const struct {
    int row;
    RefreshOutcome outcome;
  } cases[] = {{1, RenewedNotNumber}, {4, RenewedNotNumber}, {15, RenewedNotNumber}, {24, RenewedNotNumber},
               {21, Renewed}};
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    Configure(c.row, c.row <= 3 ? StockCode(c.row) : "");
    Rewrite(c.row, u"/_fault/redesign");
    RefreshItem(0);
    EXPECT_NE(FieldText(g.slots[0].value), u"old");
    EXPECT_FALSE(g.slotStale[0]);
    ExpectOutcome(c.outcome);
  }
}

// A tap over three slots: one renewed, one whose page lacks its number, one whose server
// refuses the connection. Each slot says whether its attempt renewed it; the slots not
// tried stay as they were loaded; the next tap that renews them clears them.
TEST_F(RefreshTest, EachAttemptSaysWhetherItRenewedItsSlot) {
  const int rows[] = {4, 9, 18};
  for (int slot = 0; slot < 3; ++slot) g.sourceIndex[slot] = rows[slot];
  Rewrite(9, u"/_fault/incomplete");
  CopyText(g.SourceCatalogue[18].url, kLongTextCapacity, u"http://127.0.0.1:1/refused");
  UseConnectionProxy(L"", 0);  // direct: the refused port is the server's own
  Rewrite(4, u"", true);
  Rewrite(9, u"", true);
  for (int slot = 0; slot < 3; ++slot) RefreshItem(slot);
  EXPECT_FALSE(g.slotStale[0]);
  EXPECT_TRUE(g.slotStale[1]) << "the recipe did not complete";
  EXPECT_TRUE(g.slotStale[2]) << "the connection was refused";
  EXPECT_FALSE(g.slotStale[3]) << "nothing tried: as loaded";
  const RefreshOutcome outcomes[] = {Renewed, RecipeIncomplete, DownloadFailed, NotTried};
  const DWORD errors[] = {0, 0, ERROR_INTERNET_CANNOT_CONNECT, 0};
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(static_cast<int>(g.slotOutcome[slot]), static_cast<int>(outcomes[slot])) << "slot " << slot;
    EXPECT_EQ(g.slotError[slot], errors[slot]) << "slot " << slot;
  }

  ResetPluginState();
  for (int slot = 0; slot < 3; ++slot) g.sourceIndex[slot] = rows[slot];
  g.slotStale[1] = g.slotStale[2] = true;
  UseConnectionProxy(server_.HostPort(), 1);
  for (int slot = 0; slot < 3; ++slot) RefreshItem(slot);
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_FALSE(g.slotStale[slot]) << "slot " << slot;
    EXPECT_EQ(static_cast<int>(g.slotOutcome[slot]), static_cast<int>(Renewed)) << "slot " << slot;
    EXPECT_EQ(g.slotError[slot], 0u) << "slot " << slot;
  }
}

// Overrides stored beside the settings reach the refresh through LoadSettings: a rate
// row mended onto another page and recipe, and a stock row onto another recipe of its
// page, land on the numbers planted for the row whose recipe they took.
TEST_F(RefreshTest, StoredOverridesAreFetchedAndWalked) {
  const wchar_t* const kKey = kSettingsKeyPath;
  const std::u16string rowOf24 = FieldText(g.SourceCatalogue[24].url);
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceAddress18", std::wstring(rowOf24.begin(), rowOf24.end()));
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceOrdinals18", L"10,11,2,0,0");
  WriteDword(HKEY_CURRENT_USER, kKey, L"SourceCap18", 7);
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceOrdinals1", L"15,2,2,12,1");
  LoadSettings();

  Configure(18);
  RefreshItem(0);
  const Planted rate = server_.PlantedFor(24);
  ASSERT_TRUE(rate.complete);
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), Utf8(Capped(rate.value, 7)));
  EXPECT_EQ(FieldText(g.slots[0].change), u"old");

  Configure(1, "6758", 2);
  RefreshItem(0);
  const Planted stock = server_.PlantedFor(3, "6758");
  ASSERT_NE(stock.value, server_.PlantedFor(1, "6758").value) << "rows 1 and 3 cut the same number";
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), Utf8(Capped(stock.value, 8)));
  EXPECT_EQ(Utf8(FieldText(g.slots[0].change)), Utf8(Capped(stock.change, 8)));

  // Deleted, the rows are built in again at the next load.
  DeleteValue(HKEY_CURRENT_USER, kKey, L"SourceAddress18");
  DeleteValue(HKEY_CURRENT_USER, kKey, L"SourceOrdinals18");
  DeleteValue(HKEY_CURRENT_USER, kKey, L"SourceCap18");
  LoadSettings();
  Configure(18);
  RefreshItem(0);
  ExpectPlanted(18, "", 6);
}

// The first cap characters of a UTF-8 text, as UTF-16: what the text kind keeps.
std::u16string CappedUtf8(const std::string& text, int cap) {
  std::wstring wide(text.size() + 1, L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                      wide.data(), static_cast<int>(wide.size()))));
  return std::u16string(wide.begin(), wide.end()).substr(0, static_cast<size_t>(cap));
}

// Text overrides stored beside the settings, onto quote-server's pages of today's shapes:
// the number in a span with an id, escaped JSON and a rate whose anchors straddle a
// 100000-byte chunk boundary, a rate across one, a no-break space and U+2212, a
// ten-character rate, a repeated class at a later occurrence. (A stock row's modern
// address is longer than a stock prefix may be.)
TEST_F(RefreshTest, StoredTextOverridesReadTheBodyAsOneStream) {
  const struct {
    int row;
    const wchar_t* anchor;
    const wchar_t* changeAnchor;
    const wchar_t* occurrences;
  } cases[] = {
      {10, L"\\\"regularMarketPrice\\\":{\\\"raw\\\":", L"\\\"regularMarketChange\\\":{\\\"raw\\\":", L"4,4"},
      {13, L"<span id=aq_dax_c2>", L"<span id=aq_dax_c3>", L"1,1"},
      {15, L"<div class=\"indice__last\">", L"<span class=\"sr-chg\">", L"1,1"},
      {4, L"<span class=\"price\">", L"<span class=\"change\">", L"51,51"},
      {23, L"data-from=\"JPY\" data-to=\"USD\">", nullptr, L"1"},
      {35, L"<span class=\"fx-row__rate\" data-code=\"SGD\">", nullptr, L"1"},
      {40, L"<span class=\"fx-row__rate\" data-code=\"HKD\">", nullptr, L"1"},
  };
  const wchar_t* const kKey = kSettingsKeyPath;
  for (const auto& c : cases) {
    Configure(c.row, c.row <= 3 ? StockCode(c.row) : "");
    Rewrite(c.row, u"/_fault/modern");
    const std::u16string address = FieldText(g.SourceCatalogue[c.row].url);
    const std::wstring n = std::to_wstring(c.row);
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceAddress" + n).c_str(), std::wstring(address.begin(), address.end()));
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceKind" + n).c_str(), L"text");
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceAnchor" + n).c_str(), c.anchor);
    if (c.changeAnchor) WriteString(HKEY_CURRENT_USER, kKey, (L"SourceChangeAnchor" + n).c_str(), c.changeAnchor);
    WriteString(HKEY_CURRENT_USER, kKey, (L"SourceOrdinals" + n).c_str(), c.occurrences);
  }
  LoadSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    const std::string code = c.row <= 3 ? StockCode(c.row) : "";
    ASSERT_EQ(g.SourceCatalogue[c.row].scanKind, TextAnchor);
    Configure(c.row, code);
    RefreshItem(0);
    const Planted p = server_.PlantedFor(c.row, code, -1, true);
    ASSERT_TRUE(p.ok);
    const int cap = c.row <= 3 ? 9 : g.SourceCatalogue[c.row].digitCap;
    EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), Utf8(CappedUtf8(p.value, cap)));
    EXPECT_EQ(Utf8(FieldText(g.slots[0].change)), c.changeAnchor ? Utf8(CappedUtf8(p.change, cap)) : "old");
    EXPECT_FALSE(g.slotStale[0]);
  }
}

// A text override of an index row with no change anchor seeks no change: a renewed value
// empties the change that the built-in recipe left, a value not renewed leaves both.
TEST_F(RefreshTest, ATextOverrideWithoutAChangeAnchorEmptiesTheChangeWithItsValue) {
  const std::u16string builtIn = FieldText(g.SourceCatalogue[13].url);
  Rewrite(13, u"/_fault/modern");
  const std::u16string modern = FieldText(g.SourceCatalogue[13].url);
  const wchar_t* const kKey = kSettingsKeyPath;
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceAddress13", std::wstring(modern.begin(), modern.end()));
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceKind13", L"text");
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceAnchor13", L"<span id=aq_dax_c2>");
  WriteString(HKEY_CURRENT_USER, kKey, L"SourceOrdinals13", L"1");
  LoadSettings();
  ASSERT_EQ(g.SourceCatalogue[13].scanKind, TextAnchor);
  Configure(13);
  RefreshItem(0);
  const Planted p = server_.PlantedFor(13, "", -1, true);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(Utf8(FieldText(g.slots[0].value)), Utf8(CappedUtf8(p.value, g.SourceCatalogue[13].digitCap)));
  EXPECT_EQ(FieldText(g.slots[0].change), u"");
  EXPECT_FALSE(g.slotStale[0]);

  // The built-in page holds no such anchor: nothing is renewed, nothing emptied.
  Configure(13);
  CopyText(g.SourceCatalogue[13].url, kLongTextCapacity, builtIn.c_str());
  RefreshItem(0);
  EXPECT_EQ(FieldText(g.slots[0].value), u"old");
  EXPECT_EQ(FieldText(g.slots[0].change), u"old");
  EXPECT_TRUE(g.slotStale[0]);
}

TEST_F(RefreshTest, AServerThatNeverAnswersIsGivenUpAfterTheReceiveTimeout) {
  Configure(18);
  Rewrite(18, u"/_fault/never-answer");
  const ULONGLONG start = GetTickCount64();
  RefreshItem(0);
  const ULONGLONG elapsed = GetTickCount64() - start;
  ExpectUnchanged();
  // Wine reports the receive time-out as an aborted connection, Windows as a time-out.
  EXPECT_EQ(static_cast<int>(g.slotOutcome[0]), static_cast<int>(DownloadFailed));
  EXPECT_TRUE(g.slotError[0] == ERROR_INTERNET_CONNECTION_ABORTED || g.slotError[0] == ERROR_INTERNET_TIMEOUT)
      << "error " << g.slotError[0];
  // Not a timing assertion on our speed: the refresh must come back at all, and it is
  // the 30 s receive time-out that brings it back.
  EXPECT_GE(elapsed, 25000u);
  EXPECT_LT(elapsed, 90000u);
}

}  // namespace
