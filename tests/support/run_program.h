// Test support (native): runs a program as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  int status;  // exit status, or 128 + the signal
  std::string out, err;
};

// Runs args[0] with args; standard input from stdinFile ("" for /dev/null).
Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinFile = "");

// A whole file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
