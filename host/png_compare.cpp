// png-compare: compares two PNG pictures pixel by pixel, for tests against a golden one.
// Exit 0 when they match, 1 when they differ, 2 on bad use.
#include <windows.h>

#include <climits>
#include <optional>
#include <string>

#include "console_output.h"
#include "image.h"
#include "model/decimal.h"

namespace {

// Goes to standard output for --help, and to standard error after the message when Fail gets code
// 2.
constexpr wchar_t kUsage[] =
    L"usage: png-compare A.png B.png [--tolerance N] [--region X,Y,W,H]\n"
    L"Compares two pictures of one size pixel by pixel: they match when no red, green\n"
    L"or blue channel differs by more than N (default 0), within the region (default\n"
    L"the whole picture). Exit 0 when they match, 1 when they differ, 2 on bad use.\n";

// Returns the code it was given, so that wmain can report and exit in one statement.
int Fail(int code, const std::wstring& message) {
  WriteStd(STD_ERROR_HANDLE, L"png-compare: " + message + L"\n" + (code == 2 ? kUsage : L""));
  return code;
}

// At most six digits.
bool ParseNumber(const std::wstring& text, long* value) {
  // Counts characters, not value: 0000007 is refused although 7 is in range.
  if (text.size() > 6) return false;
  const std::optional<int64_t> n = ParseDecimal(std::wstring_view(text), 0, 999999);
  if (!n) return false;
  *value = static_cast<long>(*n);
  return true;
}

// Turns a corner and a size into a RECT whose right and bottom lie just outside: 10,20,30,40
// becomes {10, 20, 40, 60}. With six digits a number, the sums stay below 2,000,000 and fit a
// long. The region is set only when all four numbers parse.
bool ParseRegion(const std::wstring& text, RECT* region) {
  long v[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth number takes all the remaining text, so in 1,2,3,4,5 ParseNumber is handed "4,5".
    const size_t comma = i < 3 ? text.find(L',', start) : text.size();
    if (comma == std::wstring::npos || !ParseNumber(text.substr(start, comma - start), &v[i]))
      return false;
    start = comma + 1;
  }
  *region = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring paths[2];
  int pathCount = 0;
  long tolerance = 0;
  // Larger than any picture: CompareImages clips it, so the default covers everything.
  RECT region = {0, 0, LONG_MAX, LONG_MAX};
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--help") {
      WriteStd(STD_OUTPUT_HANDLE, kUsage);
      return 0;
    } else if (arg == L"--tolerance" || arg == L"--region") {
      if (i + 1 == argc) return Fail(2, arg + L" needs a value");
      // The next argument is taken as the value even if it starts with two dashes.
      const std::wstring value = argv[++i];
      // A channel difference cannot exceed 255, so a tolerance of 255 accepts any two pictures of
      // one size.
      const bool ok = arg == L"--tolerance" ? ParseNumber(value, &tolerance) && tolerance <= 255
                                            : ParseRegion(value, &region);
      if (!ok) return Fail(2, L"bad value for " + arg + L": " + value);
    } else if (arg.rfind(L"--", 0) == 0) {
      return Fail(2, L"unknown option " + arg);
    } else if (pathCount < 2) {
      paths[pathCount++] = arg;
    } else {
      return Fail(2, L"more than two pictures");
    }
  }
  if (pathCount != 2) return Fail(2, L"two pictures are needed");

  Image images[2];
  for (int i = 0; i < 2; ++i) {
    std::wstring error;
    // An unreadable picture exits with 2, so a test can tell it from a real difference.
    if (!ReadPng(paths[i], &images[i], &error)) return Fail(2, error);
  }
  const Image& a = images[0];
  const Image& b = images[1];
  // CompareImages needs equal sizes. The whole pictures must agree, even when --region selects a
  // part both have.
  if (a.width != b.width || a.height != b.height) {
    return Fail(1, L"sizes differ: " + std::to_wstring(a.width) + L"x" + std::to_wstring(a.height) +
                       L" and " + std::to_wstring(b.width) + L"x" + std::to_wstring(b.height));
  }
  const ImageDifference d = CompareImages(a, b, region, static_cast<int>(tolerance));
  if (d.count == 0) return 0;
  // Right and bottom are exclusive, so 1 is taken off for print: bounds {3, 5, 8, 6} read as x
  // 3..7, y 5..5.
  return Fail(1, std::to_wstring(d.count) + L" pixels differ by more than " +
                     std::to_wstring(tolerance) + L" in x " + std::to_wstring(d.bounds.left) +
                     L".." + std::to_wstring(d.bounds.right - 1) + L", y " +
                     std::to_wstring(d.bounds.top) + L".." + std::to_wstring(d.bounds.bottom - 1) +
                     L" (largest difference " + std::to_wstring(d.largest) + L" at " +
                     std::to_wstring(d.largestAt.x) + L"," + std::to_wstring(d.largestAt.y) + L")");
}
