// Figures of the Today item under Wine, each beside a baseline measured in the same run:
//   paint: PaintItems of ten slots (30 texts) in an item window, beside the 30 bare
//          DrawTextW calls of the same texts with the same font, in the same window's
//          DC and the same rectangles; and what PaintItems spends apart from the texts.
//   start: the host's start to its first painted item, beside a bare Win32 window
//          program's start to its first paint; both set an event when that paint is done
//          (the host through first_paint_probe.dll, registered as its item). Also the
//          peak working set of each at that moment.
//
//   today_bench.exe paint [CALLS]
//   today_bench.exe start HOST.exe BARE.exe [RUNS]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "first_paint.h"
#include "model/catalogue.h"
#include "model/text.h"
#include "today/layout.h"
#include "today/paint.h"
#include "today/today_host.h"

namespace {

// ---- paint ----------------------------------------------------------------------------

constexpr COLORREF kTextColour = RGB(0x14, 0x24, 0x3C);

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TODAYM_GETCOLOR) return kTextColour;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateBenchWindow(const wchar_t* className, WNDPROC proc, DWORD style, int y, int height,
                       HWND parent) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, L"", style | WS_VISIBLE, 0, y, 240, height, parent, nullptr,
                         wc.hInstance, nullptr);
}

// One text as PaintGrid draws it.
struct Cell {
  const char16_t* text;
  RECT rect;
};

int Paint(int calls) {
  // Ten slots of rows that show all three texts: the stock rows and seven index rows.
  const int rows[kSlotCapacity] = {1, 2, 3, 4, 5, 10, 12, 13, 16, 17};
  for (int slot = 0; slot < kSlotCapacity; ++slot) {
    g.sourceIndex[slot] = rows[slot];
    CopyText(g.slots[slot].title, kShortTextCapacity, u"Name");
    CopyText(g.slots[slot].value, kShortTextCapacity, u"12,345.67");
    CopyText(g.slots[slot].change, kShortTextCapacity, u"-84.42");
  }
  g.settings.fontSizeIndex = 4;
  g.screenWidth = 240;
  ComputeLayout();
  std::vector<Cell> cells;
  for (int slot = 0; slot < kSlotCapacity; ++slot) {
    const int32_t row = g.sourceIndex[slot];
    const ItemSlot& item = g.slots[slot];
    const ItemLayout& l = g.layout[slot];
    const char16_t* title = RowClassOf(row) == RowClass::Stock ? item.title : CatalogueRow(row).title;
    for (const auto& [text, r] : {std::pair{title, l.titleRect}, std::pair{item.value, l.valueRect},
                                  std::pair{item.change, l.changeRect}})
      cells.push_back({text, {r.left, r.top, r.right, r.bottom}});
  }

  HWND host = CreateBenchWindow(L"BenchHost", HostProc, WS_POPUP, 0, 320, nullptr);
  HWND item = CreateBenchWindow(L"BenchItem", DefWindowProcW, WS_CHILD, 24,
                                (FontSizePixels() + 2) * g.lineCount, host);
  UpdateWindow(host);
  HDC itemDc = GetDC(item);
  HFONT font = CreateItemFont(itemDc);  // the baseline's font, made once

  // The 30 texts alone, in the DC that BeginPaint gives, as PaintGrid leaves it set up.
  auto bare = [&] {
    InvalidateRect(item, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(item, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    HGDIOBJ kept = SelectObject(dc, font);
    const double t0 = Now();
    for (Cell& c : cells) DrawTextW(dc, Wide(c.text), -1, &c.rect, DT_CENTER);
    const double t = Now() - t0;
    SelectObject(dc, kept);
    EndPaint(item, &ps);
    return t;
  };
  auto paintItems = [&] {
    InvalidateRect(item, nullptr, FALSE);
    const double t0 = Now();
    PaintItems(item);
    return Now() - t0;
  };
  // The same with BeginPaint and EndPaint timed too: a bare WM_PAINT of the 30 texts.
  auto barePaint = [&] {
    InvalidateRect(item, nullptr, FALSE);
    const double t0 = Now();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(item, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    HGDIOBJ kept = SelectObject(dc, font);
    for (Cell& c : cells) DrawTextW(dc, Wide(c.text), -1, &c.rect, DT_CENTER);
    SelectObject(dc, kept);
    EndPaint(item, &ps);
    return Now() - t0;
  };
  // The parts of PaintItems besides the texts: BeginPaint and EndPaint alone, PaintGrid
  // within them, and the item font's making, selection and deletion alone.
  auto emptyPaint = [&] {
    InvalidateRect(item, nullptr, FALSE);
    const double t0 = Now();
    PAINTSTRUCT ps;
    BeginPaint(item, &ps);
    EndPaint(item, &ps);
    return Now() - t0;
  };
  auto paintGrid = [&] {
    InvalidateRect(item, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(item, &ps);
    const double t0 = Now();
    PaintGrid(dc, host);
    const double t = Now() - t0;
    EndPaint(item, &ps);
    return t;
  };
  auto itemFont = [&] {
    const double t0 = Now();
    HFONT made = CreateItemFont(itemDc);
    HGDIOBJ kept = SelectObject(itemDc, made);
    SelectObject(itemDc, kept);
    DeleteObject(made);
    return Now() - t0;
  };

  for (int i = 0; i < 50; ++i) bare(), barePaint(), paintItems(), emptyPaint(), paintGrid(), itemFont();
  std::vector<double> a, b, bp, e, c, d;
  for (int i = 0; i < calls; ++i) {  // interleaved, so that the machine's noise hits each alike
    a.push_back(paintItems());
    b.push_back(bare());
    bp.push_back(barePaint());
    e.push_back(emptyPaint());
    c.push_back(paintGrid());
    d.push_back(itemFont());
  }
  auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("%-48s median %7.1f us, min %7.1f us\n", what, Median(v) * 1e6,
                *std::min_element(v.begin(), v.end()) * 1e6);
  };
  line("PaintItems, ten slots (30 texts):", a);
  line("30 bare DrawTextW, same font, DC and rects:", b);
  line("the same in BeginPaint/EndPaint (bare WM_PAINT):", bp);
  std::printf("paint ratio %.2f to the 30 DrawTextW, %.2f to the bare WM_PAINT, over %d calls each\n",
              Median(a) / Median(b), Median(a) / Median(bp), calls);
  line("  BeginPaint and EndPaint alone:", e);
  line("  PaintGrid within BeginPaint/EndPaint:", c);
  line("  item font made, selected and deleted:", d);
  DeleteObject(font);
  ReleaseDC(item, itemDc);
  DestroyWindow(host);
  return 0;
}

// ---- start ----------------------------------------------------------------------------

struct RunFigures {
  double seconds;         // from CreateProcessW to the first-paint event
  SIZE_T peakWorkingSet;  // at that moment
};

BOOL CALLBACK CloseWindowsOf(HWND window, LPARAM processId) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(processId) && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Starts commandLine, waits for its first paint, then closes its windows and waits for it
// to end. Fails when it ends, or takes 30 s, before it paints, or when it does not end.
bool RunOnce(HANDLE firstPaint, const std::wstring& commandLine, RunFigures* figures) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ResetEvent(firstPaint);
  const double t0 = Now();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  HANDLE waits[2] = {firstPaint, pi.hProcess};
  const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 30000);
  figures->seconds = Now() - t0;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters);
  figures->peakWorkingSet = std::max(counters.PeakWorkingSetSize, counters.WorkingSetSize);
  EnumWindows(CloseWindowsOf, static_cast<LPARAM>(pi.dwProcessId));
  bool ended = WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (woken != WAIT_OBJECT_0) std::fprintf(stderr, "today_bench: no first paint from %ls\n", commandLine.c_str());
  return woken == WAIT_OBJECT_0 && ended && code == 0;
}

int Start(const wchar_t* host, const wchar_t* bare, int runs) {
  HANDLE firstPaint = CreateEventW(nullptr, TRUE, FALSE, kFirstPaintEvent);
  const std::wstring hostLine = L"\"" + std::wstring(host) + L"\"";
  const std::wstring bareLine = L"\"" + std::wstring(bare) + L"\"";
  std::vector<double> hostTimes, bareTimes;
  SIZE_T hostPeak = 0, barePeak = 0;
  for (int i = 0; i < runs + 1; ++i) {
    RunFigures h{}, b{};
    if (!RunOnce(firstPaint, hostLine, &h) || !RunOnce(firstPaint, bareLine, &b)) {
      std::fprintf(stderr, "today_bench: a run failed\n");
      return 1;
    }
    if (i == 0) continue;  // warm-up
    hostTimes.push_back(h.seconds);
    bareTimes.push_back(b.seconds);
    hostPeak = std::max(hostPeak, h.peakWorkingSet);
    barePeak = std::max(barePeak, b.peakWorkingSet);
  }
  CloseHandle(firstPaint);
  std::printf("host, start to first painted item:       median %6.1f ms, min %6.1f ms\n", Median(hostTimes) * 1e3,
              *std::min_element(hostTimes.begin(), hostTimes.end()) * 1e3);
  std::printf("bare window program, start to first paint: median %6.1f ms, min %6.1f ms\n", Median(bareTimes) * 1e3,
              *std::min_element(bareTimes.begin(), bareTimes.end()) * 1e3);
  std::printf("start ratio %.2f over %d runs each\n", Median(hostTimes) / Median(bareTimes), runs);
  std::printf("peak working set at the first paint: host with the plug-in %.1f MiB, bare program %.1f MiB\n",
              static_cast<double>(hostPeak) / 1048576.0, static_cast<double>(barePeak) / 1048576.0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"paint") return Paint(argc > 2 ? _wtoi(argv[2]) : 2000);
  if (mode == L"start" && argc >= 4) return Start(argv[2], argv[3], argc > 4 ? _wtoi(argv[4]) : 10);
  std::fprintf(stderr, "usage: today_bench paint [CALLS] | start HOST.exe BARE.exe [RUNS]\n");
  return 2;
}
