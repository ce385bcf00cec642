// Painting the item: the grid's texts over the host's background.
#pragma once

#include <windows.h>

// WM_PAINT: draws every visible slot's texts into their cells.
void PaintItems(HWND window);

// Draws the grid into dc in the text colour that parent returns for TODAYM_GETCOLOR,
// with the item font made for dc's resolution: what PaintItems draws between
// BeginPaint and EndPaint, usable on any device context (a DIB in tests).
void PaintGrid(HDC dc, HWND parent);

// The item font for dc: the stock SYSTEM_FONT with the height that the font size and
// dc's vertical resolution give, its width left to follow the height. Where the stock
// font does not scale (a raster face of one size, as on a desktop), Tahoma of regular
// weight at that height instead. The caller deletes it.
HFONT CreateItemFont(HDC dc);
// The same from another base font than the stock one.
HFONT CreateItemFontFrom(HDC dc, LOGFONTW base);

// WM_ERASEBKGND: asks the host to paint its watermark into dc under the whole item.
void RequestWatermark(HWND window, HDC dc);
