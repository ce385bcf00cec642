// Connection discovery against the Connection Manager's registry entries, on a
// redirected registry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/text.h"
#include "retrieval/connection.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"

namespace {

const wchar_t* const kNetworkKey = kCurrentNetworkKey;
const std::wstring kProxyPrefix = kProxyKeyPrefix;

std::wstring ProxyKey(const std::wstring& destination) { return kProxyPrefix + destination; }

// Names the current network. A later call replaces the name, which is how a test switches
// networks.
void Destination(const std::wstring& id) { WriteString(HKEY_LOCAL_MACHINE, kNetworkKey, L"DestId", id); }

// A null proxy or type leaves that value out of the key. The type is passed by pointer so that a
// stored 0 can be told from a missing value.
void ProxyEntry(const std::wstring& destination, const wchar_t* proxy, const DWORD* type) {
  const std::wstring key = ProxyKey(destination);
  if (proxy) WriteString(HKEY_LOCAL_MACHINE, key.c_str(), L"Proxy", proxy);
  if (type) WriteDword(HKEY_LOCAL_MACHINE, key.c_str(), L"Type", *type);
  if (!proxy && !type) WriteRaw(HKEY_LOCAL_MACHINE, key.c_str(), L"Other", REG_DWORD, type, 0);
}

// Named objects, because ProxyEntry takes the address of the type.
const DWORD kOne = 1, kZero = 0, kTwo = 2;

struct DiscoveryCase {
  const char* name;
  // Run inside the test body and not when the table is built, so the writes land in the redirected
  // registry.
  std::function<void()> entries;
  // The type and text in the settings before discovery. Where a case expects a value to be kept,
  // the nonzero or nonempty ones show that it was neither cleared nor overwritten.
  int32_t startType;
  std::u16string startText;
  int32_t type;            // expected afterwards
  std::u16string text;
  bool proxyKeyRead;       // status 0
};

const std::wstring k99(99, L'd');

const DiscoveryCase kCases[] = {
    {"no current-network key", [] {}, 0, u"", 0, u"", false},
    {"no DestId", [] { WriteDword(HKEY_LOCAL_MACHINE, kNetworkKey, L"Other", 1); }, 0, u"", 0, u"", false},
    {"proxy with a nonzero type",
     [] { Destination(L"Work"); ProxyEntry(L"Work", L"proxy.corp:8080", &kOne); }, 0, u"", 1, u"proxy.corp:8080", true},
    {"proxy with type 0",
     [] { Destination(L"Work"); ProxyEntry(L"Work", L"proxy.corp:8080", &kZero); }, 3, u"", 0, u"proxy.corp:8080", true},
    {"type without proxy keeps the text",
     [] { Destination(L"Work"); ProxyEntry(L"Work", nullptr, &kTwo); }, 0, u"", 2, u"", true},
    {"type without proxy never takes the destination",
     [] { Destination(L"Work"); ProxyEntry(L"Work", nullptr, &kTwo); }, 1, u"old:80", 2, u"old:80", true},
    {"proxy without type keeps the type",
     [] { Destination(L"Work"); ProxyEntry(L"Work", L"p:3128", nullptr); }, 5, u"", 5, u"p:3128", true},
    {"no proxy key keeps the earlier proxy",
     [] { Destination(L"Home"); ProxyEntry(L"Work", L"p:3128", &kOne); }, 1, u"old:80", 1, u"old:80", false},
    {"a 99-character destination is looked up",
     [] { Destination(k99); ProxyEntry(k99, L"p99:1", &kOne); }, 0, u"", 1, u"p99:1", true},
    {"a 100-character destination is not taken",
     [] { Destination(k99 + L"d"); ProxyEntry(k99 + L"d", L"p100:1", &kOne); }, 0, u"", 0, u"", false},
    {"a destination stored without terminator",
     [] {
       // A nonzero unit behind the counted bytes: the registry would count in a terminator.
       WriteRaw(HKEY_LOCAL_MACHINE, kNetworkKey, L"DestId", REG_SZ, L"WorkX", 8);
       // The 8 bytes counted above are the four units of "Work". The proxy is stored under that
       // name, so it is found only if the X behind them is not read as part of the destination.
       ProxyEntry(L"Work", L"p:1", &kOne);
     },
     0, u"", 1, u"p:1", true},
    {"a 99-character proxy is taken",
     [] { Destination(L"Work"); ProxyEntry(L"Work", std::wstring(99, L'p').c_str(), &kOne); }, 0, u"", 1,
     std::u16string(99, u'p'), true},
    {"a 100-character proxy is not taken, the type still is",
     [] { Destination(L"Work"); ProxyEntry(L"Work", std::wstring(100, L'p').c_str(), &kOne); }, 0, u"old:1", 1,
     u"old:1", true},
    {"a proxy of 100 characters stored without terminator is not taken",
     [] {
       Destination(L"Work");
       const std::wstring text(101, L'p');
       // 200 bytes are 100 units, one more than the longest text taken. The 101st p lies behind
       // the counted bytes, so no terminator is stored. The key itself was opened, so the case
       // still expects status 0.
       WriteRaw(HKEY_LOCAL_MACHINE, ProxyKey(L"Work").c_str(), L"Proxy", REG_SZ, text.c_str(), 200);
     },
     0, u"old:1", 0, u"old:1", true},
    {"a proxy of 99 characters stored without terminator is taken",
     [] {
       Destination(L"Work");
       const std::wstring text(100, L'q');
       // 198 bytes are 99 units, the longest text taken. The expected text has exactly 99, so
       // neither a lost last character nor an added one would pass.
       WriteRaw(HKEY_LOCAL_MACHINE, ProxyKey(L"Work").c_str(), L"Proxy", REG_SZ, text.c_str(), 198);
     },
     0, u"old:1", 0, std::u16string(99, u'q'), true},
    {"a type wider than 4 bytes is not taken",
     [] {
       Destination(L"Work");
       const unsigned long long wide = 7;
       // The 7 would fit in four bytes, but the value is eight bytes wide, so the starting type 4
       // has to stay.
       WriteRaw(HKEY_LOCAL_MACHINE, ProxyKey(L"Work").c_str(), L"Type", REG_QWORD, &wide, 8);
     },
     4, u"", 4, u"", true},
    {"the stored type of Type is not looked at",
     [] {
       Destination(L"Work");
       const unsigned char bytes[4] = {3, 0, 0, 0};
       // The four bytes are 3 in little-endian order. They are accepted although the value is
       // marked REG_BINARY, since the size decides and not the registry type.
       WriteRaw(HKEY_LOCAL_MACHINE, ProxyKey(L"Work").c_str(), L"Type", REG_BINARY, bytes, 4);
     },
     0, u"", 3, u"", true},
};

class ConnectionDiscoveryTest : public PluginStateTest,
                                public ::testing::WithParamInterface<DiscoveryCase> {
 protected:
  // Constructed with the fixture, before the test body runs, so the entries of each case and the
  // discovery itself use the redirected registry.
  RegistryScope registry_;
};

void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.name; }

// Writes the case's entries, plants the starting settings, runs one discovery and compares what is
// left in g.settings.
TEST_P(ConnectionDiscoveryTest, LeavesWhatTheEntriesSay) {
  const DiscoveryCase& c = GetParam();
  c.entries();
  g.settings.proxyType = c.startType;
  CopyText(g.settings.proxyText, kProxyTextCapacity, c.startText.c_str());
  // Taken after the entries are written and before discovery, so that a difference at the end can
  // only come from the discovery.
  const std::wstring keysBefore = KeyTree(HKEY_LOCAL_MACHINE, L"");

  const int32_t status = ReadConnectionProxy();

  // Only success or failure is compared; the actual status is printed when the two disagree.
  EXPECT_EQ(status == 0, c.proxyKeyRead) << status;
  EXPECT_EQ(g.settings.proxyType, c.type);
  EXPECT_EQ(Utf8(FieldText(g.settings.proxyText)), Utf8(c.text));
  // Discovery only reads: no key appears under HKEY_LOCAL_MACHINE.
  EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, L""), keysBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionDiscoveryTest, ::testing::ValuesIn(kCases), NamedCase());

// Three discoveries run on the same settings, so each starts from what the one before it left.
TEST_F(PluginStateTest, EachDiscoveryReadsTheEntriesAfresh) {
  RegistryScope registry;
  Destination(L"Work");
  ProxyEntry(L"Work", L"work:8080", &kOne);
  // Both proxies exist from the start, so between the first two discoveries only the destination
  // changes.
  ProxyEntry(L"Cafe", L"cafe:3128", &kTwo);
  ReadConnectionProxy();
  EXPECT_EQ(FieldText(g.settings.proxyText), u"work:8080");
  Destination(L"Cafe");
  ReadConnectionProxy();
  EXPECT_EQ(FieldText(g.settings.proxyText), u"cafe:3128");
  EXPECT_EQ(g.settings.proxyType, 2);
  // No proxy key exists for this destination, so the text and type found for Cafe must both
  // remain.
  Destination(L"Nowhere");
  ReadConnectionProxy();
  EXPECT_EQ(FieldText(g.settings.proxyText), u"cafe:3128");
  EXPECT_EQ(g.settings.proxyType, 2);
}

}  // namespace
