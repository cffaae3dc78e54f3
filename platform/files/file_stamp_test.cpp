/*
 * Sets a known local time on a file and checks that it reads back both as a plain time and in
 * packed DOS form.
 */
#include "platform/files/file_stamp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/files/file_error.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::TempDir;

class FileStampTest : public testing::Test {
 protected:
  FileStampTest() { dir_.write("LIST.BBS", "keep"); }
  std::string file() const { return dir_ / "LIST.BBS"; }
  TempDir dir_;
};

TEST_F(FileStampTest, StampInLocalTime) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 15;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 31;
  // Lets mktime decide whether summer time applies, so the hour stays 13 in whatever zone the test
  // runs.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  int err = 0;
  ASSERT_TRUE(set_file_mtime(file(), when, err)) << error_text(err);
  FileStamp s;
  ASSERT_TRUE(file_stamp(file(), s, err));
  EXPECT_EQ(s.mtime, when);
  EXPECT_EQ(s.size, 4);
  EXPECT_EQ(s.dos_date, (44 << 9) | (3 << 5) | 15);
  // 31 seconds are stored as 15, since the packed time counts in steps of two.
  EXPECT_EQ(s.dos_time, (13 << 11) | (45 << 5) | 15);
  EXPECT_FALSE(file_stamp(dir_ / "missing", s, err));
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace koram
