// The item grid: where each visible slot's title, value and change are drawn.
#pragma once

// Places the visible slots left to right in grid rows of the item window's width
// (screenWidth), wrapping when a cell would end less than 13 pixels from the right
// edge, and writes their cells into layout and the lines the grid needs into lineCount.
// A slot of row 0 ("No Display") keeps the cells it had.
void ComputeLayout();
