/*
 * Plays the sysop who answers the questions about a list file, with keys queued on a headless
 * console before the call that reads them. Afterwards the tests compare the list, the view, the
 * file on disk and the text that was shown. The fixtures set up three entries out of order, areas
 * whose lists do not exist yet, and an open list whose file is changed behind its back. Tests that
 * touch files work in a temporary current directory, so the plain name KOFILES.BBS refers to a
 * file of that test alone.
 */
#include "screen/list_questions.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "file_list/header.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/text.h"
#include "platform/machine/clock.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/headless.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test::first_line;
using test_support::read_file;
using test_support::TempCwd;
using test_support::write_file;

// Shared by the tests as the reporter for a sysop at the screen; load_area_list offers to create a
// missing list only when the reporter is attended.
ScreenReporter sysop;

// ------------------------------------------------------------- the sort order

std::vector<std::string> names_of(const FileList& list) {
  std::vector<std::string> out;
  for (const file_entry& e : list.entries) {
    std::string_view n = column_text(e.lines[0], NAME_COLUMN, NAME_WIDTH);
    // The name ends at its first blank or newline. If it fills the column, the search gives npos
    // and substr takes the whole column.
    out.emplace_back(n.substr(0, n.find_first_of(" \n")));
  }
  return out;
}

using Names = std::vector<std::string>;

// Screen row r, columns from..to-1, as CP437 bytes.
std::string cut(const Screen& shown, int r, int from, int to) {
  return test_support::cells(shown, r, from, to - from);
}

class SortQuestion : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    // C, A, B is neither name order nor date order in either direction, so a sort cannot pass for
    // an unchanged list. Name order and ascending date order are both A, B, C here.
    for (const auto& [name, date] : std::vector<std::pair<std::string, std::string>>{
             {"C.ZIP", "03-01-95"}, {"A.ZIP", "01-01-95"}, {"B.ZIP", "02-01-95"}})
      open_list.list.entries.emplace_back(first_line(name, "0,001", date, "d") + "\n");
  }
  OpenList open_list;
};

TEST_F(SortQuestion, TheQuestionChoosesTheOrderAndTheViewGoesHome) {
  // The highlight starts on the last entry, so that its return to the first one can be seen.
  open_list.view = {2, 0, 2, 2, 2};
  test_support::RecordingConsole console;
  console->keep_presented = true;
  console->push_key(Key{0x1E61});  // a
  bool sorted = sort_file_list_on_screen(open_list, sysop);
  const std::vector<Screen>& screens = console->presented;
  EXPECT_TRUE(sorted);
  // The question, then the progress window.
  ASSERT_EQ(screens.size(), 2u);
  // The window's border is at row 10 and column 8, so its inner row 1 is screen row 12, and the
  // line is 60 columns plus two borders, 62 cells.
  EXPECT_EQ(cut(screens[0], 12, 8, 70),
            "\xB3  Sort by <F>ilename or <A>scending, <D>escending date      \xB3");
  EXPECT_EQ(cut(screens[1], 12, 30, 59), "\xB3     Sorting Files...      \xB3");
  EXPECT_EQ(names_of(open_list.list), (Names{"A.ZIP", "B.ZIP", "C.ZIP"}));
  EXPECT_EQ(open_list.view, fresh_list_view(2));
  // The windows are gone.
  EXPECT_EQ(screen_text().find("Sort"), std::string::npos);
}

TEST_F(SortQuestion, AnyOtherKeyChangesNothing) {
  for (Key k : {key::ESC, Key{0x1F73}, key::ENTER}) {  // Esc, s, Enter
    // The highlight is off the first entry, so a view reset by mistake would show.
    open_list.view = {2, 0, 2, 1, 1};
    HeadlessConsole console;
    console->push_key(k);
    EXPECT_FALSE(sort_file_list_on_screen(open_list, sysop));
    EXPECT_EQ(names_of(open_list.list), (Names{"C.ZIP", "A.ZIP", "B.ZIP"}));
    EXPECT_EQ(open_list.view, (list_view{2, 0, 2, 1, 1}));
    EXPECT_EQ(screen_text().find("Sort"), std::string::npos);
  }
}

// ------------------------------------------------------ a list to be created

class NewListQuestion : public test::ThreeAreas {};

TEST_F(NewListQuestion, RefusingTheQuestionCreatesNothing) {
  TempCwd dir;
  for (Key k : {key::ESC, Key{0x314E}, Key{0x316E}}) {  // Esc, N, n
    HeadlessConsole console;
    console->push_key(k);
    EXPECT_FALSE(create_file_list(areas_, 0, 0, "0", sysop));
    // The question's window is closed by now, so its text is looked for in what the backend was
    // given, not on the current screen.
    EXPECT_TRUE(test::shows(console.backend(), "KOFILES.BBS does not exist. Create? [Y/n]"));
    EXPECT_FALSE(file_exists("KOFILES.BBS"));
  }
}

TEST_F(NewListQuestion, ANewListHoldsTheElevenLinesAndACtrlZ) {
  TempCwd dir;
  HeadlessConsole console;
  console->push_key(key::ENTER);
  ASSERT_TRUE(create_file_list(areas_, 0, 0, "0", sysop));
  std::string want;
  // The header lines end in a single newline byte, which is cut off here and replaced by the CR LF
  // the file holds.
  for (const std::string& l : standard_header("Utilities", 1, false, 0, "0", local_now()))
    want += l.substr(0, l.size() - 1) + "\r\n";
  want += '\x1a';
  EXPECT_EQ(read_file("KOFILES.BBS"), want);
  // Ten lines of 80 bytes with their CR LF, one empty line of 2 bytes and the Ctrl-Z make 803.
  EXPECT_EQ(read_file("KOFILES.BBS").size(), 10u * 80 + 2 + 1);
  EXPECT_NE(want.find("Number of Files: 0     Number of Bytes: 0"), std::string::npos);
}

TEST_F(NewListQuestion, AMissingListIsOfferedForCreationAndThenLoaded) {
  TempCwd dir;
  HeadlessConsole console;
  console->push_key(Key{0x1579});  // y
  ASSERT_TRUE(load_area_list(open_list.list, areas_, 0, sysop));
  // The new file holds a header and no entries, so the index of the last entry is -1.
  EXPECT_EQ(open_list.list.last_entry(), -1);
  EXPECT_EQ(open_list.list.header.lines,
            standard_header("Utilities", 1, false, 0, "0", local_now()));
  EXPECT_EQ(open_list.list.total_bytes_text, "0");
}

TEST_F(NewListQuestion, AListThatCannotBeCreatedIsReported) {
  TempCwd dir;
  HeadlessConsole console;
  // The failed creation ends load_area_list without a second load, so there is one error window
  // and one key to close it. A further window would find no key, and a missing one would leave a
  // key over.
  console->push_keys({key::ENTER, key::ENTER});  // yes, then the error window
  EXPECT_FALSE(load_area_list(open_list.list, areas_, 2, sysop));
  EXPECT_TRUE(test::shows(console.backend(), "NODIR\\KOFILES.BBS"))
      << test::shown_text(console.backend());
  EXPECT_TRUE(test::shows(console.backend(), "No such file or directory"));
  EXPECT_EQ(console->keys_left(), 0u);
}

// ------------------------------------------------- a list changed on disk

// What another program writes to the end of a list file, the file staying
// the same file.
void append_to(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// The result has no line end: callers add CR LF for bytes on disk and a bare newline for an entry
// in memory.
std::string named(const std::string& name) {
  return first_line(name, "0,100", "01-01-95", "About " + name);
}

class ChangedOnDiskQuestion : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  // Loads KOFILES.BBS as a batch run does (no windows) and makes the sysop's
  // change: an entry added at the end.
  void load_and_add(const std::string& name) {
    BatchReporter batch;
    ::testing::internal::CaptureStdout();
    const bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch);
    ::testing::internal::GetCapturedStdout();
    // A failed ASSERT leaves only this helper, not the test that called it, which then runs on
    // with the list as it is.
    ASSERT_TRUE(loaded);
    open_list.list.entries.emplace_back(named(name) + "\n");
  }
  SaveAnswer save_on_screen() { return save_file_list_on_screen(open_list, "KOFILES.BBS", sysop); }
  OpenList open_list;
};

TEST_F(ChangedOnDiskQuestion, AnyOtherChangeIsAskedAboutAndEnterWritesNothing) {
  const std::string rewritten = named("B.ZIP") + "\r\n\x1a";
  struct Case {
    Key key;
    SaveAnswer::Kind kind;
    bool list_written;
  } cases[] = {
      {key::ENTER, SaveAnswer::not_written, false},
      {key::ESC, SaveAnswer::not_written, false},
      {HeadlessBackend::key_for_char('c'), SaveAnswer::not_written, false},
      {HeadlessBackend::key_for_char('l'), SaveAnswer::load_from_disk, false},
      {HeadlessBackend::key_for_char('W'), SaveAnswer::written, true},
  };
  for (const Case& c : cases) {
    TempCwd dir;
    // The list is loaded with B and D and gets C added, while the file is then cut down to B. An
    // entry that disappeared is no appended entry, so the save cannot merge and has to ask.
    write_file("KOFILES.BBS", named("B.ZIP") + "\r\n" + named("D.ZIP") + "\r\n\x1a");
    load_and_add("C.ZIP");
    // The other program took D.ZIP away.
    write_file("KOFILES.BBS", rewritten);
    // Taken before the save for two comparisons: W must write exactly these bytes, and no answer
    // may alter the open list.
    const std::string mine = file_list_bytes(open_list.list);
    HeadlessConsole console;
    console->push_keys({c.key});
    const SaveAnswer saved = save_on_screen();
    EXPECT_EQ(saved.kind, c.kind) << c.key;
    EXPECT_EQ(saved.merged, 0u);
    EXPECT_EQ(read_file("KOFILES.BBS"), c.list_written ? mine : rewritten) << c.key;
    EXPECT_EQ(file_list_bytes(open_list.list), mine);
    const std::string shown = test::shown_text(console.backend());
    EXPECT_NE(shown.find("KOFILES.BBS has been changed on disk by another program."),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Load, write over it or cancel? [l/w/C]"), std::string::npos);
    // The fixture's list is shared by the rounds, so it is emptied before the next one loads its
    // own file.
    open_list.list.clear();
  }
}

TEST_F(ChangedOnDiskQuestion, TheQuestionWaitsWithTheFileFreeAndComesAgainWhenItChangesMeanwhile) {
  TempCwd dir;
  write_file("KOFILES.BBS", named("B.ZIP") + "\r\n" + named("D.ZIP") + "\r\n\x1a");
  load_and_add("C.ZIP");
  write_file("KOFILES.BBS", named("D.ZIP") + "\r\n\x1a");
  test_support::BasicRecordingConsole<test_support::RecordingBackend> console;
  // Called with the index of the key being read, while the question is on the screen. Opening the
  // file with deny_all would fail if the save still held it.
  console->on_key = [](std::size_t n) {
    // The BBS can read and write the list while the sysop thinks.
    DosFile other;
    EXPECT_TRUE(other.open("KOFILES.BBS", Access::read_write, Share::deny_all)) << n;
    other.close();
    // Appended only during the first question, after the save noted the state of the file. The
    // first W therefore agrees to a state that is gone, and the next attempt asks again; nothing
    // changes during the second question, so the second W goes through.
    if (n == 0) append_to("KOFILES.BBS", named("E.ZIP") + "\r\n");
  };
  const Key w = HeadlessBackend::key_for_char('w');
  console->push_keys({w, w});
  const SaveAnswer saved = save_on_screen();
  EXPECT_EQ(saved.kind, SaveAnswer::written);
  // Asked once more, about the file with E.ZIP, before it was written over.
  EXPECT_EQ(console.keys_read(), 2u);
  // E.ZIP is not merged in: the file ends up with just the entries of the open list, B, D and C.
  EXPECT_EQ(read_file("KOFILES.BBS"), file_list_bytes(open_list.list));
}

}  // namespace
}  // namespace koram
