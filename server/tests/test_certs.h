// Test support for quote-server: the certificates of tests/support/make-test-certs,
// made once per test program in a temporary directory and removed at its end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

class TestCerts {
 public:
  // The directory, or empty (with a test failure) when the script failed.
  static std::string Dir() {
    static const TestCerts certs;
    EXPECT_EQ(certs.made_.status, 0) << certs.made_.err;
    return certs.made_.status == 0 ? certs.dir_ : "";
  }
  static std::string File(const std::string& name) { return Dir() + "/" + name; }

 private:
  TestCerts() : dir_(::testing::TempDir() + "qs-certs-" + std::to_string(getpid())),
                made_(RunProgram({QUOTE_SERVER_TEST_CERTS, dir_})) {}
  ~TestCerts() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_;
  Outcome made_;
};
