// Test support (native): child processes through posix_spawn, output through files.
#include "support/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Runs a child with its three standard streams tied to files, waits for it to end, then reads the
// output files back and removes them. Since output goes to files and not pipes, the child cannot
// stall on a full pipe while the parent sits in waitpid.
extern char** environ;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinFile) {
  static int serial = 0;
  // The process id and the serial number keep the files of parallel test programs and of repeated
  // calls apart.
  const std::string base = ::testing::TempDir() + "run-" + std::to_string(getpid()) + "-" +
                           std::to_string(serial++);
  const std::string outPath = base + ".out", errPath = base + ".err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the spawn; the list must end in null.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must be a path to the program.
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return {-1, "", "cannot start " + args[0]};
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 3 gives 3; death by signal 9 gives 137.
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                  ReadWholeFile(outPath), ReadWholeFile(errPath)};
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return outcome;
}
