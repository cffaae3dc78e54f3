/*
 * Checks the splitting of an entry's description into display lines, and the window that shows
 * them, by comparing whole screen rows, colours and recorded keys. The builders at the top compose
 * the expected 80-column rows and entries of a chosen number of pieces. The fixture feeds a key
 * script to view_description, and the tests then look at the screen recorded as each key was read.
 * Key numbers go on counting across several runs within one test, since the console belongs to the
 * fixture.
 */
#include "screen/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/help.h"
#include "platform/testing/screen_text.h"
#include "tests/screen/search_view_fixture.h"

namespace koram {
namespace {

using search_view_test::attrs;
using search_view_test::cells;
using search_view_test::first_line;
using search_view_test::hex;
using search_view_test::load_entries;
using search_view_test::LoadedList;
using search_view_test::RecordingConsole;

// As wide as "[ MORE ]", so that mark and plain border can take each other's place in columns 71
// to 78 without moving the corner.
const std::string NO_MORE(8, '\xCD');

// Screen row 5, the viewer's top border, with the entry's title.
std::string top_border(const std::string& title31, bool more) {
  // The widths add up to 80: 3 for the corner and opening bracket, 31 of title, 2 to close it, 35
  // of border, 8 for the mark and 1 for the corner. A title of another length would shift the mark
  // from column 71.
  return "\xC9[ " + title31 + " ]" + std::string(78 - 35 - 8, '\xCD') +
         (more ? "[ MORE ]" : NO_MORE) + "\xBB";
}
std::string bottom_border(bool more) {
  return "\xC8" + std::string(70, '\xCD') + (more ? "[ MORE ]" : NO_MORE) + "\xBC";
}
// A numbered row inside the viewer (screen rows 6 to 15).
std::string view_row(int number, const std::string& text) {
  char buf[80];
  // With the border in column 0, the number falls in columns 4 and 5, where first_number reads it,
  // and the text starts in column 9.
  std::snprintf(buf, sizeof buf, "   %2d:  %-44.44s", number, text.c_str());
  std::string inside = buf;
  inside.resize(78, ' ');
  return "\xBA" + inside + "\xBA";
}

// An entry of n pieces "P1" .. "Pn": three on the first line, then two on
// each continuation line.
std::string entry_of_pieces(int n) {
  std::string description;
  int piece = 1;
  // Leaves piece at the first one not yet written, so the loop below carries on the numbering. Ten
  // pieces give a first line of three, then continuation lines of two, two, two and one.
  for (; piece <= std::min(n, 3); ++piece)
    description += (piece > 1 ? "\x02" : "") + std::string("P") + std::to_string(piece);
  std::string text = first_line("MANY.ZIP", "1,000", "01-02-93", description);
  while (piece <= n) {
    std::string line;
    // The mark goes before each piece here, not between pieces, because text ahead of a
    // continuation line's first mark is not shown.
    for (int k = 0; k < 2 && piece <= n; ++k, ++piece) line += "\x02P" + std::to_string(piece);
    text += line + "\n";
  }
  return text;
}

class Viewer : public ::testing::Test {
 protected:
  // Runs the viewer on a script that must be used up exactly: a key left over means the viewer
  // closed too early. The last key should therefore be the one that closes it.
  Key run(std::initializer_list<Key> keys) {
    console_->push_keys(keys);
    // A copy taken before the viewer draws, to prove that the list screen comes back unchanged.
    const Screen before = screen();
    const Key k = view_description(open_list);
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
    EXPECT_EQ(screen_difference(screen(), before), "") << "the list screen is not as it was";
    return k;
  }
  // Number shown on the viewer's first row at the n-th key.
  int first_number(std::size_t n) { return std::stoi(cells(console_.at_key(n), 6, 4, 2)); }

  // Declared ahead of open_list, which refers to a member of it.
  LoadedList list_;
  OpenList& open_list = list_.open_list;
  RecordingConsole console_;
};

// The case without a newline cuts at 40: 33 columns before the description plus the 7 characters
// of "ONE", the mark and "TWO".
TEST(DescriptionLines, PiecesOfTheFirstLineAndTheContinuationLines) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> want;  // before the padding to ten
  } cases[] = {
      {"no description", "NAME.ZIP         1  01-02-93\n", {""}},
      {"first line of exactly 33 characters", std::string(33, 'x') + "\n", {""}},
      {"first line without newline",
       first_line("A", "1", "01-02-93", "ONE\x02TWO").substr(0, 40),
       {"ONE", "TWO"}},
      {"empty parts kept",
       first_line("A", "1", "01-02-93",
                  "A\x02\x02"
                  "B\x02"),
       {"A", "", "B", ""}},
      {"continuation lines skip the part before their mark",
       first_line("A", "1", "01-02-93", "ONE") + "\x02TWO\x02THREE\n\x02\n",
       {"ONE", "TWO", "THREE", ""}},
      {"a piece keeps its first 45 characters",
       first_line("A", "1", "01-02-93", std::string(50, 'L')) + "\x02" + std::string(46, 'M') +
           "\n",
       {std::string(45, 'L'), std::string(45, 'M')}},
  };
  for (const auto& c : cases) {
    file_entry e;
    e.lines = EntryLines::from_text(c.text);
    std::vector<std::string> lines;
    ASSERT_TRUE(description_lines(e, lines)) << c.what;
    std::vector<std::string> want = c.want;
    // Adds the empty lines that pad a short description to ten rows.
    want.resize(10);
    EXPECT_EQ(lines, want) << c.what;
  }
}

TEST(DescriptionLines, NinetyEightPiecesAndNoMore) {
  file_entry e;
  e.lines = EntryLines::from_text(entry_of_pieces(98));
  std::vector<std::string> lines;
  ASSERT_TRUE(description_lines(e, lines));
  ASSERT_EQ(lines.size(), 98u);
  EXPECT_EQ(lines[97], "P98");
  // lines still holds the 98 pieces of the call before, so the check for empty shows that a
  // refusal clears it.
  e.lines = EntryLines::from_text(entry_of_pieces(99));
  EXPECT_FALSE(description_lines(e, lines));
  EXPECT_TRUE(lines.empty());
}

TEST_F(Viewer, EntryWithoutDescriptionShowsTenEmptyNumberedRowsAndNoMarks) {
  load_entries(open_list, {first_line("FIRST.ZIP", "5", "12-31-92", "not this one"),
                           "NODESC.ZIP      1,234  01-02-93\n"});
  // Highlights the second entry; the first has a description of its own, which would show up if
  // the wrong entry were taken.
  open_list.view.selected = 1;
  open_list.view.row = 1;
  EXPECT_EQ(run({key::ESC}), key::ESC);
  const Screen& s = console_.at_key(0);
  EXPECT_EQ(cells(s, 5, 0, 80), top_border("NODESC.ZIP      1,234  01-02-93", false));
  EXPECT_EQ(cells(s, 6, 0, 20), "\xBA    1:             ");
  for (int r = 0; r < 10; ++r) EXPECT_EQ(cells(s, 6 + r, 0, 80), view_row(r + 1, "")) << r;
  EXPECT_EQ(cells(s, 16, 0, 80), bottom_border(false));
  EXPECT_EQ(attrs(s, 7, 1, 78), hex(colour_status(), 78));
  // The title's 31 characters start in column 3, after the corner, bracket and blank.
  EXPECT_EQ(attrs(s, 5, 3, 31), hex(colour_hilite_on(colour_status()), 31));
}

TEST_F(Viewer, AShortFirstLineFillsTheTitleWithBlanks) {
  load_entries(open_list, {"SHORT.ZIP\n"});
  EXPECT_EQ(run({key::ESC}), key::ESC);
  EXPECT_EQ(cells(console_.at_key(0), 5, 0, 80),
            top_border("SHORT.ZIP" + std::string(22, ' '), false));
}

TEST_F(Viewer, FirstLineDescriptionAndContinuationLinesAreNumberedInOrder) {
  // The literals are split after a mark where the next letter is a hex digit, as in "compression"
  // or "From"; joined, the escape would swallow it. The two marks in a row make an empty piece
  // that still takes row 4.
  load_entries(open_list, {first_line("PKZ204G.EXE", "202,574", "02-01-93",
                                      "PKZIP 2.04g, the file\x02"
                                      "compression utility") +
                           "\x02"
                           "From PKWARE\x02\x02Shareware\n"});
  EXPECT_EQ(run({key::ENTER}), key::ENTER);
  const Screen& s = console_.at_key(0);
  EXPECT_EQ(cells(s, 5, 0, 80), top_border("PKZ204G.EXE   202,574  02-01-93", false));
  const char* want[] = {"PKZIP 2.04g, the file",
                        "compression utility",
                        "From PKWARE",
                        "",
                        "Shareware",
                        "",
                        "",
                        "",
                        "",
                        ""};
  for (int r = 0; r < 10; ++r) EXPECT_EQ(cells(s, 6 + r, 0, 80), view_row(r + 1, want[r])) << r;
}

TEST_F(Viewer, MoreMarksFollowTheLinesAboveAndBelow) {
  const std::string mark_attr = hex(colour_hilite_on(colour_list_normal()), 8);
  const std::string border_attr = hex(colour_status(), 8);

  load_entries(open_list, {entry_of_pieces(10)});
  run({key::DOWN, key::ESC});
  for (std::size_t k : {0u, 1u}) {
    EXPECT_EQ(cells(console_.at_key(k), 5, 71, 8), NO_MORE);
    EXPECT_EQ(cells(console_.at_key(k), 16, 71, 8), NO_MORE);
    EXPECT_EQ(first_number(k), 1) << "ten lines do not scroll";
  }

  load_entries(open_list, {entry_of_pieces(11)});
  run({key::DOWN, key::UP, key::ESC});
  // Keys 0 and 1 belong to the run with ten pieces, so this run starts at key 2.
  const Screen& at_start = console_.at_key(2);
  EXPECT_EQ(cells(at_start, 5, 71, 8), NO_MORE);
  EXPECT_EQ(attrs(at_start, 5, 71, 8), border_attr);
  EXPECT_EQ(cells(at_start, 16, 71, 8), "[ MORE ]");
  EXPECT_EQ(attrs(at_start, 16, 71, 8), mark_attr);
  EXPECT_EQ(cells(at_start, 15, 0, 80), view_row(10, "P10"));

  const Screen& after_down = console_.at_key(3);
  EXPECT_EQ(cells(after_down, 5, 71, 8), "[ MORE ]");
  EXPECT_EQ(attrs(after_down, 5, 71, 8), mark_attr);
  EXPECT_EQ(cells(after_down, 16, 71, 8), NO_MORE);
  EXPECT_EQ(attrs(after_down, 16, 71, 8), border_attr);
  EXPECT_EQ(cells(after_down, 6, 0, 80), view_row(2, "P2"));
  EXPECT_EQ(cells(after_down, 15, 0, 80), view_row(11, "P11"));

  const Screen& back_up = console_.at_key(4);
  EXPECT_EQ(cells(back_up, 5, 71, 8), NO_MORE) << "the top mark is wiped";
  EXPECT_EQ(cells(back_up, 16, 71, 8), "[ MORE ]");
  EXPECT_EQ(first_number(4), 1);
}

TEST_F(Viewer, ScrollingKeysStayWithinTheLines) {
  load_entries(open_list, {entry_of_pieces(25)});
  run({key::PGDN, key::PGDN, key::DOWN, key::PGDN, key::PGUP, key::UP, key::PGUP, key::UP,
       key::ESC});
  // Each number is the first row before that key acts. With 25 pieces the last possible start is
  // 16, so the second PgDn stops there instead of at 21; later, PgUp from 5 stops at 1.
  const int want[] = {1, 11, 16, 16, 16, 6, 5, 1, 1};
  for (std::size_t k = 0; k < std::size(want); ++k)
    EXPECT_EQ(first_number(k), want[k]) << "key " << k;
  EXPECT_EQ(cells(console_.at_key(2), 15, 0, 80), view_row(25, "P25"));
  EXPECT_EQ(cells(console_.at_key(2), 16, 71, 8), NO_MORE);
  EXPECT_EQ(cells(console_.at_key(5), 5, 71, 8), "[ MORE ]");
  EXPECT_EQ(cells(console_.at_key(5), 16, 71, 8), "[ MORE ]");
}

TEST_F(Viewer, NinetyEightLinesCanBeViewedToTheEnd) {
  load_entries(open_list, {entry_of_pieces(98)});
  // Eight pages lead from 1 to 81; the ninth would reach 91 but stops at 89, the start that puts
  // piece 98 on the last row.
  std::vector<Key> keys(9, key::PGDN);
  for (Key k : keys) console_->push_key(k);
  run({key::ESC});
  const Screen& s = console_.at_key(9);
  EXPECT_EQ(cells(s, 6, 0, 80), view_row(89, "P89"));
  EXPECT_EQ(cells(s, 15, 0, 80), view_row(98, "P98"));
  EXPECT_EQ(cells(s, 5, 71, 8), "[ MORE ]");
  EXPECT_EQ(cells(s, 16, 71, 8), NO_MORE);
}

TEST_F(Viewer, NinetyNineLinesAreRefused) {
  load_entries(open_list, {entry_of_pieces(99)});
  // The one key is read while the error window is up, and the answer is 0 rather than that key.
  EXPECT_EQ(run({key::ENTER}), 0);
  ASSERT_EQ(console_.keys_read(), 1u);
  const std::string shown = screen_row_text(console_.at_key(0), 11);
  EXPECT_NE(shown.find("Cannot view descriptions over 99 lines"), std::string::npos) << shown;
}

TEST_F(Viewer, TheClosingKeyIsAnswered) {
  load_entries(open_list, {entry_of_pieces(12)});
  // Scrolls first, so that a key is seen to close the viewer from a moved position too; Home
  // closes it rather than scrolling.
  for (Key k : {key::ESC, key::ENTER, Key{0x1071} /* q */, key::F1, key::HOME}) {
    EXPECT_EQ(run({key::DOWN, k}), k);
  }
}

TEST_F(Viewer, AltHShowsTheViewerHelpAndViewingGoesOn) {
  const std::vector<std::string> dirs{std::string(KORAM_SOURCE_DIR) + "/data"};
  ASSERT_TRUE(help_open(2, 14, 50, 20, 0x5F, "KORAM", dirs));
  load_entries(open_list, {entry_of_pieces(3)});
  // The viewer reads Alt-H as key 0, the help takes Esc as key 1, and Enter as key 2 closes the
  // viewer itself.
  EXPECT_EQ(run({key::ALT_H, key::ESC, key::ENTER}), key::ENTER);
  help_close();
  const std::string shown = screen_row_text(console_.at_key(1), 3);
  EXPECT_NE(shown.find("DESCRIPTION VIEWER"), std::string::npos) << shown;
  EXPECT_EQ(cells(console_.at_key(2), 6, 0, 80), view_row(1, "P1"));
}

TEST_F(Viewer, NothingIsShownForAnEmptyList) {
  load_entries(open_list, {});
  // An empty script: with no entry to show, the viewer must return without asking for a key.
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(console_.keys_read(), 0u);
}

}  // namespace
}  // namespace koram
