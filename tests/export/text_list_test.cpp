// The master list and the newer files, byte for byte, over a small BBS with
// the awkward entries of the list tests: wrapped and continued lines,
// OFFLINE entries, dates on both sides of 2000, a date column without a
// date, an empty list, a missing list, a CD-ROM area and an area callers
// cannot search.
#include <gtest/gtest.h>

#include <string>

#include "export/export_command.h"
#include "tests/export/export_bbs.h"
#include "tests/support/quiet_stdout.h"

namespace koram {
namespace {

std::string fixture(const std::string& name) {
  return test_support::read_file(std::string(KORAM_TEST_DATA) + "/" + name);
}

std::string crlf(const std::string& name, const std::string& size, const std::string& date,
                 const std::string& description) {
  std::string line = name;
  line.resize(12, ' ');
  line += std::string(9 - size.size(), ' ') + size + "  " + date + "  " + description + "\r\n";
  return line;
}

// Around the year 2000 and the week before the test clock's day.
std::string dated_list() {
  return "Dated files\r\n" + crlf("Y1999.ZIP", "1,000", "12-31-99", "Last of 1999") +
         crlf("Y2000.ZIP", "2,000", "01-01-00", "First of 2000") +
         crlf("WEEK.ZIP", "3,000", "12-11-26", "Seven days back") +
         crlf("EIGHT.ZIP", "4,000", "12-10-26", "Eight days back") +
         crlf("TODAY.ZIP", "5,000", "12-18-26", "Today\x02second piece") + "\x02" +
         "continued piece\r\n" + crlf("NODATE.ZIP", "6,000", "xx-yy-zz", "No date") +
         crlf("FUTURE.ZIP", "1,234,567", "01-05-79", "Dated 2079") +
         crlf("LOST.ZIP", "OFFLINE", "12-17-26", "Offline but new") + "\x1a";
}

class TextListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs.add_area("Awkward lines", fixture("file_list/awkward.bbs"));
    bbs.add_area("Offline files", fixture("file_list/offline.bbs"));
    bbs.add_area("Around 2000", dated_list());
    bbs.add_area("Only a header", std::string("Nothing here yet\r\n\x1a"));
    bbs.add_area("No list at all", std::nullopt);
    bbs.add_area("CD-ROM shelf", crlf("DISC.ZIP", "0,512", "12-15-26", "On the disc"), 1);
    bbs.add_area("Sysop only", crlf("SECRET.ZIP", "0,001", "12-18-26", "Private"), 0, 0);
  }

  // Runs the export into out.txt; answers its bytes.
  std::string exported(ExportJob job) {
    job.output = "out.txt";
    BatchReporter reporter;
    test_support::QuietStdout quiet;
    const ExportOutcome outcome = run_export(bbs.areas(), job, reporter, {});
    EXPECT_EQ(outcome.problem, "");
    return test_support::read_file("out.txt");
  }

  test::ExportBbs bbs;
};

TEST_F(TextListTest, AllFilesByteForByte) {
  ExportJob job;
  job.format = "allfiles";
  EXPECT_EQ(exported(job), fixture("export/allfiles.txt"));
}

TEST_F(TextListTest, NewFilesByteForByte) {
  ExportJob job;
  job.format = "newfiles";
  EXPECT_EQ(exported(job), fixture("export/newfiles.txt"));
}

TEST_F(TextListTest, NewFilesSinceADate) {
  ExportJob job;
  job.format = "newfiles";
  job.since = "2026-12-17";
  const std::string text = exported(job);
  EXPECT_NE(text.find("New files since 2026-12-17"), std::string::npos);
  EXPECT_NE(text.find("TODAY.ZIP"), std::string::npos);
  EXPECT_NE(text.find("LOST.ZIP"), std::string::npos);
  EXPECT_NE(text.find("FUTURE.ZIP"), std::string::npos);
  EXPECT_EQ(text.find("WEEK.ZIP"), std::string::npos);
  EXPECT_EQ(text.find("DISC.ZIP"), std::string::npos);
}

// Named areas are exported whatever their search flag; the others are not.
TEST_F(TextListTest, AreasNamedIncludeAPrivateOne) {
  ExportJob job;
  job.format = "allfiles";
  job.areas = {3, 7};
  const std::string text = exported(job);
  EXPECT_NE(text.find("Area 7: Sysop only"), std::string::npos);
  EXPECT_NE(text.find("Area 3: Around 2000"), std::string::npos);
  EXPECT_EQ(text.find("Area 1:"), std::string::npos);
  EXPECT_NE(text.find("Total: 9 files, 1,255,568 bytes in 2 areas"), std::string::npos);
}

}  // namespace
}  // namespace koram
