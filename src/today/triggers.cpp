// The tap, the timer and the repaint that follows a refresh.
#include "today/triggers.h"

#include "model/state.h"
#include "retrieval/refresh.h"
#include "settings/registry.h"
#include "today/tick_rule.h"

namespace {

constexpr UINT_PTR kDownloadTimerId = 1;
constexpr UINT kDownloadTimerPeriodMs = 60000;

// The local hour, or the hook's.
int LocalHour() {
  if (g.localHourHook) return g.localHourHook();
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wHour;
}

// Background and texts are drawn before this returns.
void Repaint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

}  // namespace

void RefreshAll() {
  for (int slot = 0; slot < g.slotCount; ++slot) RefreshItem(slot);
}

void TapRefresh(HWND window) {
  RefreshAll();
  SaveQuoteCache();
  Repaint(window);
}

void StartDownloadTimer(HWND window) {
  SetTimer(window, kDownloadTimerId, kDownloadTimerPeriodMs, nullptr);
  g.minuteCount = 0;
  g.inWindow = false;
}

void DownloadTimerTick(HWND window) {
  // The hour matters only while automatic download is on; the rule ignores it otherwise.
  const int hour = g.settings.downloadEnabled ? LocalHour() : 0;
  if (DownloadTickDue(hour)) {
    RefreshAll();
    Repaint(window);
  }
}
