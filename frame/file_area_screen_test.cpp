#include "frame/area_commands.h"
#include "screen/file_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/screen_text.h"
#include "tests/screen/area_screen_fixture.h"

namespace koram {
namespace {

using area_screen_test::AreaScreen;
using area_screen_test::entry_line;
using area_screen_test::hex;
using area_screen_test::numbered_entries;
using area_screen_test::text_of;

class FileAreaScreen : public AreaScreen {
 protected:
  // The list rows 4..18 of a kept screen, trailing blanks dropped.
  std::vector<std::string> list_rows(const Screen& s) const {
    std::vector<std::string> out;
    for (int r = LIST_WINDOW_ROW; r < LIST_WINDOW_ROW + LIST_ROWS; ++r)
      out.push_back(text_of(s, r));
    return out;
  }
  // The highlighted window row of a kept screen (-1: none); the attribute of
  // column 1 tells.
  int highlighted_row(const Screen& s) const {
    int found = -1;
    for (int r = 0; r < LIST_ROWS; ++r)
      if (s.at(LIST_WINDOW_ROW + r, 1).attr == colour_list_hilite()) {
        EXPECT_EQ(found, -1) << "two rows highlighted";
        found = r;
      }
    return found;
  }
  // The name on window row r of a kept screen.
  static std::string name_on(const Screen& s, int r) {
    return text_of(s, LIST_WINDOW_ROW + r).substr(1, 12);
  }
  // Whether window row r of a kept screen shows the tag mark.
  static bool tagged_on(const Screen& s, int r) {
    return s.at(LIST_WINDOW_ROW + r, 0).ch == TAG_MARK;
  }
  // The entry counter of the status window.
  static std::string counter(const Screen& s) { return text_of(s, 1); }

  Workspace work{test_files_area(), {}};
};

TEST_F(FileAreaScreen, ShowsTheRowsAndPutsTheScreenBack) {
  write_list({"Area header line",
              entry_line("ALPHA.ZIP", "1,234", "01-02-94",
                         "First file\x02"
                         "second piece"),
              "\x02"
              "a continuation line",
              entry_line("BETA.ARJ", "12345,678", "03-04-95", "Second file"),
              entry_line("GONE.LZH", "OFFLINE", "12-31-99", "Moved away")});
  screen().at(10, 10).ch = 'Q';
  const Screen before = screen();
  keys({key::ESC});
  enter_area(work, 0);

  const Screen& s = at_key(0);
  EXPECT_EQ(text_of(s, 4),
            " ALPHA.ZIP       1,234 01-02-94 First file" + std::string(35, ' ') + "↓");
  EXPECT_EQ(text_of(s, 5), " BETA.ARJ    12345,678 03-04-95 Second file");
  EXPECT_EQ(text_of(s, 6), " GONE.LZH      OFFLINE 12-31-99 Moved away");
  for (int r = 7; r <= 18; ++r) EXPECT_EQ(text_of(s, r), "") << r;
  EXPECT_EQ(screen_row_attrs(s, 4), hex(colour_list_hilite(), 78) + hex(colour_list_normal(), 2));
  EXPECT_EQ(screen_row_attrs(s, 5), hex(colour_list_normal(), 80));
  EXPECT_EQ(screen_row_attrs(s, 12), hex(colour_list_normal(), 80));
  EXPECT_TRUE(screen() == before) << screen_difference(screen(), before);
}

TEST_F(FileAreaScreen, EmptyListMovementKeysDoNothing) {
  write_list({"Only a header"});
  keys({key::DOWN, key::UP, key::END, key::HOME, key::PGDN, key::PGUP, key::SPACE, key::ALT_T,
        key::ENTER, key::ESC});
  enter_area(work, 0);
  ASSERT_EQ(keys_read(), 10u);
  for (std::size_t k = 0; k < keys_read(); ++k) {
    EXPECT_EQ(counter(at_key(k)), "File: 1 of 0") << k;
    for (int r = 4; r <= 18; ++r) EXPECT_EQ(text_of(at_key(k), r), "") << k << " " << r;
    EXPECT_EQ(highlighted_row(at_key(k)), -1);
  }
}

TEST_F(FileAreaScreen, DownAndUpScrollByOneRowAtTheEdges) {
  write_list(numbered_entries(20));
  std::initializer_list<Key> downs = {
      key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN,
      key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN};
  keys(downs);  // key 14 is read on row 14, key 15 after one scroll, key 16 after two
  keys({key::UP, key::UP, key::UP, key::UP, key::UP, key::UP, key::UP, key::UP, key::UP, key::UP,
        key::UP, key::UP, key::UP, key::UP, key::UP, key::ESC});
  enter_area(work, 0);

  const Screen& on_14 = at_key(14);
  EXPECT_EQ(highlighted_row(on_14), 14);
  EXPECT_EQ(name_on(on_14, 0), "FILE0001.ZIP");
  EXPECT_EQ(name_on(on_14, 14), "FILE0015.ZIP");

  const Screen& scrolled = at_key(15);
  EXPECT_EQ(counter(scrolled), "File: 16 of 20");
  EXPECT_EQ(highlighted_row(scrolled), 14);
  EXPECT_EQ(name_on(scrolled, 0), "FILE0002.ZIP");
  EXPECT_EQ(name_on(scrolled, 13), "FILE0015.ZIP");
  EXPECT_EQ(text_of(scrolled, 18), " FILE0016.ZIP    1,000 01-02-94 File number 16");

  // 16 downs, then 15 ups: the highlight is back on row 0 showing entry 2,
  // and the last Up scrolled the window down by one row.
  const Screen& back = at_key(31);
  EXPECT_EQ(counter(back), "File: 2 of 20");
  EXPECT_EQ(highlighted_row(back), 0);
  EXPECT_EQ(name_on(back, 0), "FILE0002.ZIP");
  EXPECT_EQ(name_on(back, 14), "FILE0016.ZIP");
  const Screen& before_last_up = at_key(30);
  EXPECT_EQ(name_on(before_last_up, 0), "FILE0003.ZIP");
  EXPECT_EQ(highlighted_row(before_last_up), 0);
}

TEST_F(FileAreaScreen, PagingKeys) {
  write_list(numbered_entries(40));
  keys({key::PGDN, key::PGDN, key::PGDN, key::PGDN, key::PGUP, key::HOME, key::END, key::HOME,
        key::ESC});
  enter_area(work, 0);
  struct Want {
    std::size_t key;
    const char* counter;
    int row;
    const char* top_name;
  };
  const Want wants[] = {
      {0, "File: 1 of 40", 0, "FILE0001.ZIP"},    // start
      {1, "File: 16 of 40", 0, "FILE0016.ZIP"},   // PgDn
      {2, "File: 31 of 40", 5, "FILE0026.ZIP"},   // PgDn near the end
      {3, "File: 40 of 40", 14, "FILE0026.ZIP"},  // PgDn to the end
      {4, "File: 40 of 40", 14, "FILE0026.ZIP"},  // PgDn on the last: nothing
      {5, "File: 25 of 40", 14, "FILE0011.ZIP"},  // PgUp
      {6, "File: 1 of 40", 0, "FILE0001.ZIP"},    // Home
      {7, "File: 40 of 40", 14, "FILE0026.ZIP"},  // End
      {8, "File: 1 of 40", 0, "FILE0001.ZIP"},    // Home
  };
  for (const Want& w : wants) {
    const Screen& s = at_key(w.key);
    EXPECT_EQ(counter(s), w.counter) << "key " << w.key;
    EXPECT_EQ(highlighted_row(s), w.row) << "key " << w.key;
    EXPECT_EQ(name_on(s, 0), w.top_name) << "key " << w.key;
  }
}

TEST_F(FileAreaScreen, PagingAShortList) {
  write_list(numbered_entries(10));
  keys({key::PGDN, key::PGUP, key::END, key::ESC});
  enter_area(work, 0);
  EXPECT_EQ(counter(at_key(1)), "File: 10 of 10");
  EXPECT_EQ(highlighted_row(at_key(1)), 9);
  EXPECT_EQ(name_on(at_key(1), 0), "FILE0001.ZIP");
  EXPECT_EQ(text_of(at_key(1), 14), "");
  EXPECT_EQ(counter(at_key(2)), "File: 1 of 10");
  EXPECT_EQ(highlighted_row(at_key(2)), 0);
  EXPECT_EQ(highlighted_row(at_key(3)), 9);
}

TEST_F(FileAreaScreen, SpaceTagsAndMovesDownAltTAndAltUTagAll) {
  write_list(numbered_entries(3));
  keys({key::SPACE, key::SPACE, key::SPACE, key::SPACE, key::ALT_U, key::ALT_T, key::ESC});
  enter_area(work, 0);
  // Two Spaces: entries 1 and 2 tagged, the highlight on entry 3.
  const Screen& two = at_key(2);
  EXPECT_EQ(text_of(two, 4), "√FILE0001.ZIP    1,000 01-02-94 File number 1");
  EXPECT_TRUE(tagged_on(two, 1));
  EXPECT_FALSE(tagged_on(two, 2));
  EXPECT_EQ(highlighted_row(two), 2);
  // Space on the last entry tags it and stays; a second Space untags it.
  EXPECT_TRUE(tagged_on(at_key(3), 2));
  EXPECT_EQ(highlighted_row(at_key(3)), 2);
  EXPECT_EQ(at_key(3).at(6, 0).attr, colour_list_hilite());
  EXPECT_FALSE(tagged_on(at_key(4), 2));
  // Alt-U untags all, Alt-T tags all.
  for (int r = 0; r <= 2; ++r) {
    EXPECT_FALSE(tagged_on(at_key(5), r)) << r;
    EXPECT_TRUE(tagged_on(at_key(6), r)) << r;
  }
  EXPECT_EQ(highlighted_row(at_key(6)), 2);
}

TEST_F(FileAreaScreen, ALoadFailureOpensNothing) {
  // No list file: the load offers to create it; N refuses.
  const Screen before = screen();
  keys({HeadlessBackend::key_for_char('n')});
  enter_area(work, 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_TRUE(screen() == before) << screen_difference(screen(), before);
  EXPECT_FALSE(std::filesystem::exists(list_path()));
}

}  // namespace
}  // namespace koram
