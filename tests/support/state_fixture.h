// Test support: a fixture that starts every case from the plug-in's initial state, and
// helpers for the UTF-16 fields.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/state.h"

class PluginStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPluginState(); }
  void TearDown() override { ResetPluginState(); }
};

// The NUL-terminated text of a fixed-capacity field, or "<unterminated>" when no
// terminator lies inside it.
template <size_t N>
std::u16string FieldText(const char16_t (&field)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (field[i] == 0) return std::u16string(field, i);
  return u"<unterminated>";
}

// Copies text into a fixed-capacity field, cut to fit with its terminator.
template <size_t N>
void SetField(char16_t (&field)[N], const std::u16string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = 0;
}

// UTF-16 to UTF-8 for failure messages.
std::string Utf8(const std::u16string& text);

// A test name for case n of a table whose cases have a readable name.
std::string CaseTestName(size_t index, const char* name);

// For INSTANTIATE_TEST_SUITE_P over a table whose cases have a `name` member.
struct NamedCase {
  template <class Info>
  std::string operator()(const Info& info) const {
    return CaseTestName(info.index, info.param.name);
  }
};
