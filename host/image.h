// Screen pictures: 32-bit pixels, PNG through WIC, window capture, per-pixel comparison.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Top-down rows, one 0xAARRGGBB value a pixel (BGRA bytes in memory).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// 0xFFRRGGBB for a GDI colour.
constexpr uint32_t PixelOf(COLORREF colour) {
  return 0xFF000000u | (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) |
         GetBValue(colour);
}

// The largest difference of the red, green and blue channels of two pixels.
int ChannelDistance(uint32_t a, uint32_t b);

// Writes 32bpp BGRA PNG; false with the reason on failure.
bool WritePng(const std::wstring& path, const Image& image, std::wstring* error);
// Reads any image WIC decodes, converted to 32bpp BGRA.
bool ReadPng(const std::wstring& path, Image* image, std::wstring* error);

// Copies what the window's client area shows now, its child windows included, with
// BitBlt from its DC; alpha set to 0xFF (GDI leaves it 0). The window must be
// visible and on screen. Seen under Wine 8: works under Xvfb, and with the null
// display driver too (the window surface keeps the pixels).
bool CaptureClientArea(HWND window, Image* image, std::wstring* error);
// The same for the whole window: its frame and title bar too.
bool CaptureWholeWindow(HWND window, Image* image, std::wstring* error);

struct ImageDifference {
  long count = 0;        // pixels that differ by more than the tolerance
  RECT bounds = {};      // the smallest rectangle holding them
  int largest = 0;       // the largest channel difference seen
  POINT largestAt = {};  // where it is
};

// Compares a and b (of one size) within region, clipped to the pictures.
ImageDifference CompareImages(const Image& a, const Image& b, const RECT& region, int tolerance);
