/*
 * Drives rename_file through the fixture: keys are queued first, the command runs, and then the
 * disk, the entry and the recorded screens are compared. Most cases highlight BRAVO.ZIP, the
 * second entry, and differ in what is typed or in what stands in the way. A case that ends in an
 * error window needs one more key queued to close it.
 */
#include "file_ops/rename.h"
#include "file_list/entry_field.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/screen/file_ops_fixture.h"
#include "tests/support/lock_holder.h"

namespace koram {
namespace {

using file_ops_test::entry_line;
using file_ops_test::FileOps;
using file_ops_test::hex;
using test_support::HeldLock;
using test_support::LockHolder;
using test_support::RecordingBackend;

const std::string ALPHA = entry_line("ALPHA.ZIP", "0,005", "01-02-94", "First");
const std::string BRAVO = entry_line("BRAVO.ZIP", "0,006", "01-03-94", "Second");

class Rename : public FileOps {
 protected:
  // ALPHA.ZIP and BRAVO.ZIP in C:\FILES\, BRAVO highlighted.
  void two_files() {
    put_file("ALPHA.ZIP", "alpha");
    put_file("BRAVO.ZIP", "bravo!");
    open({ALPHA, BRAVO});
    move_highlight(open_list, Direction::down);
  }
  // Clears the field, types the name and Enter.
  void retype(const std::string& name) {
    // The field opens with the old name padded to 12 columns; without the deletes the typed name
    // would meet what is left of it.
    for (int i = 0; i < 12; ++i) keys({key::DEL});
    answer(name);
  }
  std::set<std::string> files() const { return names('C', "FILES"); }
  // The list file lies in the same directory, so it belongs to the expected names.
  const std::set<std::string> both = {"ALPHA.ZIP", "BRAVO.ZIP", "KOFILES.BBS"};
};

TEST_F(Rename, TheNewNameGoesOnDiskIntoTheEntryAndOnTheRowInCapitals) {
  two_files();
  retype("new-name.zip");
  EXPECT_TRUE(rename_file(open_list, areas, 0));
  // The window as it asked.
  const Screen& asked = at_key(0);
  // The window's corner is at row 8, column 15, and places inside it count from 0 behind the
  // border. The prompt put at 1, 1 is therefore on row 10 from column 17, and the field at 2, 1 is
  // on row 11.
  EXPECT_EQ(test_support::cells(asked, 8, 15, 1), "\xDA");
  EXPECT_EQ(test_support::cells(asked, 10, 16, 25), " Enter new filename      ");
  EXPECT_EQ(test_support::cells(asked, 11, 17, 12), "BRAVO.ZIP   ");
  EXPECT_EQ(test_support::attrs(asked, 10, 16, 25), hex(colour_input(), 25));

  EXPECT_EQ(files(), (std::set<std::string>{"ALPHA.ZIP", "NEW-NAME.ZIP", "KOFILES.BBS"}));
  EXPECT_EQ(read('C', "FILES/NEW-NAME.ZIP"), "bravo!");
  // NEW-NAME.ZIP has exactly 12 characters and fills the name column with no padding.
  EXPECT_EQ(line(1), entry_line("NEW-NAME.ZIP", "0,006", "01-03-94", "Second"));
  EXPECT_EQ(test_support::cells(screen(), 5, 1, 12), "NEW-NAME.ZIP");
  EXPECT_EQ(test_support::attrs(screen(), 5, 1, 12), hex(colour_list_hilite(), 12));
}

TEST_F(Rename, EscOrTheSameNameInAnyCaseChangesNothing) {
  struct Case {
    const char* what;
    std::string entry;
    std::vector<Key> keys;
  };
  const std::string lower = entry_line("bravo.zip", "0,006", "01-03-94", "Second");
  // An empty key list stands for clearing the field and typing the name in capitals.
  const Case cases[] = {
      {"Esc", BRAVO, {key::ESC}},
      {"Enter on the old name", lower, {key::ENTER}},
      {"the old name typed in capitals", lower, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("ALPHA.ZIP", "alpha");
    put_file("BRAVO.ZIP", "bravo!");
    open({ALPHA, c.entry});
    move_highlight(open_list, Direction::down);
    if (c.keys.empty()) {
      retype("BRAVO.ZIP");
    } else {
      for (Key k : c.keys) keys({k});
    }
    EXPECT_FALSE(rename_file(open_list, areas, 0));
    EXPECT_EQ(files(), both);
    EXPECT_EQ(line(1), c.entry);
    // No error window is expected, so no extra key was queued and none may remain.
    EXPECT_EQ(backend_->keys_left(), 0u);
  }
}

TEST_F(Rename, ANameThatIsTakenIsSaidToExist) {
  // In any case on disk: the taken name is found as DOS would find it.
  for (const char* taken : {"ALPHA.ZIP", "alpha.zip"}) {
    SCOPED_TRACE(taken);
    // Clears away the file of the previous round, or both spellings could lie side by side on a
    // host that tells case apart.
    std::filesystem::remove_all(host('C', "FILES"));
    put_file(taken, "alpha");
    put_file("BRAVO.ZIP", "bravo!");
    open({ALPHA, BRAVO});
    move_highlight(open_list, Direction::down);
    retype("ALPHA.ZIP");
    keys({key::ENTER});
    EXPECT_FALSE(rename_file(open_list, areas, 0));
    // The last key read is the Enter that closes the error window, so the screen at that key shows
    // the message.
    const std::string error = screen_at(keys_read() - 1);
    EXPECT_NE(error.find("C:\\FILES\\ALPHA.ZIP"), std::string::npos) << error;
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    // A taken name comes back as EACCES; it has to be reported as existing and must not lead into
    // the waiting for a locked file.
    EXPECT_FALSE(seen("is in use"));
    EXPECT_EQ(read('C', "FILES/" + std::string(taken)), "alpha");
    EXPECT_EQ(read('C', "FILES/BRAVO.ZIP"), "bravo!");
    EXPECT_EQ(line(1), BRAVO);
  }
}

TEST_F(Rename, TheNewNameMustBeAPlainFileName) {
  // The empty string leaves the cleared field blank. It differs from the old name, so it gets past
  // the unchanged-name return and is refused as a file name.
  for (const char* typed :
       {"", "A B.ZIP", "..\\X.ZIP", "SUB/X.ZIP", "D:X.ZIP", "*.ZIP", "X?.ZIP"}) {
    SCOPED_TRACE(typed);
    two_files();
    retype(typed);
    keys({key::ENTER});
    EXPECT_FALSE(rename_file(open_list, areas, 0));
    EXPECT_TRUE(seen("is not a file name")) << screen_at(keys_read() - 1);
    EXPECT_EQ(files(), both);
    EXPECT_EQ(line(1), BRAVO);
  }
  // Checked directly, since the 12-column field cannot hold the second name: 9 characters, a dot
  // and 3 more make 13.
  EXPECT_TRUE(plain_file_name("ABCDEFGH.ZIP"));
  EXPECT_FALSE(plain_file_name("ABCDEFGHI.ZIP"));
}

TEST_F(Rename, RefusedOnCdRomAndNothingOnAnEmptyList) {
  const area_entry cdrom[] = {{"CD", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_CDROM}};
  const AreaTable cd_areas(cdrom, test::AreaDir::location());
  two_files();
  // The refusal comes before the question for a name, so this Enter is the only key read and
  // screen 0 already shows the error.
  keys({key::ENTER});
  EXPECT_FALSE(rename_file(open_list, cd_areas, 0));
  EXPECT_NE(screen_at(0).find("Cannot rename file on CD-ROM"), std::string::npos);
  EXPECT_EQ(files(), both);

  open({});
  EXPECT_FALSE(rename_file(open_list, areas, 0));
  // Still the one key from the CD-ROM case: the empty list returns without asking or reporting.
  EXPECT_EQ(keys_read(), 1u);
}

TEST_F(Rename, AFileInAFurtherDirectoryIsRenamedThere) {
  // FA1.TXT gives the area a further directory. The new path takes its directory from where the
  // file was found, so E:\MORE\BRAVO.ZIP becomes E:\MORE\CHARLIE.ZIP.
  test::AreaDir::write(dir.host("FA1.TXT"), "E:\\MORE\r\n");
  put_file("ALPHA.ZIP", "alpha");
  put_file("BRAVO.ZIP", "bravo!", 'E', "MORE");
  open({ALPHA, BRAVO});
  move_highlight(open_list, Direction::down);
  retype("CHARLIE.ZIP");
  EXPECT_TRUE(rename_file(open_list, areas, 0));
  EXPECT_EQ(names('E', "MORE"), std::set<std::string>{"CHARLIE.ZIP"});
  EXPECT_FALSE(exists('C', "FILES/CHARLIE.ZIP"));
}

TEST_F(Rename, AFileHeldByAnotherProgramIsWaitedFor) {
  two_files();
  // A read lock over the whole file, as length 0 reaches to its end. It conflicts with the
  // deny_all open that rename_file makes first.
  LockHolder reader(host('C', "FILES/BRAVO.ZIP").string(), LockHolder::Checks::checked,
                    HeldLock{F_OFD_SETLK, F_RDLCK, 0, 0});
  retype("CHARLIE.ZIP");
  bool typed = false;
  // The key is typed only once the waiting text is on the screen, and only once; it ends the wait,
  // and the rename returns false.
  backend_->on_poll = [&](RecordingBackend& b) {
    const std::string row = screen_row_text(screen(), 12);
    if (!typed && row.find("I will try to rename it again.") != std::string::npos) {
      b.type_now(key::SPACE);
      typed = true;
    }
  };
  EXPECT_FALSE(rename_file(open_list, areas, 0));
  // The callback refers to the local variable typed, so it is removed before that goes out of
  // scope.
  backend_->on_poll = nullptr;
  EXPECT_TRUE(typed);
  EXPECT_EQ(files(), both);
  EXPECT_EQ(line(1), BRAVO);
}

}  // namespace
}  // namespace koram
