/*
 * Drives edit_areas() with queued keys over a KOFAREA.DAT built from Hand records, then compares
 * the recorded screens and the bytes on disk. The console keeps the screen as it stood when a key
 * was read, before that key acted, so screen n shows the effect of keys 0 to n-1. A test queues
 * its whole script before the run, including the answers to questions and the keys that dismiss
 * errors. Key numbers go on counting when a test runs the editor again, which is why loops take a
 * start index or clear the recorded screens.
 */
#include "area_editor/area_editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/files/file_error.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/area_editor/hand_record.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test::AreaDir;
using test::Hand;
using test::joined;
using test_support::attrs;
using test_support::framed;
using test_support::hex;
using test_support::k;
using test_support::RecordingConsole;
using test_support::repeat;
using test_support::whole_screen;

// The low byte is the plain character (0x2B is '+'), and the high byte tells the keypad key from
// the main one. The tests with these keys hold the editor to acting on the character alone.
constexpr Key KEYPAD_PLUS = 0x4E2B;
constexpr Key KEYPAD_MINUS = 0x4A2D;
constexpr Key KEYPAD_ONE = 0x4F31;

// The first record of most tests. Its values differ from field to field where they can, so a value
// stored or shown at the wrong place is noticed.
Hand games() {
  Hand h;
  h.security = 20;
  h.description = "Games";
  h.download = "C:\\GAMES\\";
  h.upload = "C:\\IN\\";
  h.access_exact = 1;
  // Not 1 on purpose: a nonzero flag byte has to show as TRUE, and toggling has to turn 2 into 0.
  h.preview = 1;
  h.cdrom = 2;
  h.searchable = 0;
  h.free = 1;
  // One to four digits and a zero, so the columns are checked at every width a field of four
  // digits can hold.
  h.privileged = {1, 22, 333, 4444, 0};
  return h;
}

// Sets only texts and paths; the rest stays at the defaults of Hand, which are also what a newly
// added or inserted area is compared with.
Hand utilities() {
  Hand h;
  h.description = "Utilities";
  h.download = "C:\\UTIL\\";
  h.upload = "C:\\UTIL\\";
  return h;
}

// The editor's own class has the same name, but both sit in unnamed namespaces and are separate
// types.
class AreaEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any run, since the editor takes its colours from the configuration and the
    // colour checks compare with the same values.
    default_configuration(config);
    write({games(), utilities()});
  }

  void write(const std::vector<Hand>& records) const { write_bytes(joined(records)); }
  void write_bytes(const std::string& bytes) const {
    AreaDir::write(dir_.host("KOFAREA.DAT"), bytes);
  }
  // Reads the directory the fixture wrote to, not where_.bbs_dir, so after a directory switch it
  // still gives the old directory's file.
  std::string on_disk() const { return test_support::read_file(dir_.host("KOFAREA.DAT")); }

  // Runs the editor over the keys, which must all be read.
  void run(std::initializer_list<Key> keys) {
    push(keys);
    run_pushed();
  }
  void push(std::initializer_list<Key> keys) { console_->push_keys(keys); }
  // A "\r" in the text is read as Enter and ends the field.
  void type(std::string_view text) { console_->push_text(text); }
  // Del n times: a field's text taken away from the cursor on.
  void clear(int n) {
    // The count may exceed the text: 10 for the 9 characters of "C:\GAMES\" leaves one Del with
    // nothing to remove.
    for (int i = 0; i < n; ++i) console_->push_key(key::DEL);
  }
  void run_pushed() {
    // The records are loaded from disk on each call, so a second run in a test starts from what
    // was last saved, not from edits that were discarded.
    edit_areas(where_);
    // A question that was expected but not asked leaves its answer in the queue, so this also
    // checks how many questions and errors came up.
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
  }

  // Row r of the screen as it stood when key n was read.
  std::string row(std::size_t n, int r) const { return screen_row_text(console_.at_key(n), r); }
  std::string screen(std::size_t n) const { return whole_screen(console_.at_key(n)); }
  // The last key has not acted yet here, so a question it answers is still on the screen over the
  // form.
  std::string last_screen() const { return whole_screen(console_->seen.back()); }

  AreaDir dir_;
  RecordingConsole console_;
  // A directory switch changes it, and a later run in the same test would start in the new
  // directory.
  BbsLocation where_ = AreaDir::location();
};

TEST_F(AreaEditor, ShowsEveryLabelAndValueOfTheRecord) {
  run({key::ESC});
  const Screen& s = console_.at_key(0);
  // The pieces add up to the 80 columns: 1 + 15 + 18 + 11 + 34 + 1.
  EXPECT_EQ(screen_row_text(s, 0), "\u250C[ ESC to exit ]" + repeat("\u2500", 18) +
                                       "[ C:\\BBS\\ ]" + repeat("\u2500", 34) + "\u2510");
  const struct {
    int row;
    std::string text;
  } rows[] = {
      {1, " (D) Download Path: C:\\GAMES\\"},
      {2, " (U) Upload Path: C:\\IN\\"},
      {3, " (F) Area Description: Games"},
      {4, " (@) Area Access: Equal to Caller Security"},
      {5, " (S) Area Security: 20"},
      {6, " (T) Preview Area: TRUE"},
      {7, " (C) CD Rom Area: TRUE"},
      {8, " ($) Search File Area: FALSE"},
      {9, " (N) No Charge (FREE) Area: TRUE"},
      {10, " (&) Privileged Securities: 1   ; 22  ; 333 ; 4444; 0"},
      {11, ""},
      {12, " (B) BBS directory"},
      {13, " (+) Next Area"},
      {14, " (-) Previous Area"},
      {15, " (A) Add New Area"},
      {16, " (I) Insert New Area"},
      {17, " (P) Purge Area"},
      {18, " (R) Record Number"},
      {19, " (1) Copy KOFAREA.DAT"},
      {20, ""},
      {21, " File Area 1    of 2"},
      {22, ""},
  };
  // Window rows count from 0 inside the border, so window row 1 is screen row 2; columns shift by
  // one in the same way.
  for (const auto& r : rows) EXPECT_EQ(screen_row_text(s, r.row + 1), framed(r.text)) << r.row;
  EXPECT_EQ(screen_row_text(s, 24), "\u2514[ Alt-H=Help ]" + repeat("\u2500", 64) + "\u2518");
  // Labels in the input colours, command characters and values in the
  // general hilite on the input background.
  const std::string input = hex(colour_input());
  const std::string hilite = hex(colour_hilite_on(colour_input()));
  // Columns 2 to 5 hold "(D) ", of which only the D has the hilite.
  EXPECT_EQ(attrs(s, 2, 2, 4), input + hilite + input + input);
  EXPECT_EQ(attrs(s, 2, 21, 9), repeat(hilite, 9));
  // All 28 columns of the five numbers have the hilite, separators and blanks included, because
  // they are drawn as one string before the numbers go over it.
  EXPECT_EQ(attrs(s, 11, 29, 28), repeat(hilite, 28));
  EXPECT_EQ(attrs(s, 22, 2, 10), repeat(input, 10));
  EXPECT_EQ(attrs(s, 22, 12, 1), hilite);
}

// Each command key in either case, and the keypad's, acts on the record
// shown; the screen when the next key is read shows it.
TEST_F(AreaEditor, CommandKeysChangeTheirValues) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    int row;
    std::string shown;
    // Whether leaving asks the save question, and so whether an N has to follow the Esc.
    bool changes;
  } cases[] = {
      {"@", {k('@')}, 4, " (@) Area Access: Equal to or Greater Than Caller Security", true},
      {"T", {key::letter('T')}, 6, " (T) Preview Area: FALSE", true},
      {"t twice", {k('t'), k('t')}, 6, " (T) Preview Area: TRUE", false},
      {"c on a cdrom byte of 2", {k('c')}, 7, " (C) CD Rom Area: FALSE", true},
      {"$", {k('$')}, 8, " ($) Search File Area: TRUE", true},
      {"n", {k('n')}, 9, " (N) No Charge (FREE) Area: FALSE", true},
      {"+", {k('+')}, 21, " File Area 2    of 2", false},
      {"keypad + twice wraps", {KEYPAD_PLUS, KEYPAD_PLUS}, 21, " File Area 1    of 2", false},
      {"- wraps", {k('-')}, 21, " File Area 2    of 2", false},
      {"keypad -", {KEYPAD_MINUS}, 21, " File Area 2    of 2", false},
      {"+ shows the next record", {k('+')}, 3, " (F) Area Description: Utilities", false},
      {"a keeps the record shown", {k('a')}, 21, " File Area 1    of 3", true},
      {"i shows the new record", {k('i')}, 3, " (F) Area Description: Untitled File Area", true},
      {"R", {k('r'), k('2'), key::ENTER}, 21, " File Area 2    of 2", false},
      {"R left with Esc", {k('R'), k('2'), key::ESC}, 21, " File Area 1    of 2", false},
      {"R refuses 3 of 2",
       {k('R'), k('3'), key::ENTER, key::BACKSPACE, k('2'), key::ENTER},
       21,
       " File Area 2    of 2",
       false},
      {"keys of no command",
       {k('x'), key::F1, key::CTRL_D},
       3,
       " (F) Area Description: Games",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The console is shared by the cases, so the keys of this case are numbered from here.
    const std::size_t start = console_.keys_read();
    for (Key key : c.keys) console_->push_key(key);
    // Leaving without saving.
    console_->push_key(key::ESC);
    if (c.changes) console_->push_key(k('n'));
    run_pushed();
    // The key at start + keys.size() is the Esc that leaves, read once every command of the case
    // has acted.
    EXPECT_EQ(row(start + c.keys.size(), c.row + 1), framed(c.shown));
    EXPECT_EQ(on_disk(), joined({games(), utilities()}));
  }
}

TEST_F(AreaEditor, FieldsStoreWhatIsTypedAndTheSaveWritesIt) {
  // Makes the parent only; FILES is left for the editor to make.
  std::filesystem::create_directories(dir_.root() / "c/NEW");
  // Download path: lower case typed, upper case stored with its backslash,
  // and its directory made.
  push({k('d')});
  clear(10);
  type("c:\\new\\files\r");
  // Upload path cleared: a single backslash.
  push({k('U')});
  // An empty path still gets its backslash, so "\" is stored; with that taken off again nothing is
  // left, and no directory is made.
  clear(10);
  push({key::ENTER});
  // Description with its case kept and trailing blanks dropped.
  push({k('f')});
  clear(10);
  type("My Games   \r");
  // Security: Esc keeps the old value, Enter takes the new one.
  type("s7");
  // The 7 is dropped and the 20 stays; the field is then opened afresh.
  push({key::ESC});
  type("S");
  clear(4);
  type("1234\r");
  // Privileged securities: five fields in turn, Esc in one keeps its value.
  push({k('&')});
  // Typing goes over the old text, so 9 replaces the single digit 1 without a Del first.
  type("9\r");
  // Esc ends this field alone: 22 stays and the third field opens.
  push({key::ESC});
  clear(4);
  type("8\r");
  clear(4);
  type("7\r");
  // Tab leaves the fifth field at 0 and ends the command, so the next Esc is the one that leaves
  // the editor.
  push({key::TAB});
  push({key::ESC, key::ENTER});
  run_pushed();

  // Key 24 is the U: one key for d, 10 Dels and 13 typed characters come before it as keys 0 to
  // 23.
  EXPECT_EQ(row(24, 2), framed(" (D) Download Path: C:\\NEW\\FILES\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.root() / "c/NEW/FILES"));
  Hand edited = games();
  edited.download = "C:\\NEW\\FILES\\";
  edited.upload = "\\";
  edited.description = "My Games";
  edited.security = 1234;
  edited.privileged = {9, 22, 8, 7, 0};
  EXPECT_EQ(on_disk(), joined({edited, utilities()}));
}

TEST_F(AreaEditor, LeavingAfterNoChangeAsksNothing) {
  // A flag toggled and toggled back is no change: Esc leaves at once.
  run({k('$'), k('$'), key::ESC});
  EXPECT_EQ(screen(2).find("Do you wish to save changes?"), std::string::npos);
  EXPECT_EQ(on_disk(), joined({games(), utilities()}));
}

TEST_F(AreaEditor, SaveQuestionOnLeaving) {
  // Esc goes back to the editor, N leaves without saving.
  run({k('@'), key::ESC, key::ESC, key::ESC, k('N')});
  // Key 2 is the Esc that answers the question; key 3 is read back in the form, with the edit
  // still there.
  EXPECT_NE(screen(2).find("Do you wish to save changes? [Y/n]"), std::string::npos);
  EXPECT_NE(screen(3).find("Equal to or Greater Than"), std::string::npos);
  EXPECT_EQ(on_disk(), joined({games(), utilities()}));

  // Any other key saves.
  run({k('@'), key::ESC, k('y')});
  Hand saved = games();
  saved.access_exact = 0;
  EXPECT_EQ(on_disk(), joined({saved, utilities()}));
}

TEST_F(AreaEditor, SaveQuestionNamesTheAreasThatMove) {
  write({games(), utilities(), utilities()});
  // The new area goes in before the first, so areas 1, 2 and 3 become 2, 3 and 4.
  run({k('I'), key::ESC, key::ENTER});
  const std::string asked = screen(2);
  EXPECT_NE(asked.find("Do you wish to save changes? [Y/n]"), std::string::npos) << asked;
  EXPECT_NE(asked.find("Area numbers change: 3 areas move."), std::string::npos) << asked;
  EXPECT_NE(asked.find("Files named by number are not renamed."), std::string::npos) << asked;
  EXPECT_EQ(on_disk(), joined({Hand{}, games(), utilities(), utilities()}));

  // An added area moves none.
  run({k('A'), key::ESC, key::ENTER});
  EXPECT_EQ(screen(5).find("Area numbers change"), std::string::npos) << screen(5);
}

TEST_F(AreaEditor, FailedSaveIsShownAndTheEditsStay) {
  const std::string before = on_disk();
  {
    // Makes the save fail with EFBIG; the block keeps the limit to this run.
    test_support::FileSizeLimit limit(256);
    // After the failed save one Enter dismisses the error, and Esc asks again because the edit is
    // still unsaved.
    run({k('f'), k('X'), key::ENTER, key::ESC, key::ENTER, key::ENTER, key::ESC, k('n')});
  }
  const std::string error = screen(5);
  EXPECT_NE(error.find("C:\\BBS\\kofarea.dat"), std::string::npos) << error;
  EXPECT_NE(error.find(error_text(EFBIG)), std::string::npos) << error;
  // Back in the editor with the edit on screen.
  EXPECT_EQ(row(6, 4), framed(" (F) Area Description: Xames"));
  EXPECT_EQ(on_disk(), before);
}

TEST_F(AreaEditor, PurgeAsksFirst) {
  // Enter takes the default answer, yes. The current position stays at 1, which then shows the
  // record that followed.
  run({k('p'), k('n'), k('P'), key::ENTER, key::ESC, key::ENTER});
  EXPECT_NE(screen(1).find("Purge this area. Are you sure? [Y/n]"), std::string::npos);
  EXPECT_EQ(row(2, 22), framed(" File Area 1    of 2"));
  EXPECT_EQ(row(4, 22), framed(" File Area 1    of 1"));
  EXPECT_EQ(row(4, 4), framed(" (F) Area Description: Utilities"));
  EXPECT_EQ(on_disk(), joined({utilities()}));
}

TEST_F(AreaEditor, EmptyFileShowsAnEmptyFormWhereOnlyAddInsertAndLeavingWork) {
  write_bytes("");
  // Had one of these keys opened a field or a question, it would have swallowed the keys after it
  // and the screens would differ.
  run({k('D'), k('F'), k('@'), k('S'), k('&'), k('+'), k('-'), k('P'), k('R'), KEYPAD_ONE, k('c'),
       k('A'), key::ESC, key::ENTER});
  const std::string empty = screen(0);
  const char* labels[] = {
      "(D) Download Path:",        "(U) Upload Path:",      "(F) Area Description:",
      "(@) Area Access:",          "(S) Area Security:",    "(T) Preview Area:",
      "(C) CD Rom Area:",          "($) Search File Area:", "(N) No Charge (FREE) Area:",
      "(&) Privileged Securities:"};
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(row(0, r + 1), framed(std::string(" ") + labels[r - 1]));
  }
  EXPECT_EQ(row(0, 22), framed(" File Area      of 0"));
  // None of the other keys changed the screen or asked anything.
  for (std::size_t n = 1; n <= 11; ++n) EXPECT_EQ(screen(n), empty) << n;
  EXPECT_EQ(row(12, 4), framed(" (F) Area Description: Untitled File Area"));
  EXPECT_EQ(row(12, 22), framed(" File Area 1    of 1"));
  EXPECT_EQ(on_disk(), Hand{}.bytes());
}

TEST_F(AreaEditor, PurgingTheLastRecordLeavesTheEmptyForm) {
  write({utilities()});
  // Purge, insert and purge again ends with no records, which still differs from the one on disk,
  // so leaving asks and the save writes an empty file.
  run({k('P'), key::ENTER, k('I'), k('P'), key::ENTER, key::ESC, key::ENTER});
  EXPECT_EQ(row(2, 2), framed(" (D) Download Path:"));
  EXPECT_EQ(row(2, 22), framed(" File Area      of 0"));
  EXPECT_EQ(row(3, 4), framed(" (F) Area Description: Untitled File Area"));
  EXPECT_EQ(on_disk(), "");
}

// The copy goes through the copy with its percentage; a target that is the
// file itself, however spelt, is refused and the file stays whole.
TEST_F(AreaEditor, CopyKofareaDat) {
  std::filesystem::create_directories(dir_.root() / "c/SAVE");
  // A second path to the same directory, which comparing names alone would not catch.
  std::filesystem::create_symlink(dir_.root() / "c/BBS", dir_.root() / "c/LINK");
  const std::string before = on_disk();
  const struct {
    const char* typed;
    bool copied;
  } cases[] = {
      {"c:\\save", true},
      {"C:\\BBS\\", false},
      {"c:\\bbs", false},
      {"C:\\LINK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t start = console_.keys_read();
    push({k('1')});
    type(c.typed);
    push({key::ENTER});
    // A refused copy shows an error that takes a key to dismiss.
    if (!c.copied) push({key::ENTER});
    push({key::ESC});
    run_pushed();
    EXPECT_NE(screen(start + 1).find("Copy: To which drive/directory"), std::string::npos);
    if (c.copied) {
      EXPECT_EQ(test_support::read_file(dir_.root() / "c/SAVE/kofarea.dat"), before);
    } else {
      // The last two keys are the Enter that dismisses the error and the Esc that leaves; the
      // error stands at the first of them.
      const std::string error = screen(console_.keys_read() - 2);
      EXPECT_NE(error.find("Cannot copy a file onto itself"), std::string::npos) << error;
    }
    EXPECT_EQ(on_disk(), before);
  }
  // Esc in the prompt, or blanks answered, copy nothing.
  run({KEYPAD_ONE, k('x'), key::ESC, k('1'), key::SPACE, key::ENTER, key::ESC});
  // Still just the copy made by the first case.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.root() / "c/SAVE"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(AreaEditor, BbsDirectorySwitch) {
  AreaDir::write(dir_.root() / "c/OTHER/KOFAREA.DAT", joined({utilities()}));
  // The switch also reads the whole area table from the new directory, which needs this file
  // besides KOFAREA.DAT.
  AreaDir::write(dir_.root() / "c/OTHER/KONODE.DAT", test::node_file("C:\\CD\\"));
  // A directory without KOFAREA.DAT: the error, and the old records stay.
  push({k('b')});
  clear(10);
  type("c:\\none\r");
  push({key::ENTER});
  // Then one with it: its records, and its name on the border.
  push({k('B')});
  clear(10);
  type("c:\\other\r");
  // A new area there takes the new directory.
  push({k('a'), k('-'), key::ESC, k('n')});
  run_pushed();
  EXPECT_NE(screen(1).find("Enter KO drive/directory   [drive:][path]"), std::string::npos);
  // Key 19 dismisses the error: it follows the b, 10 Dels and the 8 keys of the path.
  const std::string error = screen(19);
  EXPECT_NE(error.find("C:\\NONE\\KOFAREA.DAT"), std::string::npos) << error;
  EXPECT_NE(error.find("KOFAREA.DAT not found"), std::string::npos) << error;
  EXPECT_EQ(row(20, 4), framed(" (F) Area Description: Games"));
  // Fourth from the end is the a, read just after the switch and before the new area exists.
  const std::string switched = screen(console_->seen.size() - 4);
  EXPECT_NE(switched.find("[ C:\\OTHER\\ ]"), std::string::npos) << switched;
  EXPECT_NE(switched.find("Area Description: Utilities"), std::string::npos) << switched;
  // Adding keeps record 1 on show; going back from it wraps round to the last record, the new one.
  const std::string added = last_screen();
  EXPECT_NE(added.find("[ C:\\OTHER\\ ]"), std::string::npos) << added;
  EXPECT_NE(added.find("Download Path: C:\\OTHER\\"), std::string::npos) << added;
  EXPECT_NE(added.find("Area Description: Untitled File Area"), std::string::npos) << added;
  // Discarding the new area does not undo the switch, which had already taken effect.
  EXPECT_EQ(where_.bbs_dir, "C:\\OTHER\\");
}

// A directory whose files cannot be read is not taken: the error is shown and
// the editor goes on in the old directory, where new areas still go.
TEST_F(AreaEditor, BbsDirectorySwitchKeepsTheOldDirectoryWhenTheNewOneCannotBeRead) {
  AreaDir::write(dir_.root() / "c/BIG/KONODE.DAT", test::node_file("C:\\CD\\"));
  AreaDir::write(dir_.root() / "c/BIG/KOFAREA.DAT", joined({utilities()}));
  // 3 GiB; the ull suffix keeps the shift from overflowing int.
  std::filesystem::resize_file(dir_.root() / "c/BIG/KOFAREA.DAT", 3ull << 30);
  AreaDir::write(dir_.root() / "c/NONODE/KOFAREA.DAT", joined({utilities()}));
  struct Case {
    const char* dir;
    std::string first_line;
    std::string second_line;
  };
  const Case cases[] = {
      {"c:\\big", "Not enough memory for area info", "KO-RAM reads at most 9041 areas"},
      {"c:\\nonode", "C:\\NONODE\\konode.dat", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    // Restarts the indexes, so the checks of this case can count back from its own last key.
    console_->seen.clear();
    push({k('b')});
    clear(10);
    type(std::string(c.dir) + "\r");
    push({key::ENTER, k('a'), k('-'), key::ESC, k('n')});
    run_pushed();
    // Fifth from the end is the Enter that dismisses the error, before a, -, Esc and N.
    const std::string error = screen(console_->seen.size() - 5);
    EXPECT_NE(error.find(c.first_line), std::string::npos) << error;
    EXPECT_NE(error.find(c.second_line), std::string::npos) << error;
    const std::string added = last_screen();
    EXPECT_NE(added.find("[ C:\\BBS\\ ]"), std::string::npos) << added;
    EXPECT_NE(added.find("Download Path: C:\\BBS\\"), std::string::npos) << added;
    // The two old records and the one just added; a failed switch that had taken the new records
    // would show another count.
    EXPECT_NE(added.find("File Area 3    of 3"), std::string::npos) << added;
    EXPECT_EQ(where_.bbs_dir, "C:\\BBS\\");
  }
}

TEST_F(AreaEditor, BbsDirectorySwitchAsksToSaveFirst) {
  AreaDir::write(dir_.root() / "c/OTHER/KOFAREA.DAT", joined({utilities()}));
  AreaDir::write(dir_.root() / "c/OTHER/KONODE.DAT", test::node_file("C:\\CD\\"));
  // Esc to the question: nothing happens; then a yes saves and switches.
  push({k('$'), k('b'), key::ESC, k('b'), k('y')});
  clear(10);
  type("c:\\other\r");
  // A new area there gets the new directory's paths.
  push({k('a'), k('+'), key::ESC, key::ENTER});
  // After the switch, + moves from the one record there to the new one, and the Enter that answers
  // the question saves into the new directory.
  run_pushed();
  EXPECT_NE(screen(2).find("Do you wish to save changes? [Y/n]"), std::string::npos);
  EXPECT_NE(screen(3).find("Search File Area: TRUE"), std::string::npos);
  Hand searchable = games();
  searchable.searchable = 1;
  EXPECT_EQ(on_disk(), joined({searchable, utilities()}));
  Hand added;
  added.download = added.upload = "C:\\OTHER\\";
  EXPECT_EQ(test_support::read_file(dir_.root() / "c/OTHER/KOFAREA.DAT"),
            joined({utilities(), added}));
}

TEST_F(AreaEditor, AltHShowsTheEditorHelp) {
  // Without a help file the help window names the topic it has no text for.
  run({key::ALT_H, key::ESC, key::ESC});
  // Key 1 closes the help and key 2 leaves the editor, so the help is on screen at key 1.
  EXPECT_NE(screen(1).find("%editor%"), std::string::npos) << screen(1);
}

TEST_F(AreaEditor, UnreadableFileIsReportedAndTheEditorNotEntered) {
  std::filesystem::remove(dir_.host("KOFAREA.DAT"));
  // The one key dismisses the error; edit_areas() then returns without opening the form.
  run({key::ENTER});
  EXPECT_NE(screen(0).find("No such file or directory"), std::string::npos);
  EXPECT_EQ(screen(0).find("Download Path"), std::string::npos);
}

}  // namespace
}  // namespace koram
