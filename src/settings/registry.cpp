// Settings persistence through the Win32 registry: texts as REG_SZ, numbers as REG_DWORD.
#include "settings/registry.h"

#include <windows.h>

#include "model/source_override.h"
#include "model/state.h"
#include "model/text.h"
#include "settings/registry_text.h"
#include "today/layout.h"

namespace {

constexpr int kNameCapacity = 16;  // the longest value name is "Column9"

LONG OpenSettingsKey(HKEY* key) {
  return RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, key, nullptr);
}

// stem followed by number (0 to 10) in decimal: "Http0", "Key10".
void NumberedName(wchar_t (&name)[kNameCapacity], const wchar_t* stem, int32_t number) {
  int i = 0;
  for (; stem[i]; ++i) name[i] = stem[i];
  if (number >= 10) name[i++] = static_cast<wchar_t>(L'0' + number / 10);
  name[i++] = static_cast<wchar_t>(L'0' + number % 10);
  name[i] = 0;
}

// Takes a number only when exactly 4 bytes are stored. The stored type is not looked at.
void ReadNumber(HKEY key, const wchar_t* name, int32_t* field) {
  DWORD number = 0;
  DWORD size = sizeof number;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size) ==
          ERROR_SUCCESS &&
      size == sizeof number)
    *field = static_cast<int32_t>(number);
}

// Takes the text only when it fits the field with its terminator.
template <size_t N>
void ReadText(HKEY key, const wchar_t* name, char16_t (&field)[N]) {
  wchar_t text[N];
  if (ReadRegistryText(key, name, text, N) == ERROR_SUCCESS)
    CopyText(field, N, reinterpret_cast<const char16_t*>(text));
}

void WriteNumber(HKEY key, const wchar_t* name, int32_t value) {
  const DWORD number = static_cast<DWORD>(value);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// Writes the text and its terminator: (length + 1) x 2 bytes, 2 for an empty text.
template <size_t N>
void WriteText(HKEY key, const wchar_t* name, const char16_t (&field)[N]) {
  char16_t text[N];
  CopyText(text, N, field);  // never reads past the field, always terminated
  const DWORD size = static_cast<DWORD>((TextLength(text) + 1) * 2);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

// Reads one piece of a source override as stored: its type and bytes, or that it is
// absent, or that it is larger than any valid piece.
void ReadOverridePiece(HKEY key, OverridePiece piece, int32_t row, BYTE (&buffer)[kOverrideValueMaxBytes],
                       StoredValue* stored) {
  char16_t name[kOverrideNameCapacity];
  OverrideValueName(name, piece, row);
  DWORD type = 0;
  DWORD size = sizeof buffer;
  const LONG status = RegQueryValueExW(key, Wide(name), nullptr, &type, buffer, &size);
  stored->type = type;
  stored->data = buffer;
  stored->size = size;
  stored->state = status == ERROR_SUCCESS          ? StoredValue::Read
                  : status == ERROR_FILE_NOT_FOUND ? StoredValue::Absent
                                                   : StoredValue::Unreadable;
}

// Which rows have a value named for a piece of their override: one pass over the key's
// value names, so that rows with none are not asked for four values each.
void RowsWithOverrides(HKEY key, bool (&stored)[kCatalogueRows]) {
  for (DWORD index = 0; index < 100000; ++index) {
    char16_t name[kOverrideNameCapacity];
    DWORD length = kOverrideNameCapacity;
    const LONG status = RegEnumValueW(key, index, Wide(name), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) stored[OverrideRowOfName(name)] = true;  // longer names are no piece's
  }
}

// The rows in use: each row 1-45 built in, or with its stored override when that is
// valid whole.
void LoadSourceOverrides(HKEY key) {
  bool stored[kCatalogueRows] = {};
  RowsWithOverrides(key, stored);
  BYTE buffers[kOverridePieceCount][kOverrideValueMaxBytes];
  for (int32_t row = 1; row < kCatalogueRows; ++row) {
    StoredValue pieces[kOverridePieceCount] = {};
    for (int piece = 0; piece < kOverridePieceCount; ++piece) {
      if (stored[row])
        ReadOverridePiece(key, static_cast<OverridePiece>(piece), row, buffers[piece], &pieces[piece]);
      else
        pieces[piece].state = StoredValue::Absent;
    }
    LoadSourceRow(row, pieces, g.SourceCatalogue[row]);
  }
}

}  // namespace

LONG ReadRegistryText(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD capacity) {
  DWORD size = capacity * 2;
  const LONG status =
      RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS) return status;
  const DWORD units = size / 2;
  for (DWORD i = 0; i < units; ++i)
    if (buffer[i] == 0) return ERROR_SUCCESS;
  if (units >= capacity) return ERROR_MORE_DATA;
  buffer[units] = 0;
  return ERROR_SUCCESS;
}

void LoadSettings() {
  HKEY key = nullptr;
  if (OpenSettingsKey(&key) == ERROR_SUCCESS) {
    wchar_t name[kNameCapacity];
    PluginSettings& s = g.settings;
    ReadNumber(key, L"Size", &s.fontSizeIndex);
    ReadNumber(key, L"Period", &s.periodIndex);
    ReadNumber(key, L"DownloadEnable", &s.downloadEnabled);
    ReadNumber(key, L"Start", &s.startIndex);
    ReadNumber(key, L"End", &s.endIndex);
    for (int32_t k = 1; k <= kSlotCapacity; ++k) {  // Key k is slot k - 1
      NumberedName(name, L"Key", k);
      ReadNumber(key, name, &g.sourceIndex[k - 1]);
    }
    for (int32_t n = 0; n < kSlotCapacity; ++n) {
      ItemSlot& item = g.slots[n];
      // The whole field, 400 bytes: every code that SaveSettings writes comes back.
      NumberedName(name, L"Http", n);
      ReadText(key, name, item.code);
      NumberedName(name, L"Title", n);
      ReadText(key, name, item.title);
      NumberedName(name, L"Value", n);
      ReadText(key, name, item.value);
      NumberedName(name, L"Diff", n);
      ReadText(key, name, item.change);
      NumberedName(name, L"Width", n);
      ReadNumber(key, name, &item.widthChoice);
      NumberedName(name, L"Column", n);
      ReadNumber(key, name, &item.columnChoice);
    }
    LoadSourceOverrides(key);
    RegCloseKey(key);
  }
  ComputeLayout();
}

void SaveSettings() {
  HKEY key = nullptr;
  if (OpenSettingsKey(&key) == ERROR_SUCCESS) {
    wchar_t name[kNameCapacity];
    const PluginSettings& s = g.settings;
    WriteNumber(key, L"Size", s.fontSizeIndex);
    WriteNumber(key, L"ProxyEnable", s.proxyType);
    WriteText(key, L"Proxy", s.proxyText);
    WriteNumber(key, L"DownloadEnable", s.downloadEnabled);
    WriteNumber(key, L"Period", s.periodIndex);
    WriteNumber(key, L"Start", s.startIndex);
    WriteNumber(key, L"End", s.endIndex);
    for (int32_t k = 1; k <= kSlotCapacity; ++k) {
      NumberedName(name, L"Key", k);
      WriteNumber(key, name, g.sourceIndex[k - 1]);
    }
    // The quotes are SaveQuoteCache's.
    for (int32_t n = 0; n < kSlotCapacity; ++n) {
      const ItemSlot& item = g.slots[n];
      NumberedName(name, L"Http", n);
      WriteText(key, name, item.code);
      NumberedName(name, L"Title", n);
      WriteText(key, name, item.title);
      NumberedName(name, L"Width", n);
      WriteNumber(key, name, item.widthChoice);
      NumberedName(name, L"Column", n);
      WriteNumber(key, name, item.columnChoice);
    }
    RegCloseKey(key);
  }
  ComputeLayout();
}

int32_t SaveQuoteCache() {
  HKEY key = nullptr;
  const LONG status = OpenSettingsKey(&key);
  if (status != ERROR_SUCCESS) return status;
  wchar_t name[kNameCapacity];
  for (int32_t n = 0; n < kSlotCapacity; ++n) {
    NumberedName(name, L"Value", n);
    WriteText(key, name, g.slots[n].value);
    NumberedName(name, L"Diff", n);
    WriteText(key, name, g.slots[n].change);
  }
  return RegCloseKey(key);
}
