// Scanning allocates nothing: every heap allocation of the process is counted through
// the sanitizer's malloc hooks while ScanPage runs.
#include <gtest/gtest.h>
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstring>
#include <string>

#include "model/catalogue.h"
#include "retrieval/scanner.h"
#include "support/state_fixture.h"

namespace {

std::atomic<long> allocations{0};
void CountMalloc(const volatile void*, size_t) { ++allocations; }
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
    ScanPage(0, g.PageBuffer, static_cast<uint32_t>(page.size()));
    EXPECT_EQ(allocations, 0) << "row " << row;
  }
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  // The page leads rows to their numbers, so the conversions ran too.
  EXPECT_NE(FieldText(g.slots[0].value), u"");
}

}  // namespace
