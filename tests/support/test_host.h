// Test support: a stand-in for the Today host's screen window, the parent of the item
// window, that answers the host messages and records what the item asked of it.
#pragma once

#include <windows.h>

#include <vector>

#include "today/today_host.h"

struct HostRecord {
  UINT message;
  WPARAM wParam;
  TODAYDRAWWATERMARKINFO watermark;  // for TODAYM_DRAWWATERMARK
};

class TestHostWindow {
 public:
  explicit TestHostWindow(COLORREF textColour = RGB(20, 40, 160));
  ~TestHostWindow();
  HWND window() const { return window_; }
  COLORREF textColour() const { return textColour_; }
  const std::vector<HostRecord>& records() const { return records_; }
  void ClearRecords() { records_.clear(); }
  int Count(UINT message) const;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  COLORREF textColour_;
  std::vector<HostRecord> records_;
};

// Registers the item window class from this test executable's own copy of the plug-in
// (its string table linked in), as the DLL's entry routine does on attach.
void AttachPluginToThisModule();
