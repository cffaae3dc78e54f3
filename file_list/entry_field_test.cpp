/*
 * Checks the offline test, the column write and the file name rule on small entries built in
 * memory, with near misses beside the matches.
 */
#include "file_list/entry_field.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/entry_text.h"

namespace koram {
namespace {

using test_support::first_line;

// All nine characters of the column count, its two leading blanks included, so "--OFFLINE" and a
// line ending at "OFFLIN" both fail.
TEST(EntryOffline, TheSizeColumnReadsOfflineInAnyCase) {
  struct Case {
    const char* what;
    std::string first;
    bool offline;
  } cases[] = {
      {"upper case", first_line("GONE.ZIP", "OFFLINE", "01-02-94", "Away") + "\n", true},
      {"any case", first_line("GONE.ZIP", "oFfLiNe", "01-02-94", "Away") + "\n", true},
      {"the line ends with the column, no newline", "GONE.ZIP      OFFLINE", true},
      {"a size", first_line("HERE.ZIP", "0,005", "01-02-94", "Here") + "\n", false},
      {"the word one column early", "GONE.ZIP    OFFLINE   01-02-94  Away\n", false},
      {"the line ends inside the column", "GONE.ZIP      OFFLIN\n", false},
      {"the word without the column's two blanks", "GONE.ZIP    --OFFLINE  01-02-94\n", false},
      {"the word only in the description",
       first_line("HERE.ZIP", "0,005", "01-02-94", "  OFFLINE") + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(entry_offline(file_entry(c.first)), c.offline);
  }
  // An entry without lines has no size column to read.
  EXPECT_FALSE(entry_offline(file_entry()));
}

// The new size replaces the old within the line, so the date, the description and the newline must
// stay where they were.
TEST(EntryField, OfflineWrittenIsOfflineRead) {
  file_entry e(first_line("GONE.ZIP", "0,005", "01-02-94", "Away") + "\n");
  write_entry_field(e, SIZE_COLUMN, OFFLINE_SIZE_TEXT);
  EXPECT_EQ(std::string(e.lines[0]), first_line("GONE.ZIP", "OFFLINE", "01-02-94", "Away") + "\n");
  EXPECT_TRUE(entry_offline(e));
}

// "ABCDEFGH.ZIP" has 12 characters and is the longest allowed; one more letter makes 13 and is
// refused.
TEST(PlainFileName, OneToTwelveCharactersWithoutBlanksOrPathCharacters) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {
      {"A", true},        {"ABCDEFGH.ZIP", true},   {"README", true},
      {"", false},        {"ABCDEFGHI.ZIP", false}, {"A B.ZIP", false},
      {"A.ZIP ", false},  {"..\\X.ZIP", false},     {"SUB/X.ZIP", false},
      {"D:X.ZIP", false}, {"*.ZIP", false},         {"X?.ZIP", false},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_file_name(c.name), c.plain) << '"' << c.name << '"';
}

}  // namespace
}  // namespace koram
