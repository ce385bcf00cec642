// The event that the start-up figure of today_bench waits on: set by the program under
// test once its first paint is done (bare_window.exe, and first_paint_probe.dll inside
// todayhost.exe). The bench creates it; outside the bench there is none.
#pragma once

constexpr wchar_t kFirstPaintEvent[] = L"TickerletBenchFirstPaint";
