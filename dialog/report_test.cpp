#include "dialog/report.h"

#include <string>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/testing/headless.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

// The lines a batch run writes go to standard output as given; the screen
// shows none of them and has its windows instead.
TEST(Reporter, ABatchRunWritesItsLinesAndOpensNoNotice) {
  default_configuration(config);
  BatchReporter batch;
  ::testing::internal::CaptureStdout();
  batch.line("   Sorting area 3\n");
  EXPECT_EQ(batch.progress("Sorting files. One moment please...\n", 5, "Sorting Files..."),
            nullptr);
  EXPECT_EQ(batch.area_status(3), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "   Sorting area 3\nSorting files. One moment please...\n");

  HeadlessConsole console;
  ScreenReporter sysop;
  ::testing::internal::CaptureStdout();
  sysop.line("   Sorting area 3\n");
  {
    auto status = sysop.area_status(3);
    auto progress =
        sysop.progress("Verifying file sizes. One moment please...\n", 2, "Verify File: ");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(progress, nullptr);
    progress->show(16, "11");
    const std::string shown = screen_text();
    EXPECT_NE(shown.find("Working on Area"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Verify File:  11"), std::string::npos) << shown;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(screen_text().find("Verify"), std::string::npos) << "the notices are closed";
  EXPECT_EQ(screen_text().find("Working"), std::string::npos) << "the notices are closed";
}

// An area counts once however often its work fails; a missing list is named
// on standard error and is no failure; entries written while an area is
// worked on name its list.
TEST(Reporter, ABatchRunCountsEachFailedAreaOnce) {
  test_support::TempCwd dir;
  const struct {
    std::vector<int> failing;  // areas, in order, whose work fails
    std::string err;
    int code;
  } cases[] = {
      {{}, "", 0},
      {{4, 4, 4}, "1 area not done; see koram.err\n", EXIT_AREAS_NOT_DONE},
      {{4, 7, 4}, "2 areas not done; see koram.err\n", EXIT_AREAS_NOT_DONE},
  };
  for (const auto& c : cases) {
    BatchReporter batch;
    ::testing::internal::CaptureStderr();
    batch.area_begins(2, "C:\\AREA2\\KOFILES.BBS");
    batch.list_missing("C:\\AREA2\\KOFILES.BBS", "No such file or directory");
    for (std::size_t i = 0; i < c.failing.size(); ++i) {
      batch.area_begins(c.failing[i], "C:\\L");
      if (i % 2 == 0) {
        batch.error("C:\\L", "Is a directory");
      } else {
        batch.list_in_use("C:\\L");
      }
    }
    EXPECT_EQ(batch.run_ends(), c.code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Area 2: C:\\AREA2\\KOFILES.BBS does not exist\n" + c.err);
  }
  // Once the area's work is over an entry names no area.
  {
    BatchReporter batch;
    batch.area_begins(5, "C:\\L");
    batch.area_ends();
    batch.error("Later", "");
    EXPECT_EQ(batch.run_ends(), 0);
  }
  const std::string log = test_support::read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES does not exist\r\n\r\nArea 2: C:\\AREA2\\KOFILES.BBS\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\r\nC:\\L\r\nis in use by another program.\r\nArea 7: C:\\L\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 9), "Later\r\n\r\n");
}

// Past the limit koram.err becomes koram.err.1, replacing the old copy, and
// a new log begins.
TEST(Reporter, TheErrorLogIsRenamedPastItsLimit) {
  test_support::TempCwd dir;
  const std::string at_limit(static_cast<std::size_t>(ERROR_LOG_LIMIT), 'x');
  test_support::write_file("koram.err", at_limit);
  test_support::write_file("koram.err.1", "old");
  log_error("One", "");
  EXPECT_EQ(test_support::read_file("koram.err.1"), "old");
  // At the limit it is written on.
  const std::string first = test_support::read_file("koram.err");
  EXPECT_EQ(first.substr(0, at_limit.size()), at_limit);
  EXPECT_EQ(first.substr(first.size() - 7), "One\r\n\r\n");
  log_error("Two", "");
  EXPECT_EQ(test_support::read_file("koram.err.1"), first);
  const std::string log = test_support::read_file("koram.err");
  EXPECT_EQ(log.substr(log.size() - 7), "Two\r\n\r\n");
  EXPECT_LT(log.size(), 60u);
}

}  // namespace
}  // namespace koram
