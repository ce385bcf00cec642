// The Today screen window: plug-in items stacked in Order under a date line, on a watermark.
// Also the height poll and the answers to the items' messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "item_registry.h"
#include "screen_instance.h"
#include "today/today_host.h"

constexpr UINT kPollPeriodMs = 2000;  // as the device shell polls
constexpr UINT_PTR kPollTimerId = 1;
constexpr int kHeaderHeight = 24;  // the date line, its rule included
constexpr int kSoftKeyHeight = 18;  // the bottom bar with the "Settings" soft key
constexpr UINT_PTR kOptionsShownTimerId = 2;
// Posted to the screen to run the options dialog that a request asked for.
constexpr UINT kRunRequestedOptionsMessage = WM_APP + 2;
// The theme's text colour: dark blue-black, reads well on the pale watermark.
constexpr COLORREF kThemeTextColour = RGB(0x14, 0x24, 0x3C);

// The watermark's colour at (x, y) of a screen this high: a soft vertical gradient
// from pale to light blue with a faint diagonal lattice.
COLORREF WatermarkColour(int x, int y, int height);

// The rectangles of items of these heights, in this order, full width, stacked
// downwards from top.
std::vector<RECT> StackItems(int width, int top, const std::vector<int>& heights);

// The date as the header shows it: the locale's long date format.
std::wstring LongDateText(LCID locale, const SYSTEMTIME& date);

// One loaded item: the host's record of it (its address goes with every height
// query), its DLL and its window.
struct HostedItem {
  TODAYLISTITEM record = {};
  HMODULE module = nullptr;
  HWND window = nullptr;
  int height = 0;  // as the item last reported it
};

class TodayScreen {
 public:
  explicit TodayScreen(SIZE size);
  ~TodayScreen();
  TodayScreen(const TodayScreen&) = delete;
  TodayScreen& operator=(const TodayScreen&) = delete;

  // Creates the screen window, hidden: with fillDesktop a frameless popup at the top
  // left (the desktop is the screen), else a framed window whose client area is it.
  bool Create(bool fillDesktop);
  HWND window() const { return window_; }
  SIZE size() const { return size_; }

  // Loads the enabled plug-in entries (entries in Order), creates their windows,
  // polls them once, lays them out and starts the poll timer. Returns one message
  // per entry that failed ("item 'NAME': reason"); the others still load.
  std::vector<std::wstring> Start(const std::vector<ItemEntry>& entries);

  // Sends the height query to every item and takes the height of each that answers
  // nonzero; lays the items out again and repaints if any did. Returns whether any did.
  bool Poll();

  const std::vector<std::unique_ptr<HostedItem>>& items() const { return items_; }
  const HostedItem* FindItem(const std::wstring& name) const;

  // A stylus tap at the centre of the named item's window: button down and up, sent,
  // so the item has handled both on return. False when no such item is loaded. With
  // report, what the item says of its refresh, when it answers the report message:
  // "NAME: 3 of 10 renewed: 7 could not connect (no such host)" (RefreshReportText);
  // empty otherwise.
  bool Tap(const std::wstring& name, std::wstring* report = nullptr);

  // Runs the named item's options dialog as the device's Settings, Today, Items,
  // Options does: template 500 of the item's DLL with its ordinal 241 as the dialog
  // procedure and the screen as the owner; then reloads the items from the entries in
  // the registry, as the Today screen does after its settings change. False, with a
  // reason, when the item is not on the screen or has no options dialog.
  bool RunOptions(const std::wstring& name, std::wstring* error);

  // A later run's request (kScreenRequestMessage): a tap is made at once; the options
  // dialog, when the item has one and no dialog or menu is open, is opened once the
  // answer is on its way. Fills in call's answer.
  void OnRequest(ScreenRequestCall* call);

  // Called with the options dialog once it is on screen (for a snapshot of it).
  void SetOnOptionsShown(std::function<void(HWND dialog)> shown) { onOptionsShown_ = std::move(shown); }

  // Destroys every item window and creates it anew through ordinal 240 with the same
  // record, then polls and lays out: each item reports its height again. An item that
  // entries no longer hold enabled (by name, without case) is not created again: it
  // leaves the screen and its DLL is freed.
  void ReloadItems(const std::vector<ItemEntry>& entries);

  // Destroys the screen window on close and then ends the message loop.
  void SetQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }

  // The screen's own drawing: the watermark over the whole client area and the header.
  void PaintContent(HDC dc) const;

  // The answers to the items' TODAYM_GETCOLOR and TODAYM_DRAWWATERMARK.
  LRESULT OnGetColor(WPARAM which) const;
  LRESULT OnDrawWatermark(const TODAYDRAWWATERMARKINFO* info) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnDestroy();
  bool LoadItem(const ItemEntry& entry, std::wstring* error);
  void Layout();
  void PaintHeader(HDC dc) const;
  void PaintSoftKey(HDC dc) const;
  void OnTimer();
  void OnOptionsShown();
  void OnSoftKey(POINT at);
  // The item's options dialog: its procedure and template; null with a reason if none.
  const HostedItem* OptionsItem(const std::wstring& name, DLGPROC* procedure,
                                LPCDLGTEMPLATEW* templ, std::wstring* error) const;

  SIZE size_;
  HWND window_ = nullptr;
  HDC watermarkDc_ = nullptr;  // holds the watermark of the whole screen
  HBITMAP watermark_ = nullptr;
  HGDIOBJ watermarkKept_ = nullptr;
  std::vector<std::unique_ptr<HostedItem>> items_;  // in Order; records stay put
  bool quitOnDestroy_ = false;
  std::function<void(HWND dialog)> onOptionsShown_;
  bool optionsOpen_ = false;      // an options dialog runs
  bool menuOpen_ = false;         // the soft key's menu is up
  std::wstring requestedOptions_;  // the item whose options a request asked for
  mutable std::wstring shownDate_;  // the date the header shows
};
