#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "screen/config_menu.h"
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

using test_support::k;

class ColourEditor : public test_support::EditorTest<edit_colours> {
 protected:
  // The screen on which the editor read its Esc: the last one, or the one
  // before when a question followed.
  const Screen& screen_at_esc(bool asked) const {
    return console_->seen[console_->seen.size() - (asked ? 2 : 1)];
  }
};

TEST_F(ColourEditor, ShowsNamesLabelsAndSamples) {
  run({key::ESC});
  const Screen& s = console_.at_key(0);
  const struct {
    int row;
    std::string text;
  } rows[] = {
      {0, "\u250C[ ESC to exit ]" + repeat("\u2500", 63) + "\u2510"},
      {1, framed("  Background Colors                          Foreground Colors")},
      {2, framed("      BLACK                             BLACK             DARK GREY")},
      {9, framed("      LIGHT GREY                        LIGHT GREY        WHITE")},
      {10, framed("")},
      {11, framed("                 Background Color          Foreground Color")},
      {13, framed("   Input Fields: (A): BLUE                 (B): LIGHT CYAN        Example")},
      {14, framed("    Stats Field: (C): RED                  (D): LIGHT CYAN        Example")},
      {15, framed(" KOFILES-Normal: (E): BLUE                 (F): YELLOW            Example")},
      {16, framed(" KOFILES-Hilite: (G): RED                  (H): WHITE             Example")},
      {17, framed("  Error windows: (I): RED                  (J): YELLOW            Example")},
      {18, framed(" Status windows: (K): MAGENTA              (L): WHITE             Example")},
      {19, framed("   Help windows: (M): MAGENTA              (N): WHITE             Example")},
      {20, framed(" General hilite:                           (P): YELLOW            Example")},
      {24, "\u2514[ Alt-H=Help ]" + repeat("\u2500", 64) + "\u2518"},
  };
  for (const auto& r : rows) EXPECT_EQ(screen_row_text(s, r.row), r.text) << "row " << r.row;

  // Each sample in its slot's colours; the general hilite on the input background.
  const char* samples[] = {"1B", "4B", "1E", "4F", "4E", "5F", "5F", "1E"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(attrs(s, 13 + i, 66, 9), repeat(samples[i], 9)) << "row " << 13 + i;
  EXPECT_EQ(attrs(s, 13, 18, 7), "1B1E1B1B1B1E1E");  // "(A): BL"
  EXPECT_EQ(attrs(s, 13, 44, 6), "1B1E1B1B1B1E");    // "(B): L"
  EXPECT_FALSE(file_written());
}

TEST_F(ColourEditor, FullCyclesAndUnusedLettersAskNothing) {
  const struct {
    char letter;
    int presses;
  } cases[] = {{'A', 8}, {'b', 16}, {'m', 8}, {'P', 16}, {'O', 1}, {'Q', 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    for (int i = 0; i < c.presses; ++i) console_->push_key(k(c.letter));
    run({key::ESC});
    EXPECT_EQ(encode_configuration(config), before_);
  }
  EXPECT_FALSE(file_written());
}

TEST_F(ColourEditor, SamplesFollowTheCopyWhileTheEditorKeepsItsColours) {
  // Input background blue to green; Hilite background red, magenta, brown,
  // light grey, black, and its white foreground round to black: an invisible
  // sample, which the editor allows.
  run({k('a'), k('G'), k('G'), k('G'), k('G'), k('h'), key::ESC, k('n')});
  const Screen& s = screen_at_esc(true);
  EXPECT_EQ(cells(s, 13, 23, 13), "GREEN        ");
  EXPECT_EQ(attrs(s, 13, 66, 9), repeat("2B", 9));
  EXPECT_EQ(screen_row_text(s, 16),
            framed(" KOFILES-Hilite: (G): BLACK                (H): BLACK             Example"));
  EXPECT_EQ(attrs(s, 16, 66, 9), repeat("00", 9));
  // The general hilite sample lies on the new input background.
  EXPECT_EQ(attrs(s, 20, 66, 9), repeat("2E", 9));
  // Window, labels and names in the colours the editor was opened with.
  EXPECT_EQ(attrs(s, 0, 0, 1), "1B");
  EXPECT_EQ(attrs(s, 13, 2, 3), "1B1B1B");
  EXPECT_EQ(attrs(s, 13, 23, 1), "1E");

  // The answer was no: the table is as it was.
  EXPECT_EQ(encode_configuration(config), before_);
  EXPECT_FALSE(file_written());
}

TEST_F(ColourEditor, KeptChangeIsInTheTableAndTheFile) {
  run({k('C'), k('p'), key::ESC, key::ENTER});
  const Screen& s = screen_at_esc(true);
  EXPECT_EQ(screen_row_text(s, 14),
            framed("    Stats Field: (C): MAGENTA              (D): LIGHT CYAN        Example"));
  EXPECT_EQ(attrs(s, 14, 66, 9), repeat("5B", 9));
  EXPECT_EQ(cells(s, 20, 49, 13), "WHITE        ");
  EXPECT_EQ(attrs(s, 20, 66, 9), repeat("1F", 9));

  // The question in the old error colours.
  EXPECT_NE(
      test_support::whole_screen(console_->seen.back()).find("Do you wish to save changes? [Y/n]"),
      std::string::npos);

  EXPECT_EQ(config.colours[STATS_BG], 0x50);
  EXPECT_EQ(config.colours[HILITE_FG], 0x0F);
  std::vector<std::uint8_t> expected = before_;
  expected[163] = 0x50;  // word 2, stats background
  expected[187] = 0x0F;  // word 14, general hilite
  EXPECT_EQ(read_bytes(dir_ / CONFIG_FILE_NAME), expected);
}

TEST_F(ColourEditor, EscAtTheQuestionDropsTheCopy) {
  run({k('L'), key::ESC, key::ESC});
  EXPECT_EQ(encode_configuration(config), before_);
  EXPECT_FALSE(file_written());
}

TEST_F(ColourEditor, AltHShowsTheColoursTopic) {
  run({key::ALT_H, key::ENTER, key::ESC});
  EXPECT_NE(test_support::whole_screen(console_.at_key(1)).find("%colors%"), std::string::npos);
}

}  // namespace
}  // namespace koram
