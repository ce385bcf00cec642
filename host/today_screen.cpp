// The Today screen window: plug-in items stacked in Order under a date line, on a watermark.
// Also the height poll and the answers to the items' messages.
#include "today_screen.h"

#include "owned_dialog.h"
#include "refresh_report.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr wchar_t kScreenClass[] = L"TodayHostScreen";
constexpr int kHeaderMargin = 6;                         // left and right of the date
constexpr COLORREF kHeaderRule = RGB(0x7E, 0x98, 0xBE);  // the line under the header

// Gradient ends and the lattice: every kLatticeStep pixels along both diagonals,
// kLatticeShade darker.
constexpr int kTop[3] = {0xF6, 0xF9, 0xFD};
constexpr int kBottom[3] = {0xC2, 0xD5, 0xEC};
constexpr int kLatticeStep = 16;
constexpr int kLatticeShade = 10;

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

// capacity counts the terminator and must be at least 1, since capacity - 1 would wrap round at 0.
// With a capacity of 8, a text of 10 characters keeps its first 7.
void CopyTruncated(WCHAR* field, size_t capacity, const std::wstring& text) {
  const size_t length = std::min(text.size(), capacity - 1);
  std::copy_n(text.c_str(), length, field);
  field[length] = L'\0';
}

}  // namespace

// Each channel runs linearly from kTop at y = 0 to kBottom at the last row. With height 101 and y
// = 50, red is 246 + (194 - 246) * 50 / 100 = 220, less kLatticeShade where a lattice line passes.
COLORREF WatermarkColour(int x, int y, int height) {
  // At least 1, so that a height of 1 or less does not divide by zero.
  const int span = std::max(height - 1, 1);
  int channel[3];
  for (int i = 0; i < 3; ++i) channel[i] = kTop[i] + (kBottom[i] - kTop[i]) * y / span;
  // x + y is constant along one diagonal and x - y along the other. At x = 2, y = 18 the sum
  // leaves 4 but the difference is -16, so the pixel is on a line. The added step brings the
  // negative remainders of % back into 0 to 15.
  const bool lattice =
      (x + y) % kLatticeStep == 0 || ((x - y) % kLatticeStep + kLatticeStep) % kLatticeStep == 0;
  if (lattice) {
    for (int& c : channel) c = std::max(c - kLatticeShade, 0);
  }
  return RGB(channel[0], channel[1], channel[2]);
}

// Gives one rectangle per height, in the same order, which Layout relies on to match them to
// items_ by index. A negative height counts as 0: heights 20, -5, 30 from top 24 give 24-44, 44-44
// and 44-74.
std::vector<RECT> StackItems(int width, int top, const std::vector<int>& heights) {
  std::vector<RECT> rects;
  int y = top;
  for (int height : heights) {
    const int h = std::max(height, 0);
    rects.push_back({0, y, width, y + h});
    y += h;
  }
  return rects;
}

// Returns "" when the date cannot be formatted, which includes a text that does not fit the 128
// characters with its terminator.
std::wstring LongDateText(LCID locale, const SYSTEMTIME& date) {
  wchar_t text[128] = {};
  if (!GetDateFormatW(locale, DATE_LONGDATE, &date, nullptr, text,
                      static_cast<int>(std::size(text))))
    return L"";
  return text;
}

TodayScreen::TodayScreen(SIZE size) : size_(size) {}

TodayScreen::~TodayScreen() {
  // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy takes the item windows down
  // while their DLLs are still loaded. window_ is null here if the window has already been closed,
  // because WM_NCDESTROY clears it.
  if (window_) DestroyWindow(window_);
  // Only now, with every item window gone, may their DLLs go.
  for (const auto& item : items_) FreeLibrary(item->module);
  if (watermarkDc_) {
    // A bitmap cannot be deleted while it is selected into a DC, so the DC gets its first bitmap
    // back before either goes.
    SelectObject(watermarkDc_, watermarkKept_);
    DeleteDC(watermarkDc_);
  }
  if (watermark_) DeleteObject(watermark_);
}

// Must succeed before Start, which hands window_ to the items as their parent. On false, the
// destructor releases whatever was made up to then.
bool TodayScreen::Create(bool fillDesktop) {
  // A static, so the class is registered once per process, however many screens are created.
  static const ATOM screenClass = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ProgramInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kScreenClass;
    return RegisterClassExW(&wc);
  }();
  if (!screenClass) return false;

  // The whole watermark, drawn once; items get their part of it by position.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size_.cx;
  // A negative height makes the rows run from the top down, so the loop below can fill them in
  // order with one pointer. At 32 bits a pixel the rows have no padding to skip.
  info.bmiHeader.biHeight = -size_.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  watermark_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  watermarkDc_ = CreateCompatibleDC(nullptr);
  if (!watermark_ || !watermarkDc_) return false;
  auto* pixel = static_cast<uint32_t*>(bits);
  for (int y = 0; y < size_.cy; ++y) {
    for (int x = 0; x < size_.cx; ++x) {
      // A COLORREF holds red in its lowest byte, a DIB pixel holds blue there, so the channels are
      // put in the other order: RGB(0xF6, 0xF9, 0xFD) is 0x00FDF9F6 as a COLORREF and 0x00F6F9FD
      // as a pixel.
      const COLORREF c = WatermarkColour(x, y, size_.cy);
      *pixel++ = (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    }
  }
  watermarkKept_ = SelectObject(watermarkDc_, watermark_);

  // Keeps the screen's own painting out of the item windows; without it PaintContent would draw
  // the watermark over them.
  DWORD style = WS_CLIPCHILDREN;
  RECT frame = {0, 0, size_.cx, size_.cy};
  int x = 0, y = 0;
  if (fillDesktop) {
    style |= WS_POPUP;
  } else {
    style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // size_ is the client area. The frame grows by the caption and borders, and its left and top
    // can turn negative, so the window's size is taken from the differences.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    x = y = static_cast<int>(CW_USEDEFAULT);
  }
  // The returned handle is not needed: WindowProc stores it in window_ during WM_NCCREATE, from
  // the this pointer passed here, and clears it in WM_NCDESTROY. The style lacks WS_VISIBLE, so
  // the window starts hidden.
  CreateWindowExW(0, kScreenClass, L"Today", style, x, y, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, ProgramInstance(), this);
  return window_ != nullptr;
}

// Items stack in the order of entries. One that fails to load adds its reason to the result and
// the rest still load; an entry that is not loadable is passed over without a reason.
std::vector<std::wstring> TodayScreen::Start(const std::vector<ItemEntry>& entries) {
  std::vector<std::wstring> failures;
  for (const ItemEntry& entry : entries) {
    if (!IsLoadablePlugin(entry)) continue;
    std::wstring error;
    if (!LoadItem(entry, &error)) failures.push_back(L"item '" + entry.name + L"': " + error);
  }
  // Needed before Poll, which lays out only when some item reports a change. New items have no
  // height until they answer the poll.
  Layout();
  Poll();
  SetTimer(window_, kPollTimerId, kPollPeriodMs, nullptr);
  return failures;
}

// On success the item in items_ owns the module, and the destructor or ReloadItems frees it. On
// failure the module is freed here, *error is set and items_ is unchanged.
bool TodayScreen::LoadItem(const ItemEntry& entry, std::wstring* error) {
  if (entry.dll.empty()) {
    *error = L"the entry has no DLL value";
    return false;
  }
  if (GetFileAttributesW(entry.dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = L"no such DLL: " + entry.dll;
    return false;
  }
  // With this flag Windows looks for the DLL's own dependencies in the DLL's directory rather than
  // the program's; it is meant for full paths.
  HMODULE module = LoadLibraryExW(entry.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    *error = L"cannot load " + entry.dll + L" (error " + std::to_wstring(GetLastError()) + L")";
    return false;
  }
  auto initialize = reinterpret_cast<InitializeCustomItemProc>(reinterpret_cast<void*>(
      GetProcAddress(module, MAKEINTRESOURCEA(kOrdinalInitializeCustomItem))));
  if (!initialize) {
    FreeLibrary(module);
    *error = entry.dll + L" does not export ordinal 240 (InitializeCustomItem)";
    return false;
  }
  // On the heap, so the record's address, which the item is given now and again at each poll,
  // stays the same while items_ grows.
  auto item = std::make_unique<HostedItem>();
  TODAYLISTITEM& record = item->record;
  CopyTruncated(record.szName, std::size(record.szName), entry.name);
  record.itemType = static_cast<INT32>(entry.type);
  record.dwOrder = entry.order;
  record.cyp = 0;
  record.fEnabled = TRUE;
  record.fOptions = entry.options != 0;
  CopyTruncated(record.szDLLPath, std::size(record.szDLLPath), entry.dll);
  record.hinstDLL = module;
  item->module = module;
  item->window = initialize(&record, window_);
  if (!item->window) {
    FreeLibrary(module);
    *error = L"ordinal 240 (InitializeCustomItem) returned no window";
    return false;
  }
  record.hwndCustom = item->window;
  items_.push_back(std::move(item));
  return true;
}

// A nonzero answer means that the item has updated its record, whose cyp is then its height; on 0
// the old height stands. Returns whether any item answered so.
bool TodayScreen::Poll() {
  bool changed = false;
  for (const auto& item : items_) {
    if (SendMessageW(item->window, WM_TODAYCUSTOM_QUERYREFRESHCACHE,
                     reinterpret_cast<WPARAM>(&item->record), 0)) {
      item->height = static_cast<int>(item->record.cyp);
      changed = true;
    }
  }
  if (changed) Layout();
  return changed;
}

void TodayScreen::Layout() {
  std::vector<int> heights;
  for (const auto& item : items_) heights.push_back(item->height);
  const std::vector<RECT> rects = StackItems(size_.cx, kHeaderHeight, heights);
  for (size_t i = 0; i < items_.size(); ++i) {
    const RECT& r = rects[i];
    SetWindowPos(items_[i]->window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The items draw their part of the watermark by position, so one that has moved must repaint its
  // background too, hence the children are included.
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Destroys each item's window and has the same DLL make a new one. Only items already on the
// screen are considered: an entry that is new since Start is not loaded here, and the stacking
// order stays as it was.
void TodayScreen::ReloadItems(const std::vector<ItemEntry>& entries) {
  for (auto it = items_.begin(); it != items_.end();) {
    HostedItem& item = **it;
    if (IsWindow(item.window)) DestroyWindow(item.window);
    // An item whose entry went (an uninstall deletes it) or is no longer enabled leaves
    // the screen, and its DLL with it once its window is gone.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const ItemEntry& entry) {
      // The record holds the name as LoadItem cut it, so the entry's name is cut the same way
      // first; otherwise a long name would never match and its item would be dropped.
      WCHAR name[std::size(TODAYLISTITEM{}.szName)];
      CopyTruncated(name, std::size(name), entry.name);
      return IsLoadablePlugin(entry) && lstrcmpiW(name, item.record.szName) == 0;
    });
    if (!listed) {
      FreeLibrary(item.module);
      // erase returns the next item, so this path must not advance the iterator, and the reference
      // item is invalid from here on.
      it = items_.erase(it);
      continue;
    }
    auto initialize = reinterpret_cast<InitializeCustomItemProc>(reinterpret_cast<void*>(
        GetProcAddress(item.module, MAKEINTRESOURCEA(kOrdinalInitializeCustomItem))));
    item.record.cyp = 0;
    item.height = 0;
    item.window = initialize(&item.record, window_);
    item.record.hwndCustom = item.window;
    ++it;
  }
  // Closes the gap of removed items even if no remaining item reports a change to Poll.
  Layout();
  Poll();
}

// Gives null and a reason unless the item is on the screen and its DLL has both the procedure and
// the template. OnRequest uses it just to check, RunOptions to run the dialog. Both results point
// into the DLL, so they hold only while it stays loaded.
const HostedItem* TodayScreen::OptionsItem(const std::wstring& name, DLGPROC* procedure,
                                           LPCDLGTEMPLATEW* templ, std::wstring* error) const {
  const HostedItem* item = FindItem(name);
  if (!item) {
    *error = L"no item named '" + name + L"' is on the screen";
    return nullptr;
  }
  *procedure = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(
      GetProcAddress(item->module, MAKEINTRESOURCEA(kOrdinalCustomItemOptions))));
  HRSRC resource = FindResourceW(item->module, MAKEINTRESOURCEW(500), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  HGLOBAL loaded = resource ? LoadResource(item->module, resource) : nullptr;
  *templ = static_cast<LPCDLGTEMPLATEW>(loaded ? LockResource(loaded) : nullptr);
  if (!*procedure || !*templ) {
    *error = L"item '" + name + L"' has no options dialog (ordinal 241 and dialog 500)";
    return nullptr;
  }
  return item;
}

// Returns only when the dialog is closed. The dialog's own message loop goes on dispatching to the
// screen meanwhile, so polls and requests still arrive.
bool TodayScreen::RunOptions(const std::wstring& name, std::wstring* error) {
  DLGPROC procedure = nullptr;
  LPCDLGTEMPLATEW templ = nullptr;
  const HostedItem* item = OptionsItem(name, &procedure, &templ, error);
  if (!item) return false;
  if (onOptionsShown_) SetTimer(window_, kOptionsShownTimerId, 200, nullptr);
  optionsOpen_ = true;
  DialogBoxIndirectParamW(item->module, templ, window_, procedure, 0);
  optionsOpen_ = false;
  // For a dialog that closed before OnOptionsShown saw it; otherwise the timer is already gone.
  KillTimer(window_, kOptionsShownTimerId);
  // The entries are read afresh, as they may have changed while the dialog was open. This may
  // erase the item, so item and templ must not be used after it.
  ReloadItems(ReadItemEntries());
  return true;
}

void TodayScreen::OnRequest(ScreenRequestCall* call) {
  const std::wstring& name = call->request.item;
  if (call->request.kind == RequestKind::Tap) {
    call->accepted = Tap(name, &call->report);
    if (!call->accepted) {
      call->reason = L"no item named '" + name + L"' is on the screen";
      return;
    }
    // Shows a height changed by the tap at once instead of at the next timer tick.
    Poll();
    return;
  }
  DLGPROC procedure = nullptr;
  LPCDLGTEMPLATEW templ = nullptr;
  // requestedOptions_ is filled from the acceptance of a request until its dialog has closed, so
  // this also covers a dialog that is queued but not yet open.
  if (optionsOpen_ || !requestedOptions_.empty()) {
    call->reason = L"an options dialog is open on the Today screen already";
  } else if (menuOpen_) {
    call->reason = L"the Settings menu is open on the Today screen";
  } else if (OptionsItem(name, &procedure, &templ, &call->reason)) {
    // Run from the message loop, after the answer has gone: the dialog is modal.
    requestedOptions_ = name;
    call->accepted = PostMessageW(window_, kRunRequestedOptionsMessage, 0, 0) != FALSE;
    if (!call->accepted) {
      // Left filled, the name would make every later options request be refused.
      requestedOptions_.clear();
      call->reason = L"the Today screen cannot queue the dialog";
    }
  }
}

// Polled by a timer until the dialog is on screen (under X11 it shows a little later).
void TodayScreen::OnOptionsShown() {
  // The dialog is this thread's visible dialog-class window that the screen owns (under
  // X11 the screen also owns an IME window).
  const HWND dialog = FindShownDialog(GetCurrentThreadId(), window_);
  if (!dialog) return;
  // Stopped before the callback, so that it is called once per dialog. Until the dialog is found,
  // the timer keeps running and looks again.
  KillTimer(window_, kOptionsShownTimerId);
  if (onOptionsShown_) onOptionsShown_(dialog);
}

// The soft key opens a menu of the items that have options; the chosen one's dialog runs.
void TodayScreen::OnSoftKey(POINT at) {
  HMENU menu = CreatePopupMenu();
  // Identifiers start at 1 because TrackPopupMenu returns 0 when nothing is chosen; identifier n
  // stands for items_[n - 1].
  UINT id = 1;
  for (const auto& item : items_) {
    AppendMenuW(menu, MF_STRING | (item->record.fOptions ? 0 : MF_GRAYED), id++, item->record.szName);
  }
  if (items_.empty()) AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"(no items)");
  ClientToScreen(window_, &at);
  // The menu runs its own message loop, in which requests still arrive; the flag makes OnRequest
  // refuse options dialogs until it closes.
  menuOpen_ = true;
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_NONOTIFY,
                                                       at.x, at.y, 0, window_, nullptr));
  menuOpen_ = false;
  DestroyMenu(menu);
  if (chosen == 0 || chosen > items_.size()) return;
  std::wstring error;
  // The name is converted to a temporary string that lives until RunOptions returns, so it
  // survives even if the reload erases the record it came from.
  RunOptions(items_[chosen - 1]->record.szName, &error);
}

// The comparison is exact, including case, against the name as cut to fit the record. The pointer
// holds until ReloadItems drops the item.
const HostedItem* TodayScreen::FindItem(const std::wstring& name) const {
  for (const auto& item : items_) {
    if (name == item->record.szName) return item.get();
  }
  return nullptr;
}

// False only when no item has the name. SendMessage returns after the item has handled each click
// message, so the report asked for afterwards comes after the tap's own handling.
bool TodayScreen::Tap(const std::wstring& name, std::wstring* report) {
  const HostedItem* item = FindItem(name);
  if (!item) return false;
  RECT client;
  GetClientRect(item->window, &client);
  const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
  SendMessageW(item->window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  SendMessageW(item->window, WM_LBUTTONUP, 0, centre);
  if (report) {
    // An item that knows the message answers (renewed, tried), and fills in the detail
    // if it knows that too; any other returns 0.
    static const UINT message = RegisterWindowMessageW(kRefreshReportMessageName);
    TODAYREFRESHREPORT detail = {};
    detail.cbSize = sizeof detail;
    const LRESULT answer = message ? SendMessageW(item->window, message, 0, reinterpret_cast<LPARAM>(&detail)) : 0;
    // An answer of 0x000A0003 means 3 renewed of 10 tried. An answer of 0, or one with more
    // renewed than tried, leaves the report empty.
    const unsigned renewed = LOWORD(answer), tried = HIWORD(answer);
    report->clear();
    if (tried > 0 && renewed <= tried) *report = name + L": " + RefreshReportText(renewed, tried, detail);
  }
  return true;
}

// The watermark goes first and covers the whole client area, which is why WM_ERASEBKGND can be
// answered without erasing.
void TodayScreen::PaintContent(HDC dc) const {
  BitBlt(dc, 0, 0, size_.cx, size_.cy, watermarkDc_, 0, 0, SRCCOPY);
  PaintHeader(dc);
  PaintSoftKey(dc);
}

// The bottom bar: "Settings" at its right, as the device's soft key.
void TodayScreen::PaintSoftKey(HDC dc) const {
  HBRUSH bar = CreateSolidBrush(kHeaderRule);
  const RECT barRect = {0, size_.cy - kSoftKeyHeight, size_.cx, size_.cy};
  FillRect(dc, &barRect, bar);
  DeleteObject(bar);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
  HGDIOBJ keptFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT key = {kHeaderMargin, barRect.top, size_.cx - kHeaderMargin, barRect.bottom};
  DrawTextW(dc, L"Settings", -1, &key, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, keptFont);
}

void TodayScreen::PaintHeader(HDC dc) const {
  LOGFONTW font = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  font.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&font);
  HGDIOBJ keptFont = SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kThemeTextColour);
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::wstring date = LongDateText(LOCALE_USER_DEFAULT, now);
  // OnTimer compares the current date's text with this to tell when the header is out of date.
  shownDate_ = date;
  // Ends one pixel above the header's bottom, leaving that row for the rule drawn below.
  RECT line = {kHeaderMargin, 0, size_.cx - kHeaderMargin, kHeaderHeight - 1};
  DrawTextW(dc, date.c_str(), -1, &line,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, keptFont);
  DeleteObject(bold);

  HBRUSH rule = CreateSolidBrush(kHeaderRule);
  const RECT ruleRect = {0, kHeaderHeight - 1, size_.cx, kHeaderHeight};
  FillRect(dc, &ruleRect, rule);
  DeleteObject(rule);
}

LRESULT TodayScreen::OnGetColor(WPARAM which) const {
  return which == TODAYCOLOR_TEXT ? static_cast<LRESULT>(kThemeTextColour) : 0;
}

LRESULT TodayScreen::OnDrawWatermark(const TODAYDRAWWATERMARKINFO* info) const {
  if (!info || !info->hdc) return FALSE;
  // The part of the screen's watermark under info->rc of the item, so that the
  // item's background joins the screen's without a seam.
  RECT onScreen = info->rc;
  // Maps both corners to screen-window coordinates: for an item at y = 60, an rc.top of 5 copies
  // from watermark row 65. Without a window, rc is taken as being in those coordinates already.
  if (info->hwnd) MapWindowPoints(info->hwnd, window_, reinterpret_cast<POINT*>(&onScreen), 2);
  return BitBlt(info->hdc, info->rc.left, info->rc.top, info->rc.right - info->rc.left,
                info->rc.bottom - info->rc.top, watermarkDc_, onScreen.left, onScreen.top, SRCCOPY);
}

void TodayScreen::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  PaintContent(dc);
  EndPaint(window_, &ps);
}

void TodayScreen::OnTimer() {
  Poll();
  // Past midnight the header shows the new date.
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (LongDateText(LOCALE_USER_DEFAULT, now) != shownDate_) {
    const RECT header = {0, 0, size_.cx, kHeaderHeight};
    InvalidateRect(window_, &header, FALSE);
  }
}

// The item windows go here, but items_ and the DLLs stay until the destructor, since WM_DESTROY
// arrives while the screen object is still in use.
void TodayScreen::OnDestroy() {
  KillTimer(window_, kPollTimerId);
  for (const auto& item : items_) {
    if (IsWindow(item->window)) DestroyWindow(item->window);
  }
  if (quitOnDestroy_) PostQuitMessage(0);
}

LRESULT CALLBACK TodayScreen::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before WM_NCCREATE and after WM_NCDESTROY. Messages that Windows sends outside that span,
  // such as WM_GETMINMAXINFO, must go to the default branch, which does not touch screen.
  auto* screen = reinterpret_cast<TodayScreen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      screen = static_cast<TodayScreen*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      screen->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(screen));
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_ERASEBKGND:  // WM_PAINT covers the whole client area
      return 1;
    case WM_PAINT:
      screen->OnPaint();
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimerId) screen->OnTimer();
      if (wParam == kOptionsShownTimerId) screen->OnOptionsShown();
      return 0;
    case WM_LBUTTONUP: {
      // The casts to short keep the sign, as mouse coordinates can be negative.
      const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (at.y >= screen->size_.cy - kSoftKeyHeight) screen->OnSoftKey(at);
      return 0;
    }
    case WM_DESTROY:
      screen->OnDestroy();
      return 0;
    case WM_NCDESTROY:
      // Keeps the destructor from destroying the window a second time.
      screen->window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    case kScreenRequestMessage:
      screen->OnRequest(reinterpret_cast<ScreenRequestCall*>(lParam));
      return 0;
    case kRunRequestedOptionsMessage: {
      const std::wstring name = screen->requestedOptions_;
      std::wstring error;
      screen->RunOptions(name, &error);
      // Cleared only after the dialog has closed, so that OnRequest refuses a second one until
      // then.
      screen->requestedOptions_.clear();
      return 0;
    }
    case TODAYM_GETCOLOR:
      return screen->OnGetColor(wParam);
    case TODAYM_DRAWWATERMARK:
      return screen->OnDrawWatermark(reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
