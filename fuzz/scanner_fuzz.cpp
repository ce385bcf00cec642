// libFuzzer target: arbitrary chunks through ScanPage for every catalogue row, with
// every digit cap a stock row can get. Checks that the slot's texts stay terminated
// and within the cap, and that only the slot's own texts change.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/catalogue.h"
#include "retrieval/scanner.h"

namespace {

size_t Length(const char16_t* text, size_t capacity) {
  for (size_t i = 0; i < capacity; ++i)
    if (text[i] == 0) return i;
  return capacity;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t cap = 6 + data[0] % 4;
  ++data;
  --size;
  if (size == 0 || size > kPageChunkMax) return 0;
  std::memcpy(g.PageBuffer, data, size);
  g.PageBuffer[size] = 0;
  for (int row = 1; row <= 3; ++row) g.SourceCatalogue[row].digitCap = cap;

  for (int32_t row = 0; row < kCatalogueRows; ++row) {
    const int slot = row % kSlotCapacity;
    ItemSlot& item = g.slots[slot];
    g.sourceIndex[slot] = row;
    std::memcpy(item.value, u"old", sizeof u"old");
    std::memcpy(item.change, u"old", sizeof u"old");
    const ItemSlot before = item;

    const bool goOn = ScanPage(slot, g.PageBuffer, static_cast<uint32_t>(size));

    const size_t valueLength = Length(item.value, kShortTextCapacity);
    const size_t changeLength = Length(item.change, kShortTextCapacity);
    Check(valueLength <= 9 && changeLength <= 9);
    Check(std::memcmp(item.code, before.code, sizeof item.code) == 0);
    Check(std::memcmp(item.title, before.title, sizeof item.title) == 0);
    if (!RowSeeksChange(row)) {
      Check(goOn && std::memcmp(item.change, u"old", sizeof u"old") == 0);
    }
    if (!goOn) Check(item.change[0] == u'-' && item.change[1] == 0);
    if (row == 0) Check(std::memcmp(item.value, u"old", sizeof u"old") == 0);
  }
  return 0;
}
