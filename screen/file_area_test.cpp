/*
 * Checks two calculations of the file area screen that work without an open list window: the
 * 78-byte row file_row builds for an entry, and the view restore_list_view leaves after a pass
 * changed the number of entries. Both tests run a table of cases through one loop, and a failure
 * prints the description of its case.
 */
#include "screen/file_area.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/screen/area_screen_fixture.h"

namespace koram {
namespace {

using area_screen_test::AreaScreen;
using area_screen_test::entry_line;
using area_screen_test::hex;
using area_screen_test::numbered_entries;
using area_screen_test::text_of;

const std::string TAG = "\xFB";
const std::string MORE = "\x19";

// resize would also cut a string longer than n, so the text given must fit its column.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST(FileRowTest, Layout) {
  const std::string desc45 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI";
  struct Case {
    const char* what;
    std::string line;
    std::uint8_t tag;
    std::string row;
  };
  // Each expected row adds up to 1 + 12 + 9 + 1 + 8 + 1 + 45 + 1 = 78 bytes. With a mark at column
  // 78 the visible part is just 78 characters, which is not over the limit, so the end mark stays;
  // with 12 more characters before it the part is cut and the end mark is dropped.
  const std::vector<Case> cases = {
      {"first piece ends at a mark",
       entry_line("ALPHA.ZIP", "1,234", "01-02-94",
                  "First file\x02"
                  "second piece") +
           "\n",
       0, " ALPHA.ZIP       1,234 01-02-94 " + pad("First file", 45) + MORE},
      {"tagged, no mark", entry_line("BETA.ARJ", "12345,678", "03-04-95", "Second") + "\n", 1,
       TAG + "BETA.ARJ    12345,678 03-04-95 " + pad("Second", 45) + " "},
      {"offline", entry_line("GONE.LZH", "OFFLINE", "12-31-99", "Away") + "\n", 0,
       " GONE.LZH      OFFLINE 12-31-99 " + pad("Away", 45) + " "},
      {"only a name", "NONAME\n", 0,
       " " + pad("NONAME", 12) + std::string(9, ' ') + " " + std::string(8, ' ') + " " +
           std::string(46, ' ')},
      {"no description, a mark right after the date",
       entry_line("SHORT.ZIP", "0,005", "01-02-94", "") + "\x02"
                                                          "more\n",
       1, TAG + "SHORT.ZIP       0,005 01-02-94 " + MORE + std::string(45, ' ')},
      {"a size column cut short", "HALF.ZIP        12\n", 0,
       " HALF.ZIP           12          " + std::string(46, ' ')},
      {"a long description shows its first 45 characters",
       entry_line("LONG.ZIP", "9", "01-02-94", desc45 + "JKLMNOPQRSTUVWXYZ") + "\n", 0,
       " LONG.ZIP            9 01-02-94 " + desc45 + " "},
      {"a mark beyond column 78 is not seen",
       entry_line("FAR.ZIP", "9", "01-02-94",
                  desc45 + "JKLMNOPQRSTU\x02"
                           "x") +
           "\n",
       0, " FAR.ZIP             9 01-02-94 " + desc45 + " "},
      {"a mark at column 78 ends the visible part",
       entry_line("EDGE.ZIP", "9", "01-02-94",
                  desc45 + "\x02"
                           "x") +
           "\n",
       0, " EDGE.ZIP            9 01-02-94 " + desc45 + MORE},
      {"no newline at the end of the file", entry_line("LAST.ZIP", "9", "01-02-94", "End"), 0,
       " LAST.ZIP            9 01-02-94 " + pad("End", 45) + " "},
  };
  for (const Case& c : cases) {
    FileList list;
    list.entries.emplace_back(c.line);
    list.entries.back().tag = c.tag;
    const std::string row = file_row(list, 0);
    EXPECT_EQ(row.size(), LIST_ROW_WIDTH) << c.what;
    EXPECT_EQ(row, c.row) << c.what;
  }
}

// Views are given as {last, top, bottom, row, selected}.
TEST(RestoreListViewTest, AfterAPass) {
  struct Case {
    const char* what;
    int entries_now;
    list_view saved;
    list_view left_by_pass;
    list_view want;
  };
  // In the second case 30 entries make last 29 instead of 39, so saved entry 15 goes to the bottom
  // row: row 14, bottom 15, top 15 - 14 = 1. A saved entry past the end is first lowered to the
  // last one, 34 to 19, and saved entry 3 is raised to 14, the lowest that can stand on the bottom
  // row of a full page.
  const std::vector<Case> cases = {
      {"same count: the saved view comes back",
       40,
       {39, 10, 24, 5, 15},
       {39, 25, 39, 14, 39},
       {39, 10, 24, 5, 15}},
      {"fewer entries: the saved entry on the bottom row",
       30,
       {39, 10, 24, 5, 15},
       {29, 15, 29, 14, 29},
       {29, 1, 15, 14, 15}},
      {"fewer entries than the saved one",
       20,
       {39, 20, 34, 14, 34},
       {19, 5, 19, 14, 19},
       {19, 5, 19, 14, 19}},
      {"raised to entry 14", 20, {39, 0, 14, 3, 3}, {19, 5, 19, 14, 19}, {19, 0, 14, 14, 14}},
      // 16 entries are the fewest that take the saved view.
      {"16 entries", 16, {39, 0, 14, 3, 3}, {15, 1, 15, 14, 15}, {15, 0, 14, 14, 14}},
      {"a short list keeps the view of the pass",
       10,
       {39, 10, 24, 5, 15},
       {9, 0, 9, 9, 9},
       {9, 0, 9, 9, 9}},
      {"a short list is kept on the list",
       5,
       {39, 10, 24, 5, 15},
       {9, 0, 9, 9, 9},
       {4, 0, 4, 4, 4}},
  };
  OpenList open_list;
  for (const Case& c : cases) {
    open_list.list.clear();
    for (const std::string& line : numbered_entries(c.entries_now))
      open_list.list.entries.emplace_back(line);
    // The view left by the pass matters only for lists under 16 entries, which keep it. With 5
    // entries it still points at entry 9, which is clamped to 4.
    open_list.view = c.left_by_pass;
    restore_list_view(open_list, c.saved);
    EXPECT_EQ(open_list.view, c.want) << c.what;
  }
}

}  // namespace
}  // namespace koram
