// Tests of todayhost --proxy and --no-proxy's registry work: the entries written are the
// ones the plug-in's own discovery takes its proxy from, removal leaves no key behind
// that it made, and a machine key it may not write is reported with what to do.
#include "proxy_entries.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "model/state.h"
#include "retrieval/connection.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"

namespace {

class ProxyEntriesTest : public PluginStateTest {
 protected:
  RegistryScope registry_;
};

TEST_F(ProxyEntriesTest, ThePluginsDiscoveryFindsTheWrittenProxy) {
  // A destination left by an earlier setting is replaced.
  WriteString(HKEY_LOCAL_MACHINE, kCurrentNetworkKey, L"DestId", L"Work");
  std::wstring error;
  ASSERT_TRUE(WriteProxyEntries(L"127.0.0.1:3128", &error)) << testing::PrintToString(error);
  EXPECT_EQ(ReadConnectionProxy(), 0);
  EXPECT_EQ(g.settings.proxyType, 1);
  EXPECT_EQ(FieldText(g.settings.proxyText), u"127.0.0.1:3128");

  // Written again, the entry holds the new proxy alone.
  ASSERT_TRUE(WriteProxyEntries(L"proxy.example:8080", &error));
  EXPECT_EQ(ReadConnectionProxy(), 0);
  EXPECT_EQ(FieldText(g.settings.proxyText), u"proxy.example:8080");
  const std::wstring entry = std::wstring(kProxyKeyPrefix) + L"Internet";
  EXPECT_EQ(ValueNames(HKEY_LOCAL_MACHINE, entry.c_str()), L"Proxy Type");
}

TEST_F(ProxyEntriesTest, RemovalLeavesNoKeyItMade) {
  struct Case {
    const char* name;
    const wchar_t* otherDestination;  // the current network's, written after todayhost's
    const wchar_t* otherKey;          // another key under ConnMgr, which stays
  } cases[] = {
      {"todayhost's entries alone", nullptr, nullptr},
      {"the current network names another destination", L"Work", nullptr},
      {"another key under ConnMgr", nullptr, L"Software\\Microsoft\\ConnMgr\\Planner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring error;
    ASSERT_TRUE(WriteProxyEntries(L"127.0.0.1:3128", &error));
    if (c.otherDestination) {
      WriteString(HKEY_LOCAL_MACHINE, kCurrentNetworkKey, L"DestId", c.otherDestination);
      WriteString(HKEY_LOCAL_MACHINE, (std::wstring(kProxyKeyPrefix) + c.otherDestination).c_str(), L"Proxy",
                  L"other:1");
    }
    if (c.otherKey) WriteDword(HKEY_LOCAL_MACHINE, c.otherKey, L"Keep", 1);
    bool removed = false;
    ASSERT_TRUE(RemoveProxyEntries(&removed, &error)) << testing::PrintToString(error);
    EXPECT_TRUE(removed);
    EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft"), c.otherKey ? L"ConnMgr\nConnMgr\\Planner\n" : L"");

    // Nothing left to remove is no failure.
    ASSERT_TRUE(RemoveProxyEntries(&removed, &error));
    EXPECT_FALSE(removed);
    if (c.otherKey) RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\ConnMgr");
  }
}

// Sets the key's access list from SDDL text.
void SetKeyAccess(const std::wstring& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
  RegCloseKey(key);
  LocalFree(descriptor);
}

TEST_F(ProxyEntriesTest, AnEntryThatCannotBeWrittenSaysAnAdministratorIsNeeded) {
  // The entry as a user without an administrator's rights finds it: readable only.
  const std::wstring entry = std::wstring(kProxyKeyPrefix) + L"Internet";
  WriteString(HKEY_LOCAL_MACHINE, entry.c_str(), L"Proxy", L"old:80");
  SetKeyAccess(entry, L"D:(A;;KR;;;WD)");
  std::wstring error;
  const bool written = WriteProxyEntries(L"127.0.0.1:3128", &error);
  SetKeyAccess(entry, L"D:(A;;KA;;;WD)");
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(L"cannot write the proxy entry HKEY_LOCAL_MACHINE\\" + entry + L" (error 5)"),
            std::wstring::npos)
      << testing::PrintToString(error);
  EXPECT_NE(error.find(L"writing them needs an administrator: run it in a Command Prompt run as administrator"),
            std::wstring::npos)
      << testing::PrintToString(error);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kCurrentNetworkKey)) << "no current network names the old entry";
}

TEST(ProxyHostPortTest, TakesWhatAProxyEntryHolds) {
  const struct {
    const wchar_t* text;
    bool taken;
  } cases[] = {
      {L"127.0.0.1:3128", true},       {L"proxy.corp-1.example:8080", true}, {L"[::1]:3128", true},
      {L"p:1", true},                  {L"p:65535", true},                   {L"p:0", false},
      {L"p:65536", false},             {L"p:", false},                       {L":3128", false},
      {L"p", false},                   {L"p:80x", false},                    {L"a b:80", false},
      {L"http://p:80", false},         {L"p:80/", false},                    {L"[::1:80", false},
      {L"pr\u00f6xy:80", false},       {L"p:+80", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsProxyHostPort(c.text), c.taken) << testing::PrintToString(std::wstring(c.text));
  // At most the 99 characters the plug-in reads.
  EXPECT_TRUE(IsProxyHostPort(std::wstring(94, L'h') + L":3128"));
  EXPECT_FALSE(IsProxyHostPort(std::wstring(95, L'h') + L":3128"));
}

}  // namespace
