// The words of an item's refresh report.
#include "refresh_report.h"

#include <wininet.h>

#include <map>
#include <vector>

#include "retrieval/refresh.h"

namespace {

std::wstring Count(unsigned n, const wchar_t* one, const wchar_t* many) {
  return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

// The separator goes in only once text holds something, so an empty list gives an empty string and
// a single part stands bare.
std::wstring Joined(const std::vector<std::wstring>& parts, const wchar_t* separator) {
  std::wstring text;
  for (const std::wstring& part : parts) text += (text.empty() ? L"" : separator) + part;
  return text;
}

}  // namespace

// The empty result is a signal, not a failure: RefreshReportText takes it to mean that the error
// lies past the connection and asks DownloadFailureText for the words instead. Adding a case here
// therefore moves that error from "could not download" to "could not connect".
std::wstring ConnectFailureText(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return L"no such host";
    case ERROR_INTERNET_CANNOT_CONNECT:
      return L"refused or unreachable";
    case ERROR_INTERNET_TIMEOUT:
      return L"time-out";
    // Wine reports a wait that ran into the receive time-out so; elsewhere the
    // connection broke off.
    case ERROR_INTERNET_CONNECTION_ABORTED:
      return L"time-out or connection aborted";
    case ERROR_INTERNET_CONNECTION_RESET:
      return L"connection reset";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_NO_REV:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
      return L"certificate refused";
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return L"TLS handshake failed";
    default:
      return L"";
  }
}

// A download that failed past the connection: the plug-in's own bounds, or WinINet's error.
std::wstring DownloadFailureText(DWORD error) {
  switch (error) {
    case ERROR_MOD_NOT_FOUND:
      return L"WinINet could not be loaded";
    case ERROR_HTTP_REDIRECT_FAILED:
      return L"more than 5 redirects";
    case ERROR_FILE_TOO_LARGE:
      return L"a page over 8 MB";
    case ERROR_TIMEOUT:
      // Follows kDownloadTimeMs in whole seconds, a fraction being dropped; the redirect and size
      // limits above are fixed words and do not follow a constant.
      return L"more than " + std::to_wstring(kDownloadTimeMs / 1000) + L" s";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
      return L"the answer was cut short or broken";
    default:
      return L"WinINet error " + std::to_wstring(error);
  }
}

// Tallies the slots by outcome, collects a phrase for each reason that occurred, then joins them
// behind the renewed count. Once the detail is usable, renewed and tried are not consulted: both
// numbers come from the detail.
std::wstring RefreshReportText(unsigned renewed, unsigned tried, const TODAYREFRESHREPORT& detail) {
  // A slotCount beyond the maximum would index past the detail's slots, so it is treated like no
  // detail. The subtraction is unsigned and needs renewed to be no larger than tried.
  if (detail.slotCount == 0 || detail.slotCount > kRefreshReportSlotsMax)
    return std::to_wstring(renewed) + L" of " + std::to_wstring(tried) + L" renewed, " +
           std::to_wstring(tried - renewed) + L" kept their texts";

  // One counter for each value a BYTE can hold, so an outcome unknown here still indexes inside
  // the array.
  unsigned counts[256] = {};
  // The connection failures in the order their words first appear; other errors by number.
  std::vector<std::pair<std::wstring, unsigned>> connect;
  std::map<DWORD, unsigned> otherErrors;
  unsigned connectTotal = 0;
  for (DWORD i = 0; i < detail.slotCount; ++i) {
    const BYTE outcome = detail.outcome[i];
    ++counts[outcome];
    if (outcome != DownloadFailed) continue;
    const std::wstring why = ConnectFailureText(detail.error[i]);
    if (why.empty()) {
      // A WinINet that did not load, or lacks a function: one reason.
      ++otherErrors[detail.error[i] == ERROR_PROC_NOT_FOUND ? ERROR_MOD_NOT_FOUND : detail.error[i]];
      continue;
    }
    ++connectTotal;
    // Grouped by words, not by error number: an invalid CA and a revoked certificate add up to "2
    // certificate refused".
    auto kind = connect.begin();
    while (kind != connect.end() && kind->first != why) ++kind;
    if (kind == connect.end()) connect.emplace_back(why, 1);
    else ++kind->second;
  }
  const unsigned renewedNow = counts[Renewed] + counts[RenewedNotNumber];
  const unsigned notNumbers = counts[RenewedNotNumber];

  // Why the others were not renewed: the connection first, the recipes last.
  std::vector<std::wstring> why;
  if (connectTotal > 0) {
    std::vector<std::wstring> kinds;
    // A single kind needs no number of its own, since the total stands before the bracket; two
    // kinds give "7 could not connect (5 no such host, 2 time-out)".
    for (const auto& [words, n] : connect) kinds.push_back(connect.size() == 1 ? words : std::to_wstring(n) + L" " + words);
    why.push_back(std::to_wstring(connectTotal) + L" could not connect (" + Joined(kinds, L", ") + L")");
  }
  for (const auto& [error, n] : otherErrors)
    why.push_back(std::to_wstring(n) + L" could not download (" + DownloadFailureText(error) + L")");
  if (const unsigned n = counts[AddressUnusable]) why.push_back(Count(n, L"has a code too long for its address", L"have codes too long for their addresses"));
  if (const unsigned n = counts[NotTried]) why.push_back(std::to_wstring(n) + L" not refreshed yet");
  if (const unsigned n = counts[RecipeIncomplete]) why.push_back(Count(n, L"did not complete its recipe", L"did not complete their recipes"));
  if (const unsigned n = counts[CutNotNumber]) why.push_back(Count(n, L"cut a text that is not a number", L"cut texts that are not numbers"));
  // Outcomes numbered above AddressUnusable have no words of their own, but still have to show up
  // among the slots not renewed.
  unsigned unknown = 0;
  for (unsigned outcome = AddressUnusable + 1; outcome < 256; ++outcome) unknown += counts[outcome];
  if (unknown) why.push_back(std::to_wstring(unknown) + L" not renewed");

  std::wstring text = std::to_wstring(renewedNow) + L" of " + std::to_wstring(detail.slotCount) + L" renewed";
  if (!why.empty()) text += L": " + Joined(why, L", ");
  if (notNumbers > 0) {
    // After a list of reasons "them" would be unclear, so the renewed count is repeated: "5 of 10
    // renewed: 5 could not connect (no such host); 2 of the 5 not numbers".
    text += why.empty() ? L", " + std::to_wstring(notNumbers) + L" of them" : L"; " + std::to_wstring(notNumbers) + L" of the " + std::to_wstring(renewedNow);
    text += notNumbers == 1 ? L" not a number" : L" not numbers";
  }
  // The three outcomes that point to a recipe. Their sum picks singular or plural below, and the
  // hint at the end appears even when no renewed text failed to be a number.
  const unsigned recipes = notNumbers + counts[RecipeIncomplete] + counts[CutNotNumber];
  if (notNumbers > 0) text += recipes == 1 ? L": its recipe no longer fits" : L": their recipes no longer fit";
  if (recipes > 0) text += L" (tickerlet-recipe check)";
  return text;
}
