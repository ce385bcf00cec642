// Item painting: titles, values and changes centred in the cells of the layout.
#include "today/paint.h"

#include "model/catalogue.h"
#include "model/text.h"
#include "today/font_height.h"
#include "today/today_host.h"

namespace {

void DrawCellText(HDC dc, const char16_t* text, const PixelRect& r) {
  RECT rect = {r.left, r.top, r.right, r.bottom};
  DrawTextW(dc, Wide(text), -1, &rect, DT_CENTER);
}

// Whether font, selected into dc, scales (a vector or TrueType font). A raster font has
// one size and cannot draw at the item's heights.
bool Scales(HDC dc, HFONT font) {
  HGDIOBJ kept = SelectObject(dc, font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, kept);
  return (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0;
}

}  // namespace

HFONT CreateItemFontFrom(HDC dc, LOGFONTW font) {
  font.lfHeight = ItemFontHeight(FontSizePixels(), GetDeviceCaps(dc, LOGPIXELSY));
  font.lfWidth = 0;  // a stock width would keep every size as wide as the stock font
  HFONT made = CreateFontIndirectW(&font);
  if (Scales(dc, made)) return made;
  DeleteObject(made);
  constexpr wchar_t kScalableFace[] = L"Tahoma";
  static_assert(sizeof kScalableFace <= sizeof font.lfFaceName);
  for (size_t i = 0; i < sizeof kScalableFace / sizeof kScalableFace[0]; ++i) font.lfFaceName[i] = kScalableFace[i];
  font.lfWeight = FW_NORMAL;
  return CreateFontIndirectW(&font);
}

HFONT CreateItemFont(HDC dc) {
  LOGFONTW font = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  return CreateItemFontFrom(dc, font);
}

void PaintGrid(HDC dc, HWND parent) {
  SetBkMode(dc, TRANSPARENT);
  HFONT itemFont = CreateItemFont(dc);
  HGDIOBJ kept = SelectObject(dc, itemFont);
  const COLORREF text = static_cast<COLORREF>(SendMessageW(parent, TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
  const COLORREF stale = GetSysColor(COLOR_GRAYTEXT);

  for (int slot = 0; slot < g.slotCount; ++slot) {
    const int32_t sourceIndex = g.sourceIndex[slot];
    const RowClass rowClass = RowClassOf(sourceIndex);
    if (rowClass == RowClass::None) continue;
    const ItemSlot& item = g.slots[slot];
    const ItemLayout& cell = g.layout[slot];
    const char16_t* title = rowClass == RowClass::Stock ? item.title : CatalogueRow(sourceIndex).title;
    SetTextColor(dc, text);
    DrawCellText(dc, title, cell.titleRect);
    // A number the last attempt could not renew is drawn gray, its label as ever.
    if (g.slotStale[slot]) SetTextColor(dc, stale);
    DrawCellText(dc, item.value, cell.valueRect);
    if (rowClass != RowClass::Rate) DrawCellText(dc, item.change, cell.changeRect);
  }

  SelectObject(dc, kept);
  DeleteObject(itemFont);
}

void PaintItems(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  PaintGrid(dc, GetParent(window));
  EndPaint(window, &ps);
}

void RequestWatermark(HWND window, HDC dc) {
  TODAYDRAWWATERMARKINFO info = {};
  info.hdc = dc;
  GetClientRect(window, &info.rc);
  info.hwnd = window;
  SendMessageW(GetParent(window), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&info));
}
