// Tests of the Today item entries: registering, unregistering, reading them back in Order.
// --register writes exactly the installer's entry, the current user's or the machine's;
// Order grows over both, errors write nothing, the user's entry wins over the machine's.
#include "item_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/host_fixture.h"
#include "host/test_item.h"
#include "support/registry_scope.h"

namespace {

// Registers, unregisters and lists item entries in both registry roots, then checks what was
// stored. WriteEntry plants entries, RegisterItemDll or UnregisterItem acts on them, and Read,
// SortedValueNames and KeyTree look at raw values and key names, so a mistake shared by the code
// that writes and the code that reads entries still shows. The tests count on roots without
// earlier entries: a first registration must get Order 0. Tests on RegisterTargetTest run once for
// each root; the final test needs no registry, since it fills ItemEntry by hand.
class ItemRegistryTest : public testing::Test {
 protected:
  // As a member it is built before the test body and destroyed after it, even when an ASSERT
  // returns early, because gtest makes a new fixture object for each test.
  RegistryScope registry_;
};

struct Value {
  DWORD type;
  // The data as stored, zero bytes included; std::string compares by length and does not stop at
  // the first zero.
  std::string bytes;
};

// A value of an entry, by default the current user's, where --register writes.
Value Read(const std::wstring& entry, const wchar_t* name, HKEY root = HKEY_CURRENT_USER) {
  // If ReadRaw leaves this untouched, REG_NONE without bytes matches none of the values expected
  // below, so the comparison fails.
  Value v{REG_NONE, {}};
  ReadRaw(root, EntryPath(entry).c_str(), name, &v.type, &v.bytes);
  return v;
}

std::string DwordBytes(DWORD value) {
  // The length is passed because the bytes contain zeros: 7 is stored as 07 00 00 00.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string StringBytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

// The entry's value names, sorted, space-separated.
std::wstring SortedValueNames(HKEY root, const std::wstring& entry) {
  // The added blank ends the last name too, so the loop below needs no extra step for it.
  std::wstring names = ValueNames(root, EntryPath(entry).c_str()) + L" ";
  // The registry promises no order when it enumerates values, so the names are sorted before they
  // are compared.
  std::set<std::wstring> sorted;
  for (size_t start = 0, space; (space = names.find(L' ', start)) != std::wstring::npos;
       start = space + 1)
    sorted.insert(names.substr(start, space - start));
  std::wstring joined;
  for (const std::wstring& n : sorted) joined += (joined.empty() ? L"" : L" ") + n;
  return joined;
}

// A failure is recorded but r is still returned, so callers go on after it. ASSERT cannot be used
// here, as it returns without a value.
Registration MustRegister(const std::wstring& dll, bool allUsers = false) {
  Registration r;
  std::wstring error;
  EXPECT_TRUE(RegisterItemDll(dll, allUsers, &r, &error)) << testing::PrintToString(error);
  return r;
}

// Where --register writes: the current user's entry, or with --all-users the machine's.
struct Target {
  bool allUsers;
  // root is the one a registration writes to, other the one it has to leave alone.
  HKEY root, other;
};

// Kept apart from ItemRegistryTest so that only the tests that depend on the root run twice, while
// sharing its RegistryScope.
class RegisterTargetTest : public ItemRegistryTest, public testing::WithParamInterface<Target> {};

TEST_P(RegisterTargetTest, RegisterWritesTheInstallersEntry) {
  const Target t = GetParam();
  const Registration r = MustRegister(TestItemDll(), t.allUsers);
  EXPECT_EQ(r.name, kTestItemName);
  EXPECT_EQ(r.order, 0u);
  EXPECT_TRUE(r.options);

  EXPECT_EQ(KeyTree(t.root, kItemsKeyPath), std::wstring(kTestItemName) + L"\n");
  EXPECT_EQ(KeyTree(t.other, L"Software"), L"") << "nothing written to the other root";
  // Comparing the complete list catches a surplus value, which the loop over the expected ones
  // would miss.
  EXPECT_EQ(SortedValueNames(t.root, kTestItemName), L"DLL Enabled Options Order Selectability Type");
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
    const Value v = Read(kTestItemName, e.name, t.root);
    EXPECT_EQ(v.type, e.type) << testing::PrintToString(std::wstring(e.name));
    EXPECT_EQ(v.bytes, e.bytes) << testing::PrintToString(std::wstring(e.name));
  }
  const std::vector<ItemEntry> entries = ReadItemEntries();
  // Stops here on a wrong count, as entries[0] must not be read from an empty vector.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].perUser, !t.allUsers);
}

// Order counts the entries of both roots, whichever is written.
TEST_P(RegisterTargetTest, OrderIsOnePastTheHighestOfBothRootsAndKeptOnRegisteringAgain) {
  const Target t = GetParam();
  WriteEntry(L"Owner", L"", 1, 1, 0, HKEY_LOCAL_MACHINE);
  WriteEntry(L"Appointments", L"", 2, 0, 6, t.other);  // disabled entries count too
  WriteEntry(L"Tasks", L"", 2, 1, 3, t.root);
  // The highest Order over both roots is 6, so the first DLL gets 7 and the second 8. Registering
  // the first again keeps its 7 and does not move it to 9.
  EXPECT_EQ(MustRegister(TestItemDll(), t.allUsers).order, 7u);
  EXPECT_EQ(MustRegister(PlainItemDll(), t.allUsers).order, 8u);
  EXPECT_EQ(MustRegister(TestItemDll(), t.allUsers).order, 7u);
  EXPECT_EQ(Read(kTestItemName, L"Order", t.root).bytes, DwordBytes(7));
}

INSTANTIATE_TEST_SUITE_P(Roots, RegisterTargetTest,
                         testing::Values(Target{false, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
                                         Target{true, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}),
                         [](const testing::TestParamInfo<Target>& param) {
                           // Becomes the end of the test's name in place of a bare index, so it
                           // has to differ between the two targets.
                           return param.param.allUsers ? "AllUsers" : "CurrentUser";
                         });

TEST_F(ItemRegistryTest, WithoutStringOneTheNameIsTheFileNameAndOptionsFollowOrdinal241) {
  const Registration r = MustRegister(PlainItemDll());
  EXPECT_EQ(r.name, kPlainItemName);
  EXPECT_FALSE(r.options);
  // Options is written as 0 and not left out when the DLL lacks ordinal 241.
  EXPECT_EQ(Read(kPlainItemName, L"Options").bytes, DwordBytes(0));
  EXPECT_EQ(Read(kPlainItemName, L"DLL").bytes, StringBytes(PlainItemDll()));
}

TEST_F(ItemRegistryTest, RelativePathsAreStoredInFull) {
  const std::wstring dll = TestItemDll();
  const std::wstring folder = dll.substr(0, dll.find_last_of(L'\\'));
  wchar_t kept[MAX_PATH];
  // The current directory belongs to the whole process, so it is put back for later tests.
  // MustRegister does not return early on failure, so the restoring call is reached.
  GetCurrentDirectoryW(MAX_PATH, kept);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  MustRegister(L"host_test_item.dll");
  SetCurrentDirectoryW(kept);
  EXPECT_EQ(Read(kTestItemName, L"DLL").bytes, StringBytes(dll));
}

TEST_F(ItemRegistryTest, EnablesAnEntryRegisteredAgain) {
  MustRegister(TestItemDll());
  // Stands for an item that was switched off after it was registered.
  WriteDword(HKEY_CURRENT_USER, EntryPath(kTestItemName).c_str(), L"Enabled", 0);
  MustRegister(TestItemDll());
  EXPECT_EQ(Read(kTestItemName, L"Enabled").bytes, DwordBytes(1));
}

TEST_F(ItemRegistryTest, RefusesWhatIsNoTodayItemAndWritesNothing) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // The process identifier keeps test runs at the same time from sharing the file.
  const std::wstring text =
      std::wstring(folder) + L"todayhost-test-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  WriteFile(file, "not a program", 13, &written, nullptr);
  CloseHandle(file);

  // Each row gets one step further: no file at all, a path that exists but is a folder, a file
  // that is no program, a program that is no DLL, and a DLL without the entry point.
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
    for (bool allUsers : {false, true}) {
      Registration r;
      std::wstring error;
      EXPECT_FALSE(RegisterItemDll(c.dll, allUsers, &r, &error)) << testing::PrintToString(c.dll);
      EXPECT_NE(error.find(c.errorPart), std::wstring::npos)
          << testing::PrintToString(c.dll) << " gave " << testing::PrintToString(error);
    }
  }
  DeleteFileW(text.c_str());
  // Looks at everything under Software, so a parent key created before the refusal would show too.
  EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, L"Software"), L"");
  EXPECT_EQ(KeyTree(HKEY_CURRENT_USER, L"Software"), L"");
}

TEST_F(ItemRegistryTest, UnregisterDeletesOnlyThatEntry) {
  MustRegister(TestItemDll());
  MustRegister(PlainItemDll());
  // RegDeleteKeyW refuses a key that has subkeys, so this one makes sure that the entry goes with
  // all that is below it.
  WriteDword(HKEY_CURRENT_USER, (EntryPath(kTestItemName) + L"\\Sub").c_str(), L"x", 1);
  std::wstring error;
  Unregistration deleted;
  EXPECT_TRUE(UnregisterItem(kTestItemName, &deleted, &error)) << testing::PrintToString(error);
  EXPECT_EQ(KeyTree(HKEY_CURRENT_USER, kItemsKeyPath), std::wstring(kPlainItemName) + L"\n");

  // The first name is already deleted. An empty name appended to the items path would mean the
  // items key itself, and one with backslashes could lead into another entry, so both must count
  // as unknown.
  for (const wchar_t* name : {kTestItemName, L"Nobody", L"", L"host_test_plain\\..\\x"}) {
    EXPECT_FALSE(UnregisterItem(name, &deleted, &error)) << testing::PrintToString(std::wstring(name));
    EXPECT_NE(error.find(L"no item entry"), std::wstring::npos) << testing::PrintToString(error);
  }
  EXPECT_EQ(KeyTree(HKEY_CURRENT_USER, kItemsKeyPath), std::wstring(kPlainItemName) + L"\n");
}

TEST_F(ItemRegistryTest, UnregisterDeletesTheEntryWhereverItIs) {
  const struct {
    bool user, machine;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "user " << c.user << " machine " << c.machine);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      WriteEntry(L"Kept", L"K.dll", 4, 1, 0, root);
      // Kept stands in both roots in every case, Gone only where the case says.
      if (root == HKEY_CURRENT_USER ? c.user : c.machine) WriteEntry(L"Gone", L"G.dll", 4, 1, 1, root);
    }
    std::wstring error;
    Unregistration deleted;
    // Spelled in lower case on purpose: registry key names compare without case. One call has to
    // clear both roots when both hold the entry.
    EXPECT_TRUE(UnregisterItem(L"gone", &deleted, &error)) << testing::PrintToString(error);
    EXPECT_EQ(deleted.perUser, c.user);
    EXPECT_EQ(deleted.allUsers, c.machine);
    EXPECT_EQ(KeyTree(HKEY_CURRENT_USER, kItemsKeyPath), L"Kept\n");
    EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, kItemsKeyPath), L"Kept\n");
    EXPECT_FALSE(UnregisterItem(L"Gone", &deleted, &error)) << "gone from both";
  }
}

TEST_F(ItemRegistryTest, TheUsersEntriesComeWithTheMachinesAndWinOnAName) {
  WriteEntry(L"Machine", L"M.dll", 4, 1, 1, HKEY_LOCAL_MACHINE);
  WriteEntry(L"Shared", L"machine.dll", 4, 1, 0, HKEY_LOCAL_MACHINE);
  WriteEntry(L"shared", L"user.dll", 4, 0, 3, HKEY_CURRENT_USER);  // names compare without case
  WriteEntry(L"User", L"U.dll", 4, 1, 2, HKEY_CURRENT_USER);
  const std::vector<ItemEntry> entries = ReadItemEntries();
  // The machine's Shared, enabled and with Order 0, is hidden by the user's shared although that
  // one is disabled. The entry therefore comes last, by the user's Order 3, and not first.
  EXPECT_EQ(ListItemEntries(entries),
            L"Machine\tM.dll\t1\t1\n"
            L"User\tU.dll\t1\t2\n"
            L"shared\tuser.dll\t0\t3\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0].perUser);
  EXPECT_TRUE(entries[1].perUser);
  EXPECT_TRUE(entries[2].perUser);
}

TEST_F(ItemRegistryTest, EntriesReadBackInOrderThenByName) {
  // b is written before a with the same Order 2, so only the comparison by name can put a first.
  WriteEntry(L"b", L"B.dll", 4, 1, 2);
  WriteEntry(L"a", L"A.dll", 4, 0, 2);
  WriteEntry(L"top", L"T.dll", 1, 1, 0);
  WriteEntry(L"last", L"L.dll", 4, 1, 9);
  const std::wstring bare = EntryPath(L"bare");  // no values but one
  WriteDword(HKEY_LOCAL_MACHINE, bare.c_str(), L"Order", 5);
  // L"4" with its terminator is 4 bytes, the size of a DWORD, so only the type gives it away.
  // Taken as a number it would read as 0x34, which is 52.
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
  // The type has to be exactly 4, while an enabled value other than 0, such as 2, counts as on.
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
