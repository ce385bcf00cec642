// scratch experiment
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>
#include "options/options_driver.h"
#include "support/registry_scope.h"
#include "support/state_fixture.h"
#include "support/test_host.h"

namespace {
struct Rec { HWND w; UINT m; UINT flags; };
std::vector<Rec> recs;
bool recording = false;
LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<CWPSTRUCT*>(lParam);
  if (c->message == WM_CLOSE) recording = true;
  if (recording) {
    UINT f = 0;
    if (c->message == WM_WINDOWPOSCHANGING) f = reinterpret_cast<WINDOWPOS*>(c->lParam)->flags;
    recs.push_back({c->hwnd, c->message, f});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
class X : public PluginStateTest {
 protected:
  void SetUp() override { PluginStateTest::SetUp(); AttachPluginToThisModule(); }
  RegistryScope r_;
  TestHostWindow host_;
};
TEST_F(X, Explore) {
  HHOOK h = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
  std::vector<HWND> pages(12);
  INT_PTR res = RunOptionsDialog(host_.window(), [&](HWND d) {
    RECT r; GetWindowRect(d, &r); printf("dialog %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    GetClientRect(d, &r); printf("client %ld %ld\n", r.right, r.bottom);
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      GetWindowRect(c, &r);
      printf("child %ls id %d vis %d %ld,%ld %ldx%ld\n", ClassOf(c).c_str(), GetDlgCtrlID(c), IsWindowVisible(c), r.left, r.top, r.right-r.left, r.bottom-r.top);
    }
    for (int t = 0; t < 12; ++t) pages[t] = PageOfTab(d, t);
    printf("tabs visible: %zu sel %d\n", VisibleTabs(d).size(), SelectedTab(d));
    SendMessageW(d, WM_CLOSE, 0, 0);
    pages.push_back(d);
  });
  UnhookWindowsHookEx(h);
  printf("res %lld\n", (long long)res);
  for (auto& x : recs) {
    int who = -1;
    for (int i = 0; i < 13; ++i) if (pages[i] == x.w) who = i;
    if (who >= 0) printf("w%d m%04x f%04x\n", who, x.m, x.flags);
  }
}
}
