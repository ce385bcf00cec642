// The layout allocates nothing: every heap allocation of the process is counted through
// the sanitizer's malloc hooks while ComputeLayout runs.
#include <gtest/gtest.h>
#include <sanitizer/allocator_interface.h>

#include <atomic>

#include "support/state_fixture.h"
#include "today/layout.h"

namespace {

std::atomic<long> allocations{0};
void CountMalloc(const volatile void*, size_t) { ++allocations; }
void IgnoreFree(const volatile void*) {}

using LayoutAllocationTest = PluginStateTest;

TEST_F(LayoutAllocationTest, EveryGridLaysOutWithoutAllocating) {
  g.screenWidth = 240;
  ASSERT_EQ(__sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree), 1);
  // Every row in every slot, at every font size and width choice, wrapping often.
  for (int32_t size = 0; size < kFontSizeCount; ++size) {
    g.settings.fontSizeIndex = size;
    for (int32_t row = 0; row < kCatalogueRows; ++row) {
      for (int slot = 0; slot < kSlotCapacity; ++slot) {
        g.sourceIndex[slot] = (row + slot) % kCatalogueRows;
        g.slots[slot].widthChoice = slot % 3;
      }
      allocations = 0;
      ComputeLayout();
      EXPECT_EQ(allocations, 0) << "font size index " << size << ", first row " << row;
    }
  }
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_GT(g.lineCount, 2);
}

}  // namespace
