// Test support: scripts/sample-settings.reg through the registry into the state.
#include "support/sample_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/registry.h"
#include "support/registry_scope.h"

namespace {

// Replays the sample file's values into a scratch registry under this key and has LoadSettings
// read them, so tests start from the state a real load would give. The scratch keys vanish when
// the function returns; the loaded state remains.
const wchar_t kKey[] = L"Software\\Morvek\\Tickerlet";

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

void LoadSampleConfiguration() {
  const std::string path = std::string(TICKERLET_SOURCE_DIR) + "/scripts/sample-settings.reg";
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr) << "cannot read " << path;
  // Must exist before the first write, so that the user's own settings stay untouched.
  RegistryScope registry;
  // The file's values are ASCII lines "Name"=dword:HEX and "Name"="text".
  char line[512];
  while (std::fgets(line, sizeof line, file)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Passes over blank lines, the file header and bracketed key names.
    if (text.size() < 4 || text[0] != '"') continue;
    const size_t close = text.find("\"=");
    ASSERT_NE(close, std::string::npos) << text;
    // For "Count"=dword:0a close is 6, so the name is the 5 characters from 1 and the value starts
    // at 8.
    const std::wstring name = Widen(text.substr(1, close - 1));
    const std::string value = text.substr(close + 2);
    if (value.rfind("dword:", 0) == 0) {
      WriteDword(HKEY_CURRENT_USER, kKey, name.c_str(), std::strtoul(value.c_str() + 6, nullptr, 16));
    } else {
      ASSERT_TRUE(value.size() >= 2 && value.front() == '"' && value.back() == '"') << text;
      WriteString(HKEY_CURRENT_USER, kKey, name.c_str(), Widen(value.substr(1, value.size() - 2)));
    }
  }
  std::fclose(file);
  // Has to run while registry is still alive.
  LoadSettings();
}
