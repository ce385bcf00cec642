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

// Whether a read's status says that the value is stored (taken or too large).
bool Stored(LONG status) { return status == ERROR_SUCCESS || status == ERROR_MORE_DATA; }

// Takes a number only when exactly 4 bytes are stored. The stored type is not looked at.
LONG ReadNumber(HKEY key, const wchar_t* name, int32_t* field) {
  DWORD number = 0;
  DWORD size = sizeof number;
  const LONG status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size);
  if (status == ERROR_SUCCESS && size == sizeof number) *field = static_cast<int32_t>(number);
  return status;
}

// Takes the text only when it fits the field (capacity units) with its terminator.
LONG ReadText(HKEY key, const wchar_t* name, char16_t* field, uint32_t capacity) {
  wchar_t text[kLongTextCapacity];
  const LONG status = ReadRegistryText(key, name, text, capacity);
  if (status == ERROR_SUCCESS) CopyText(field, capacity, reinterpret_cast<const char16_t*>(text));
  return status;
}

void WriteNumber(HKEY key, const wchar_t* name, int32_t value) {
  const DWORD number = static_cast<DWORD>(value);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// Writes the text and its terminator: (length + 1) x 2 bytes, 2 for an empty text.
void WriteText(HKEY key, const wchar_t* name, const char16_t* field, uint32_t capacity) {
  char16_t text[kLongTextCapacity];
  CopyText(text, capacity, field);  // never reads past the field, always terminated
  const DWORD size = static_cast<DWORD>((TextLength(text) + 1) * 2);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

// One value of the settings key: a number (REG_DWORD) or a text (REG_SZ) field, of the
// settings or, for a per-slot value named stem and slot number, of slot n; and the
// routine that writes it. A text is read with its field's capacity.
struct SettingValue {
  const wchar_t* stem;
  int32_t* (*number)(int32_t slot);  // a number's field; null for a text
  char16_t* (*text)(int32_t slot);   // a text's field
  uint32_t capacity;                 // the text field's units, terminator included
  enum Writer { Settings, QuoteCache } writer;  // SaveSettings or SaveQuoteCache
};

// The settings, in the order SaveSettings writes them; LoadSettings reads Period before
// DownloadEnable (kSettingsLoadOrder) and never reads the proxy.
const SettingValue kSettings[] = {
    {L"Size", [](int32_t) { return &g.settings.fontSizeIndex; }, nullptr, 0, SettingValue::Settings},
    {L"ProxyEnable", [](int32_t) { return &g.settings.proxyType; }, nullptr, 0, SettingValue::Settings},
    {L"Proxy", nullptr, [](int32_t) { return g.settings.proxyText; }, kProxyTextCapacity,
     SettingValue::Settings},
    {L"DownloadEnable", [](int32_t) { return &g.settings.downloadEnabled; }, nullptr, 0,
     SettingValue::Settings},
    {L"Period", [](int32_t) { return &g.settings.periodIndex; }, nullptr, 0, SettingValue::Settings},
    {L"Start", [](int32_t) { return &g.settings.startIndex; }, nullptr, 0, SettingValue::Settings},
    {L"End", [](int32_t) { return &g.settings.endIndex; }, nullptr, 0, SettingValue::Settings},
};
constexpr int kSettingsLoadOrder[] = {0, 4, 3, 5, 6};  // Size, Period, DownloadEnable, Start, End

// Slot k - 1's source under Key k (Key1 to Key10), after the settings, by both routines.
const SettingValue kSourceKeys = {L"Key", [](int32_t slot) { return &g.sourceIndex[slot]; }, nullptr, 0,
                                  SettingValue::Settings};

// Each slot's values, slot by slot, in the order both routines take them.
const SettingValue kSlotValues[] = {
    // The whole field, 400 bytes: every code that SaveSettings writes comes back.
    {L"Http", nullptr, [](int32_t n) { return g.slots[n].code; }, kLongTextCapacity, SettingValue::Settings},
    {L"Title", nullptr, [](int32_t n) { return g.slots[n].title; }, kShortTextCapacity,
     SettingValue::Settings},
    {L"Value", nullptr, [](int32_t n) { return g.slots[n].value; }, kShortTextCapacity,
     SettingValue::QuoteCache},
    {L"Diff", nullptr, [](int32_t n) { return g.slots[n].change; }, kShortTextCapacity,
     SettingValue::QuoteCache},
    {L"Width", [](int32_t n) { return &g.slots[n].widthChoice; }, nullptr, 0, SettingValue::Settings},
    {L"Column", [](int32_t n) { return &g.slots[n].columnChoice; }, nullptr, 0, SettingValue::Settings},
};

// Reads one value; returns whether it is stored at all.
bool Read(HKEY key, const wchar_t* name, const SettingValue& v, int32_t slot) {
  return Stored(v.number ? ReadNumber(key, name, v.number(slot)) : ReadText(key, name, v.text(slot), v.capacity));
}

void Write(HKEY key, const wchar_t* name, const SettingValue& v, int32_t slot) {
  if (v.number)
    WriteNumber(key, name, *v.number(slot));
  else
    WriteText(key, name, v.text(slot), v.capacity);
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

// Which rows have a value named for a piece of their override. described is how many of
// the key's values the load has found among the settings: when the key holds no more
// than those, none can be an override's and nothing is asked. A key of a few values more
// is read in one pass over its names, so that rows with none are not asked for each
// piece's value; a key holding more values than there are pieces to ask for has every
// piece asked for by name, so that no override is missed however many values it holds.
void RowsWithOverrides(HKEY key, DWORD described, bool (&stored)[kCatalogueRows]) {
  constexpr DWORD kPiecesByName = (kCatalogueRows - 1) * kOverridePieceCount;
  DWORD values = 0;
  const LONG info = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr);
  if (info == ERROR_SUCCESS && values <= described) return;
  if (info != ERROR_SUCCESS || values > kPiecesByName) {
    for (bool& row : stored) row = true;
    return;
  }
  for (DWORD index = 0; index < values; ++index) {
    char16_t name[kOverrideNameCapacity];
    DWORD length = kOverrideNameCapacity;
    const LONG status = RegEnumValueW(key, index, Wide(name), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS) stored[OverrideRowOfName(name)] = true;  // longer names are no piece's
  }
}

// The rows in use: each row 1-45 built in, or with its stored override when that is
// valid whole.
void LoadSourceOverrides(HKEY key, DWORD described) {
  bool stored[kCatalogueRows] = {};
  RowsWithOverrides(key, described, stored);
  BYTE buffers[kOverridePieceCount][kOverrideValueMaxBytes];
  for (int32_t row = 1; row < kCatalogueRows; ++row) {
    StoredValue pieces[kOverridePieceCount] = {};
    for (int piece = 0; piece < kOverridePieceCount; ++piece) {
      if (stored[row])
        ReadOverridePiece(key, static_cast<OverridePiece>(piece), row, buffers[piece], &pieces[piece]);
      else
        pieces[piece].state = StoredValue::Absent;
    }
    LoadSourceRow(row, pieces, g.SourceCatalogue[row], g.TextRecipes[row]);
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
    DWORD described = 0;  // values of the key found among the settings
    for (const int i : kSettingsLoadOrder) described += Read(key, kSettings[i].stem, kSettings[i], 0);
    for (int32_t k = 1; k <= kSlotCapacity; ++k) {
      NumberedName(name, kSourceKeys.stem, k);
      described += Read(key, name, kSourceKeys, k - 1);
    }
    for (int32_t n = 0; n < kSlotCapacity; ++n)
      for (const SettingValue& v : kSlotValues) {
        NumberedName(name, v.stem, n);
        described += Read(key, name, v, n);
      }
    // The two that SaveSettings writes and nothing reads, asked only whether they are there.
    static const wchar_t* const kUnread[] = {L"ProxyEnable", L"Proxy"};
    for (const wchar_t* unread : kUnread)
      described += Stored(RegQueryValueExW(key, unread, nullptr, nullptr, nullptr, nullptr));
    LoadSourceOverrides(key, described);
    RegCloseKey(key);
  }
  ComputeLayout();
}

void SaveSettings() {
  HKEY key = nullptr;
  if (OpenSettingsKey(&key) == ERROR_SUCCESS) {
    wchar_t name[kNameCapacity];
    for (const SettingValue& v : kSettings) Write(key, v.stem, v, 0);
    for (int32_t k = 1; k <= kSlotCapacity; ++k) {
      NumberedName(name, kSourceKeys.stem, k);
      Write(key, name, kSourceKeys, k - 1);
    }
    // The quotes are SaveQuoteCache's.
    for (int32_t n = 0; n < kSlotCapacity; ++n)
      for (const SettingValue& v : kSlotValues) {
        if (v.writer != SettingValue::Settings) continue;
        NumberedName(name, v.stem, n);
        Write(key, name, v, n);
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
  for (int32_t n = 0; n < kSlotCapacity; ++n)
    for (const SettingValue& v : kSlotValues) {
      if (v.writer != SettingValue::QuoteCache) continue;
      NumberedName(name, v.stem, n);
      Write(key, name, v, n);
    }
  return RegCloseKey(key);
}
