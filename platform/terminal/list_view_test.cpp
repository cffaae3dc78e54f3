/*
 * Checks paging as plain arithmetic on views, and the one-row step by what it leaves on a headless
 * screen. Paging runs from a table of views before and after each call. The step tests share a
 * fixture whose drawer writes each item's number in its colour, so a row read back tells both
 * which item it holds and whether it is highlighted. The fixture also counts the rows drawn, which
 * shows that a step does not repaint the page.
 */
#include "platform/terminal/list_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/headless.h"

namespace koram {
namespace {

// A view as {last, top, bottom, row, selected}.
list_view view(std::int32_t last, std::int32_t top, std::int32_t bottom, std::int32_t row,
               std::int32_t selected) {
  return list_view{last, top, bottom, row, selected};
}

// Spells out a view for failure messages, with the fields named in the order view() takes them.
std::string show(const list_view& v) {
  return "{last " + std::to_string(v.last) + ", top " + std::to_string(v.top) + ", bottom " +
         std::to_string(v.bottom) + ", row " + std::to_string(v.row) + ", selected " +
         std::to_string(v.selected) + "}";
}

struct PagingCase {
  const char* what;
  // The four paging functions share this signature, so one table can hold cases for them all.
  bool (*op)(list_view&);
  list_view before;
  bool changed;
  list_view after;
};

// The cases cover empty lists, both ends, lists shorter than a page or exactly one page long, and
// pages cut short at either end of a longer list.
TEST(ListViewTest, Paging) {
  const std::vector<PagingCase> cases = {
      {"Home on an empty list", list_home, view(-1, 0, -1, 0, 0), false, view(-1, 0, -1, 0, 0)},
      {"End on an empty list", list_end, view(-1, 0, -1, 0, 0), false, view(-1, 0, -1, 0, 0)},
      {"PgUp on an empty list", list_page_up, view(-1, 0, -1, 0, 0), false, view(-1, 0, -1, 0, 0)},
      {"PgDn on an empty list", list_page_down, view(-1, 0, -1, 0, 0), false,
       view(-1, 0, -1, 0, 0)},
      {"Home on the first item", list_home, view(39, 0, 14, 0, 0), false, view(39, 0, 14, 0, 0)},
      {"PgUp on the first item", list_page_up, view(39, 0, 14, 0, 0), false, view(39, 0, 14, 0, 0)},
      {"End on the last item", list_end, view(39, 25, 39, 14, 39), false, view(39, 25, 39, 14, 39)},
      {"PgDn on the last item", list_page_down, view(39, 25, 39, 14, 39), false,
       view(39, 25, 39, 14, 39)},
      {"Home from deep down", list_home, view(39, 20, 34, 3, 23), true, view(39, 0, 14, 0, 0)},
      {"Home on a short list", list_home, view(9, 0, 9, 5, 5), true, view(9, 0, 9, 0, 0)},
      {"End on exactly 15", list_end, view(14, 0, 14, 0, 0), true, view(14, 0, 14, 14, 14)},
      {"PgDn from the first of exactly 15", list_page_down, view(14, 0, 14, 0, 0), true,
       view(14, 0, 14, 14, 14)},
      {"PgDn on 10 items does not scroll", list_page_down, view(9, 0, 9, 0, 0), true,
       view(9, 0, 9, 9, 9)},
      {"End on 10 items", list_end, view(9, 0, 9, 0, 0), true, view(9, 0, 9, 9, 9)},
      {"PgUp from the end of 10 items", list_page_up, view(9, 0, 9, 9, 9), true,
       view(9, 0, 9, 0, 0)},
      // The 15th and 16th items: the first page's last row and one below it.
      {"PgUp from the 15th item", list_page_up, view(39, 0, 14, 14, 14), true,
       view(39, 0, 14, 0, 0)},
      {"PgUp from the 16th item", list_page_up, view(39, 1, 15, 14, 15), true,
       view(39, 0, 14, 0, 0)},
      {"PgDn from entry 30 of 40", list_page_down, view(39, 20, 34, 10, 30), true,
       view(39, 25, 39, 14, 39)},
      {"PgUp from entry 20, top 10", list_page_up, view(39, 10, 24, 10, 20), true,
       view(39, 0, 14, 5, 5)},
      {"PgUp a whole page", list_page_up, view(99, 40, 54, 3, 43), true, view(99, 25, 39, 3, 28)},
      // The three pages of a 40-item list from its first item.
      {"PgDn 1 of 40", list_page_down, view(39, 0, 14, 0, 0), true, view(39, 15, 29, 0, 15)},
      {"PgDn 2 of 40", list_page_down, view(39, 15, 29, 0, 15), true, view(39, 25, 39, 5, 30)},
      {"PgDn 3 of 40", list_page_down, view(39, 25, 39, 5, 30), true, view(39, 25, 39, 14, 39)},
      {"End on a long list", list_end, view(99999, 0, 14, 0, 0), true,
       view(99999, 99985, 99999, 14, 99999)},
  };
  for (const PagingCase& c : cases) {
    // The operation works on a copy, so the table entry stays as written.
    list_view v = c.before;
    EXPECT_EQ(c.op(v), c.changed) << c.what;
    // The whole view is compared even when no change is expected, so a function that answers false
    // must also leave each field alone.
    EXPECT_EQ(v, c.after) << c.what << ": got " << show(v) << ", want " << show(c.after);
  }
}

// The window shows each row as the item number it was drawn with; the
// attribute tells the highlight.
class ListStepTest : public testing::Test {
 protected:
  static constexpr std::uint8_t NORMAL = 0x17;
  static constexpr std::uint8_t HILITE = 0x70;

  void draw_all() { list_draw_rows(win, v, drawer()); }
  void step(Direction direction) { list_step(win, v, direction, NORMAL, drawer()); }
  list_row_drawer drawer() {
    return [this](int row, std::int32_t item, bool hl) {
      // Counts callback calls; a test sets it to 0 after draw_all to count only the rows its step
      // draws.
      ++drawn;
      win.put(row, 0, std::to_string(item), hl ? HILITE : NORMAL);
    };
  }
  // Window row r as "<text>/<attribute of column 0>".
  std::string row(int r) {
    // The window opens at screen row 2 without a border, so its row r is screen row 2 + r. Six
    // characters hold any item number of the 40-item list.
    std::string text = row_text(2 + r).substr(0, 6);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The first two hex digits are the attribute of column 0, so item 15 highlighted reads
    // "15/70".
    return text + "/" + row_attrs(2 + r).substr(0, 2);
  }

  HeadlessConsole console;
  // Declared after console, so the window opens on an existing console and closes before that
  // console goes away.
  Window win{2, 0, 20, LIST_ROWS, NORMAL, NORMAL, Border::none};
  list_view v = fresh_list_view(39);
  int drawn = 0;
};

TEST_F(ListStepTest, DownAtTheBottomScrollsOneRowAndDrawsOnlyTheNewRow) {
  // Item 14 is highlighted on the last row, so the next item is just outside the page.
  v = view(39, 0, 14, 14, 14);
  draw_all();
  drawn = 0;
  step(Direction::down);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(v, view(39, 1, 15, 14, 15));
  EXPECT_EQ(row(0), "1/17");
  // Item 14 moved up one row with the scroll and lost its highlight without being redrawn.
  EXPECT_EQ(row(13), "14/17");
  EXPECT_EQ(row(14), "15/70");
}

TEST_F(ListStepTest, UpAtTheTopScrollsOneRowAndDrawsOnlyTheNewRow) {
  // Items 5..19 are shown with the highlight on the first row, so item 4 has to be scrolled in.
  v = view(39, 5, 19, 0, 5);
  draw_all();
  drawn = 0;
  step(Direction::up);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(v, view(39, 4, 18, 0, 4));
  EXPECT_EQ(row(0), "4/70");
  EXPECT_EQ(row(1), "5/17");  // the old highlight lost its colour
  // The inserted row pushed item 19 out at the bottom, leaving item 18 on the last row.
  EXPECT_EQ(row(14), "18/17");
}

TEST_F(ListStepTest, StepInsideThePageMovesTheHighlight) {
  draw_all();
  step(Direction::down);
  step(Direction::down);
  step(Direction::up);
  // The highlight went 0, 1, 2, 1, and top stayed at 0 because no edge row was crossed.
  EXPECT_EQ(v, view(39, 0, 14, 1, 1));
  EXPECT_EQ(row(0), "0/17");
  EXPECT_EQ(row(1), "1/70");
  EXPECT_EQ(row(2), "2/17");
}

TEST_F(ListStepTest, DrawRowsOnAShortListLeavesTheRestEmpty) {
  v = fresh_list_view(2);
  draw_all();
  EXPECT_EQ(drawn, 3);
  EXPECT_EQ(row(0), "0/70");
  EXPECT_EQ(row(2), "2/17");
  // Below the three items the row holds no text but still has the window's own colour.
  EXPECT_EQ(row(3), "/17");
}

}  // namespace
}  // namespace koram
