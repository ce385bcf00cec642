// Scanning allocates nothing: every heap allocation of the process is counted through
// the sanitizer's malloc hooks while ScanPage runs, and while the outcome for the
// refresh report is decided.
#include <gtest/gtest.h>
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "retrieval/scan_walk.h"
#include "retrieval/scanner.h"
#include "support/state_fixture.h"

namespace {

// Atomic because the hook runs on whichever thread allocates, not just on the one that scans.
std::atomic<long> allocations{0};
// Must not allocate itself: that would call the hook again from inside the hook.
void CountMalloc(const volatile void*, size_t) { ++allocations; }
// The hooks are installed as a pair, so frees need a function too, though only allocations are
// counted.
void IgnoreFree(const volatile void*) {}

using ScanAllocationTest = PluginStateTest;

TEST_F(ScanAllocationTest, EveryRowScansWithoutAllocating) {
  std::string page;
  for (int i = 0; i < 40; ++i) page += "<table><tr><td class=a><b>1,234.5</b></td><td>-0.5 (1%)</td>";
  for (int i = 0; i < 300; ++i) page += "<td>12.5</td><td><font>+0.25</font></td><td></td>";
  page += "Last Trade:<td><big><b>42.5</b></big></td><td>x</td><td>y</td><td>z</td><td><img>+1</td>";
  std::memcpy(g.PageBuffer, page.data(), page.size());
  g.PageBuffer[page.size()] = 0;
  for (int row = 1; row <= 3; ++row) g.SourceCatalogue[row].digitCap = 9;

  ASSERT_EQ(__sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree), 1);
  for (int row = 0; row < kCatalogueRows; ++row) {
    g.sourceIndex[0] = row;
    allocations = 0;
    BeginPage(0);
    ScanPage(0, g.PageBuffer, static_cast<uint32_t>(page.size()));
    PageOutcome(0);  // what the refresh report will say of it
    EXPECT_EQ(allocations, 0) << "row " << row;
  }
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  // The page leads rows to their numbers, so the conversions ran too.
  EXPECT_NE(FieldText(g.slots[0].value), u"");
}

// The text kind too, its anchors (in one part, and in parts with an indented number)
// and number cut across chunk boundaries.
TEST_F(ScanAllocationTest, TheTextKindScansWithoutAllocating) {
  const struct {
    const char* name;
    std::string page;
    std::vector<std::string> value, change;  // the anchors' parts
  } kCases[] = {
      {"one part", std::string(500, ' ') + "data-value=\"1\xC2\xA0" "234.5\" data-chg=\"\xE2\x88\x92" "0.8%\"",
       {"data-value=\""}, {"data-chg=\""}},
      {"parts", std::string(500, ' ') + "<i id=\"q\" data-value=\"\n" + std::string(70, ' ') + "1\xC2\xA0" "234.5\" x=\"y\" "
       "data-chg=\"\xE2\x88\x92" "0.8%\"",
       {"id=\"q\"", "data-value=\""}, {"id=\"q\"", "x=", "data-chg=", "\""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    g.sourceIndex[0] = 4;
    g.SourceCatalogue[4].scanKind = TextAnchor;
    std::memcpy(g.slots[0].value, u"old", sizeof u"old");
    std::memcpy(g.slots[0].change, u"old", sizeof u"old");
    auto set = [](TextAnchorRecipe& a, const std::vector<std::string>& parts) {
      a = TextAnchorRecipe{};
      for (const std::string& part : parts) AddAnchorPart(a, part.data(), part.size());
      a.occurrence = 1;
    };
    set(g.TextRecipes[4].value, c.value);
    set(g.TextRecipes[4].change, c.change);

    ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree), 0);  // 0: not installed
    allocations = 0;
    BeginPage(0);
    for (size_t at = 0; at < c.page.size(); at += 7) {
      const size_t n = std::min<size_t>(7, c.page.size() - at);
      std::memcpy(g.PageBuffer, c.page.data() + at, n);
      g.PageBuffer[n] = 0;
      if (!ScanPage(0, g.PageBuffer, static_cast<uint32_t>(n))) break;
    }
    EndPage(0);
    EXPECT_EQ(allocations, 0);
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_EQ(FieldText(g.slots[0].value), u"1\u00A0" "234.5");
    EXPECT_EQ(FieldText(g.slots[0].change), u"-0.8%");
  }
}

}  // namespace
