// Tests of the Today item entries: registering, unregistering, reading them back in Order.
// --register writes exactly the installer's entry, Order grows, errors write nothing.
#include "item_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/host_fixture.h"
#include "host/test_item.h"
#include "support/registry_scope.h"

namespace {

class ItemRegistryTest : public testing::Test {
 protected:
  RegistryScope registry_;
};

struct Value {
  DWORD type;
  std::string bytes;
};

Value Read(const std::wstring& entry, const wchar_t* name) {
  Value v{REG_NONE, {}};
  ReadRaw(HKEY_LOCAL_MACHINE, EntryPath(entry).c_str(), name, &v.type, &v.bytes);
  return v;
}

std::string DwordBytes(DWORD value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string StringBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

// The entry's value names, sorted, space-separated.
std::wstring SortedValueNames(const std::wstring& entry) {
  std::wstring names = ValueNames(HKEY_LOCAL_MACHINE, EntryPath(entry).c_str()) + L" ";
  std::set<std::wstring> sorted;
  for (size_t start = 0, space; (space = names.find(L' ', start)) != std::wstring::npos;
       start = space + 1)
    sorted.insert(names.substr(start, space - start));
  std::wstring joined;
  for (const std::wstring& n : sorted) joined += (joined.empty() ? L"" : L" ") + n;
  return joined;
}

Registration MustRegister(const std::wstring& dll) {
  Registration r;
  std::wstring error;
  EXPECT_TRUE(RegisterItemDll(dll, &r, &error)) << testing::PrintToString(error);
  return r;
}

TEST_F(ItemRegistryTest, RegisterWritesTheInstallersEntry) {
  const Registration r = MustRegister(TestItemDll());
  EXPECT_EQ(r.name, kTestItemName);
  EXPECT_EQ(r.order, 0u);
  EXPECT_TRUE(r.options);

  EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, kItemsKeyPath), std::wstring(kTestItemName) + L"\n");
  EXPECT_EQ(SortedValueNames(kTestItemName), L"DLL Enabled Options Order Selectability Type");
  const struct {
    const wchar_t* name;
    DWORD type;
    std::string bytes;
  } expected[] = {
      {L"DLL", REG_SZ, StringBytes(TestItemDll())}, {L"Type", REG_DWORD, DwordBytes(4)},
      {L"Enabled", REG_DWORD, DwordBytes(1)},       {L"Options", REG_DWORD, DwordBytes(1)},
      {L"Order", REG_DWORD, DwordBytes(0)},         {L"Selectability", REG_DWORD, DwordBytes(0)},
  };
  for (const auto& e : expected) {
    const Value v = Read(kTestItemName, e.name);
    EXPECT_EQ(v.type, e.type) << testing::PrintToString(std::wstring(e.name));
    EXPECT_EQ(v.bytes, e.bytes) << testing::PrintToString(std::wstring(e.name));
  }
}

TEST_F(ItemRegistryTest, WithoutStringOneTheNameIsTheFileNameAndOptionsFollowOrdinal241) {
  const Registration r = MustRegister(PlainItemDll());
  EXPECT_EQ(r.name, kPlainItemName);
  EXPECT_FALSE(r.options);
  EXPECT_EQ(Read(kPlainItemName, L"Options").bytes, DwordBytes(0));
  EXPECT_EQ(Read(kPlainItemName, L"DLL").bytes, StringBytes(PlainItemDll()));
}

TEST_F(ItemRegistryTest, RelativePathsAreStoredInFull) {
  const std::wstring dll = TestItemDll();
  const std::wstring folder = dll.substr(0, dll.find_last_of(L'\\'));
  wchar_t kept[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, kept);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  MustRegister(L"host_test_item.dll");
  SetCurrentDirectoryW(kept);
  EXPECT_EQ(Read(kTestItemName, L"DLL").bytes, StringBytes(dll));
}

TEST_F(ItemRegistryTest, OrderIsOnePastTheHighestAndKeptOnRegisteringAgain) {
  WriteEntry(L"Owner", L"", 1, 1, 0);
  WriteEntry(L"Appointments", L"", 2, 0, 6);  // disabled entries count too
  EXPECT_EQ(MustRegister(TestItemDll()).order, 7u);
  EXPECT_EQ(MustRegister(PlainItemDll()).order, 8u);
  EXPECT_EQ(MustRegister(TestItemDll()).order, 7u);
  EXPECT_EQ(Read(kTestItemName, L"Order").bytes, DwordBytes(7));
}

TEST_F(ItemRegistryTest, EnablesAnEntryRegisteredAgain) {
  MustRegister(TestItemDll());
  WriteDword(HKEY_LOCAL_MACHINE, EntryPath(kTestItemName).c_str(), L"Enabled", 0);
  MustRegister(TestItemDll());
  EXPECT_EQ(Read(kTestItemName, L"Enabled").bytes, DwordBytes(1));
}

TEST_F(ItemRegistryTest, RefusesWhatIsNoTodayItemAndWritesNothing) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring text =
      std::wstring(folder) + L"todayhost-test-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  WriteFile(file, "not a program", 13, &written, nullptr);
  CloseHandle(file);

  const struct {
    std::wstring dll;
    const wchar_t* errorPart;
  } cases[] = {
      {BesideTest(L"no_such_item.dll"), L"no such DLL"},
      {BesideTest(L""), L"no such DLL"},  // the folder
      {text, L"not a DLL"},
      {BesideTest(L"png-compare.exe"), L"not a DLL"},
      {NoEntryDll(), L"ordinal 240"},
  };
  for (const auto& c : cases) {
    Registration r;
    std::wstring error;
    EXPECT_FALSE(RegisterItemDll(c.dll, &r, &error)) << testing::PrintToString(c.dll);
    EXPECT_NE(error.find(c.errorPart), std::wstring::npos)
        << testing::PrintToString(c.dll) << " gave " << testing::PrintToString(error);
  }
  DeleteFileW(text.c_str());
  EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, L"Software"), L"");
}

TEST_F(ItemRegistryTest, UnregisterDeletesOnlyThatEntry) {
  MustRegister(TestItemDll());
  MustRegister(PlainItemDll());
  WriteDword(HKEY_LOCAL_MACHINE, (EntryPath(kTestItemName) + L"\\Sub").c_str(), L"x", 1);
  std::wstring error;
  EXPECT_TRUE(UnregisterItem(kTestItemName, &error)) << testing::PrintToString(error);
  EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, kItemsKeyPath), std::wstring(kPlainItemName) + L"\n");

  for (const wchar_t* name : {kTestItemName, L"Nobody", L"", L"host_test_plain\\..\\x"}) {
    EXPECT_FALSE(UnregisterItem(name, &error)) << testing::PrintToString(std::wstring(name));
    EXPECT_NE(error.find(L"no item entry"), std::wstring::npos) << testing::PrintToString(error);
  }
  EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, kItemsKeyPath), std::wstring(kPlainItemName) + L"\n");
}

TEST_F(ItemRegistryTest, EntriesReadBackInOrderThenByName) {
  WriteEntry(L"b", L"B.dll", 4, 1, 2);
  WriteEntry(L"a", L"A.dll", 4, 0, 2);
  WriteEntry(L"top", L"T.dll", 1, 1, 0);
  WriteEntry(L"last", L"L.dll", 4, 1, 9);
  const std::wstring bare = EntryPath(L"bare");  // no values but one
  WriteDword(HKEY_LOCAL_MACHINE, bare.c_str(), L"Order", 5);
  WriteRaw(HKEY_LOCAL_MACHINE, bare.c_str(), L"Type", REG_SZ, L"4", 4);  // mistyped: reads as 0

  const std::vector<ItemEntry> entries = ReadItemEntries();
  EXPECT_EQ(ListItemEntries(entries),
            L"top\tT.dll\t1\t0\n"
            L"a\tA.dll\t0\t2\n"
            L"b\tB.dll\t1\t2\n"
            L"bare\t\t0\t5\n"
            L"last\tL.dll\t1\t9\n");
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].type, 1u);
  EXPECT_EQ(entries[3].type, 0u);
}

TEST(ItemEntryTest, OnlyEnabledPluginItemsAreLoaded) {
  const struct {
    DWORD type, enabled;
    bool loadable;
  } cases[] = {{4, 1, true},  {4, 2, true},  {4, 0, false},
               {1, 1, false}, {0, 1, false}, {5, 1, false}};
  for (const auto& c : cases) {
    ItemEntry e;
    e.type = c.type;
    e.enabled = c.enabled;
    EXPECT_EQ(IsLoadablePlugin(e), c.loadable) << "type " << c.type << " enabled " << c.enabled;
  }
}

}  // namespace
