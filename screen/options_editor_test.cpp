#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/files/file_error.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "screen/config_menu.h"
#include "screen/options_editor.h"
#include "tests/screen/editor_fixture.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::attrs;
using test_support::cells;
using test_support::framed;
using test_support::read_bytes;
using test_support::RecordingConsole;
using test_support::repeat;
using test_support::TempCwd;
using test_support::whole_screen;

using test_support::k;

class OptionsEditor : public test_support::EditorTest<edit_options> {
 protected:
  void type(std::string_view text) { console_->push_text(text); }

  std::vector<std::uint8_t> file() const { return read_bytes(dir_ / CONFIG_FILE_NAME); }
  const Screen& last_screen() const { return console_->seen.back(); }
};

TEST_F(OptionsEditor, ShowsEveryLabelValueAndProgram) {
  run({key::ESC});
  const Screen& s = console_.at_key(0);
  const std::string blank_entry(41, ' ');
  const struct {
    int row;
    std::string text;
  } rows[] = {
      {0, "\u250C[ ESC to exit ]" + repeat("\u2500", 63) + "\u2510"},
      {1, framed("")},
      {4, framed(" (D) Directory to KOFAREA.DAT: C:\\KO\\")},
      {5, framed(" (M) Monitor type: COLOR")},
      {6, framed(" (V) Direct video writes: TRUE         (S) Default Sorttype: FILENAME")},
      {7, framed(" (F) Lines to use in FILE_ID.DIZ: 99   (C) CDROM on global options: FALSE")},
      {8, framed(" (X) Swap to EMS/XMS on shell: TRUE    (O) Put overlays in EMS/Extended: TRUE")},
      {9, framed(" (T) Temp Directory: C:\\TEMP\\")},
      {10, framed(" Direct video, EMS/XMS swapping and overlays have no effect on Linux.")},
      {11, framed("                              EXTERNAL PROGRAMS")},
      {13, framed(" (F1): COMSPEC")},
      {14, framed(" (F2): less +f")},
      {15, framed(" (F3): " + blank_entry)},
      {21, framed(" (F9): " + blank_entry)},
      {22, framed("(F10): " + blank_entry)},
      {23, framed("")},
  };
  for (const auto& r : rows) EXPECT_EQ(screen_row_text(s, r.row), r.text) << "row " << r.row;
  EXPECT_EQ(screen_row_text(s, 24), "\u2514[ Alt-H=Help ]" + repeat("\u2500", 64) + "\u2518");

  // Hot letters and values in the general hilite on the input background,
  // labels and programs in the input colours.
  EXPECT_EQ(attrs(s, 0, 0, 17), "1B" + repeat("1E", 15) + "1B");
  EXPECT_EQ(attrs(s, 24, 1, 14), repeat("1E", 14));
  EXPECT_EQ(attrs(s, 4, 1, 4), "1B1B1E1B");
  EXPECT_EQ(attrs(s, 4, 32, 6), "1E1E1E1E1E1E");
  EXPECT_EQ(attrs(s, 6, 62, 8), "1E1E1E1E1E1E1E1E");
  EXPECT_EQ(attrs(s, 13, 2, 4), "1B1B1E1B");
  EXPECT_EQ(attrs(s, 13, 8, 7), "1B1B1B1B1B1B1B");
  EXPECT_EQ(attrs(s, 22, 1, 6), "1B1B1E1E1B1B");
  EXPECT_FALSE(file_written());
}

TEST_F(OptionsEditor, EachLetterChangesItsValueAndNoPutsItBack) {
  // Letters act alike in either case; the screen is the one on which the next
  // key (Esc) was read. A monitor type that is neither 3 nor 7 shows as MONO.
  const struct {
    Key letter;
    int row, col;
    std::string shown;
  } cases[] = {
      {k('M'), 5, 20, "MONO "}, {k('v'), 6, 27, "FALSE"}, {k('S'), 6, 62, "ASCENDING DATE "},
      {k('c'), 7, 69, "TRUE "}, {k('O'), 8, 74, "FALSE"}, {k('x'), 8, 32, "FALSE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.letter));
    console_->seen.clear();
    run({c.letter, key::ESC, k('n')});
    EXPECT_EQ(cells(console_.at_key(1), c.row, c.col, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(encode_configuration(config), before_);
  }
  EXPECT_FALSE(file_written());
}

TEST_F(OptionsEditor, ChangesUndoneBeforeEscAskNothing) {
  const std::vector<std::vector<Key>> cases = {
      {k('M'), k('m')},
      {k('S'), k('s'), k('S')},
      {k('V'), k('V'), k('C'), k('C'), k('O'), k('o'), k('X'), k('x')},
      // F3 and Enter on a blank entry leave it empty, and an empty entry is
      // refilled with blanks on the way out.
      {key::f(3), key::ENTER},
  };
  for (const auto& keys : cases) {
    for (Key key : keys) console_->push_key(key);
    run({key::ESC});
    EXPECT_EQ(encode_configuration(config), before_);
  }
  EXPECT_FALSE(file_written());
}

TEST_F(OptionsEditor, OverlaysToggleIsSavedAfterTheQuestion) {
  run({k('O'), key::ESC, key::ENTER});
  ASSERT_TRUE(file_written());
  std::vector<std::uint8_t> expected = before_;
  expected[609] = 0;
  EXPECT_EQ(file(), expected);

  // The question over the form, in the error colours with a shadow.
  const Screen& q = console_.at_key(2);
  std::string question = "  Do you wish to save changes? [Y/n]";
  question.resize(45, ' ');
  EXPECT_EQ(screen_row_text(q, 12), "\u2502" + std::string(16, ' ') + "\u2502" + question +
                                        "\u2502" + std::string(15, ' ') + "\u2502");
  EXPECT_EQ(attrs(q, 12, 18, 2), "4E4E");
  EXPECT_EQ(attrs(q, 12, 64, 2), "0808");
}

TEST_F(OptionsEditor, TypedValuesAreStoredAndSaved) {
  console_->push_key(k('d'));
  type("c:\\bbs");  // lower case, no backslash
  console_->push_keys({key::ENTER, k('T')});
  type("d:\\scratch\\");
  console_->push_keys({key::ENTER, k('F')});
  type("42");
  console_->push_keys({key::ENTER, key::f(3)});
  type("pkzip -v +f");
  console_->push_keys({key::ENTER, key::f(10)});
  type("cmd");
  console_->push_key(key::ENTER);
  run({key::ESC, k('y')});

  const Screen& s = console_->seen[console_->seen.size() - 2];  // where Esc was read
  EXPECT_EQ(screen_row_text(s, 4), framed(" (D) Directory to KOFAREA.DAT: C:\\BBS\\"));
  EXPECT_EQ(screen_row_text(s, 9), framed(" (T) Temp Directory: D:\\SCRATCH\\"));
  EXPECT_EQ(cells(s, 7, 35, 3), "42 ");
  EXPECT_EQ(screen_row_text(s, 15), framed(" (F3): pkzip -v +f"));
  EXPECT_EQ(screen_row_text(s, 22), framed("(F10): cmd"));

  std::vector<std::uint8_t> expected = before_;
  auto put = [&](std::size_t off, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(off));
  };
  put(67, std::string_view("C:\\BBS\\\0", 8));
  put(116, std::string_view("D:\\SCRATCH\\\0", 12));
  expected[158] = 42;
  // A text is stored with its NUL; the old blanks after it stay.
  put(189 + 2 * 42, std::string_view("pkzip -v +f\0", 12));
  put(189 + 9 * 42, std::string_view("cmd\0", 4));
  EXPECT_EQ(file(), expected);
}

TEST_F(OptionsEditor, EmptiedProgramEntryBecomesBlanks) {
  console_->push_key(key::f(1));
  for (int i = 0; i < 7; ++i) console_->push_key(key::DEL);
  run({key::ENTER, key::ESC, key::ENTER});
  std::vector<std::uint8_t> expected = before_;
  std::fill(expected.begin() + 189, expected.begin() + 189 + 41, ' ');
  expected[189 + 41] = 0;
  EXPECT_EQ(file(), expected);
}

TEST_F(OptionsEditor, NoAfterManyChangesPutsEverythingBack) {
  console_->push_keys({k('M'), k('V'), k('S'), k('C'), k('O'), k('X'), k('D')});
  type("e:\\new");
  console_->push_keys({key::ENTER, k('t')});
  type("f:\\tmpdir");
  console_->push_keys({key::ENTER, k('f')});
  type("7");
  console_->push_keys({key::DEL, key::ENTER, key::f(1)});
  type("x");
  console_->push_keys({key::ENTER, key::f(4)});
  type("tool");
  console_->push_key(key::ENTER);
  run({key::ESC, k('N')});

  const Screen& s = console_->seen[console_->seen.size() - 2];
  EXPECT_EQ(screen_row_text(s, 5), framed(" (M) Monitor type: MONO"));
  EXPECT_EQ(cells(s, 7, 35, 2), "7 ");
  EXPECT_EQ(screen_row_text(s, 13), framed(" (F1): xOMSPEC"));
  EXPECT_EQ(encode_configuration(config), before_);
  EXPECT_FALSE(file_written());
}

TEST_F(OptionsEditor, EscAtTheQuestionAnswersNo) {
  run({k('S'), key::ESC, key::ESC});
  EXPECT_EQ(encode_configuration(config), before_);
  EXPECT_FALSE(file_written());
}

TEST_F(OptionsEditor, FailedSaveIsReportedAndTheChangeStaysInMemory) {
  std::filesystem::create_directory(dir_ / CONFIG_FILE_NAME);  // cannot be replaced
  run({k('O'), key::ESC, key::ENTER, key::ENTER});
  const std::string shown = whole_screen(last_screen());
  EXPECT_NE(shown.find("Error saving KORAM.DAT"), std::string::npos) << shown;
  EXPECT_NE(shown.find(error_text(EISDIR)), std::string::npos) << shown;
  EXPECT_EQ(config.overlays_in_ems, 0);
}

TEST_F(OptionsEditor, AltHShowsTheHelpTopics) {
  // Without a help file the help window names the topic it has no text for.
  // The fields know the help key from start-up.
  set_help_key(key::ALT_H);
  struct Reset {
    ~Reset() { set_help_key(0); }
  } reset;
  run({key::ALT_H, key::ENTER, k('F'), key::ALT_H, key::ENTER, key::ESC, key::ESC});
  EXPECT_NE(whole_screen(console_.at_key(1)).find("%cfg options%"), std::string::npos);
  EXPECT_NE(whole_screen(console_.at_key(4)).find("%cfg_options%"), std::string::npos);
}

// Each field has a capital hot letter of its own, and its label and value
// take cells inside the form that no other field takes.
TEST(OptionFields, EachHasItsOwnLetterAndCells) {
  std::set<char> letters;
  std::set<std::pair<int, int>> taken;
  for (const OptionField& field : option_fields()) {
    SCOPED_TRACE(field.label);
    EXPECT_TRUE(field.hot >= 'A' && field.hot <= 'Z');
    EXPECT_TRUE(letters.insert(field.hot).second);
    EXPECT_EQ(field.label.substr(0, 3), "( )");
    // A number is shown with a blank after it.
    const int end = field.value_col() + field.width + (field.kind == OptionKind::number ? 1 : 0);
    EXPECT_LE(end, 78);
    for (int col = field.col; col < end; ++col)
      EXPECT_TRUE(taken.insert({field.row, col}).second) << "column " << col;
  }
}

// Every value a choice field shows fills the field's width, so that a shorter
// one leaves nothing of a longer one behind.
TEST(OptionFields, ChoicesFillTheirWidth) {
  for (const OptionField& field : option_fields()) {
    if (field.kind != OptionKind::choice) continue;
    SCOPED_TRACE(field.label);
    EXPECT_FALSE(field.choices.empty());
    for (const OptionChoice& choice : field.choices)
      EXPECT_EQ(choice.shown.size(), static_cast<std::size_t>(field.width)) << choice.shown;
    EXPECT_EQ(field.other.size(), static_cast<std::size_t>(field.width));
  }
}

}  // namespace
}  // namespace koram
