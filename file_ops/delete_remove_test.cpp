/*
 * Exercises the removal of list entries at three levels: remove_entry on a bare list and view,
 * delete_or_remove_file with its question, and delete_or_remove_tagged over several entries. The
 * fixture writes a list to disk, loads it and feeds scripted keys. The tests then compare the
 * result code, the remaining names, the files on disk, the view and the screens seen at each key.
 * Screens are looked up by key index, so a test that reads keys in several rounds clears the
 * record in between.
 */
#include "file_ops/delete_remove.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/list_view.h"
#include "screen/file_area.h"
#include "tests/screen/area_screen_fixture.h"
#include "tests/support/lock_holder.h"

namespace koram {
namespace {

ScreenReporter sysop;

using area_screen_test::AreaScreen;
using area_screen_test::entry_line;
using area_screen_test::numbered_entries;
using area_screen_test::text_of;

// The first characters of a text, as many bytes as prefix has.
std::string head(const std::string& text, const std::string& prefix) {
  // Box-drawing characters take several bytes in UTF-8, so the cut follows the byte length of the
  // expected prefix and not a count of screen columns.
  return text.substr(0, prefix.size());
}

Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

// Builds a consistent view, with selected equal to top + row and the page ending at the list's end
// or 14 rows below top. For example, view_of(29, 15, 4) has bottom 29 and selected 19, while
// view_of(4, 0, 2) has bottom 4 and selected 2.
list_view view_of(std::int32_t last, std::int32_t top, std::int32_t row) {
  list_view v;
  v.last = last;
  v.top = top;
  v.bottom = std::min(top + LIST_ROWS - 1, last);
  v.row = row;
  v.selected = top + row;
  return v;
}

// The names of the list's entries, in order.
std::vector<std::string> names(const FileList& list) {
  std::vector<std::string> out;
  for (const file_entry& e : list.entries) {
    std::string n(e.lines[0].substr(0, 12));
    // Cuts the blanks that pad the name. For an all-blank name find_last_not_of gives npos, and
    // npos + 1 wraps to 0, which leaves an empty string.
    n.erase(n.find_last_not_of(' ') + 1);
    out.push_back(n);
  }
  return out;
}

TEST(RemoveEntry, TheViewFollowsTheList) {
  struct Case {
    const char* what;
    int entries;
    list_view before, after;
  };
  // With 5 entries last is 4, so the short-list branch drops bottom to 3 and moves the highlight
  // only when entry 4 itself went. With 30 entries a page from top 15 shows the end: top becomes
  // 14 and selected 19 becomes 18, so row 4 now holds the entry above the removed one. From top 5
  // only last changes. Sixteen entries are the smallest list that takes the long branch, and its
  // page moves from top 1 to top 0.
  const Case cases[] = {
      {"the only entry leaves the view of an empty list", 1, view_of(0, 0, 0), fresh_list_view(-1)},
      {"the middle of a short list: the page loses its last row", 5, view_of(4, 0, 2),
       view_of(3, 0, 2)},
      {"the last of a short list: the highlight moves up", 5, view_of(4, 0, 4), view_of(3, 0, 3)},
      {"a page showing the end of a long list moves up by one", 30, view_of(29, 15, 4),
       view_of(28, 14, 4)},
      {"the last of a long list", 30, view_of(29, 15, 14), view_of(28, 14, 14)},
      {"a page before the end stays", 30, view_of(29, 5, 3), view_of(28, 5, 3)},
      {"sixteen entries, the page at the end", 16, view_of(15, 1, 0), view_of(14, 0, 0)},
  };
  for (const Case& c : cases) {
    OpenList open;
    for (const std::string& l : numbered_entries(c.entries)) open.list.entries.emplace_back(l);
    open.view = c.before;
    // Copied before the call, because remove_entry erases the entry the name is read from.
    const std::string gone(
        open.list.entries[static_cast<std::size_t>(c.before.selected)].lines[0].substr(0, 12));
    remove_entry(open);
    EXPECT_EQ(open.view, c.after) << c.what;
    // The last index was entries - 1 and one entry has gone; for a single entry this gives -1, the
    // mark of an empty list.
    EXPECT_EQ(open.list.last_entry(), c.entries - 2) << c.what;
    for (const file_entry& e : open.list.entries) EXPECT_NE(e.lines[0].substr(0, 12), gone);
    // What the screen keeps the view to changes nothing.
    EXPECT_FALSE(keep_view_on_list(open)) << c.what;
  }
}

// Fixture with one file area, whose list and files lie on a test drive C, so that deleting works
// on real files.
class DeleteRemove : public AreaScreen {
 protected:
  // Goes through the real loader, so entries have the form they have in the program, line end
  // included. Each call replaces the list and puts the highlight back on the first entry, so a
  // test may call it repeatedly.
  void load(const std::vector<std::string>& lines) {
    write_list(lines);
    ASSERT_TRUE(load_file_list(open_.list, areas_, 0, sysop).reported(sysop));
    open_.view = fresh_list_view(open_.list.last_entry());
  }
  std::filesystem::path file(const std::string& name) const {
    return dir.drive_path('C', "FILES/" + name);
  }
  void make_file(const std::string& name) const { test::AreaDir::write(file(name), "data"); }

  AreaTable areas_ = test_files_area();
  OpenList open_;
};

TEST_F(DeleteRemove, TheQuestionsAndTheirAnswers) {
  struct Case {
    const char* what;
    RemoveMode mode;
    bool file_there;
    Key answer;
    int result;
    bool file_after;
    std::vector<std::string> left;
  };
  // Each case acts on TWO.ZIP, the middle of three entries. Enter is neither Esc nor n, so it
  // counts as yes.
  const Case cases[] = {
      {"D, Enter deletes", mode_delete, true, key::ENTER, 1, false, {"ONE.ZIP", "THREE.ZIP"}},
      {"D, Y deletes", mode_delete, true, ch('Y'), 1, false, {"ONE.ZIP", "THREE.ZIP"}},
      {"D, n keeps", mode_delete, true, ch('n'), 0, true, {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"}},
      {"D, Esc", mode_delete, true, key::ESC, -1, true, {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"}},
      {"R, y removes the entry only",
       mode_remove,
       true,
       ch('y'),
       1,
       true,
       {"ONE.ZIP", "THREE.ZIP"}},
      {"R on a missing file removes it",
       mode_remove,
       false,
       ch('y'),
       1,
       false,
       {"ONE.ZIP", "THREE.ZIP"}},
      {"not found, y removes", mode_not_found, false, ch('y'), 1, false, {"ONE.ZIP", "THREE.ZIP"}},
      {"not found, N keeps",
       mode_not_found,
       false,
       ch('N'),
       0,
       false,
       {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"}},
      {"moved: no question", mode_moved, true, 0, 1, true, {"ONE.ZIP", "THREE.ZIP"}},
  };
  for (const Case& c : cases) {
    load({entry_line("ONE.ZIP", "1,000", "01-02-94", "First"),
          entry_line("TWO.ZIP", "0,004", "01-02-94", "Second\x02more"),
          entry_line("THREE.ZIP", "1,000", "01-02-94", "Third")});
    // An earlier case may have left the file behind; removing one that does not exist is no error.
    std::filesystem::remove(file("TWO.ZIP"));
    if (c.file_there) make_file("TWO.ZIP");
    // The page starts at entry 0, so row and selected must be set to the same number.
    open_.view.selected = open_.view.row = 1;
    // Starts the key index again at 0, so that at_key(0) below is this case's question.
    backend_->seen.clear();
    // An answer of 0 means that no key is supplied, as mode_moved must not ask.
    if (c.answer != 0) keys({c.answer});
    EXPECT_EQ(delete_or_remove_file(open_, areas_, 0, c.mode), c.result) << c.what;
    EXPECT_EQ(backend_->keys_left(), 0u) << c.what;
    EXPECT_EQ(std::filesystem::exists(file("TWO.ZIP")), c.file_after) << c.what;
    EXPECT_EQ(names(open_.list), c.left) << c.what;
    // Holds for removal too: in a list of three, taking out entry 1 leaves the highlight on index
    // 1, which is then THREE.ZIP.
    EXPECT_EQ(open_.view.selected, 1) << c.what;
    if (c.mode == mode_moved) {
      // No key was read, so there is no question screen to compare and the case ends here.
      EXPECT_EQ(keys_read(), 0u);
      continue;
    }
    const Screen& s = at_key(0);
    const std::string title = "┌[ ESC to quit ]───";
    EXPECT_EQ(head(text_of(s, 12), title), title) << c.what;
    if (c.mode == mode_not_found) {
      // The first line of the entry is shown only up to the \x02, so "more" must not appear. The
      // 40 columns of text and 38 blanks fill the inner width of 78.
      EXPECT_EQ(text_of(s, 13),
                "│ TWO.ZIP         0,004  01-02-94  Second" + std::string(38, ' ') + "│")
          << c.what;
      EXPECT_EQ(text_of(s, 15), "│ Not found in directory. Remove from KOFILES.BBS? [Y/n/o]" +
                                    std::string(21, ' ') + "│")
          << c.what;
    } else {
      // The name is padded to 12 columns, which puts five blanks between TWO.ZIP and the question
      // mark.
      const std::string question = std::string("│               ") +
                                   (c.mode == mode_delete ? "Delete" : "Remove") +
                                   " TWO.ZIP     ? [Y/n] ";
      EXPECT_EQ(head(text_of(s, 14), question), question) << c.what;
    }
    // The window has gone again.
    EXPECT_EQ(row_text(13), std::string(80, ' ')) << c.what;
  }
}

TEST_F(DeleteRemove, NotFoundAnsweredOMarksTheEntryOffline) {
  load({entry_line("GONE.ZIP", "1,000", "01-02-94", "Missing")});
  keys({ch('o')});
  // The result is 1 although the entry stays: it tells the caller that the list changed, not that
  // it got shorter.
  EXPECT_EQ(delete_or_remove_file(open_, areas_, 0, mode_not_found), 1);
  ASSERT_EQ(open_.list.last_entry(), 0);
  EXPECT_EQ(open_.list.entries[0].lines[0],
            entry_line("GONE.ZIP", "OFFLINE", "01-02-94", "Missing") + "\n");
}

TEST_F(DeleteRemove, AFileThatCannotBeDeletedKeepsItsEntry) {
  // Missing: the error names the path and the reason.
  load({entry_line("GONE.ZIP", "1,000", "01-02-94", "Missing")});
  // The first key answers the question, the second closes the error message, which is therefore
  // the screen at key 1.
  keys({ch('y'), key::ENTER});
  EXPECT_EQ(delete_or_remove_file(open_, areas_, 0, mode_delete), 0);
  EXPECT_EQ(open_.list.last_entry(), 0);
  const std::string error = area_screen_test::screen_text_of(at_key(1));
  EXPECT_NE(error.find("C:\\FILES\\GONE.ZIP"), std::string::npos);
  // The reason comes from the ENOENT that the error variable is set to before the file is looked
  // for.
  EXPECT_NE(error.find("No such file or directory"), std::string::npos);

  // Held by another program: the countdown, broken off by a key.
  load({entry_line("HELD.ZIP", "0,004", "01-02-94", "Held")});
  make_file("HELD.ZIP");
  // Has to live until the deletion has been tried, since its lifetime is what keeps the file in
  // use.
  test_support::LockHolder holder(file("HELD.ZIP").string());
  backend_->seen.clear();
  // y accepts the question and x breaks off the countdown. An aborted wait returns 0 without an
  // error message, so no third key is needed.
  keys({ch('y'), ch('x')});
  EXPECT_EQ(delete_or_remove_file(open_, areas_, 0, mode_delete), 0);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_NE(area_screen_test::screen_text_of(at_key(1)).find("is in use by another program."),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(file("HELD.ZIP")));
  EXPECT_EQ(open_.list.last_entry(), 0);
}

TEST_F(DeleteRemove, TaggedRuns) {
  // The tagged runs redraw the rows after each removal, so the list window has to be open; the
  // single-entry tests above do without it.
  ListWindow window;
  // Alt-R over a list tagged whole, answered yes each time, empties it.
  load(numbered_entries(4));
  for (file_entry& e : open_.list.entries) e.tag = 1;
  keys({ch('y'), key::ENTER, ch('Y'), ch('y')});
  EXPECT_TRUE(delete_or_remove_tagged(open_, areas_, 0, mode_remove));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(open_.list.last_entry(), -1);
  EXPECT_EQ(open_.view, fresh_list_view(-1));

  // Alt-D: entries 2, 3 and 5 of 6 tagged, the highlight on entry 6. The
  // file of 2 goes, 3 is answered n, Esc at 5 stops the run with its tag set.
  load(numbered_entries(6));
  // The indexes count from 0, so 1, 2 and 4 are FILE0002, FILE0003 and FILE0005.
  for (int i : {1, 2, 4}) open_.list.entries[static_cast<std::size_t>(i)].tag = 1;
  for (int i = 1; i <= 6; ++i) make_file("FILE000" + std::to_string(i) + ".ZIP");
  open_.view.selected = open_.view.row = 5;
  keys({key::ENTER, ch('n'), key::ESC});
  // True despite the Esc, because one entry had already been removed.
  EXPECT_TRUE(delete_or_remove_tagged(open_, areas_, 0, mode_delete));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(names(open_.list),
            (std::vector<std::string>{"FILE0001.ZIP", "FILE0003.ZIP", "FILE0004.ZIP",
                                      "FILE0005.ZIP", "FILE0006.ZIP"}));
  EXPECT_FALSE(std::filesystem::exists(file("FILE0002.ZIP")));
  EXPECT_TRUE(std::filesystem::exists(file("FILE0003.ZIP")));
  // With FILE0002 gone, index 1 is FILE0003, which keeps its tag after the answer n, and index 3
  // is FILE0005, where Esc came.
  EXPECT_EQ(open_.list.entries[1].tag, 1);
  EXPECT_EQ(open_.list.entries[3].tag, 1);
  // Esc leaves the highlight where the run stood.
  EXPECT_EQ(open_.view.selected, 3);
  const std::string row = "\u221aFILE0005.ZIP ";
  EXPECT_EQ(head(text_of(screen(), LIST_WINDOW_ROW + 3), row), row);

  // Without Esc the view comes back: two of 40 removed with the highlight
  // on entry 3 puts it on entry 15, on the window's last row.
  load(numbered_entries(40));
  open_.list.entries[10].tag = open_.list.entries[30].tag = 1;
  open_.view.selected = open_.view.row = 2;
  keys({ch('y'), ch('y')});
  EXPECT_TRUE(delete_or_remove_tagged(open_, areas_, 0, mode_remove));
  // The last index was 39 and two entries went, which gives 37.
  EXPECT_EQ(open_.view, view_of(37, 0, 14));
}

}  // namespace
}  // namespace koram
