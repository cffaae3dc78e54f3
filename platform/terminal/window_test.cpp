/*
 * Checks windows by drawing them on a headless console and reading the cells of screen() back as
 * text or attributes. The fixture starts a new console for each test, so tests begin on a cleared
 * screen and share no state. Restore tests fill the screen with a pattern, copy it, open windows
 * in an inner scope and compare after the scope has closed them. Most expected strings include
 * cells beside the window, so that spilling or a wrong position shows.
 */
#include "platform/terminal/window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/cp437.h"
#include "platform/testing/headless.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

class WindowTest : public testing::Test {
 protected:
  // A screen where every cell differs from its neighbours, so a restore that
  // is off by one cell shows.
  void fill_pattern() {
    // Characters step by 1 along a row and by 7 down a column, modulo 26, so side-by-side and
    // stacked cells differ. Attributes step by 1 both ways and start at 1.
    for (int r = 0; r < SCREEN_ROWS; ++r)
      for (int c = 0; c < SCREEN_COLS; ++c)
        screen().at(r, c) = Cell{static_cast<std::uint8_t>('A' + (r * 7 + c) % 26),
                                 static_cast<std::uint8_t>((r + c) % 127 + 1)};
  }
  // Columns [from, from + n) of a row as text.
  static std::string cols(int row, int from, int n) {
    return cp437_to_utf8(test_support::cells(screen(), row, from, n));
  }
  static std::string attrs(int row, int from, int n) {
    return test_support::attrs(screen(), row, from, n);
  }

  HeadlessConsole console;
};

TEST_F(WindowTest, NestedWindowsRestoreExactly) {
  fill_pattern();
  const Screen before = screen();
  {
    Window outer(2, 3, 40, 10, 0x1F, 0x1E, Border::single_line, true);
    outer.print("outer text");
    // Taken after the text is printed, so closing the inner windows must bring back the outer
    // one's contents as well as its frame.
    const Screen with_outer = screen();
    {
      // Overlaps the outer window and its shadow. The window declared after it is destroyed first,
      // which gives the reverse closing order that restoring relies on.
      Window inner(5, 20, 30, 6, 0x4F, 0x4E, Border::double_line, true);
      inner.title_top("[ X ]", Align::centre, 0x4E);
      Window plain(8, 60, 25, 20, 0x70, 0x70, Border::none, true);  // runs off the screen
      plain.printf("%d", 42);
    }
    EXPECT_EQ(screen_difference(screen(), with_outer), "");
  }
  EXPECT_EQ(screen_difference(screen(), before), "");
}

TEST_F(WindowTest, BorderAndTitles) {
  {
    Window w(1, 2, 10, 2, 0x1F, 0x1E, Border::single_line);
    w.title_top("AB", Align::left, 0x1B);
    // Right alignment starts at 10 - 2 = 8 within the inside, which begins at screen column 3, so
    // the title takes columns 11 and 12.
    w.title_bottom("XY", Align::right, 0x1B);
    w.put(0, 0, "hello");
    EXPECT_EQ(cols(1, 0, 15), "  ┌AB────────┐ ");
    EXPECT_EQ(cols(2, 0, 15), "  │hello     │ ");
    EXPECT_EQ(cols(3, 0, 15), "  │          │ ");
    EXPECT_EQ(cols(4, 0, 15), "  └────────XY┘ ");
    EXPECT_EQ(attrs(1, 2, 4), "1E1B1B1E");
    EXPECT_EQ(attrs(2, 2, 3), "1E1F1F");
    EXPECT_EQ(attrs(4, 10, 4), "1E1B1B1E");
  }
  {
    Window w(0, 0, 9, 1, 0x07, 0x07, Border::double_line);
    w.title_top("CD", Align::centre, 0x07);
    // Twelve characters cut to nine fill the whole inside width, so right alignment starts at 0.
    w.title_bottom("a long title", Align::right, 0x07);  // cut to the width
    EXPECT_EQ(cols(0, 0, 11), "╔═══CD════╗");
    EXPECT_EQ(cols(1, 0, 11), "║         ║");
    EXPECT_EQ(cols(2, 0, 11), "╚a long ti╝");
  }
}

TEST_F(WindowTest, FullScreenWindowFillsTheScreen) {
  // The border adds one cell on each side, so 78 by 23 inside makes 80 by 25 outside.
  Window w(0, 0, 78, 23, 0x1F, 0x1F);
  EXPECT_EQ(w.origin_row(), 1);
  EXPECT_EQ(w.origin_col(), 1);
  EXPECT_EQ(row_text(0), "┌" + test_support::repeat("─", 78) + "┐");
  EXPECT_EQ(row_text(12), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(cols(24, 78, 2), "─┘");
}

TEST_F(WindowTest, ShadowDarkensRightColumnsAndRowBelow) {
  fill_pattern();
  const Screen before = screen();
  Window w(3, 10, 4, 1, 0x1F, 0x1F, Border::single_line, true);
  // Outer box rows 3..5, columns 10..15; shadow columns 16..17 rows 4..6, row 6 columns 12..17.
  for (int r = 2; r <= 7; ++r) {
    for (int c = 8; c <= 19; ++c) {
      const bool in_box = r >= 3 && r <= 5 && c >= 10 && c <= 15;
      const bool shadow =
          !in_box && ((c >= 16 && c <= 17 && r >= 4 && r <= 6) || (r == 6 && c >= 12 && c <= 17));
      const Cell& cell = screen().at(r, c);
      // Shadow cells must keep their old character. The smallest row plus column among them is 6 +
      // 12, a pattern attribute of 19, so none held 0x08 beforehand and a missing shadow is
      // noticed.
      if (shadow) {
        EXPECT_EQ(cell, (Cell{before.at(r, c).ch, 0x08})) << r << "," << c;
      } else if (!in_box) {
        EXPECT_EQ(cell, before.at(r, c)) << r << "," << c;
      }
    }
  }
}

TEST_F(WindowTest, ShadowAndWindowClippedAtTheScreenEdge) {
  fill_pattern();
  const Screen before = screen();
  {
    // The box ends exactly at the last row and column, so its whole shadow falls off the screen.
    Window w(22, 75, 3, 1, 0x1F, 0x1F, Border::single_line, true);
    EXPECT_EQ(cols(23, 74, 6), std::string(1, before.at(23, 74).ch) + "│   │");
    Window off(20, 70, 30, 10, 0x2F, 0x2F, Border::double_line, true);
    off.put(0, 0, "0123456789ABCDEF");
    // Column 70 holds the border, which leaves columns 71 to 79 for the first nine characters.
    EXPECT_EQ(cols(21, 70, 10), "║012345678");
  }
  EXPECT_EQ(screen_difference(screen(), before), "");
}

TEST_F(WindowTest, TextIsClippedAtTheInsideEdge) {
  Window w(0, 0, 6, 2, 0x07, 0x07);
  w.put(0, 3, "abcdef");
  w.put(1, -2, "xyz");
  // Inside row 2 is where the bottom border lies, and column 6 in the next call is the right
  // border; both must stay intact.
  w.put(2, 0, "below");
  w.put_char(0, 6, '!', 0x07);
  EXPECT_EQ(cols(0, 0, 8), "┌──────┐");
  EXPECT_EQ(cols(1, 0, 8), "│   abc│");
  EXPECT_EQ(cols(2, 0, 8), "│z     │");
  EXPECT_EQ(cols(3, 0, 8), "└──────┘");
}

TEST_F(WindowTest, PrintWrapsScrollsAndRings) {
  struct Case {
    const char* text;
    const char* rows[3];
    int bells;
  };
  const Case cases[] = {
      {"ab\ncd", {"ab   ", "cd   ", "     "}, 0},
      {"abcdefg", {"abcde", "fg   ", "     "}, 0},
      {"abcde\nf", {"abcde", "f    ", "     "}, 0},  // filling a row leaves no blank row
      {"1\n2\n3\n4\n5", {"3    ", "4    ", "5    "}, 0},
      {"\a\n  xy", {"     ", "  xy ", "     "}, 1},
      {"abc\rZ", {"Zbc  ", "     ", "     "}, 0},
  };
  for (const Case& c : cases) {
    // The bell counter runs on through all the cases, so each one checks the difference.
    const int bells_before = console->bells();
    Window w(10, 10, 5, 3, 0x07, 0x07, Border::none);
    w.print(c.text);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(cols(10 + r, 10, 5), c.rows[r]) << c.text;
    EXPECT_EQ(console->bells() - bells_before, c.bells) << c.text;
  }
}

TEST_F(WindowTest, PrintfFormatsAtTheCursor) {
  Window w(0, 0, 20, 3, 0x1F, 0x1E);
  // Inside row 1, column 2 is screen row 2, column 3 because of the border. The second printf
  // carries on where the first stopped.
  w.move_cursor(1, 2);
  w.printf("%s=%04d", "n", 42);
  w.printf("!");
  EXPECT_EQ(cols(2, 1, 20), "  n=0042!           ");
  EXPECT_EQ(attrs(2, 3, 2), "1F1F");
}

TEST_F(WindowTest, InsertAndDeleteRows) {
  Window w(0, 0, 3, 4, 0x07, 0x07, Border::none);
  for (int r = 0; r < 4; ++r) w.put(r, 0, std::string(3, static_cast<char>('a' + r)));
  auto rows = [&] {
    std::string out;
    for (int r = 0; r < 4; ++r) out += cols(r, 0, 3) + "|";
    return out;
  };
  w.insert_row(1);
  EXPECT_EQ(rows(), "aaa|   |bbb|ccc|");
  w.delete_row(0);
  EXPECT_EQ(rows(), "   |bbb|ccc|   |");
  // Inserting at the last row has nothing to move down; that row is simply blanked.
  w.insert_row(3);
  EXPECT_EQ(rows(), "   |bbb|ccc|   |");
  w.delete_row(9);  // outside the window: nothing happens
  EXPECT_EQ(rows(), "   |bbb|ccc|   |");
  EXPECT_EQ(screen().at(0, 3), (Cell{' ', 0x07}));  // nothing spilled outside
}

TEST_F(WindowTest, ClearFillAndClearToEnd) {
  Window w(0, 0, 6, 2, 0x1F, 0x1E, Border::none);
  w.put(0, 0, "abcdef");
  w.put(1, 0, "ghijkl");
  w.fill_attr(0x70);
  EXPECT_EQ(cols(0, 0, 6), "abcdef");
  // The seventh cell lies just outside the window and must still be 07.
  EXPECT_EQ(attrs(1, 0, 7), "70707070707007");
  w.clear_to_eol(0, 2);
  EXPECT_EQ(cols(0, 0, 6), "ab    ");
  // Cleared cells take the window's 0x1F, not the 0x70 from fill_attr.
  EXPECT_EQ(attrs(0, 0, 6), "70701F1F1F1F");
  w.clear();
  EXPECT_EQ(cols(1, 0, 6), "      ");
  EXPECT_EQ(attrs(1, 0, 6), "1F1F1F1F1F1F");
}

TEST_F(WindowTest, ScreenSaveRestoresEverything) {
  fill_pattern();
  const Screen before = screen();
  {
    ScreenSave save;
    screen().clear(0x17);
    // Makes sure the clear really changed the screen; otherwise the final comparison would prove
    // nothing.
    EXPECT_NE(screen_difference(screen(), before), "");
  }
  EXPECT_EQ(screen_difference(screen(), before), "");
}

}  // namespace
}  // namespace koram
