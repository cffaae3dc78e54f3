/*
 * Turns a configured command line into an argument vector, runs it on one file and translates the
 * integer that comes back into a result that can explain itself. The run splits the command, notes
 * its first word for messages and hands the words to the program runner with the time limit. A
 * result starts out as passed, so the code only has to record the ways a test can go wrong.
 */
#include "frame/upload_check.h"

#include "platform/programs/spawn.h"

namespace koram {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> upload_test_words(std::string_view command, const std::string& path) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && is_blank(command[i])) ++i;
    if (i == command.size()) break;
    std::string word;
    while (i < command.size() && !is_blank(command[i])) {
      // The scan moves through command alone, so blanks or a "+f" inside path are not looked at
      // again. With path "/a b", "--in=+f" gives the one word "--in=/a b". At the last character
      // compare sees a single character, which cannot match.
      if (command.compare(i, 2, "+f") == 0) {
        word += path;
        i += 2;
      } else {
        word += command[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string UploadTestResult::reason() const {
  switch (kind) {
    case passed:
      return {};
    case failed:
      return "the upload test ended with code " + std::to_string(code);
    case timed_out:
      // Whole seconds are shown as such: 60000 gives "60 s", while 300 gives "300 ms".
      return "the upload test ran longer than " +
             (limit_ms % 1000 == 0 ? std::to_string(limit_ms / 1000) + " s"
                                   : std::to_string(limit_ms) + " ms") +
             " and was stopped";
    case not_started:
      break;
  }
  return "the upload test cannot start " + program + " (not found or not executable)";
}

UploadTestResult run_upload_test(std::string_view command, const std::string& host_path,
                                 int limit_ms) {
  const std::vector<std::string> argv = upload_test_words(command, host_path);
  UploadTestResult result;
  result.limit_ms = limit_ms;
  if (!argv.empty()) result.program = argv.front();
  ProgramLimits limits;
  limits.max_ms = limit_ms;
  // Quiet: in a session of its own, so the whole group it starts is killed
  // when it runs too long, with no terminal to wait on.
  const int code = run_program(argv, true, limits);
  if (code == 0) return result;
  if (code == PROGRAM_TIMED_OUT) {
    result.kind = UploadTestResult::timed_out;
  } else if (code < 0) {
    result.kind = UploadTestResult::not_started;
  } else {
    result.kind = UploadTestResult::failed;
    result.code = code;
  }
  return result;
}

}  // namespace koram
