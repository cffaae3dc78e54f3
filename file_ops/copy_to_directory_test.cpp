/*
 * Runs the copy and move commands against real files under mapped drives, with keys queued
 * beforehand and the drawn screens read back afterwards. A typical test puts files in the area's
 * directory, opens a list over them, queues the answer to the destination question together with
 * any later keys, and calls the command for area 0. The keys have to be queued before the call,
 * because the command reads them while it runs. Afterwards the test compares the files on both
 * sides, the entry lines and the tags. Tests that loop over several commands set up their files
 * and list again on each pass, since a move or a cleared tag would spoil the next one.
 */
#include "file_ops/copy_to_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/screen/file_ops_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/lock_holder.h"

namespace koram {
namespace {

using file_ops_test::entry_line;
using file_ops_test::FileOps;
using file_ops_test::hex;
using file_ops_test::text_of;
using test_support::FileSizeLimit;
using test_support::HeldLock;
using test_support::LockHolder;
using test_support::RecordingBackend;

// The size texts agree with the bytes three_files writes: five for "alpha", six for "bravo!",
// seven for "charlie".
const std::string ALPHA = entry_line("ALPHA.ZIP", "0,005", "01-02-94", "First");
const std::string BRAVO = entry_line("BRAVO.ZIP", "0,006", "01-03-94", "Second");
const std::string CHARLIE = entry_line("CHARLIE.ZIP", "0,007", "01-04-94", "Third");
const std::string GONE = entry_line("GONE.ZIP", "OFFLINE", "01-05-94", "Moved away");

// The nine characters from column 12 are the size column. "  OFFLINE" is nine long too, so the
// columns after it do not shift. The line is taken by value, which leaves the shared constants
// unchanged.
std::string offline(std::string line) { return line.replace(12, 9, "  OFFLINE"); }

class CopyToDirectory : public FileOps {
 protected:
  // The three contents differ, so a check of the bytes also tells which file was copied.
  void three_files() {
    put_file("ALPHA.ZIP", "alpha");
    put_file("BRAVO.ZIP", "bravo!");
    put_file("CHARLIE.ZIP", "charlie");
    open({ALPHA, BRAVO, CHARLIE});
  }
};

TEST_F(CopyToDirectory, TheQuestionInItsTwoWindowsAndEscDoesNothing) {
  struct Case {
    const char* what;
    bool (*command)(OpenList&, const AreaTable&, int);
    int top;     // screen row of the top border
    int height;  // rows inside the frame
    const char* verb;
  };
  const Case cases[] = {
      {"C",
       [](OpenList& o, const AreaTable& a, int i) {
         // The lambda fixes moving at false, as the shared pointer type has no room for the fourth
         // parameter.
         return copy_file_to_directory(o, a, i, false);
       },
       9, 6, "Copy"},
      {"O", move_file_offline, 9, 6, "Move"},
      {"Alt-C", copy_tagged_to_directory, 10, 4, "Copy"},
      {"Alt-O", move_tagged_offline, 9, 6, "Move"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    three_files();
    tag_entries({0});
    // Counted before the command runs, this is the index of the key that answers the question. The
    // window is closed again when the command returns, so its contents can only be checked on the
    // screen kept for that key.
    const std::size_t first = keys_read();
    keys({key::ESC});
    EXPECT_FALSE(c.command(open_list, areas, 0));
    const Screen& s = at_key(first);
    const std::string text = std::string(c.verb) + ": To which drive/directory";
    EXPECT_EQ(test_support::cells(s, c.top, 10, 1), "\xDA");
    // The bottom border follows the inside rows: 9 + 6 + 1 = 16 for the large window, 10 + 4 + 1 =
    // 15 for the small one.
    EXPECT_EQ(test_support::cells(s, c.top + c.height + 1, 10, 1), "\xC0");
    // The text begins on the second row inside; in the small window its
    // last newline scrolls it up to the first.
    const int text_row = c.top + (c.height == 6 ? 2 : 1);
    EXPECT_EQ(test_support::cells(s, text_row, 11, 59),
              "      " + text + std::string(59 - 6 - text.size(), ' '));
    EXPECT_EQ(test_support::cells(s, text_row + 1, 11, 59),
              "      [drive:][path]" + std::string(59 - 20, ' '));
    EXPECT_EQ(test_support::attrs(s, text_row, 11, 59), hex(colour_input(), 59));
    // The field, 53 columns, on the last row but one inside (the last
    // inside row of the small window).
    const int field_row = c.top + c.height - (c.height == 6 ? 1 : 0);
    // Both windows put the field on screen row 14: 9 + 6 - 1 and 10 + 4 - 0. Column 12 is the
    // second inside column, as the frame stands in column 10.
    EXPECT_EQ(test_support::attrs(s, field_row, 12, 53), hex(0x0F, 53));
    // Column 65 is the first one past the field (12 + 53), so the window's colour there proves the
    // field's width.
    EXPECT_EQ(test_support::attrs(s, field_row, 65, 1), hex(colour_input()));
    // Esc did nothing: the file stays, the entry keeps its size and its tag,
    // and the window is gone.
    EXPECT_EQ(line(0), ALPHA);
    EXPECT_EQ(tag(0), 1);
    EXPECT_EQ(read('C', "FILES/ALPHA.ZIP"), "alpha");
    // Three entries fill only rows 4 to 6, so this row is blank unless part of the window was left
    // behind.
    EXPECT_EQ(screen_row_text(screen(), c.top + 2), std::string(80, ' '));
  }
}

using Command = bool (*)(OpenList&, const AreaTable&, int);

// Gives the C command the signature of Command, so that it can stand in the same tables as the
// others.
bool copy_one(OpenList& o, const AreaTable& a, int i) {
  return copy_file_to_directory(o, a, i, false);
}

TEST_F(CopyToDirectory, CCopiesTheHighlightedFileIntoTheDirectoryAnswered) {
  struct Case {
    const char* typed;
    const char* target;  // under drive D:
  };
  // "D:\SAVE" gains a backslash and then the name, giving "D:\SAVE\BRAVO.ZIP". The second answer
  // must reach the same directory in spite of its lower case, its own backslash and its trailing
  // blanks. "D:" alone means the root of the drive.
  const Case cases[] = {
      {"D:\\SAVE", "SAVE/BRAVO.ZIP"},
      {"d:\\save\\   ", "SAVE/BRAVO.ZIP"},
      {"D:", "BRAVO.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The first two cases share a target, so a copy left by the first would let the second pass
    // without copying.
    std::filesystem::remove_all(dir.drive_path('D', ""));
    std::filesystem::create_directories(host('D', "SAVE"));
    three_files();
    move_highlight(open_list, Direction::down);
    answer(c.typed);
    EXPECT_TRUE(copy_file_to_directory(open_list, areas, 0, false));
    EXPECT_EQ(read('D', c.target), "bravo!");
    EXPECT_EQ(read('C', "FILES/BRAVO.ZIP"), "bravo!");
    EXPECT_EQ(line(1), BRAVO);
    EXPECT_EQ(backend_->keys_left(), 0u);
  }
}

TEST_F(CopyToDirectory, AnAnswerOfNothingIsNoDestination) {
  // Made a directory, nothing would be the root of the current drive.
  const std::pair<const char*, Command> cases[] = {{"C", copy_one},
                                                   {"O", move_file_offline},
                                                   {"Alt-C", copy_tagged_to_directory},
                                                   {"Alt-O", move_tagged_offline}};
  for (const auto& [what, command] : cases) {
    for (const char* typed : {"", "    "}) {
      SCOPED_TRACE(std::string(what) + " '" + typed + "'");
      three_files();
      // The highlight rests on ALPHA, which is tagged as well, so the checks below hold for the
      // single and the tagged commands alike.
      tag_entries({0, 1});
      answer(typed);
      // Any copy tried would show an error and wait for a key that is not
      // there.
      EXPECT_FALSE(command(open_list, areas, 0));
      EXPECT_EQ(line(0), ALPHA);
      EXPECT_EQ(tag(0), 1);
      EXPECT_EQ(read('C', "FILES/ALPHA.ZIP"), "alpha");
    }
  }
}

TEST_F(CopyToDirectory, ADriveThatIsNotMappedGivesThePlatformsError) {
  for (const auto& [what, command] :
       {std::pair<const char*, Command>{"C", copy_one}, {"O", move_file_offline}}) {
    SCOPED_TRACE(what);
    three_files();
    answer("Q:\\SAVE");
    // This key answers the error message, which waits for one after the failed copy.
    keys({key::ENTER});
    EXPECT_FALSE(command(open_list, areas, 0));
    // The last key read was that ENTER, so the screen kept for it still shows the message.
    const std::string error = screen_at(keys_read() - 1);
    EXPECT_NE(error.find("Q:\\SAVE\\ALPHA.ZIP"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(backend_->keys_left(), 0u);
    EXPECT_EQ(line(0), ALPHA);
    EXPECT_EQ(read('C', "FILES/ALPHA.ZIP"), "alpha");
  }
}

TEST_F(CopyToDirectory, OMovesTheFileFromWhereItLiesAndMarksTheEntryOffline) {
  // CHARLIE.ZIP lies only in a further directory of the area (FA1.TXT).
  test::AreaDir::write(dir.host("FA1.TXT"), "E:\\MORE\r\n");
  for (std::size_t i : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(i);
    put_file("ALPHA.ZIP", "alpha");
    put_file("CHARLIE.ZIP", "charlie", 'E', "MORE");
    std::filesystem::create_directories(host('D', "SAVE"));
    open({ALPHA, BRAVO, CHARLIE});
    while (open_list.view.selected < static_cast<std::int32_t>(i))
      move_highlight(open_list, Direction::down);
    const std::string name = i == 0 ? "ALPHA.ZIP" : "CHARLIE.ZIP";
    const std::string from = i == 0 ? "FILES/" + name : "MORE/" + name;
    // Read before the move, as the source is gone afterwards.
    const std::string bytes = read(i == 0 ? 'C' : 'E', from);
    answer("D:\\SAVE");
    EXPECT_TRUE(move_file_offline(open_list, areas, 0));
    EXPECT_FALSE(exists(i == 0 ? 'C' : 'E', from));
    EXPECT_EQ(read('D', "SAVE/" + name), bytes);
    const std::string expected = offline(i == 0 ? ALPHA : CHARLIE);
    EXPECT_EQ(line(i), expected);
    // The row shows it at once, highlighted.
    const int row = 4 + static_cast<int>(i);
    // Screen column 0 holds the tag mark, so column 12 of the line is drawn in column 13.
    EXPECT_EQ(test_support::cells(screen(), row, 13, 9), "  OFFLINE");
    EXPECT_EQ(test_support::attrs(screen(), row, 13, 9), hex(colour_list_hilite(), 9));
    std::filesystem::remove_all(host('D', "SAVE"));
  }
}

TEST_F(CopyToDirectory, OOnAnOfflineEntryAsksNothing) {
  open({GONE, ALPHA});
  EXPECT_FALSE(move_file_offline(open_list, areas, 0));
  // No key was read, so the offline check came before the destination question.
  EXPECT_EQ(keys_read(), 0u);
  EXPECT_EQ(line(0), GONE);
}

TEST_F(CopyToDirectory, AFileIsNeverCopiedOrMovedOntoItself) {
  const std::pair<const char*, Command> cases[] = {{"C", copy_one},
                                                   {"O", move_file_offline},
                                                   {"Alt-C", copy_tagged_to_directory},
                                                   {"Alt-O", move_tagged_offline}};
  for (const auto& [what, command] : cases) {
    // The second answer spells the area's directory differently, and the refusal must hold for it
    // too.
    for (const char* typed : {"C:\\FILES", "c:\\files\\"}) {
      SCOPED_TRACE(std::string(what) + " " + typed);
      three_files();
      tag_entries({0, 1});
      const bool tagged = what[0] == 'A';
      const bool stops = std::string(what) == "Alt-O";
      answer(typed);
      // One refusal for each file tried; Alt-O stops at the first.
      const int refusals = !tagged || stops ? 1 : 2;
      // Each refusal waits for its own key. With two entries tagged, Alt-C needs two and Alt-O
      // one; the check for no keys left would catch a refusal too few.
      for (int n = 0; n < refusals; ++n) keys({HeadlessBackend::PAUSE, key::ENTER});
      // The result differs by command and is not compared: Alt-C answers true for a run that
      // reached its end, even with nothing copied, while the others answer false.
      command(open_list, areas, 0);
      EXPECT_TRUE(seen("Cannot copy a file onto itself"));
      EXPECT_EQ(read('C', "FILES/ALPHA.ZIP"), "alpha");
      EXPECT_EQ(read('C', "FILES/BRAVO.ZIP"), "bravo!");
      EXPECT_EQ(line(0), ALPHA);
      EXPECT_EQ(line(1), BRAVO);
      EXPECT_EQ(tag(0), 1);
      EXPECT_EQ(tag(1), 1);
      EXPECT_EQ(backend_->keys_left(), 0u);
    }
  }
}

TEST_F(CopyToDirectory, AltCCopiesTaggedFilesAndTakesTheTagsOfThoseCopied) {
  put_file("ALPHA.ZIP", "alpha");
  put_file("BRAVO.ZIP", "bravo!");
  std::filesystem::create_directories(host('D', "SAVE"));
  // GONE is offline and CHARLIE's file is missing.
  open({ALPHA, BRAVO, GONE, CHARLIE});
  tag_entries({0, 2, 3});
  move_highlight(open_list, Direction::down);
  const list_view before = open_list.view;
  answer("D:\\SAVE");
  keys({HeadlessBackend::PAUSE, key::ENTER});
  // True in spite of CHARLIE's error: a failed copy keeps its tag but does not end the run.
  EXPECT_TRUE(copy_tagged_to_directory(open_list, areas, 0));
  EXPECT_EQ(names('D', "SAVE"), std::set<std::string>{"ALPHA.ZIP"});
  const std::string error = screen_at(keys_read() - 1);
  EXPECT_NE(error.find("C:\\FILES\\CHARLIE.ZIP"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(tag(0), 0);
  EXPECT_EQ(tag(1), 0);
  // GONE keeps its tag because the walk passes offline entries, CHARLIE because its copy failed.
  EXPECT_EQ(tag(2), 1);
  EXPECT_EQ(tag(3), 1);
  EXPECT_EQ(open_list.view, before);
  EXPECT_EQ(text_of(screen(), 4).substr(0, 10), " ALPHA.ZIP");
  EXPECT_EQ(test_support::cells(screen(), 6, 0, 1), "\xFB");
}

TEST_F(CopyToDirectory, EscStopsATaggedRunBeforeTheNextFile) {
  for (const auto& [what, command] :
       {std::pair<const char*, Command>{"Alt-C", copy_tagged_to_directory},
        {"Alt-O", move_tagged_offline}}) {
    SCOPED_TRACE(what);
    std::filesystem::remove_all(host('D', "SAVE"));
    std::filesystem::create_directories(host('D', "SAVE"));
    three_files();
    tag_entries({0, 1, 2});
    int polls = 0;
    backend_->on_poll = [&](RecordingBackend& b) {
      // The Esc arrives at the second poll, when ALPHA is done and BRAVO has not been started.
      if (++polls == 2) b.type_now(key::ESC);
    };
    answer("D:\\SAVE");
    const bool moving = what == std::string("Alt-O");
    // Alt-C reports whether the run finished, Alt-O whether an entry was marked, so the same Esc
    // gives false for one and true for the other.
    EXPECT_EQ(command(open_list, areas, 0), moving);
    // The hook refers to polls, which ends with this pass, so it must be taken off before then.
    backend_->on_poll = nullptr;
    EXPECT_EQ(names('D', "SAVE"), std::set<std::string>{"ALPHA.ZIP"});
    EXPECT_EQ(exists('C', "FILES/ALPHA.ZIP"), !moving);
    EXPECT_EQ(line(0), moving ? offline(ALPHA) : ALPHA);
    EXPECT_EQ(tag(0), 0);
    EXPECT_EQ(tag(1), 1);
    EXPECT_EQ(tag(2), 1);
    // The highlight stays on the entry the run had reached.
    EXPECT_EQ(open_list.view.selected, 1);
  }
}

TEST_F(CopyToDirectory, AltOStopsAtAFullDiskKeepingWhatItMoved) {
  put_file("ALPHA.ZIP", "alpha");
  const std::string big(20000, 'b');
  put_file("BRAVO.ZIP", big);
  put_file("CHARLIE.ZIP", "charlie");
  std::filesystem::create_directories(host('D', "SAVE"));
  open({ALPHA, BRAVO, CHARLIE});
  tag_entries({0, 1, 2});
  answer("D:\\SAVE");
  keys({HeadlessBackend::PAUSE, key::ENTER});
  bool marked;
  {
    // ALPHA's five bytes fit under the limit and BRAVO's 20000 do not, so the write fails in the
    // middle of the run. The scope keeps the limit to the command itself.
    FileSizeLimit limit(4096);
    marked = move_tagged_offline(open_list, areas, 0);
  }
  EXPECT_TRUE(marked);
  EXPECT_TRUE(seen("File too large"));
  EXPECT_EQ(names('D', "SAVE"), std::set<std::string>{"ALPHA.ZIP"});
  EXPECT_EQ(read('C', "FILES/BRAVO.ZIP"), big);
  // CHARLIE would have fitted, so its staying here shows that the run stopped instead of going on.
  EXPECT_EQ(read('C', "FILES/CHARLIE.ZIP"), "charlie");
  EXPECT_EQ(line(0), offline(ALPHA));
  EXPECT_EQ(line(1), BRAVO);
  EXPECT_EQ(line(2), CHARLIE);
  EXPECT_EQ(tag(0), 0);
  EXPECT_EQ(tag(1), 1);
  EXPECT_EQ(tag(2), 1);
}

TEST_F(CopyToDirectory, ASourceThatCannotBeDeletedIsNeverMarkedOffline) {
  // Another program reads BRAVO.ZIP: it can be copied but not deleted. The
  // countdown is broken off with a key.
  for (const auto& [what, command] :
       {std::pair<const char*, Command>{"O", move_file_offline}, {"Alt-O", move_tagged_offline}}) {
    SCOPED_TRACE(what);
    std::filesystem::remove_all(host('D', "SAVE"));
    std::filesystem::create_directories(host('D', "SAVE"));
    three_files();
    const bool tagged = what == std::string("Alt-O");
    if (tagged) {
      tag_entries({0, 1, 2});
    } else {
      move_highlight(open_list, Direction::down);
    }
    // A read lock over the whole file (start 0, length 0) lets the copy read it, but clashes with
    // the deny-all open that comes before the deletion.
    LockHolder reader(host('C', "FILES/BRAVO.ZIP").string(), LockHolder::Checks::checked,
                      HeldLock{F_OFD_SETLK, F_RDLCK, 0, 0});
    bool typed = false;
    backend_->on_poll = [&](RecordingBackend& b) {
      // The key is typed once, and only when the countdown shows, so that nothing earlier can take
      // it.
      if (!typed && screen_row_text(screen(), 11).find("is in use by another program.") !=
                        std::string::npos) {
        b.type_now(key::SPACE);
        typed = true;
      }
    };
    answer("D:\\SAVE");
    EXPECT_EQ(command(open_list, areas, 0), tagged);
    backend_->on_poll = nullptr;
    EXPECT_TRUE(typed);
    EXPECT_EQ(read('C', "FILES/BRAVO.ZIP"), "bravo!");
    EXPECT_EQ(read('D', "SAVE/BRAVO.ZIP"), "bravo!");
    EXPECT_EQ(line(1), BRAVO);
    if (tagged) {
      EXPECT_EQ(tag(1), 1);
      // The copy itself succeeded, so the broken-off deletion counts as a failed entry and not as
      // a stop, and CHARLIE is still moved.
      EXPECT_EQ(line(0), offline(ALPHA));
      EXPECT_EQ(line(2), offline(CHARLIE));
      EXPECT_EQ(tag(0), 0);
      EXPECT_EQ(tag(2), 0);
    }
  }
}

}  // namespace
}  // namespace koram
