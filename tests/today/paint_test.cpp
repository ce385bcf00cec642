// Painting into a DIB: each slot's texts in their cells, centred and cut at the cell, in
// the host's text colour, with the item font of the device's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/catalogue.h"
#include "support/dib.h"
#include "support/sample_settings.h"
#include "support/state_fixture.h"
#include "support/test_host.h"
#include "today/layout.h"
#include "today/paint.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

struct Ink {
  int count = 0, exact = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

uint32_t DibColour(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The painted pixels inside r (right and bottom exclusive), and how many of them are
// exactly the text colour.
Ink InkIn(const Dib& dib, const PixelRect& r, COLORREF text) {
  Ink ink;
  for (int y = std::max(0, r.top); y < std::min(dib.height(), r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(dib.width(), r.right); ++x) {
      const uint32_t px = dib.At(x, y);
      if (px == kWhite) continue;
      ++ink.count;
      ink.exact += px == DibColour(text);
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

class PaintTest : public PluginStateTest {
 protected:
  void SetUp() override {
    PluginStateTest::SetUp();
    g.screenWidth = 240;
    g.settings.fontSizeIndex = 7;  // 12 pixels: glyphs big enough to measure
  }
  TestHostWindow host_{RGB(180, 20, 60)};
};

TEST_F(PaintTest, DrawsEachSlotClassInItsCells) {
  // Slot 0 stock, 1 index, 2 rate (with a change left over), 3 no display (with texts),
  // 4 stock without a name.
  const int rows[] = {1, 4, 18, 0, 2};
  const char16_t* texts[][3] = {{u"Sony", u"4,560", u"+30"},
                                {u"ignored", u"17,225.8", u"-84.42"},
                                {u"ignored", u"118.25", u"+9.99"},
                                {u"Hidden", u"1", u"2"},
                                {u"", u"77.5", u"-0.5"}};
  for (int slot = 0; slot < 5; ++slot) {
    g.sourceIndex[slot] = rows[slot];
    SetField(g.slots[slot].title, texts[slot][0]);
    SetField(g.slots[slot].value, texts[slot][1]);
    SetField(g.slots[slot].change, texts[slot][2]);
  }
  g.slots[0].widthChoice = 2;
  g.slots[4].widthChoice = 2;
  ComputeLayout();
  // The hidden slot gets a cell of its own where nothing else is drawn.
  g.layout[3] = {{0, 100, 60, 114}, {0, 114, 60, 128}, {0, 128, 60, 142}};
  Dib dib(240, 160);
  PaintGrid(dib.dc(), host_.window());

  const struct {
    int slot;
    bool title, value, change;
  } expected[] = {
      {0, true, true, true}, {1, true, true, true}, {2, true, true, false},
      {3, false, false, false}, {4, false, true, true},
  };
  for (const auto& e : expected) {
    const ItemLayout& cell = g.layout[e.slot];
    const PixelRect* rects[] = {&cell.titleRect, &cell.valueRect, &cell.changeRect};
    const bool drawn[] = {e.title, e.value, e.change};
    for (int line = 0; line < 3; ++line) {
      const Ink ink = InkIn(dib, *rects[line], host_.textColour());
      SCOPED_TRACE("slot " + std::to_string(e.slot) + " line " + std::to_string(line));
      EXPECT_EQ(ink.count > 0, drawn[line]);
      if (!drawn[line] || ink.count == 0) continue;
      EXPECT_GT(ink.exact, 0) << "drawn in the host's text colour";
      // Centred: the ink leaves about as much room on the left as on the right.
      const int leftGap = ink.left - rects[line]->left;
      const int rightGap = rects[line]->right - 1 - ink.right;
      EXPECT_LE(std::abs(leftGap - rightGap), 3) << leftGap << " / " << rightGap;
    }
  }
  // Nothing is drawn outside the cells of the visible slots.
  int outside = 0;
  for (int y = 0; y < dib.height(); ++y)
    for (int x = 0; x < dib.width(); ++x) {
      if (dib.At(x, y) == kWhite) continue;
      bool inCell = false;
      for (int slot : {0, 1, 2, 4}) {
        const ItemLayout& c = g.layout[slot];
        inCell |= y >= c.titleRect.top && y < c.changeRect.bottom && x >= c.titleRect.left &&
                  x < c.titleRect.right;
      }
      outside += !inCell;
    }
  EXPECT_EQ(outside, 0);
}

// A slot whose last refresh did not renew it: its label in the host's colour, its value
// and change in the gray-text colour; the fresh slot beside it and a stale rate row too.
TEST_F(PaintTest, NumbersTheLastRefreshDidNotRenewAreGray) {
  const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
  ASSERT_NE(DibColour(gray), DibColour(host_.textColour()));
  const int rows[] = {4, 5, 18};
  for (int slot = 0; slot < 3; ++slot) {
    g.sourceIndex[slot] = rows[slot];
    SetField(g.slots[slot].value, u"8,888.8");
    SetField(g.slots[slot].change, u"+88.8");
  }
  g.slotStale[1] = true;
  g.slotStale[2] = true;
  ComputeLayout();
  Dib dib(240, 80);
  PaintGrid(dib.dc(), host_.window());
  for (int slot = 0; slot < 3; ++slot) {
    const ItemLayout& cell = g.layout[slot];
    SCOPED_TRACE("slot " + std::to_string(slot));
    const COLORREF numbers = g.slotStale[slot] ? gray : host_.textColour();
    const COLORREF other = g.slotStale[slot] ? host_.textColour() : gray;
    EXPECT_GT(InkIn(dib, cell.titleRect, host_.textColour()).exact, 0) << "the label keeps the host's colour";
    EXPECT_EQ(InkIn(dib, cell.titleRect, gray).exact, 0);
    const int lines = slot == 2 ? 1 : 2;  // a rate row has no change
    for (const PixelRect* r : {&cell.valueRect, &cell.changeRect}) {
      if (r == &cell.changeRect && lines == 1) break;
      EXPECT_GT(InkIn(dib, *r, numbers).exact, 0);
      EXPECT_EQ(InkIn(dib, *r, other).exact, 0);
    }
  }
}

TEST_F(PaintTest, AWideTextIsCentredAndCutAtBothSides) {
  g.sourceIndex[0] = 18;
  SetField(g.slots[0].value, u"88888888888888888888");
  ComputeLayout();
  Dib dib(240, 60);
  PaintGrid(dib.dc(), host_.window());
  const PixelRect& r = g.layout[0].valueRect;
  const Ink ink = InkIn(dib, r, host_.textColour());
  EXPECT_LE(ink.left, r.left + 1);
  EXPECT_GE(ink.right, r.right - 2);
  const Ink spill = InkIn(dib, {r.right, r.top, 240, r.bottom}, host_.textColour());
  EXPECT_EQ(spill.count, 0) << "clipped at the cell's right edge";
}

// The item font: the lfHeight of the font-size rule at the device's resolution, and a
// width that follows it. This prefix, as a desktop, has the raster "System" of one size,
// which cannot draw at those heights: the font is Tahoma of regular weight, and the DC
// draws it at the height asked for.
TEST_F(PaintTest, ItemFontFollowsTheSizeAndTheResolution) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  if (const char* expected = std::getenv("TICKERLET_EXPECT_DPI")) {
    EXPECT_EQ(dpi, std::atoi(expected));
  }
  LOGFONTW system = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof system, &system);
  TEXTMETRICW stock = {};
  HGDIOBJ kept = SelectObject(screen, GetStockObject(SYSTEM_FONT));
  GetTextMetricsW(screen, &stock);
  SelectObject(screen, kept);
  ASSERT_EQ(stock.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE), 0)
      << "the prefix's System font is not the raster one (scripts/prepare-prefix)";
  // lfHeight for the sizes 5 to 12: -size at 96 dots per inch; at 120, -size x 1.25
  // rounded half up (size 6 gives 7.5, so -8).
  static const int32_t k96[kFontSizeCount] = {-5, -6, -7, -8, -9, -10, -11, -12};
  static const int32_t k120[kFontSizeCount] = {-6, -8, -9, -10, -11, -13, -14, -15};
  ASSERT_TRUE(dpi == 96 || dpi == 120) << "no expected heights for " << dpi << " dots per inch";
  const int32_t* const kHeights = dpi == 96 ? k96 : k120;
  for (int index = 0; index < kFontSizeCount; ++index) {
    g.settings.fontSizeIndex = index;
    HFONT font = CreateItemFont(screen);
    LOGFONTW made = {};
    ASSERT_EQ(GetObjectW(font, sizeof made, &made), static_cast<int>(sizeof made));
    EXPECT_EQ(made.lfHeight, kHeights[index]) << "size " << 5 + index << " at " << dpi;
    EXPECT_EQ(made.lfWidth, 0);
    EXPECT_STREQ(made.lfFaceName, L"Tahoma");
    EXPECT_EQ(made.lfWeight, FW_NORMAL);
    EXPECT_EQ(made.lfCharSet, system.lfCharSet);
    kept = SelectObject(screen, font);
    TEXTMETRICW drawn = {};
    GetTextMetricsW(screen, &drawn);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen, LF_FACESIZE, face);
    SelectObject(screen, kept);
    EXPECT_STREQ(face, L"Tahoma");
    EXPECT_EQ(drawn.tmHeight - drawn.tmInternalLeading, -made.lfHeight) << "size " << 5 + index;
    DeleteObject(font);
  }
  ReleaseDC(nullptr, screen);
}

// A stock font that scales, as a device's: its face, weight and character set stay;
// only the height is set and the width left to follow it.
TEST_F(PaintTest, AScalableStockFontKeepsItsFace) {
  HDC screen = GetDC(nullptr);
  LOGFONTW base = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof base, &base);
  const wchar_t kFace[] = L"WenQuanYi Micro Hei";
  std::copy(kFace, kFace + sizeof kFace / sizeof kFace[0], base.lfFaceName);
  base.lfWeight = FW_BOLD;
  base.lfCharSet = DEFAULT_CHARSET;
  base.lfWidth = 7;
  g.settings.fontSizeIndex = 4;
  HFONT font = CreateItemFontFrom(screen, base);
  LOGFONTW made = {};
  ASSERT_EQ(GetObjectW(font, sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_STREQ(made.lfFaceName, kFace);
  EXPECT_EQ(made.lfWeight, FW_BOLD);
  EXPECT_EQ(made.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(made.lfWidth, 0);
  EXPECT_EQ(made.lfHeight, GetDeviceCaps(screen, LOGPIXELSY) == 120 ? -11 : -9);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

// The sample configuration that scripts/run writes, on a 240-pixel screen at the font
// sizes 9 to 12: the widest value each cell can hold (its cap of characters shaped like
// "00,000.00") and the widest change (the same with its sign) fit their rectangles,
// measured with the item font and painted on the real grid without being cut.
TEST_F(PaintTest, TheSampleConfigurationsNumbersFitTheirCells) {
  LoadSampleConfiguration();
  ASSERT_GT(g.sourceIndex[0], 0) << "the sample configuration was not read";
  HDC screen = GetDC(nullptr);
  for (int size = 9; size <= 12; ++size) {
    g.settings.fontSizeIndex = size - 5;
    ComputeLayout();
    HFONT font = CreateItemFont(screen);
    HGDIOBJ kept = SelectObject(screen, font);
    for (int slot = 0; slot < kSlotCapacity; ++slot) {
      const int32_t row = g.sourceIndex[slot];
      const RowClass rowClass = RowClassOf(row);
      if (rowClass == RowClass::None) continue;
      const int cap = rowClass == RowClass::Stock ? DigitCapForColumn(g.slots[slot].columnChoice) : CatalogueRow(row).digitCap;
      const std::u16string value = std::u16string(u"00,000.00").substr(0, static_cast<size_t>(cap));
      const std::u16string change = std::u16string(u"+0,000.00").substr(0, static_cast<size_t>(cap));
      SetField(g.slots[slot].value, value);
      SetField(g.slots[slot].change, change);
      const ItemLayout& cell = g.layout[slot];
      SIZE extent = {};
      GetTextExtentPoint32W(screen, reinterpret_cast<const wchar_t*>(value.c_str()), static_cast<int>(value.size()), &extent);
      EXPECT_LE(extent.cx, cell.valueRect.right - cell.valueRect.left) << "size " << size << ", slot " << slot;
      if (rowClass != RowClass::Rate) {
        GetTextExtentPoint32W(screen, reinterpret_cast<const wchar_t*>(change.c_str()), static_cast<int>(change.size()), &extent);
        EXPECT_LE(extent.cx, cell.changeRect.right - cell.changeRect.left) << "size " << size << ", slot " << slot;
      }
    }
    SelectObject(screen, kept);
    DeleteObject(font);

    // Painted: no number's ink reaches both edges of its cell, as a cut one does.
    Dib dib(240, g.lineCount * (size + 2) + 4);
    PaintGrid(dib.dc(), host_.window());
    for (int slot = 0; slot < kSlotCapacity; ++slot) {
      const RowClass rowClass = RowClassOf(g.sourceIndex[slot]);
      if (rowClass == RowClass::None) continue;
      for (const PixelRect* r : {&g.layout[slot].valueRect, &g.layout[slot].changeRect}) {
        if (r == &g.layout[slot].changeRect && rowClass == RowClass::Rate) continue;
        const Ink ink = InkIn(dib, *r, host_.textColour());
        ASSERT_GT(ink.count, 0) << "size " << size << ", slot " << slot;
        EXPECT_TRUE(ink.left > r->left || ink.right < r->right - 1) << "cut: size " << size << ", slot " << slot;
      }
    }
  }
  ReleaseDC(nullptr, screen);
}

}  // namespace
