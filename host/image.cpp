// Screen pictures: 32-bit pixels, PNG through WIC, window capture, per-pixel comparison.
#include "image.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Owns one COM interface pointer.
template <typename T>
class Com {
 public:
  Com() = default;
  // Runs on every return path, so the functions below can leave at any failed step without
  // releasing by hand.
  ~Com() {
    if (p_) p_->Release();
  }
  // A copy would release the same reference twice.
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // For a COM call that stores a new pointer here. Whatever was held is not released first, so
  // pass it only while the holder is empty.
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

// COM's three functions, from ole32 loaded at the first picture read or written: the
// screen's start, which writes none, does without loading it (under Wine it takes a
// good part of the start).
struct Ole32 {
  // Must stay the first member: members are initialised in order of declaration, and the lookups
  // below use module.
  HMODULE module = LoadLibraryW(L"ole32.dll");
  template <typename F>
  F Find(const char* name) const {
    // Null when the library or the function is missing, so callers test each pointer before using
    // it.
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
  }
  decltype(&CoInitializeEx) initialize = Find<decltype(&CoInitializeEx)>("CoInitializeEx");
  decltype(&CoUninitialize) uninitialize = Find<decltype(&CoUninitialize)>("CoUninitialize");
  decltype(&CoCreateInstance) createInstance = Find<decltype(&CoCreateInstance)>("CoCreateInstance");
};

const Ole32& Ole() {
  // A local static is built on the first call, which is what delays the loading, and only once
  // even if threads race to it.
  static const Ole32 ole;
  return ole;
}

// COM for the calling thread, for the life of one PNG read or write.
class ComScope {
 public:
  // A missing ole32 becomes an ordinary failure code, so the destructor needs to look only at
  // result_.
  ComScope()
      : result_(Ole().initialize ? Ole().initialize(nullptr, COINIT_APARTMENTTHREADED)
                                 : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) {}
  ~ComScope() {
    // S_FALSE, for a thread that had COM already, counts as success and needs its own
    // CoUninitialize. A failed call, such as for a thread in another apartment mode, must not be
    // balanced.
    if (SUCCEEDED(result_)) Ole().uninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

std::wstring Failure(const wchar_t* step, HRESULT hr) {
  wchar_t code[16];
  // The text takes 11 characters with its terminator, for instance 0x8007007E for a missing
  // module.
  wsprintfW(code, L"0x%08lX", static_cast<unsigned long>(hr));
  return std::wstring(step) + L" failed (" + code + L")";
}

// Needs a live ComScope in the caller. The callers do not test that scope, so a thread left
// without COM shows up as a failure here.
bool CreateFactory(Com<IWICImagingFactory>* factory, std::wstring* error) {
  const HRESULT hr =
      Ole().createInstance
          ? Ole().createInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(factory->out()))
          : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  if (FAILED(hr)) *error = Failure(L"creating the WIC imaging factory", hr);
  return SUCCEEDED(hr);
}

}  // namespace

// The largest difference in one of the three low bytes; the top byte, alpha, is ignored.
// 0xFF102030 against 0x00132030 gives 3.
int ChannelDistance(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d =
        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    largest = std::max(largest, d);
  }
  return largest;
}

bool WritePng(const std::wstring& path, const Image& image, std::wstring* error) {
  // Declared before the interface holders so that it is destroyed after them: they must be
  // released before COM is uninitialised.
  ComScope com;
  Com<IWICImagingFactory> factory;
  if (!CreateFactory(&factory, error)) return false;
  Com<IWICStream> stream;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> properties;
  // From here each step runs only if the one before succeeded, so hr keeps the first failure for
  // the message.
  HRESULT hr = factory->CreateStream(stream.out());
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  if (FAILED(hr)) {
    *error = Failure((L"opening " + path + L" for writing").c_str(), hr);
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const UINT stride = static_cast<UINT>(image.width) * 4;
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.out(), properties.out());
  if (SUCCEEDED(hr)) hr = frame->Initialize(properties.get());
  if (SUCCEEDED(hr))
    hr = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // SetPixelFormat writes back the format the encoder will really take. With another one, the
  // pixels passed below would be misread.
  if (SUCCEEDED(hr) && format != GUID_WICPixelFormat32bppBGRA)
    hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (SUCCEEDED(hr)) {
    // WritePixels takes a non-const pointer but only reads from it, hence the cast.
    hr = frame->WritePixels(static_cast<UINT>(image.height), stride,
                            stride * static_cast<UINT>(image.height),
                            reinterpret_cast<BYTE*>(const_cast<uint32_t*>(image.pixels.data())));
  }
  // The frame has to be committed before the encoder, and the PNG is complete only after both.
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) *error = Failure((L"encoding " + path + L" as PNG").c_str(), hr);
  return SUCCEEDED(hr);
}

bool ReadPng(const std::wstring& path, Image* image, std::wstring* error) {
  ComScope com;
  Com<IWICImagingFactory> factory;
  if (!CreateFactory(&factory, error)) return false;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  HRESULT hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.out());
  if (FAILED(hr)) {
    *error = Failure((L"opening " + path).c_str(), hr);
    return false;
  }
  UINT width = 0, height = 0;
  hr = decoder->GetFrame(0, frame.out());
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.out());
  // Converts whatever format the file has to the 32-bit layout that WritePng writes and the
  // captures use, so pixels can be compared directly.
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                               nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
  // Decoded apart from *image, which a failure therefore leaves unchanged.
  Image decoded;
  if (SUCCEEDED(hr)) {
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.pixels.resize(size_t{width} * height);
    hr = converter->CopyPixels(nullptr, width * 4, width * height * 4,
                               reinterpret_cast<BYTE*>(decoded.pixels.data()));
  }
  if (FAILED(hr)) {
    *error = Failure((L"decoding " + path).c_str(), hr);
    return false;
  }
  *image = std::move(decoded);
  return true;
}

namespace {

// Copies width x height pixels from source's origin; releases source.
bool CaptureFromDc(HWND window, HDC source, int width, int height, Image* image,
                   std::wstring* error) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A DIB section lets the pixels be read straight from memory through bits. The bitmap owns that
  // memory, so they are copied out before DeleteObject.
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(source);
  bool copied = false;
  if (bitmap && memory) {
    HGDIOBJ kept = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
    // GDI may batch its drawing; the blit has to be finished before bits is read directly.
    GdiFlush();
    // A bitmap cannot be deleted while it is selected into a DC, so the former one goes back
    // first.
    SelectObject(memory, kept);
  }
  if (copied) {
    const auto* pixels = static_cast<const uint32_t*>(bits);
    image->width = width;
    image->height = height;
    image->pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    // Screen pixels carry no meaningful alpha, and a zero there would make the PNG transparent, so
    // each is made opaque.
    for (uint32_t& pixel : image->pixels) pixel |= 0xFF000000u;
  } else {
    *error = L"BitBlt from the window failed (error " + std::to_wstring(GetLastError()) + L")";
  }
  if (memory) DeleteDC(memory);
  if (bitmap) DeleteObject(bitmap);
  ReleaseDC(window, source);
  return copied;
}

}  // namespace

bool CaptureClientArea(HWND window, Image* image, std::wstring* error) {
  RECT client;
  GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  if (client.right <= 0 || client.bottom <= 0) {
    *error = L"the window has no client area to capture";
    return false;
  }
  // A cache DC without DCX_CLIPCHILDREN: the item windows are part of the picture.
  return CaptureFromDc(window, GetDCEx(window, nullptr, DCX_CACHE), client.right, client.bottom,
                       image, error);
}

bool CaptureWholeWindow(HWND window, Image* image, std::wstring* error) {
  RECT r;
  GetWindowRect(window, &r);
  if (r.right <= r.left || r.bottom <= r.top) {
    *error = L"the window has no area to capture";
    return false;
  }
  // DCX_WINDOW puts the origin at the corner of the frame, not of the client area, so copying from
  // 0,0 includes title bar and borders.
  return CaptureFromDc(window, GetDCEx(window, nullptr, DCX_CACHE | DCX_WINDOW), r.right - r.left,
                       r.bottom - r.top, image, error);
}

ImageDifference CompareImages(const Image& a, const Image& b, const RECT& region, int tolerance) {
  ImageDifference difference;
  // The region is cut to what both images cover, so a difference in their sizes is not counted
  // here. If nothing remains, the loops do not run and the count stays as it started.
  const int left = std::max<int>(0, region.left), top = std::max<int>(0, region.top);
  const int right = std::min<int>({static_cast<int>(region.right), a.width, b.width});
  const int bottom = std::min<int>({static_cast<int>(region.bottom), a.height, b.height});
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const int d = ChannelDistance(a.At(x, y), b.At(x, y));
      // Tracked before the tolerance test, so largest also reports differences that are tolerated.
      // Among equals the first in row order keeps its place.
      if (d > difference.largest) {
        difference.largest = d;
        difference.largestAt = {x, y};
      }
      if (d <= tolerance) continue;
      if (difference.count++ == 0) {
        // Right and bottom are exclusive, as usual for a RECT: a first pixel at 5,7 gives {5, 7,
        // 6, 8}.
        difference.bounds = {x, y, x + 1, y + 1};
      } else {
        // Rows are scanned downwards, so top is settled by the first pixel and bottom just follows
        // the current row, while left and right can still grow. After 5,7 a pixel at 2,9 gives {2,
        // 7, 6, 10}.
        difference.bounds.left = std::min<LONG>(difference.bounds.left, x);
        difference.bounds.right = std::max<LONG>(difference.bounds.right, x + 1);
        difference.bounds.bottom = y + 1;
      }
    }
  }
  return difference;
}
