// Prints what the plug-in makes of one row's source override in this prefix's registry:
// each piece as stored (type and bytes, read with RegQueryValueExW), then the row in use
// after the plug-in's own settings load.
//
//   override_probe.exe ROW
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "model/source_override.h"
#include "model/state.h"
#include "model/text.h"
#include "retrieval/scan_walk.h"
#include "settings/registry.h"

int wmain(int argc, wchar_t** argv) {
  const int row = argc == 2 ? _wtoi(argv[1]) : 0;
  if (row < 1 || row >= kCatalogueRows) {
    std::fprintf(stderr, "usage: override_probe.exe ROW (1-45)\n");
    return 2;
  }
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (int piece = 0; piece < kOverridePieceCount; ++piece) {
      char16_t name[kOverrideNameCapacity];
      OverrideValueName(name, static_cast<OverridePiece>(piece), row);
      BYTE data[1024];
      DWORD type = 0, size = sizeof data;
      if (RegQueryValueExW(key, Wide(name), nullptr, &type, data, &size) != ERROR_SUCCESS) continue;
      std::printf("stored %ls type=%lu bytes=", Wide(name), type);
      for (DWORD i = 0; i < size; ++i) std::printf("%s%02x", i ? "," : "", data[i]);
      std::printf("\n");
    }
    RegCloseKey(key);
  }
  ResetPluginState();
  LoadSettings();
  const QuoteSource& s = g.SourceCatalogue[row];
  std::printf("address=");
  PutUtf8(s.url, TextLength(s.url), [](unsigned char b) { return std::putchar(b) != EOF; });
  static const char* const kKinds[] = {"table", "trade", "text"};
  if (s.scanKind != TextAnchor) {
    std::printf(" kind=%s ordinals=%d,%d,%d,%d,%d cap=%d\n", kKinds[s.scanKind], s.anchorOrdinal, s.valueCellOrdinal,
                s.valueTagEndOrdinal, s.changeCellOrdinal, s.changeTagEndOrdinal, s.digitCap);
    return 0;
  }
  // The text kind: each anchor's occurrence and its parts, '|' between them.
  const TextRecipe& t = g.TextRecipes[row];
  auto parts = [](const TextAnchorRecipe& a) {
    for (int32_t k = 0; k < PartCount(a); ++k) {
      if (k) std::putchar('|');
      std::fwrite(a.bytes + PartBegin(a, k), 1, static_cast<size_t>(PartEnd(a, k) - PartBegin(a, k)), stdout);
    }
  };
  std::printf(" kind=text occurrences=%d", t.value.occurrence);
  if (t.change.length > 0) std::printf(",%d", t.change.occurrence);
  std::printf(" anchor=");
  parts(t.value);
  if (t.change.length > 0) {
    std::printf(" change_anchor=");
    parts(t.change);
  }
  std::printf(" cap=%d\n", s.digitCap);
  return 0;
}
