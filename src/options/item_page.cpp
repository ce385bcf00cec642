// The item pages, tabs "Item1" to "Item10": source, name, code, width and column of a slot.
#include <iterator>

#include "model/catalogue.h"
#include "model/state.h"
#include "model/text.h"
#include "options/page_lists.h"
#include "options/pages.h"
#include "resources/resource.h"

namespace {

struct ItemPageControls {
  int source;
  int name;
  int code;
  int width;
  int column;
};

// By slot. A source list number belongs to no other item page, so it tells the slot.
const ItemPageControls kItemPageControls[kSlotCapacity] = {
    {IDC_ITEM1_SOURCE, IDC_ITEM1_NAME, IDC_ITEM1_CODE, IDC_ITEM1_WIDTH, IDC_ITEM1_COLUMN},
    {IDC_ITEM2_SOURCE, IDC_ITEM2_NAME, IDC_ITEM2_CODE, IDC_ITEM2_WIDTH, IDC_ITEM2_COLUMN},
    {IDC_ITEM3_SOURCE, IDC_ITEM3_NAME, IDC_ITEM3_CODE, IDC_ITEM3_WIDTH, IDC_ITEM3_COLUMN},
    {IDC_ITEM4_SOURCE, IDC_ITEM4_NAME, IDC_ITEM4_CODE, IDC_ITEM4_WIDTH, IDC_ITEM4_COLUMN},
    {IDC_ITEM5_SOURCE, IDC_ITEM5_NAME, IDC_ITEM5_CODE, IDC_ITEM5_WIDTH, IDC_ITEM5_COLUMN},
    {IDC_ITEM6_SOURCE, IDC_ITEM6_NAME, IDC_ITEM6_CODE, IDC_ITEM6_WIDTH, IDC_ITEM6_COLUMN},
    {IDC_ITEM7_SOURCE, IDC_ITEM7_NAME, IDC_ITEM7_CODE, IDC_ITEM7_WIDTH, IDC_ITEM7_COLUMN},
    {IDC_ITEM8_SOURCE, IDC_ITEM8_NAME, IDC_ITEM8_CODE, IDC_ITEM8_WIDTH, IDC_ITEM8_COLUMN},
    {IDC_ITEM9_SOURCE, IDC_ITEM9_NAME, IDC_ITEM9_CODE, IDC_ITEM9_WIDTH, IDC_ITEM9_COLUMN},
    {IDC_ITEM10_SOURCE, IDC_ITEM10_NAME, IDC_ITEM10_CODE, IDC_ITEM10_WIDTH, IDC_ITEM10_COLUMN},
};

const wchar_t* const kWidthEntries[] = {L"48", L"56", L"64"};
const wchar_t* const kColumnEntries[] = {L"6", L"7", L"8", L"9"};

// The pages are created with no parameter; each holds the source list of its own slot.
int32_t SlotOfPage(HWND page) {
  for (int32_t slot = 0; slot < kSlotCapacity; ++slot)
    if (GetDlgItem(page, kItemPageControls[slot].source)) return slot;
  return -1;
}

void FillItemPage(HWND page, int32_t slot) {
  const ItemPageControls& c = kItemPageControls[slot];
  const ItemSlot& item = g.slots[slot];
  for (int32_t row = 0; row < kCatalogueRows; ++row)
    AppendEntry(page, c.source, Wide(SourceOptionLabel(row, slot)));
  SelectEntry(page, c.source, g.sourceIndex[slot]);
  SendDlgItemMessageW(page, c.name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(item.title)));
  SendDlgItemMessageW(page, c.code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(item.code)));
  AppendEntries(page, c.width, kWidthEntries);
  SelectEntry(page, c.width, item.widthChoice);
  AppendEntries(page, c.column, kColumnEntries);
  SelectEntry(page, c.column, item.columnChoice);
}

}  // namespace

// Positions and texts go into the slot as they are; its value and change stay.
void CommitItemPage(HWND page, int32_t slot) {
  const ItemPageControls& c = kItemPageControls[slot];
  ItemSlot& item = g.slots[slot];
  g.sourceIndex[slot] = SelectedEntry(page, c.source);
  // Read with the field's capacity: a longer text is cut, always terminated.
  SendDlgItemMessageW(page, c.name, WM_GETTEXT, std::size(item.title),
                      reinterpret_cast<LPARAM>(Wide(item.title)));
  SendDlgItemMessageW(page, c.code, WM_GETTEXT, std::size(item.code),
                      reinterpret_cast<LPARAM>(Wide(item.code)));
  item.widthChoice = SelectedEntry(page, c.width);
  item.columnChoice = SelectedEntry(page, c.column);
}

INT_PTR CALLBACK ItemPageProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const int32_t slot = SlotOfPage(page);
      if (slot >= 0) FillItemPage(page, slot);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
