// The item grid layout: the worked grids with every rectangle, cell widths per font
// size, and the placement rules as a table of cases.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "model/state.h"
#include "support/state_fixture.h"
#include "today/layout.h"

// Found by the assertions through the argument's namespace, the global one.
static bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

constexpr int32_t kStock = 1, kIndex = 4, kRate = 18;  // column widths: stock by choice, 8, 7
constexpr int32_t kUntouched = -77;                    // every rectangle's edges before a case

void PrepareGrid(int32_t screenWidth, int32_t fontSizeIndex, const std::vector<int32_t>& rows,
                 const std::vector<int32_t>& widthChoices = {}) {
  g.screenWidth = screenWidth;
  g.settings.fontSizeIndex = fontSizeIndex;
  for (size_t slot = 0; slot < rows.size(); ++slot) g.sourceIndex[slot] = rows[slot];
  for (size_t slot = 0; slot < widthChoices.size(); ++slot) g.slots[slot].widthChoice = widthChoices[slot];
  const PixelRect untouched{kUntouched, kUntouched, kUntouched, kUntouched};
  for (ItemLayout& cell : g.layout) cell = ItemLayout{untouched, untouched, untouched};
  g.lineCount = kUntouched;
}

// The three rectangles of every slot, as the grid of the window reads them.
struct Cells {
  PixelRect title, value, change;
};

using LayoutTest = PluginStateTest;

void ExpectCells(const std::vector<Cells>& expected) {
  for (size_t slot = 0; slot < expected.size(); ++slot) {
    EXPECT_EQ(g.layout[slot].titleRect, expected[slot].title) << "slot " << slot;
    EXPECT_EQ(g.layout[slot].valueRect, expected[slot].value) << "slot " << slot;
    EXPECT_EQ(g.layout[slot].changeRect, expected[slot].change) << "slot " << slot;
  }
}

void ExpectUntouchedFrom(size_t firstSlot) {
  for (size_t slot = firstSlot; slot < kSlotCapacity; ++slot)
    EXPECT_EQ(g.layout[slot].titleRect.left, kUntouched) << "slot " << slot;
}

// Screen 240, font size 9 (line 11): a stock, an index, three rates in the first grid
// row; the next index does not fit and opens a second one.
TEST_F(LayoutTest, WorkedGrid) {
  PrepareGrid(240, 4, {kStock, 4, 18, 18, 18, 10, 0, 0, 0, 0}, {0});
  ComputeLayout();
  ExpectCells({
      {{0, 0, 35, 10}, {0, 11, 35, 21}, {0, 22, 35, 32}},
      {{36, 0, 83, 10}, {36, 11, 83, 21}, {36, 22, 83, 32}},
      {{84, 0, 125, 10}, {84, 11, 125, 21}, {84, 22, 125, 32}},
      {{126, 0, 167, 10}, {126, 11, 167, 21}, {126, 22, 167, 32}},
      {{168, 0, 209, 10}, {168, 11, 209, 21}, {168, 22, 209, 32}},
      {{0, 33, 47, 43}, {0, 44, 47, 54}, {0, 55, 47, 65}},
  });
  ExpectUntouchedFrom(6);
  EXPECT_EQ(g.lineCount, 6);
}

// The first grid row takes three lines because of its stock; the second holds rates
// only and takes two.
TEST_F(LayoutTest, WorkedGridWithARateOnlySecondRow) {
  PrepareGrid(240, 4, {kStock, 19, 20, 21, 22, 23, 24, 25, 26, 0}, {2});
  ComputeLayout();
  ExpectCells({
      {{0, 0, 47, 10}, {0, 11, 47, 21}, {0, 22, 47, 32}},
      {{48, 0, 89, 10}, {48, 11, 89, 21}, {48, 22, 89, 32}},
      {{90, 0, 131, 10}, {90, 11, 131, 21}, {90, 22, 131, 32}},
      {{132, 0, 173, 10}, {132, 11, 173, 21}, {132, 22, 173, 32}},
      {{174, 0, 215, 10}, {174, 11, 215, 21}, {174, 22, 215, 32}},
      {{0, 33, 47, 43}, {0, 44, 47, 54}, {0, 55, 47, 65}},
      {{48, 33, 89, 43}, {48, 44, 89, 54}, {48, 55, 89, 65}},
      {{90, 33, 137, 43}, {90, 44, 137, 54}, {90, 55, 137, 65}},
      {{138, 33, 179, 43}, {138, 44, 179, 54}, {138, 55, 179, 65}},
  });
  ExpectUntouchedFrom(9);
  EXPECT_EQ(g.lineCount, 5);
}

// Cell widths and text lines for each font size: stock widths 12, 14 and 16 thirds of
// the size, index (column 8) and rate (column 7) widths two thirds of column x size.
struct SizeCase {
  int32_t fontSizeIndex;
  int32_t size;
  int32_t stock[3];
  int32_t index, rate;
};

const SizeCase kSizes[] = {
    {0, 5, {20, 23, 26}, 26, 23},
    {2, 7, {28, 32, 37}, 37, 32},
    {3, 8, {32, 37, 42}, 42, 37},
    {5, 10, {40, 46, 53}, 53, 46},
    {7, 12, {48, 56, 64}, 64, 56},
};

TEST_F(LayoutTest, CellSizesFollowTheFontSize) {
  for (const SizeCase& c : kSizes) {
    // Five cells, each in a grid row of its own on a screen of zero width.
    PrepareGrid(0, c.fontSizeIndex, {kStock, kStock, kStock, kIndex, kRate}, {0, 1, 2});
    ComputeLayout();
    const int32_t widths[5] = {c.stock[0], c.stock[1], c.stock[2], c.index, c.rate};
    const int32_t line = c.size + 2;
    for (int slot = 0; slot < 5; ++slot) {
      const ItemLayout& cell = g.layout[slot];
      EXPECT_EQ(cell.titleRect.right - cell.titleRect.left + 1, widths[slot])
          << "size " << c.size << " slot " << slot;
      const int32_t top = cell.titleRect.top;
      EXPECT_EQ(cell.titleRect.bottom, top + c.size + 1) << "size " << c.size;
      EXPECT_EQ(cell.valueRect.top, top + line) << "size " << c.size;
      EXPECT_EQ(cell.valueRect.bottom, top + 2 * c.size + 3) << "size " << c.size;
      EXPECT_EQ(cell.changeRect.top, top + 2 * line) << "size " << c.size;
      EXPECT_EQ(cell.changeRect.bottom, top + 3 * c.size + 5) << "size " << c.size;
    }
  }
}

// Placement cases: where each visible slot's cell starts (left edge, first text line)
// and how wide it is; slots not listed keep their rectangles.
struct Placement {
  int32_t slot, left, line, width;
};

struct PlacementCase {
  const char* name;
  int32_t screenWidth;
  int32_t fontSizeIndex;
  std::vector<int32_t> rows;
  std::vector<int32_t> widthChoices;
  std::vector<Placement> cells;
  int32_t lineCount;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// Font size index 4 (size 9, line 11) unless said otherwise: stock 36 / 42 / 48 wide,
// index 48, rate 42 (row 23: 48).
const PlacementCase kPlacements[] = {
    {"no slot visible", 240, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, 2},
    {"a cell ending exactly at width - 13 stays in its row", 229, 4,
     {kStock, kStock, kStock, kStock, kStock, kStock}, {},
     {{0, 0, 0, 36}, {1, 36, 0, 36}, {2, 72, 0, 36}, {3, 108, 0, 36}, {4, 144, 0, 36}, {5, 180, 0, 36}}, 3},
    {"one pixel more wraps", 228, 4, {kStock, kStock, kStock, kStock, kStock, kStock}, {},
     {{0, 0, 0, 36}, {1, 36, 0, 36}, {2, 72, 0, 36}, {3, 108, 0, 36}, {4, 144, 0, 36}, {5, 0, 3, 36}}, 6},
    {"a rate-only row takes two lines", 240, 4, {kRate, kRate, kRate}, {},
     {{0, 0, 0, 42}, {1, 42, 0, 42}, {2, 84, 0, 42}}, 2},
    {"an index at the end of a rate row makes it three lines", 240, 4, {kRate, kRate, kIndex}, {},
     {{0, 0, 0, 42}, {1, 42, 0, 42}, {2, 84, 0, 48}}, 3},
    {"a stock that opens a row makes it three lines despite the rates after it", 100, 4,
     {kRate, kRate, kStock, kRate}, {},
     {{0, 0, 0, 42}, {1, 42, 0, 42}, {2, 0, 2, 36}, {3, 36, 2, 42}}, 5},
    {"a row of rates after a row with an index starts three lines down", 103, 4,
     {kIndex, kRate, kRate, kRate}, {},
     {{0, 0, 0, 48}, {1, 48, 0, 42}, {2, 0, 3, 42}, {3, 42, 3, 42}}, 5},
    {"no-display slots between visible ones leave no gap", 240, 4,
     {0, kRate, 0, 0, kStock, 0, 0, 0, 0, kIndex}, {},
     {{1, 0, 0, 42}, {4, 42, 0, 36}, {9, 78, 0, 48}}, 3},
    {"width 0: every visible cell opens a grid row, the first at line 2", 0, 4,
     {kStock, 0, kRate, kRate, kIndex}, {},
     {{0, 0, 2, 36}, {2, 0, 5, 42}, {3, 0, 7, 42}, {4, 0, 9, 48}}, 12},
    {"the widest stock choice", 240, 4, {kStock, kStock}, {2, 1}, {{0, 0, 0, 48}, {1, 48, 0, 42}}, 3},
    {"stock rows 2 and 3 size their cells the same way", 240, 4, {2, 3}, {1, 2},
     {{0, 0, 0, 42}, {1, 42, 0, 48}}, 3},
    // Values from the registry outside their ranges.
    {"font size index 8 counts as size 5", 240, 8, {kStock, kIndex}, {}, {{0, 0, 0, 20}, {1, 20, 0, 26}}, 3},
    {"font size index -1 counts as size 5", 240, -1, {kStock, kIndex}, {}, {{0, 0, 0, 20}, {1, 20, 0, 26}}, 3},
    {"font size index INT_MIN counts as size 5", 240, INT_MIN, {kRate}, {}, {{0, 0, 0, 23}}, 2},
    {"width choices 3, -1 and 99 count as 0", 240, 4, {kStock, kStock, kStock}, {3, -1, 99},
     {{0, 0, 0, 36}, {1, 36, 0, 36}, {2, 72, 0, 36}}, 3},
    {"source indexes 46, -1 and INT_MAX count as no display", 240, 4, {46, -1, INT_MAX, kRate}, {},
     {{3, 0, 0, 42}}, 2},
    {"a width choice on an index or rate slot is not looked at", 240, 4, {kIndex, kRate}, {2, 2},
     {{0, 0, 0, 48}, {1, 48, 0, 42}}, 3},
    {"row 23 is 48 wide", 240, 4, {23}, {}, {{0, 0, 0, 48}}, 2},
};

class LayoutPlacementTest : public PluginStateTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(LayoutPlacementTest, PlacesTheVisibleCells) {
  const PlacementCase& c = GetParam();
  PrepareGrid(c.screenWidth, c.fontSizeIndex, c.rows, c.widthChoices);
  const int32_t size = c.fontSizeIndex >= 0 && c.fontSizeIndex <= 7 ? 5 + c.fontSizeIndex : 5;
  const int32_t line = size + 2;

  ComputeLayout();

  bool placed[kSlotCapacity] = {};
  for (const Placement& p : c.cells) {
    placed[p.slot] = true;
    const int32_t top = p.line * line, right = p.left + p.width - 1;
    EXPECT_EQ(g.layout[p.slot].titleRect, (PixelRect{p.left, top, right, top + size + 1})) << "slot " << p.slot;
    EXPECT_EQ(g.layout[p.slot].valueRect, (PixelRect{p.left, top + line, right, top + 2 * size + 3}))
        << "slot " << p.slot;
    EXPECT_EQ(g.layout[p.slot].changeRect, (PixelRect{p.left, top + 2 * line, right, top + 3 * size + 5}))
        << "slot " << p.slot;
  }
  for (int slot = 0; slot < kSlotCapacity; ++slot) {
    if (placed[slot]) continue;
    const ItemLayout& cell = g.layout[slot];
    for (const PixelRect* r : {&cell.titleRect, &cell.valueRect, &cell.changeRect})
      EXPECT_EQ(*r, (PixelRect{kUntouched, kUntouched, kUntouched, kUntouched})) << "slot " << slot;
  }
  EXPECT_EQ(g.lineCount, c.lineCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutPlacementTest, ::testing::ValuesIn(kPlacements), NamedCase());

// The grid is computed afresh each time: nothing of an earlier run carries over, and a
// slot that turns to "No Display" keeps the cell it had.
TEST_F(LayoutTest, EachRunStartsFromTheLeft) {
  PrepareGrid(240, 4, {kRate, kRate});
  ComputeLayout();
  const ItemLayout second = g.layout[1];
  g.sourceIndex[1] = 0;
  g.sourceIndex[2] = kRate;
  ComputeLayout();
  EXPECT_EQ(g.layout[0].titleRect, (PixelRect{0, 0, 41, 10}));
  EXPECT_EQ(g.layout[1].titleRect, second.titleRect);
  EXPECT_EQ(g.layout[2].titleRect, (PixelRect{42, 0, 83, 10}));
  EXPECT_EQ(g.lineCount, 2);
}

}  // namespace
