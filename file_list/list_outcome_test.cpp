/*
 * Sends a table of outcomes through reported() twice, once with a BatchReporter and once with a
 * ScreenReporter, checking the answer both times. The batch pass is judged by the log file in a
 * temporary working directory, the screen pass by the console's text and by whether a waiting key
 * was used.
 */
#include "file_list/list_outcome.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "dialog/report.h"
#include "platform/testing/headless.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::read_file;
using test_support::TempCwd;

// What each outcome comes to in a batch run (koram.err) and on screen (the
// error window), and whether the job counts as done.
TEST(ListOutcome, EachKindReachesTheSysopAsItsRunShowsIt) {
  struct Case {
    ListOutcome outcome;
    bool done;
    const char* logged;  // in koram.err after the time line; "" for nothing
    const char* shown;   // on screen; "" for nothing
  } cases[] = {
      {{}, true, "", ""},
      {{ListOutcome::done_with_remark, "Smileys added in file list.", "Ctrl-S"},
       true,
       "",
       "Smileys added in file list."},
      {{ListOutcome::in_use, "C:\\FILES\\KOFILES.BBS", ""},
       false,
       "C:\\FILES\\KOFILES.BBS\r\nis in use by another program.\r\n",
       ""},
      {{ListOutcome::missing, "KOFILES.BBS", "No such file or directory"},
       false,
       "KOFILES does not exist\r\n\r\n",
       "No such file or directory"},
      {ListOutcome::failure("Memory allocation error sorting files", ""), false,
       "Memory allocation error sorting files\r\n\r\n", "Memory allocation error sorting files"},
  };
  default_configuration(config);
  for (const Case& c : cases) {
    const std::string what = c.outcome.first + "/" + std::to_string(c.outcome.kind);
    {
      // A new directory for each pass keeps a log written by one case from being found by the
      // next.
      TempCwd dir;
      BatchReporter batch;
      EXPECT_EQ(c.outcome.reported(batch), c.done) << what;
      const bool logged = std::filesystem::exists(ERROR_LOG_NAME);
      EXPECT_EQ(logged, *c.logged != '\0') << what;
      if (logged) {
        const std::string log = read_file(ERROR_LOG_NAME);
        // The comparison starts after the first CR LF, so the time line, which differs from run to
        // run, is left out.
        EXPECT_EQ(log.substr(log.find("\r\n") + 2), c.logged) << what;
      }
    }
    {
      TempCwd dir;
      HeadlessConsole console;
      // Queued before reported() runs, because a window waits for a key. It also shows whether one
      // opened: 0 keys left means a window took it, 1 means none did, as for in_use.
      console->push_key(key::ENTER);
      ScreenReporter sysop;
      EXPECT_EQ(c.outcome.reported(sysop), c.done) << what;
      EXPECT_FALSE(std::filesystem::exists(ERROR_LOG_NAME)) << what;
      if (*c.shown != '\0') {
        EXPECT_TRUE(test::shows(console.backend(), c.shown)) << test::shown_text(console.backend());
        EXPECT_EQ(console->keys_left(), 0u) << what << ": the window waits for a key";
      } else {
        EXPECT_EQ(console->keys_left(), 1u) << what << ": no window";
      }
    }
  }
}

}  // namespace
}  // namespace koram
