#include "describe/description_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "tests/screen/file_ops_fixture.h"
#include "tools/demo_archive.h"

namespace koram {
namespace {

using file_ops_test::entry_line;
using file_ops_test::FileOps;
using file_ops_test::text_of;

const std::string M(1, '\x02');
const std::string ALPHA = entry_line("ALPHA.ZIP", "1,234", "01-02-93", "Old text");
const std::string BRAVO = entry_line("BRAVO.ZIP", "0,006", "01-03-94", "");
const std::string CHARLIE = entry_line("CHARLIE.ZIP", "0,007", "01-04-94", "Third");

// Screen rows of the editor window's inside: row r at screen row 4 + r.
constexpr int row_of(int r) { return 4 + r; }

class Editor : public FileOps {
 protected:
  // A ZIP in C:\FILES\ holding the members.
  void zip(const std::string& name, const std::vector<demo::archive_member>& members) {
    std::string err;
    ASSERT_TRUE(demo::write_zip(host('C', "FILES/" + name).string(), members, 0, err)) << err;
  }
  void type(const std::string& text) { backend_->push_text(text); }
  // The window's inside row r on the screen kept at key n, from column 3.
  std::string window_row(std::size_t n, int r) const {
    std::string t = test_support::cells(at_key(n), row_of(r), 14, 56);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  std::string lines_of(std::size_t i) const {
    return std::string(open_list.list.entries[i].lines.text());
  }
  bool edit(EditMode mode = EditMode::edit, const std::string& path = "") {
    return edit_description(open_list, open_list.view.selected, path, mode);
  }
};

TEST_F(Editor, TheWindowShowsTheEntryAndATypedLineIsSaved) {
  open({ALPHA});
  type("New");
  keys({key::DOWN});
  type("Second line");
  keys({key::ESC, 'y'});
  EXPECT_TRUE(edit());

  const Screen& first = at_key(0);
  EXPECT_EQ(test_support::cells(first, 3, 11, 15), "[ ESC to exit ]");
  EXPECT_EQ(test_support::cells(first, 19, 11, 14), "[ Alt-H=Help ]");
  EXPECT_EQ(test_support::attrs(first, 3, 11, 1),
            file_ops_test::hex(colour_hilite_on(colour_input()), 1));
  EXPECT_EQ(window_row(0, 1), "Filename : ALPHA.ZIP");
  EXPECT_EQ(window_row(0, 3), "File Size:     1,234");
  EXPECT_EQ(window_row(0, 5), "File Date: 01-02-93");
  EXPECT_EQ(window_row(0, 7), " 1: Old text");
  EXPECT_EQ(window_row(0, 11), " 5:");
  EXPECT_EQ(test_support::attrs(first, row_of(1), 14, 11), file_ops_test::hex(colour_input(), 11));
  // The question over the window, the typed lines still shown under it.
  const std::size_t question = keys_read() - 1;
  EXPECT_NE(test_support::whole_screen(at_key(question)).find("Do you wish to save changes? [Y/n]"),
            std::string::npos);
  EXPECT_EQ(window_row(question - 1, 8), " 2: Second line");

  EXPECT_EQ(lines_of(0),
            entry_line("ALPHA.ZIP", "1,234", "01-02-93", "New text") + M + "Second line\n");
  EXPECT_EQ(backend_->keys_left(), 0u);
}

TEST_F(Editor, AnEmptyDescriptionGetsThePlaceholderAndEscAsksToSaveIt) {
  open({BRAVO});
  keys({key::ESC, key::ENTER});
  EXPECT_TRUE(edit());
  EXPECT_EQ(window_row(0, 7), " 1: <No Description Available>");
  EXPECT_EQ(lines_of(0),
            entry_line("BRAVO.ZIP", "0,006", "01-03-94", "<No Description Available>") + "\n");
}

TEST_F(Editor, EscAtTheQuestionGoesBackWithTheEditsAndNoLeavesTheEntry) {
  open({ALPHA});
  type("X");
  // Esc leaves, Esc at the question goes back to line 1, where the cursor
  // starts on the first character again.
  keys({key::ESC, key::ESC});
  type("Y");
  keys({key::ESC, 'n'});
  EXPECT_FALSE(edit());
  EXPECT_EQ(window_row(3, 7), " 1: Xld text");
  EXPECT_EQ(window_row(4, 7), " 1: Yld text");
  EXPECT_EQ(lines_of(0), ALPHA + "\n");
  EXPECT_EQ(backend_->keys_left(), 0u);
}

TEST_F(Editor, LeavingWithoutAChangeAsksNothing) {
  open({ALPHA});
  keys({key::TAB, key::SHIFT_TAB, key::CTRL_S, key::ESC});
  EXPECT_FALSE(edit());
  EXPECT_EQ(lines_of(0), ALPHA + "\n");
  EXPECT_EQ(backend_->keys_left(), 0u);
}

TEST_F(Editor, RowsScrollToLine99AndBack) {
  open({ALPHA});
  // Four Downs to the last row, 94 scrolls to line 99 on it, one more that
  // does nothing; then five Ups: four rows up and one scroll back.
  for (int i = 0; i < 99; ++i) keys({key::DOWN});
  type("L");
  for (int i = 0; i < 5; ++i) keys({key::UP});
  keys({key::ESC, 'n'});
  EXPECT_FALSE(edit());
  EXPECT_EQ(window_row(99, 7), "95:");
  EXPECT_EQ(window_row(100, 11), "99: L");
  EXPECT_EQ(window_row(105, 7), "94:");
  EXPECT_EQ(window_row(105, 11), "98:");
}

TEST_F(Editor, UpFromLineOneGoesThroughTheHeaderFieldsAndStopsAtTheName) {
  open({ALPHA});
  // Up to the date, the size and the name, and once more on the name.
  keys({key::UP, key::UP, key::UP, key::UP});
  type("Z");
  keys({key::ESC, 'n'});
  EXPECT_FALSE(edit());
  EXPECT_EQ(window_row(keys_read() - 1, 1), "Filename : ZLPHA.ZIP");
}

TEST_F(Editor, DateFieldTakesSlashesAndStoresDashes) {
  open({ALPHA});
  keys({key::UP});
  type("12/31/99");
  keys({key::ENTER, key::ESC, 'y'});
  EXPECT_TRUE(edit());
  EXPECT_EQ(line(0), entry_line("ALPHA.ZIP", "1,234", "12-31-99", "Old text"));
}

TEST_F(Editor, ASizeThatIsNoNumberIsRefusedAndAskedAgain) {
  open({ALPHA});
  keys({key::UP, key::UP});
  for (int i = 0; i < 9; ++i) keys({key::DEL});
  type("12K");
  keys({key::ENTER, key::ESC});  // the refusal, and a key to close it
  for (int i = 0; i < 3; ++i) keys({key::DEL});
  type("2048");
  keys({key::ENTER, key::ESC, 'y'});
  EXPECT_TRUE(edit());
  const std::string refusal = test_support::whole_screen(at_key(15));
  EXPECT_NE(refusal.find("\"12K\" is not a file size"), std::string::npos);
  EXPECT_NE(refusal.find("A number of bytes, or OFFLINE"), std::string::npos);
  EXPECT_EQ(line(0), entry_line("ALPHA.ZIP", "2,048", "01-02-93", "Old text"));
  EXPECT_EQ(line(0)[17], ',');
}

TEST_F(Editor, ANameThatIsNoFileNameIsRefusedAtTheSave) {
  open({ALPHA});
  keys({key::UP, key::UP, key::UP});
  type("MY FILE");
  // Esc leaves the field unchecked; the save refuses the name and puts the
  // cursor back in it.
  keys({key::ESC, 'y', key::ESC});
  for (int i = 0; i < 12; ++i) keys({key::DEL});
  type("MYFILE.ZIP");
  keys({key::ESC, 'y'});
  EXPECT_TRUE(edit());
  EXPECT_NE(test_support::whole_screen(at_key(12)).find("\"MY FILEIP\" is not a file name"),
            std::string::npos);
  EXPECT_EQ(line(0), entry_line("MYFILE.ZIP", "1,234", "01-02-93", "Old text"));
}

TEST_F(Editor, LongDescriptionsGoToContinuationLinesAndAreLogged) {
  open({ALPHA});
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < 44; ++k) keys({key::DEL});
    type(std::string(44, static_cast<char>('a' + i)));
    keys({key::DOWN});
  }
  keys({key::ESC, 'y'});
  EXPECT_TRUE(edit());
  auto run = [](char c) { return std::string(44, c); };
  EXPECT_EQ(lines_of(0), entry_line("ALPHA.ZIP", "1,234", "01-02-93", run('a')) + M + run('b') + M +
                             run('c') + M + run('d') + "\n" + M + run('e') + M + run('f') + "\n");
  // One extra line, logged once: the time, "New line" and an empty line.
  const std::string log = test_support::read_file("koram.err");
  EXPECT_EQ(log.substr(log.find("\r\n")), "\r\nNew line\r\n\r\n");
}

TEST_F(Editor, ExtractionModes) {
  zip("UP.ZIP", {{"FILE_ID.DIZ", "From the archive\r\nLine two\r\n"}});
  zip("NONE.ZIP", {{"readme.txt", "nothing\r\n"}});
  const std::string up = entry_line("UP.ZIP", "0,100", "01-02-93", "Old");
  const std::string none = entry_line("NONE.ZIP", "0,100", "01-02-93", "Old");
  struct Case {
    const char* what;
    std::string entry;
    EditMode mode;
    int diz_lines;
    std::vector<Key> keys;
    bool saved;
    std::string shown;   // edit line 1 when the editor opened, "" when it did not
    std::string stored;  // the entry afterwards
  };
  const std::vector<Case> cases = {
      {"extract",
       up,
       EditMode::extract,
       99,
       {key::ESC, 'y'},
       true,
       " 1: From the archive",
       entry_line("UP.ZIP", "0,100", "01-02-93", "From the archive") + M + "Line two\n"},
      {"extract, one line",
       up,
       EditMode::extract,
       1,
       {key::ESC, 'y'},
       true,
       " 1: From the archive",
       entry_line("UP.ZIP", "0,100", "01-02-93", "From the archive\n")},
      {"extract, none", none, EditMode::extract, 99, {key::ESC}, false, "", none + "\n"},
      {"tagged, none", none, EditMode::extract_tagged, 99, {}, false, "", none + "\n"},
      {"new file, none",
       none,
       EditMode::new_file,
       99,
       {key::ESC, 'y'},
       true,
       " 1: <No Description Available>",
       entry_line("NONE.ZIP", "0,100", "01-02-93", "<No Description Available>\n")},
      {"nothing tried",
       up,
       EditMode::extract,
       0,
       {key::ESC, 'n'},
       false,
       " 1: <No Description Available>",
       up + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config.diz_lines = static_cast<std::uint8_t>(c.diz_lines);
    open({c.entry});
    backend_->seen.clear();
    for (Key k : c.keys) keys({k});
    EXPECT_EQ(edit(c.mode, "C:\\FILES\\" + c.entry.substr(0, c.entry.find(' '))), c.saved);
    if (c.shown.empty()) {
      if (c.mode == EditMode::extract) {
        ASSERT_EQ(keys_read(), 1u);
        EXPECT_NE(test_support::whole_screen(at_key(0)).find("No FILE_ID.DIZ or DESC.SDI in file"),
                  std::string::npos);
      } else {
        EXPECT_EQ(keys_read(), 0u);
      }
    } else {
      EXPECT_EQ(window_row(0, 7), c.shown);
    }
    EXPECT_EQ(lines_of(0), c.stored);
    EXPECT_EQ(backend_->keys_left(), 0u);
  }
}

class Extract : public Editor {
 protected:
  // Three archives with descriptions, the second entry highlighted.
  void three_archives() {
    zip("ALPHA.ZIP", {{"file_id.diz", "Alpha's own\r\n"}});
    zip("BRAVO.ZIP", {{"DESC.SDI", "Bravo's own\r\n"}});
    zip("CHARLIE.ZIP", {{"File_Id.Diz", "Charlie's own\r\n"}});
    open({ALPHA, BRAVO, CHARLIE});
    move_highlight(open_list, Direction::down);
  }
};

TEST_F(Extract, OneEntryFromItsArchive) {
  three_archives();
  keys({key::ESC, 'y'});
  EXPECT_TRUE(extract_one_description(open_list, areas, 0));
  EXPECT_EQ(line(1), entry_line("BRAVO.ZIP", "0,006", "01-03-94", "Bravo's own"));
  EXPECT_EQ(test_support::cells(screen(), 5, 32, 11), "Bravo's own");
}

TEST_F(Extract, ANameLeadingOutOfTheDirectoryIsNotRead) {
  std::filesystem::create_directories(host('C', "NEWUP"));
  std::string err;
  ASSERT_TRUE(demo::write_zip(host('C', "NEWUP/V.Z").string(),
                              {{"file_id.diz", "Another area's\r\n"}}, 0, err))
      << err;
  const std::string escaping = entry_line("..\\NEWUP\\V.Z", "0,005", "01-02-94", "Kept");
  open({escaping});
  keys({key::ENTER});
  EXPECT_FALSE(extract_one_description(open_list, areas, 0));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_TRUE(seen("Not a plain file name: ..\\NEWUP\\V.Z"));
  EXPECT_EQ(line(0), escaping);
}

TEST_F(Extract, TaggedEntriesInTurnEachLosingItsTag) {
  three_archives();
  tag_entries({0, 2});
  // Each editor's keys come after a moment when none waits, so that the run
  // does not take them for a key typed to stop it.
  keys({HeadlessBackend::PAUSE, key::ESC, 'y', HeadlessBackend::PAUSE, key::ESC, 'n'});
  EXPECT_TRUE(extract_tagged_descriptions(open_list, areas, 0));
  EXPECT_EQ(line(0), entry_line("ALPHA.ZIP", "1,234", "01-02-93", "Alpha's own"));
  EXPECT_EQ(line(2), CHARLIE);
  EXPECT_EQ(tag(0) + tag(1) + tag(2), 0);
  // Each entry highlighted while its editor was open; the view back at the end.
  EXPECT_EQ(test_support::cells(at_key(0), 4, 1, 9), "ALPHA.ZIP");
  EXPECT_EQ(test_support::attrs(at_key(0), 4, 1, 1), file_ops_test::hex(colour_list_hilite(), 1));
  EXPECT_EQ(test_support::attrs(at_key(2), 6, 1, 1), file_ops_test::hex(colour_list_hilite(), 1));
  EXPECT_EQ(open_list.view.selected, 1);
  EXPECT_EQ(test_support::attrs(screen(), 5, 1, 1), file_ops_test::hex(colour_list_hilite(), 1));
}

TEST_F(Extract, NoTaggedEntryChangesNothing) {
  three_archives();
  EXPECT_FALSE(extract_tagged_descriptions(open_list, areas, 0));
  EXPECT_EQ(open_list.view.selected, 1);
  EXPECT_EQ(keys_read(), 0u);
}

TEST_F(Extract, AWaitingEscStopsBeforeTheNextEntry) {
  three_archives();
  tag_entries({0, 1, 2});
  // Nothing waits at the first entry; its editor is left unsaved, then Esc
  // waits when the run looks before the second.
  keys({HeadlessBackend::PAUSE, key::ESC, 'n', key::ESC});
  EXPECT_FALSE(extract_tagged_descriptions(open_list, areas, 0));
  EXPECT_EQ(tag(0), 0);
  EXPECT_EQ(tag(1), 1);
  EXPECT_EQ(tag(2), 1);
  EXPECT_EQ(line(1), BRAVO);
  EXPECT_EQ(open_list.view.selected, 1);
  EXPECT_EQ(backend_->keys_left(), 0u);
}

// A waiting Esc breaks off the reading of an archive: F says nothing and
// opens no editor; Alt-F ends there, the entry and those after it still
// tagged.
TEST_F(Extract, AWaitingEscBreaksOffTheReadingOfAnArchive) {
  // 7-Zip reads the ZIP whatever its name.
  zip("UP.ARJ", {{"FILE_ID.DIZ", "Up's own\r\n"}});
  const std::string up = entry_line("UP.ARJ", "0,100", "01-02-93", "Old");
  open({up, ALPHA});
  keys({key::ESC});
  EXPECT_FALSE(extract_one_description(open_list, areas, 0));
  EXPECT_EQ(keys_read(), 1u);
  EXPECT_EQ(test_support::whole_screen(screen()).find("No FILE_ID.DIZ"), std::string::npos);
  EXPECT_EQ(line(0), up);

  tag_entries({0, 1});
  // The run looks for a key before the first entry, then the reading does.
  int polls = 0;
  backend_->on_poll = [&](test_support::RecordingBackend& b) {
    if (++polls == 2) b.type_now(key::ESC);
  };
  EXPECT_FALSE(extract_tagged_descriptions(open_list, areas, 0));
  EXPECT_EQ(tag(0) + tag(1), 2);
  EXPECT_EQ(line(0), up);
  EXPECT_EQ(keys_read(), 2u);
}

}  // namespace
}  // namespace koram
