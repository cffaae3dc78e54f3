// Standard output sent to /dev/null for the life of the object: batch runs
// print progress lines there, and a benchmark's own report must not be mixed
// with them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace koram::test_support {

class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

}  // namespace koram::test_support
