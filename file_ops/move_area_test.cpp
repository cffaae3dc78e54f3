/*
 * Runs moves between file areas with scripted keys on a headless screen and checks what is left on
 * disk, in the lists and in the view. The fixture lays out five areas below a temporary C: drive;
 * load() fills the source area, pick() queues the picker's keys, and a test queues its further
 * answers before it calls the move. The keys must be queued in the order the questions come, since
 * the call runs through to its end without returning to the test. Afterwards the tests compare
 * list files byte for byte and look at the screens recorded at each key.
 */
#include "file_ops/move_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialog/copy.h"
#include "platform/terminal/list_view.h"
#include "screen/file_area.h"
#include "tests/screen/area_screen_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/lock_holder.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

ScreenReporter sysop;

using area_screen_test::AreaScreen;
using area_screen_test::entry_line;
using area_screen_test::screen_text_of;
using area_screen_test::text_of;

// The cast keeps a char above 127 from arriving as a negative number where char is signed.
Key ch(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

// Lines as a list file holds them: CR LF and one Ctrl-Z.
std::string dos_list(const std::vector<std::string>& lines) {
  // The Ctrl-Z stands directly after the last CR LF: {"A", "B"} gives A CR LF B CR LF Ctrl-Z, and
  // an empty vector gives the Ctrl-Z alone, a list without entries.
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out + "\x1A";
}

// The values are positions in the constructor's area array and also the number of DOWN presses
// pick() sends, so the two orders must stay the same. The screen numbers areas from 1: CDROM is 2
// here and "3." in the picker.
enum AreaIndex { SOURCE, OTHER, CDROM, SHARED_DIR, NO_LIST };

// Fixture holding the area table and the open source list that the move functions work on. Tests
// that need a list in OTHER write it themselves, because the constructor makes only that area's
// directory.
class MoveArea : public AreaScreen {
 protected:
  MoveArea() {
    // Two rows are built for one refusal each. SHARED_DIR has the source's directory but a list
    // file of its own, so it passes the same-list check and is stopped only at the file itself.
    // NO_LIST names a list that does not exist, which brings up the question whether to create it.
    const area_entry areas[] = {
        {"Source area", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_NORMAL},
        {"Other area", "C:\\OTHER\\", "C:\\OTHER\\KOFILES.BBS", AREA_NORMAL},
        {"CD area", "C:\\CD\\", "C:\\CD\\KOFILES.BBS", AREA_CDROM},
        {"Shares the files", "C:\\FILES\\", "C:\\SHARE\\KOFILES.BBS", AREA_NORMAL},
        {"No list yet", "C:\\NEW\\", "C:\\NEW\\KOFILES.BBS", AREA_NORMAL},
    };
    areas_ = AreaTable(areas, test::AreaDir::location());
    for (const char* d : {"OTHER", "CD", "SHARE", "NEW"})
      std::filesystem::create_directories(dir.drive_path('C', d));
    test::AreaDir::write(c_path("SHARE/KOFILES.BBS"), dos_list({}));
    test::AreaDir::write(c_path("CD/KOFILES.BBS"), dos_list({}));
    // The expected lists rely on an order by name: THIS.ZIP belongs between ALPHA.ZIP and
    // ZETA.ZIP, although its date, 03-07-94, is later than both of theirs.
    config.default_sort = 1;
  }

  std::filesystem::path c_path(const std::string& rel) const { return dir.drive_path('C', rel); }
  std::string read(const std::string& rel) const { return test_support::read_file(c_path(rel)); }
  void put(const std::string& rel, const std::string& bytes) const {
    test::AreaDir::write(c_path(rel), bytes);
  }

  // The source list loaded with these entries, the highlight on entry
  // selected; a file for each entry not offline.
  void load(const std::vector<std::string>& lines, int selected = 0) {
    write_list(lines);
    // Offline entries get no file, so a move that looked for one would end in an error message and
    // leave the entry in place.
    for (const std::string& l : lines)
      if (l.find("OFFLINE") == std::string::npos) {
        std::string name = l.substr(0, 12);
        // The name column is padded with blanks to 12 characters. For "ONE.ZIP" the last non-blank
        // is at 6, so the erase starts at 7. A column of blanks only gives npos, and npos + 1
        // wraps to 0, which empties the name.
        name.erase(name.find_last_not_of(' ') + 1);
        put("FILES/" + name, "bytes of " + name);
      }
    // ASSERT needs a function returning void, and a failure leaves only load(), not the test that
    // called it.
    ASSERT_TRUE(load_file_list(open_.list, areas_, SOURCE, sysop).reported(sysop));
    open_.view = fresh_list_view(open_.list.last_entry());
    // Steps down from the first entry as the keys would, so that the rest of the view moves along
    // with the selected index.
    for (int i = 0; i < selected; ++i) list_step_view(open_.view, Direction::down);
    // pick() counts its DOWN presses from the first area, so the picker's highlight has to be back
    // there for each load, also within a loop over cases.
    areas_.view = fresh_list_view(areas_.count() - 1);
  }
  // The keys that pick area index in the picker.
  void pick(int index) {
    // Queues index + 1 keys. For OTHER these are keys 0 and 1, so the first answer after the
    // picker is key 2.
    for (int i = 0; i < index; ++i) backend_->push_key(key::DOWN);
    backend_->push_key(key::ENTER);
  }
  // Gives one name per entry, not per line: continuation lines are held in the lines of their
  // entry and do not show up here.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const file_entry& e : open_.list.entries) {
      std::string n(e.lines[0].substr(0, 12));
      n.erase(n.find_last_not_of(' ') + 1);
      out.push_back(n);
    }
    return out;
  }

  AreaTable areas_;
  OpenList open_;
  // Holds its own line ends and a blank line, so it is put in front of the entries directly
  // instead of going through dos_list(). The merge has to pass both lines through unchanged.
  const std::string header_ = "  The other area's header\r\n\r\n";
  const std::string alpha_ = entry_line("ALPHA.ZIP", "1,000", "01-02-94", "First");
  const std::string zeta_ = entry_line("ZETA.ZIP", "2,000", "01-02-94", "Last");
  // The \x02 here stands inside the description. The merge looks for the mark only in a line's
  // first byte, so this remains an entry line.
  const std::string this_ = entry_line("THIS.ZIP", "0,014", "03-07-94", "Moving\x02more");
  // With \x02 as its first byte the line belongs to the entry above it: loading this_ and
  // this_more_ gives a single entry, and both lines must move together.
  const std::string this_more_ = "\x02 Second line";
};

// The plain case from end to end: entry, continuation line and file change areas, the open list
// closes up, and the windows drawn on the way are checked.
TEST_F(MoveArea, MMovesTheFileAndWritesTheEntryIntoTheOtherList) {
  ListWindow window;
  put("OTHER/KOFILES.BBS", header_ + alpha_ + "\r\n" + zeta_ + "\r\n\x1A");
  // Four lines but three entries, so selected = 1 puts the highlight on THIS.ZIP.
  load({entry_line("ONE.ZIP", "1,000", "01-02-94", "One"), this_, this_more_,
        entry_line("TWO.ZIP", "1,000", "01-02-94", "Two")},
       1);
  // M goes by the highlight: neither move_file_to_area nor move_entry reads the tag.
  open_.list.entries[1].tag = 1;
  pick(OTHER);
  EXPECT_TRUE(move_file_to_area(open_, areas_, SOURCE));
  // Nothing left in the queue shows that the move asked no less than expected. Here the picker's
  // two keys are all it may take.
  EXPECT_EQ(backend_->keys_left(), 0u);

  // ZETA.ZIP is the first entry line sorting after THIS.ZIP, so both moved lines go in before it,
  // with header and blank line untouched and one Ctrl-Z at the end.
  EXPECT_EQ(read("OTHER/KOFILES.BBS"),
            header_ + alpha_ + "\r\n" + this_ + "\r\n" + this_more_ + "\r\n" + zeta_ + "\r\n\x1A");
  EXPECT_EQ(read("OTHER/THIS.ZIP"), "bytes of THIS.ZIP");
  EXPECT_FALSE(std::filesystem::exists(c_path("FILES/THIS.ZIP")));
  EXPECT_EQ(names(), (std::vector<std::string>{"ONE.ZIP", "TWO.ZIP"}));
  // The index stays at 1 while the list closes up, which brings the highlight to TWO.ZIP.
  EXPECT_EQ(open_.view.selected, 1);
  EXPECT_EQ(text_of(screen(), LIST_WINDOW_ROW + 1).substr(0, 13), " TWO.ZIP     ");

  // The MOVE window under the area list in picker mode.
  const Screen& s = at_key(0);
  // The window's top border is in row 20, so its text rows 0 and 1 are screen rows 21 and 22. The
  // 36 blanks follow the border in column 0, matching the column given to put().
  const std::string move = "│" + std::string(36, ' ') + "MOVE:";
  const std::string which = "│" + std::string(30, ' ') + "To which file area?";
  // Cut by size() and not by columns, because the border character takes three bytes in UTF-8: 3 +
  // 36 + 5 = 44 bytes for 42 columns.
  EXPECT_EQ(text_of(s, 21).substr(0, move.size()), move);
  EXPECT_EQ(text_of(s, 22).substr(0, which.size()), which);
  // A cell's colour takes two hex digits, so the two digits from offset 2 belong to column 1, the
  // first cell inside the border.
  EXPECT_EQ(screen_row_attrs(s, 21).substr(2, 2), test_support::hex(colour_input()));
  EXPECT_NE(text_of(s, 4).find("  1. Source area"), std::string::npos);
  EXPECT_NE(text_of(s, 6).find("  3. CD area"), std::string::npos);
  EXPECT_NE(text_of(s, 6).find("*CD-ROM*"), std::string::npos);
}

// Each way a move can be turned down before anything is written, with file, lists and entry
// unchanged afterwards.
TEST_F(MoveArea, Refusals) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // after the picker's
    int target;             // -1: Esc in the picker
    // Null where the run ends without an error message to look for.
    const char* message;
  };
  // The ENTER in three of the cases closes the error message. Sharing a directory is refused later
  // than the others: the list files differ, so choose_target_area accepts the area, and
  // ask_about_target then finds source and target to be the same file.
  const std::vector<Case> cases = {
      {"Esc in the picker", {}, -1, nullptr},
      {"the same area", {key::ENTER}, SOURCE, "Cannot move to same file area"},
      {"a CD-ROM area", {key::ENTER}, CDROM, "Cannot Move files onto CD-ROM"},
      {"a missing list not created", {ch('n')}, NO_LIST, nullptr},
      {"two areas sharing a directory", {key::ENTER}, SHARED_DIR, "Cannot move a file onto itself"},
  };
  for (const Case& c : cases) {
    load({this_, this_more_});
    const std::string source_list = list_bytes();
    // Forgets the screens of the case before, so that the screen looked at below belongs to this
    // case.
    backend_->seen.clear();
    if (c.target < 0) {
      backend_->push_key(key::ESC);
    } else {
      pick(c.target);
    }
    for (Key k : c.keys) backend_->push_key(k);
    EXPECT_FALSE(move_file_to_area(open_, areas_, SOURCE)) << c.what;
    EXPECT_EQ(backend_->keys_left(), 0u) << c.what;
    EXPECT_EQ(read("FILES/THIS.ZIP"), "bytes of THIS.ZIP") << c.what;
    EXPECT_EQ(list_bytes(), source_list) << c.what;
    EXPECT_EQ(read("SHARE/KOFILES.BBS"), dos_list({})) << c.what;
    EXPECT_FALSE(std::filesystem::exists(c_path("NEW/KOFILES.BBS"))) << c.what;
    EXPECT_EQ(names(), (std::vector<std::string>{"THIS.ZIP"})) << c.what;
    if (c.message != nullptr) {
      // The last key read is the one that closes the message, and the screen recorded at that key
      // still shows it.
      EXPECT_NE(screen_text_of(at_key(keys_read() - 1)).find(c.message), std::string::npos)
          << c.what;
    }
  }
}

// Answering y to the create question lets the same move go on into the new list.
TEST_F(MoveArea, AMissingListIsCreatedOnTheQuestion) {
  load({this_, this_more_});
  pick(NO_LIST);
  backend_->push_key(ch('y'));
  EXPECT_TRUE(move_file_to_area(open_, areas_, SOURCE));
  // The tail compared below is the two lines plus 5 bytes: two CR LF pairs and the Ctrl-Z.
  const std::string list = read("NEW/KOFILES.BBS");
  // The standard header, then the entry, then one Ctrl-Z.
  EXPECT_EQ(list.substr(list.size() - this_.size() - this_more_.size() - 5),
            this_ + "\r\n" + this_more_ + "\r\n\x1A");
  // Areas are numbered from 1 in the header, so NO_LIST, index 4, is area 5.
  EXPECT_NE(list.find("Area # 5"), std::string::npos) << list;
  // The merge has to put the entry before the list's end and write a single Ctrl-Z after it, not
  // keep one from the created list as well.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\x1A'), 1);
  EXPECT_EQ(read("NEW/THIS.ZIP"), "bytes of THIS.ZIP");
  // The only entry has left, and -1 is the last index of an empty list. The view must then equal a
  // fresh one for such a list.
  EXPECT_EQ(open_.list.last_entry(), -1);
  EXPECT_EQ(open_.view, fresh_list_view(-1));
}

TEST_F(MoveArea, AnExistingTargetFileIsReplacedOnlyOnYes) {
  // ENTER takes the N offered in [y/N] and must act like n.
  for (const Key answer : {ch('n'), key::ENTER, ch('y')}) {
    // List, target file and source are all set up anew for each answer, so no round depends on
    // what the one before it left.
    put("OTHER/KOFILES.BBS", dos_list({}));
    put("OTHER/THIS.ZIP", "the old target");
    load({this_, this_more_});
    backend_->seen.clear();
    pick(OTHER);
    backend_->push_key(answer);
    const bool yes = answer == ch('y');
    EXPECT_EQ(move_file_to_area(open_, areas_, SOURCE), yes);
    EXPECT_EQ(read("OTHER/THIS.ZIP"), yes ? "bytes of THIS.ZIP" : "the old target");
    EXPECT_EQ(std::filesystem::exists(c_path("FILES/THIS.ZIP")), !yes);
    EXPECT_EQ(read("OTHER/KOFILES.BBS"),
              yes ? this_ + "\r\n" + this_more_ + "\r\n\x1A" : dos_list({}));
    EXPECT_EQ(open_.list.last_entry(), yes ? -1 : 0);
    // The last key read is the answer itself, so this screen also shows that no error message
    // followed a no.
    const std::string question = screen_text_of(at_key(keys_read() - 1));
    EXPECT_NE(question.find("Source: THIS.ZIP"), std::string::npos) << question;
    EXPECT_NE(question.find("Target: THIS.ZIP"), std::string::npos) << question;
    EXPECT_NE(question.find("File exists. Overwrite file? [y/N]"), std::string::npos);
  }
}

TEST_F(MoveArea, AnOfflineEntryMovesOnlyItsEntry) {
  put("OTHER/KOFILES.BBS", dos_list({}));
  // If the move treated the offline entry like one with a file, this name would bring up the
  // overwrite question. No answer is queued for it, and the file must come through unchanged.
  put("OTHER/GONE.ZIP", "unrelated file of the same name");
  const std::string gone = entry_line("GONE.ZIP", "OFFLINE", "01-02-94", "Offline");
  load({gone});
  pick(OTHER);
  EXPECT_TRUE(move_file_to_area(open_, areas_, SOURCE));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), dos_list({gone}));
  EXPECT_EQ(read("OTHER/GONE.ZIP"), "unrelated file of the same name");
}

TEST_F(MoveArea, AListHeldByAnotherProgramIsWaitedForBeforeTheFileMoves) {
  const std::string other = dos_list({alpha_, zeta_});
  // Held by another program: waited for, never written under the lock; the
  // sysop breaks the wait off and nothing has moved.
  {
    put("OTHER/KOFILES.BBS", other);
    load({this_, this_more_});
    // The lock lasts to the end of the block, so the list is read back only once it is free again.
    test_support::LockHolder holder(c_path("OTHER/KOFILES.BBS").string());
    pick(OTHER);
    // One key is enough: a wait broken off gives err 0, for which target_list_usable reports
    // nothing more.
    backend_->push_key(ch('x'));
    EXPECT_FALSE(move_file_to_area(open_, areas_, SOURCE));
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_NE(screen_text_of(at_key(keys_read() - 1)).find("is in use by another program."),
              std::string::npos);
  }
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), other);
  EXPECT_EQ(names(), (std::vector<std::string>{"THIS.ZIP"}));
  EXPECT_EQ(read("FILES/THIS.ZIP"), "bytes of THIS.ZIP");
  // The list is tried before the file is moved, so a list that cannot be had leaves nothing in the
  // target directory.
  EXPECT_FALSE(std::filesystem::exists(c_path("OTHER/THIS.ZIP")));
}

TEST_F(MoveArea, MWaitsWhileAnotherProgramHoldsTheFile) {
  const std::string other = dos_list({alpha_});
  put("OTHER/KOFILES.BBS", other);
  load({this_, this_more_});
  open_.list.entries[0].tag = 1;
  {
    // This time the source file is locked and the target list is free, so the list check passes
    // and the wait comes from move_one_file, before its rename.
    test_support::LockHolder holder(c_path("FILES/THIS.ZIP").string());
    pick(OTHER);
    backend_->push_key(ch('x'));  // breaks the wait off
    EXPECT_FALSE(move_file_to_area(open_, areas_, SOURCE));
  }
  EXPECT_EQ(backend_->keys_left(), 0u);
  const std::string shown = screen_text_of(at_key(keys_read() - 1));
  EXPECT_NE(shown.find("C:\\FILES\\THIS.ZIP"), std::string::npos) << shown;
  EXPECT_NE(shown.find("is in use by another program."), std::string::npos) << shown;
  // The word "rename" in the message is the action move_one_file hands to open_waiting.
  EXPECT_NE(shown.find("One moment please, I will try to rename it again."), std::string::npos);
  EXPECT_EQ(read("FILES/THIS.ZIP"), "bytes of THIS.ZIP");
  EXPECT_FALSE(std::filesystem::exists(c_path("OTHER/THIS.ZIP")));
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), other);
  EXPECT_EQ(names(), (std::vector<std::string>{"THIS.ZIP"}));
  EXPECT_EQ(open_.list.entries[0].tag, 1);
}

// A target list that cannot take the entry: a link that leads outside the
// drives and something that is no regular file are found out before the file
// moves; a full disk once the file has moved, which then goes back. Either
// way the file stays in its area and the entry keeps its place and its tag.
TEST_F(MoveArea, AListThatCannotTakeTheEntryMovesNothing) {
  const std::string other = dos_list({alpha_, zeta_});
  const std::filesystem::path outside = dir.root() / "OUTSIDE.BBS";
  struct Case {
    const char* what;
    // Puts the unusable list in place. It runs inside the loop, after the previous case's list has
    // been removed.
    std::function<void()> make_list;
    const char* message;
  };
  // The full disk comes last because it leaves an ordinary list behind, which is read back after
  // the loop.
  const Case cases[] = {
      {"a link leading outside the drives",
       [&] {
         test::AreaDir::write(outside, other);
         std::filesystem::create_symlink(outside, c_path("OTHER/KOFILES.BBS"));
       },
       "Link leads outside the mapped drives"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(c_path("OTHER/KOFILES.BBS").c_str(), 0644), 0); },
       "Not a regular file"},
      {"a full disk", [&] { put("OTHER/KOFILES.BBS", other); }, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself and not the file it leads to. Without this, the put() of the last case
    // would meet the FIFO of the case before.
    std::filesystem::remove(c_path("OTHER/KOFILES.BBS"));
    c.make_list();
    load({this_, this_more_});
    open_.list.entries[0].tag = 1;
    backend_->seen.clear();
    pick(OTHER);
    backend_->push_key(key::ENTER);
    {
      // The limit is the old list's length. The merged list is longer and fails, while the file
      // itself moves by a rename, which writes no file data. The limit ends with the block, so the
      // next case can write its files.
      test_support::FileSizeLimit limit(other.size());
      EXPECT_FALSE(move_file_to_area(open_, areas_, SOURCE));
    }
    EXPECT_EQ(backend_->keys_left(), 0u);
    const std::string shown = screen_text_of(at_key(keys_read() - 1));
    EXPECT_NE(shown.find("C:\\OTHER\\KOFILES.BBS"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_EQ(read("FILES/THIS.ZIP"), "bytes of THIS.ZIP");
    EXPECT_EQ(names(), (std::vector<std::string>{"THIS.ZIP"}));
    EXPECT_EQ(open_.list.entries[0].tag, 1);
    // Shows two things at once: the moved file has gone back, and no temporary file of the failed
    // rewrite is left beside the list.
    for (const auto& e : std::filesystem::directory_iterator(c_path("OTHER")))
      EXPECT_EQ(e.path().filename(), "KOFILES.BBS");
  }
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), other);
  EXPECT_EQ(test_support::read_file(outside), other);
}

// The BBS can add uploads to the target list while the sysop is asked about
// an existing file and while an error is on the screen.
TEST_F(MoveArea, TheTargetListIsNotHeldWhileTheSysopIsAskedOrTold) {
  const std::string other = dos_list({alpha_});
  put("OTHER/KOFILES.BBS", other);
  put("OTHER/THIS.ZIP", "the old target");
  load({this_, this_more_});
  pick(OTHER);
  // The y answers the overwrite question; ENTER closes the message about the list that could not
  // be written.
  backend_->push_keys({ch('y'), key::ENTER});
  std::vector<std::string> held_at;
  // Called at each key, counted from 0. At keys 2 and 3 it tries to lock the list as another
  // program would; a failure means the move is holding it, and the screen is kept to show where.
  backend_->on_key = [&](std::size_t n) {
    if (n < 2) return;  // the picker's keys
    test_support::LockHolder other_program(c_path("OTHER/KOFILES.BBS").string(),
                                           test_support::LockHolder::Checks::quiet);
    if (!other_program.locked()) held_at.push_back(screen_text_of(backend_->seen.back()));
  };
  {
    // Makes the second write of the list fail, so that an error message comes up after the lock
    // has been taken for the merge.
    test_support::FileSizeLimit limit(other.size());
    EXPECT_FALSE(move_file_to_area(open_, areas_, SOURCE));
  }
  // The callback refers to held_at, a local of this test, while the backend belongs to the fixture
  // and outlives it.
  backend_->on_key = nullptr;
  EXPECT_EQ(backend_->keys_left(), 0u);
  // DOWN, ENTER, y and ENTER. Without this count an empty held_at could also mean that the
  // questions never came up.
  EXPECT_EQ(keys_read(), 4u);
  // front() is evaluated only when the check fails, and then the vector has an element.
  EXPECT_TRUE(held_at.empty()) << held_at.front();
  EXPECT_NE(screen_text_of(at_key(2)).find("File exists. Overwrite file? [y/N]"),
            std::string::npos);
  EXPECT_NE(screen_text_of(at_key(3)).find("File too large"), std::string::npos);
  EXPECT_EQ(read("FILES/THIS.ZIP"), "bytes of THIS.ZIP");
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), other);
  EXPECT_EQ(names(), (std::vector<std::string>{"THIS.ZIP"}));
}

// A list the user may not write is said to be so, before anything moves.
TEST_F(MoveArea, AReadOnlyListOfAnotherUserIsPermissionDenied) {
  const std::string other = dos_list({alpha_});
  put("OTHER/KOFILES.BBS", other);
  load({this_, this_more_});
  // Opens the directories to the unprivileged user, so that the list's own mode is left as the
  // reason for the refusal.
  for (const std::filesystem::path& p : {dir.root(), c_path("FILES"), c_path("OTHER")})
    ASSERT_EQ(chmod(p.c_str(), 0777), 0);
  ASSERT_EQ(chmod(c_path("OTHER/KOFILES.BBS").c_str(), 0444), 0);
  pick(OTHER);
  backend_->push_key(key::ENTER);
  // The checks are joined into one bool because only the result of run_unprivileged is examined
  // outside; 0 is the result expected when they all hold.
  const int result = test_support::run_unprivileged([&] {
    const bool moved = move_file_to_area(open_, areas_, SOURCE);
    const std::string shown = screen_text_of(at_key(keys_read() - 1));
    return !moved && backend_->keys_left() == 0 &&
           shown.find("C:\\OTHER\\KOFILES.BBS") != std::string::npos &&
           shown.find("Permission denied") != std::string::npos &&
           std::filesystem::exists(c_path("FILES/THIS.ZIP")) &&
           !std::filesystem::exists(c_path("OTHER/THIS.ZIP"));
  });
  if (result == test_support::NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), other);
}

// Two runs on one fixture: the first moves three tagged entries out of five, the second meets a
// list it cannot write and must stop at once.
TEST_F(MoveArea, AltMMovesEveryTaggedEntryAndStopsAtAListThatCannotTakeOne) {
  ListWindow window;
  put("OTHER/KOFILES.BBS", dos_list({zeta_}));
  std::vector<std::string> lines;
  for (const char* n : {"A1.ZIP", "B2.ZIP", "C3.ZIP", "D4.ZIP", "E5.ZIP"})
    lines.push_back(entry_line(n, "1,000", "01-02-94", n));
  // The highlight starts on index 4, the last of five. With two entries left it has to end on
  // index 1, the last one there is.
  load(lines, 4);
  for (int i : {1, 2, 4}) open_.list.entries[static_cast<std::size_t>(i)].tag = 1;
  pick(OTHER);
  EXPECT_TRUE(move_tagged_to_area(open_, areas_, SOURCE));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(names(), (std::vector<std::string>{"A1.ZIP", "D4.ZIP"}));
  // Alt-M's MOVE window is in the status colour.
  EXPECT_EQ(screen_row_attrs(at_key(0), 21).substr(2, 2), test_support::hex(colour_status()));
  // Each move merges into the list the move before it wrote: B2 goes before ZETA, then C3 passes
  // B2 and stops before ZETA, then E5 likewise.
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), dos_list({lines[1], lines[2], lines[4], zeta_}));
  for (const char* n : {"B2.ZIP", "C3.ZIP", "E5.ZIP"})
    EXPECT_TRUE(std::filesystem::exists(c_path(std::string("OTHER/") + n)));
  // The view comes back, kept on the shorter list.
  EXPECT_EQ(open_.view.selected, 1);

  // A target list that cannot take an entry: the run stops at the first
  // tagged entry with one message; no file moves and every tag stays.
  lines.clear();
  for (const char* n : {"F6.ZIP", "G7.ZIP", "H8.ZIP"})
    lines.push_back(entry_line(n, "1,000", "01-02-94", n));
  // An offline entry has no file to move but needs the target list just the same, so it too must
  // stay, with its tag.
  lines.push_back(entry_line("I9.ZIP", "OFFLINE", "01-02-94", "Offline"));
  load(lines);
  for (file_entry& e : open_.list.entries) e.tag = 1;
  const std::string other = read("OTHER/KOFILES.BBS");
  const std::filesystem::path outside = dir.root() / "OUTSIDE.BBS";
  test::AreaDir::write(outside, other);
  // The real list has to go first, since a link cannot be created under a name that exists.
  std::filesystem::remove(c_path("OTHER/KOFILES.BBS"));
  std::filesystem::create_symlink(outside, c_path("OTHER/KOFILES.BBS"));
  backend_->seen.clear();
  pick(OTHER);
  // Between entries the run looks for a waiting Esc: none is waiting there.
  backend_->push_keys({HeadlessBackend::PAUSE, key::ENTER});
  EXPECT_FALSE(move_tagged_to_area(open_, areas_, SOURCE));
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_NE(screen_text_of(at_key(keys_read() - 1)).find("Link leads outside the mapped drives"),
            std::string::npos);
  EXPECT_EQ(names(), (std::vector<std::string>{"F6.ZIP", "G7.ZIP", "H8.ZIP", "I9.ZIP"}));
  for (const file_entry& e : open_.list.entries) EXPECT_EQ(e.tag, 1);
  for (const char* n : {"F6.ZIP", "G7.ZIP", "H8.ZIP"})
    EXPECT_TRUE(std::filesystem::exists(c_path(std::string("FILES/") + n))) << n;
  EXPECT_EQ(test_support::read_file(outside), other);
}

// Alt-M looks for a waiting Esc before each entry: typed ahead of the run,
// it moves nothing, and every entry keeps its place and its tag.
TEST_F(MoveArea, AltMStopsAtAnEscTypedAhead) {
  ListWindow window;
  put("OTHER/KOFILES.BBS", dos_list({zeta_}));
  std::vector<std::string> lines;
  for (const char* n : {"A1.ZIP", "B2.ZIP"}) lines.push_back(entry_line(n, "1,000", "01-02-94", n));
  load(lines);
  for (file_entry& e : open_.list.entries) e.tag = 1;
  pick(OTHER);
  // Queued behind the picker's keys, so the picker ends with an area chosen and the Esc is left
  // for the walk.
  backend_->push_key(key::ESC);
  move_tagged_to_area(open_, areas_, SOURCE);
  EXPECT_EQ(backend_->keys_left(), 0u);
  EXPECT_EQ(names(), (std::vector<std::string>{"A1.ZIP", "B2.ZIP"}));
  for (const file_entry& e : open_.list.entries) EXPECT_EQ(e.tag, 1);
  // With the list unchanged as well, the Esc was seen before the first entry and not after it.
  EXPECT_EQ(read("OTHER/KOFILES.BBS"), dos_list({zeta_}));
  EXPECT_TRUE(std::filesystem::exists(c_path("FILES/A1.ZIP")));
}

// The only test in which the rename fails with EXDEV, sending move_one_file on to the copy and
// move_entry to the deletion of the source afterwards.
TEST_F(MoveArea, AcrossFileSystemsTheFileIsCopiedThenDeleted) {
  struct stat here {
  }, shm{};
  // Different st_dev values mean different file systems. Where /dev/shm is missing or on the same
  // one, a rename would do and the copy would go untested.
  if (::stat(dir.root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  test_support::TempDir far("/dev/shm/koram-far");
  // Drive D: on the other file system.
  test_support::ScopedEnv drives("KORAM_DRIVES",
                                 ("C=" + c_path("").string() + ";D=" + far.path()).c_str());
  far.mkdir("FAR");
  far.write("FAR/KOFILES.BBS", dos_list({alpha_}));
  const area_entry two[] = {
      {"Source area", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_NORMAL},
      {"Far area", "D:\\FAR\\", "D:\\FAR\\KOFILES.BBS", AREA_NORMAL},
  };
  load({this_, this_more_});
  // The table is changed after load(), which works with the five areas. The source is index 0 in
  // both, so SOURCE still fits, and the far area becomes index 1.
  areas_ = AreaTable(two, test::AreaDir::location());
  pick(1);
  EXPECT_TRUE(move_file_to_area(open_, areas_, SOURCE));
  EXPECT_EQ(far.read("FAR/THIS.ZIP"), "bytes of THIS.ZIP");
  EXPECT_FALSE(std::filesystem::exists(c_path("FILES/THIS.ZIP")));
  // No entry line sorts after THIS.ZIP here, so the merge reaches the end of the list without
  // placing it and writes it there, before the Ctrl-Z.
  EXPECT_EQ(far.read("FAR/KOFILES.BBS"), dos_list({alpha_, this_, this_more_}));
}

}  // namespace
}  // namespace koram
