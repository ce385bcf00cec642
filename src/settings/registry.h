// Settings persistence: settings, items and their last quotes in the registry key
// HKEY_CURRENT_USER\Software\Morvek\Tickerlet.
#pragma once

#include <cstdint>

// The settings key, under HKEY_CURRENT_USER: the settings, the last quotes and the
// source overrides; the uninstall action deletes it.
constexpr wchar_t kSettingsKeyPath[] = L"Software\\Morvek\\Tickerlet";

// Reads the settings, each slot's source, item texts and choices, and the last quotes
// from the key (creating it when missing); a value that is absent or does not fit its
// field leaves the field as it was. Each catalogue row 1-45 in use is put back to its
// built-in recipe, with the source override stored for it laid over it when the override
// is valid whole (model/source_override.h). Then recomputes the layout.
void LoadSettings();

// Writes the settings (the proxy included), each slot's source, code, title and choices,
// but neither the quotes nor the source overrides. Then recomputes the layout.
void SaveSettings();

// Writes each slot's last value and change. Returns the status of closing the key, or
// the error code of opening it.
int32_t SaveQuoteCache();
