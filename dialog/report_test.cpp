#include "dialog/report.h"

#include <string>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/testing/headless.h"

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

}  // namespace
}  // namespace koram
