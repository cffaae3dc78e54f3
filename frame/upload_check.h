// The upload test of an unattended import (--test-uploads=COMMAND): a
// command run on each file the import would add, whose exit code decides
// whether the file is added, such as a virus scanner's client:
//
//   --test-uploads='clamdscan --fdpass --no-summary +f'
//
// COMMAND is split at blanks into words, and "+f" inside any word becomes the
// file's Linux path; the words are the program and its arguments, run with
// no shell. The path is always part of one word, whatever it holds (blanks,
// quotes, $( ), backticks), and nothing in it is read by anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace koram {

// The time a test may take before it is stopped and counts as failed.
constexpr int UPLOAD_TEST_LIMIT_MS = 60'000;

// The words of command with each "+f" replaced by path.
std::vector<std::string> upload_test_words(std::string_view command, const std::string& path);

// How a test ended.
struct UploadTestResult {
  enum Kind {
    passed,       // exit code 0: the file is added
    failed,       // another exit code (128 + the signal for one that ended it)
    timed_out,    // ran past the limit; it and every process it started were killed
    not_started,  // no such program, or one that cannot be run
  } kind = passed;
  int code = 0;         // the exit code, for failed
  int limit_ms = 0;     // the limit it ran under
  std::string program;  // the command's first word

  // Why the file is not added, in a few words; "" for passed.
  std::string reason() const;
};

// Runs the test of command on the file at host_path, with no terminal and
// its output thrown away, killed with every process it started when it runs
// longer than limit_ms.
UploadTestResult run_upload_test(std::string_view command, const std::string& host_path,
                                 int limit_ms = UPLOAD_TEST_LIMIT_MS);

}  // namespace koram
