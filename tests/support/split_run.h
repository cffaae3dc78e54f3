// A program run through the shell with standard input from /dev/null, its
// standard output and standard error kept apart, for the tests that hold a
// run to what each of them says.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace koram::test_support {

struct SplitRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, -1 when the program did not exit
};

// command: the program and its arguments as the shell reads them.
inline SplitRun run_split(const std::string& command) {
  const std::filesystem::path err_file =
      std::filesystem::temp_directory_path() / ("koram-stderr-" + std::to_string(getpid()));
  const std::string cmd = command + " </dev/null 2>'" + err_file.string() + "'";
  SplitRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = read_file(err_file);
  std::filesystem::remove(err_file);
  return r;
}

}  // namespace koram::test_support
