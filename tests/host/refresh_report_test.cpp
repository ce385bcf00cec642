// What the host says of an item's refresh: the counts, and from the item's detail why
// slots were not renewed and which renewed texts are no numbers.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <string>
#include <utility>
#include <vector>

#include "refresh_report.h"

namespace {

// One entry of the detail: an outcome, with the download's error where it failed.
using Slot = std::pair<RefreshOutcome, DWORD>;
// These outcomes carry error 0; in the table below only DownloadFailed comes with an error code.
constexpr Slot kRenewed{Renewed, 0}, kNotNumber{RenewedNotNumber, 0}, kIncomplete{RecipeIncomplete, 0};
// The code picks the wording, and codes that share a wording are added up: the three different
// certificate errors below give one "3 could not connect (certificate refused)".
Slot Failed(DWORD error) { return {DownloadFailed, error}; }

// n must not be negative: the cast to size_t would turn it into a huge count.
std::vector<Slot> Times(int n, Slot slot) { return std::vector<Slot>(static_cast<size_t>(n), slot); }
// Joins runs of slots into one row, in the order written. The left side is taken by value, so it
// can be extended and returned without touching the caller's vector.
std::vector<Slot> operator+(std::vector<Slot> a, const std::vector<Slot>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each row is an item's slots and the whole sentence expected of them. In the row of several
// kinds, 4 + 1 slots are renewed, 2 + 1 + 1 could not connect and 1 recipe is incomplete, which
// makes the 10. Reasons need not follow slot order: the row of the download's own bounds fails by
// redirects, size, then time, and expects size, time, redirects.
TEST(RefreshReportTextTest, SaysWhyAndWhichTextsAreNoNumbers) {
  const struct {
    const char* name;
    std::vector<Slot> slots;
    const wchar_t* expected;
  } cases[] = {
      {"every slot renewed", Times(10, kRenewed), L"10 of 10 renewed"},
      {"no connection", Times(10, Failed(ERROR_INTERNET_NAME_NOT_RESOLVED)),
       L"0 of 10 renewed: 10 could not connect (no such host)"},
      {"a proxy that refuses", Times(3, Failed(ERROR_INTERNET_CANNOT_CONNECT)),
       L"0 of 3 renewed: 3 could not connect (refused or unreachable)"},
      {"redesigned pages", Times(1, kRenewed) + Times(9, kNotNumber),
       L"10 of 10 renewed, 9 of them not numbers: their recipes no longer fit (tickerlet-recipe check)"},
      {"one text no number", Times(1, kNotNumber) + Times(1, kRenewed),
       L"2 of 2 renewed, 1 of them not a number: its recipe no longer fits (tickerlet-recipe check)"},
      {"pages without their numbers", Times(8, kRenewed) + Times(2, kIncomplete),
       L"8 of 10 renewed: 2 did not complete their recipes (tickerlet-recipe check)"},
      {"connection failures of several kinds, a recipe and a text", Times(4, kRenewed) +
           Times(2, Failed(ERROR_INTERNET_CANNOT_CONNECT)) + Times(1, Failed(ERROR_INTERNET_NAME_NOT_RESOLVED)) +
           Times(1, Failed(ERROR_INTERNET_TIMEOUT)) + Times(1, kIncomplete) + Times(1, kNotNumber),
       L"5 of 10 renewed: 4 could not connect (2 refused or unreachable, 1 no such host, 1 time-out), 1 did not "
       L"complete its recipe; 1 of the 5 not a number: their recipes no longer fit (tickerlet-recipe check)"},
      {"certificates", Times(1, Failed(ERROR_INTERNET_SEC_CERT_REV_FAILED)) +
           Times(1, Failed(ERROR_INTERNET_SEC_CERT_CN_INVALID)) + Times(1, Failed(ERROR_INTERNET_INVALID_CA)),
       L"0 of 3 renewed: 3 could not connect (certificate refused)"},
      {"Wine's time-out", Times(1, Failed(ERROR_INTERNET_CONNECTION_ABORTED)),
       L"0 of 1 renewed: 1 could not connect (time-out or connection aborted)"},
      {"other errors, an address and a refused cut",
       Times(2, Failed(ERROR_HTTP_INVALID_SERVER_RESPONSE)) + Times(1, Failed(ERROR_INTERNET_EXTENDED_ERROR)) +
           Times(1, {AddressUnusable, 0}) + Times(2, {CutNotNumber, 0}),
       L"0 of 6 renewed: 1 could not download (WinINet error 12003), 2 could not download (the answer was cut short or broken), "
       L"1 has a code too long for its address, 2 cut texts that are not numbers (tickerlet-recipe check)"},
      {"before any refresh", Times(2, {NotTried, 0}), L"0 of 2 renewed: 2 not refreshed yet"},
      {"the download's own bounds", Times(1, Failed(ERROR_HTTP_REDIRECT_FAILED)) + Times(1, Failed(ERROR_FILE_TOO_LARGE)) +
           Times(1, Failed(ERROR_TIMEOUT)),
       L"0 of 3 renewed: 1 could not download (a page over 8 MB), 1 could not download (more than 60 s), "
       L"1 could not download (more than 5 redirects)"},
      {"no WinINet, or one without its functions", Times(1, Failed(ERROR_MOD_NOT_FOUND)) + Times(1, Failed(ERROR_PROC_NOT_FOUND)),
       L"0 of 2 renewed: 2 could not download (WinINet could not be loaded)"},
      {"an outcome of a later item", Times(1, kRenewed) + Times(1, {static_cast<RefreshOutcome>(200), 0}),
       L"1 of 2 renewed: 1 not renewed"},
  };
  for (const auto& c : cases) {
    // Zeroed anew for each row, so that slotCount starts at 0 and nothing of the row before
    // remains.
    TODAYREFRESHREPORT detail = {};
    detail.cbSize = sizeof detail;
    unsigned renewed = 0;
    for (const Slot& slot : c.slots) {
      // slotCount is the index of both arrays and moves on only in the next statement, so the
      // outcome has to be stored first. Nothing checks the arrays' bounds here; the longest row
      // has 10 slots.
      detail.outcome[detail.slotCount] = slot.first;
      detail.error[detail.slotCount++] = slot.second;
      // A text that is no number still counts as renewed: 1 Renewed and 9 RenewedNotNumber give
      // "10 of 10 renewed".
      renewed += slot.first == Renewed || slot.first == RenewedNotNumber;
    }
    EXPECT_EQ(RefreshReportText(renewed, detail.slotCount, detail), c.expected) << c.name;
  }
}

// An item that answers with the counts only, as one that does not know the record.
TEST(RefreshReportTextTest, WithoutTheDetailTheCountsAlone) {
  // slotCount stays 0 here, while the counts passed beside the record speak of 2 and 4 slots.
  TODAYREFRESHREPORT detail = {};
  detail.cbSize = sizeof detail;
  EXPECT_EQ(RefreshReportText(1, 2, detail), L"1 of 2 renewed, 1 kept their texts");
  // With the counts alone the kept part is said even when it is 4 - 4 = 0; with the detail, a full
  // refresh ends at "renewed".
  EXPECT_EQ(RefreshReportText(4, 4, detail), L"4 of 4 renewed, 0 kept their texts");
}

}  // namespace
