#include "file_list/locator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "areas/area_table.h"
#include "file_list/file_list.h"
#include "platform/machine/clock.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/entry_text.h"

namespace koram {
namespace {

using test::AreaDir;

// The listed size, 1,234, differs from the size of each file the tests put on disk, so a size
// handed back by find cannot have come from this line.
std::string entry_line(const std::string& name) {
  return test_support::first_line(name, "1,234", "01-02-94", "A file") + "\n";
}

// Three areas; the tests work on area number 3 (index 2), whose further
// directories are listed in FA3.TXT.
class Locator : public ::testing::Test {
 protected:
  void SetUp() override {
    const area_entry areas[] = {
        {"One", "C:\\ONE\\", "C:\\ONE\\kofiles.bbs", AREA_NORMAL},
        {"Two", "C:\\TWO\\", "C:\\TWO\\kofiles.bbs", AREA_NORMAL},
        {"Three", "C:\\FILES\\", "C:\\FILES\\kofiles.bbs", AREA_NORMAL},
    };
    areas_ = AreaTable(areas, AreaDir::location());
    // Made here so that the area's own directory exists even when a test puts no file in it.
    std::filesystem::create_directories(dir.drive_path('C', "FILES"));
  }
  void put_file(char drive, const std::string& rel, std::size_t size = 10) const {
    AreaDir::write(dir.drive_path(drive, rel), std::string(size, 'x'));
  }
  void write_fa(std::string_view text) const { AreaDir::write(dir.host("FA3.TXT"), text); }

  // A new locator for each call: an old one would keep its directory listings and a failed open of
  // FA3.TXT, and miss what a test writes between two calls.
  bool find(const std::string& name, std::string& path, std::int64_t* size = nullptr) {
    FileLocator locator(areas_, 2);
    return locator.find(entry_line(name), path, size);
  }

  AreaDir dir;
  AreaTable areas_;
  OpenList open_list;
};

TEST_F(Locator, OwnDirectoryComesFirst) {
  // The two copies differ in size, 7 against 9, so the size shows which one was found.
  put_file('C', "FILES/FILE.ZIP", 7);
  put_file('D', "CD1/FILE.ZIP", 9);
  write_fa("D:\\CD1\\\r\n");
  std::string path;
  std::int64_t size = 0;
  EXPECT_TRUE(find("FILE.ZIP", path, &size));
  EXPECT_EQ(path, "C:\\FILES\\FILE.ZIP");
  EXPECT_EQ(size, 7);
}

TEST_F(Locator, FurtherDirectoriesInTheirOrder) {
  put_file('E', "CD2/FILE.ZIP", 9);
  put_file('E', "CD3/FILE.ZIP", 11);
  // No file is put in CD1, so the search must go on past it. CD2 and CD3 both hold the file, and
  // the size 9 shows that the earlier line won. CD2 is listed without its backslash, yet the path
  // found has one.
  write_fa("D:\\CD1\\\r\nE:\\CD2\r\nE:\\CD3\r\n");
  std::string path;
  std::int64_t size = 0;
  EXPECT_TRUE(find("FILE.ZIP", path, &size));
  EXPECT_EQ(path, "E:\\CD2\\FILE.ZIP");
  EXPECT_EQ(size, 9);
  // The last line needs no newline and no empty line after it.
  write_fa("D:\\CD1\\\r\nE:\\CD3");
  EXPECT_TRUE(find("FILE.ZIP", path, &size));
  EXPECT_EQ(path, "E:\\CD3\\FILE.ZIP");
}

TEST_F(Locator, NotFoundGivesThePrimaryLocation) {
  std::string path;
  EXPECT_FALSE(find("FILE.ZIP", path));
  EXPECT_EQ(path, "C:\\FILES\\FILE.ZIP");
  write_fa("D:\\CD1\\\r\nE:\\CD2\r\n");
  EXPECT_FALSE(find("FILE.ZIP", path));
  EXPECT_EQ(path, "C:\\FILES\\FILE.ZIP");
}

TEST_F(Locator, AnEmptyLineEndsTheList) {
  put_file('E', "CD2/FILE.ZIP");
  // The middle line is only a newline, one character where two are needed, so CD2 is never
  // reached, neither by the search nor as directory 2.
  write_fa("D:\\CD1\\\r\n\r\nE:\\CD2\r\n");
  std::string path;
  EXPECT_FALSE(find("FILE.ZIP", path));
  std::string d;
  EXPECT_TRUE(area_directory(areas_, 2, 1, d));
  EXPECT_EQ(d, "D:\\CD1\\");
  EXPECT_FALSE(area_directory(areas_, 2, 2, d));
}

TEST_F(Locator, WhatCountsAsTheFile) {
  put_file('C', "FILES/lower.zip");
  put_file('C', "FILES/.HIDDEN");
  std::filesystem::create_directories(dir.drive_path('C', "FILES/SUBDIR"));
  // This file does exist one level above FILES, so "..\SECRET.TXT" is refused for its name and not
  // for want of a file. ANY.TXT and C:ANY.TXT serve the wildcard and drive colon rows in the same
  // way.
  put_file('C', "SECRET.TXT");
  put_file('C', "FILES/ANY.TXT");
  put_file('C', "FILES/C:ANY.TXT");  // a name only a Linux directory can hold
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"LOWER.ZIP", true},        // names are matched without regard to case
      {".HIDDEN", false},         // hidden files do not count
      {"SUBDIR", false},          // nor do directories
      {"..\\SECRET.TXT", false},  // a name never leaves the area's directories
      {"*.TXT", false},           // nor matches other files
      {"C:ANY.TXT", false},       // a drive colon names no file of the area
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    EXPECT_EQ(find(c.name, path), c.found);
  }
}

TEST_F(Locator, TheNameAsWrittenWinsOverOneInAnotherCase) {
  // Both names are "file.zip" in lower case, so any_case keeps just one of them; the exact map
  // tells them apart whatever order the directory lists them in.
  put_file('C', "FILES/file.zip", 9);
  put_file('C', "FILES/FILE.ZIP", 7);
  std::string path;
  std::int64_t size = 0;
  EXPECT_TRUE(find("FILE.ZIP", path, &size));
  EXPECT_EQ(size, 7);
  EXPECT_TRUE(find("file.zip", path, &size));
  EXPECT_EQ(size, 9);
}

TEST_F(Locator, LocateFileTakesTheHighlightedEntry) {
  put_file('C', "FILES/B.ZIP");
  open_list.list.entries.emplace_back(entry_line("A.ZIP"));
  open_list.list.entries.emplace_back(entry_line("B.ZIP"));
  open_list.view.selected = 1;
  std::string path;
  EXPECT_TRUE(locate_file(open_list, areas_, 2, path));
  EXPECT_EQ(path, "C:\\FILES\\B.ZIP");
  open_list.view.selected = 0;
  // A.ZIP has no file, so the result is false, but the path still names where it would be in the
  // area's own directory.
  EXPECT_FALSE(locate_file(open_list, areas_, 2, path));
  EXPECT_EQ(path, "C:\\FILES\\A.ZIP");
  // No entry highlighted: the area's directory.
  for (int outside : {-1, 2}) {
    // -1 is below the list, and 2 equals the number of entries, the first index past its end.
    open_list.view.selected = outside;
    EXPECT_FALSE(locate_file(open_list, areas_, 2, path));
    EXPECT_EQ(path, "C:\\FILES\\");
  }
}

TEST_F(Locator, AreaDirectories) {
  std::string d;
  EXPECT_TRUE(area_directory(areas_, 2, 0, d));
  EXPECT_EQ(d, "C:\\FILES\\");
  EXPECT_FALSE(area_directory(areas_, 2, 1, d)) << "no FA3.TXT";
  // "x" with its newline has two characters, just enough to count as a directory, so k = 3 gives
  // "x\" and k = 4 meets the end of the list.
  write_fa("D:\\CD1\\\r\nE:\\CD2\r\nx\r\n");
  const char* want[] = {"C:\\FILES\\", "D:\\CD1\\", "E:\\CD2\\", "x\\"};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(area_directory(areas_, 2, k, d)) << k;
    EXPECT_EQ(d, want[k]);
  }
  EXPECT_FALSE(area_directory(areas_, 2, 4, d));
  // A line of one character (with no newline) ends the list as well.
  write_fa("D:\\CD1\\\r\nx");
  EXPECT_FALSE(area_directory(areas_, 2, 2, d));
}

TEST_F(Locator, FurtherDirectoriesAreGivenUpAfterTheFirstFailedOpen) {
  put_file('D', "CD1/FILE.ZIP");
  FileLocator locator(areas_, 2);
  std::string path;
  EXPECT_FALSE(locator.find(entry_line("FILE.ZIP"), path));
  EXPECT_TRUE(locator.fa_given_up());
  // The list can be opened from here on, so the second miss comes from the remembered failure. The
  // fresh locator finds the file with the same list.
  write_fa("D:\\CD1\\\r\n");
  EXPECT_FALSE(locator.find(entry_line("FILE.ZIP"), path)) << "FA3.TXT is not tried again";
  FileLocator fresh(areas_, 2);
  EXPECT_TRUE(fresh.find(entry_line("FILE.ZIP"), path));
  EXPECT_EQ(path, "D:\\CD1\\FILE.ZIP");
}

TEST_F(Locator, LockedListIsWaitedForAndABrokenOffWaitIsAFailedOpen) {
  put_file('D', "CD1/FILE.ZIP");
  write_fa("D:\\CD1\\\r\n");
  test::LockHolder holder(dir.host("FA3.TXT"), test::LockHolder::Checks::quiet);
  // Without the lock the list would open at once and the file would be found, so going on would
  // test nothing.
  ASSERT_TRUE(holder.locked());
  test_clock_install(1000000);
  {
    // The console has a block of its own, so it is gone before the test clock is removed.
    HeadlessConsole console;
    // The key is queued beforehand because the wait runs inside find. That no key is left
    // afterwards shows that the wait read it and was broken off by it.
    console->push_key(key::ESC);
    FileLocator locator(areas_, 2);
    std::string path;
    EXPECT_FALSE(locator.find(entry_line("FILE.ZIP"), path));
    EXPECT_TRUE(locator.fa_given_up());
    EXPECT_EQ(console->keys_left(), 0u);
    std::string d;
    // area_directory opens the list itself and knows nothing of the locator's failure, so it waits
    // again and needs another key.
    console->push_key(key::ESC);
    EXPECT_FALSE(area_directory(areas_, 2, 1, d));
    EXPECT_EQ(console->keys_left(), 0u);
  }
  test_clock_remove();
}

TEST(PlainName, OnlyANameThatStaysInItsDirectory) {
  // Dots alone do not disqualify a name: only "." and ".." as the whole name are refused, so "..."
  // and "A..B" pass. The padded "A.ZIP" is what a full 12-character name column looks like.
  for (const char* name : {"A.ZIP", "FILE0001.ZIP", "A.ZIP       ", "...", "A..B"})
    EXPECT_TRUE(plain_name(name)) << name;
  for (const char* name : {"", "   ", ".", "..", "..          ", "..\\NEWUP\\V.Z", "../V.Z",
                           "C:V.Z", "*.ZIP", "A?.ZIP"})
    EXPECT_FALSE(plain_name(name)) << name;
}

}  // namespace
}  // namespace koram
