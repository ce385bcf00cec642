// Test support: a 32-bit top-down DIB section selected into a memory DC, for reading
// what GDI drew.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

// Gives a test two views of the same pixels: it draws through dc() and reads the result back with
// At(). The object owns the DC and the bitmap for its whole life, which is why it cannot be
// copied.
class Dib {
 public:
  Dib(int width, int height, uint32_t fill = 0xFFFFFF) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height puts row 0 at the top, which At() relies on when it indexes y * width_ +
    // x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    kept_ = SelectObject(dc_, bitmap_);
    std::fill(bits_, bits_ + width * height, fill);
  }
  ~Dib() {
    // A bitmap cannot be deleted while a DC holds it, so the old one goes back first.
    SelectObject(dc_, kept_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  HDC dc() const { return dc_; }
  // 0x00RRGGBB: GDI leaves the top byte alone.
  uint32_t At(int x, int y) const {
    // GDI may batch drawing calls, so they are flushed before the memory is read directly.
    GdiFlush();
    return bits_[y * width_ + x] & 0xFFFFFF;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ kept_ = nullptr;
};
