// The colour editor: each of the fifteen colour words has a hot letter that
// steps it to the next colour, and a sample beside each slot shows the result.
// It works on a copy of the table that replaces the table only when the sysop
// keeps the changes.
#include <array>
#include <string_view>

#include "config/configuration.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "screen/config_menu.h"
#include "screen/editor_frame.h"

namespace koram {

namespace {

constexpr std::string_view HELP_TOPIC = "%colors%";
constexpr std::string_view SAMPLE = " Example ";

constexpr std::array<std::string_view, 16> COLOUR_NAMES{
    "BLACK        ", "BLUE         ", "GREEN        ", "CYAN         ",
    "RED          ", "MAGENTA      ", "BROWN        ", "LIGHT GREY   ",
    "DARK GREY    ", "LIGHT BLUE   ", "LIGHT GREEN  ", "LIGHT CYAN   ",
    "LIGHT RED    ", "LIGHT MAGENTA", "YELLOW       ", "WHITE        "};

constexpr int FIRST_SLOT_ROW = 12;
constexpr int PAIRED_SLOTS = 7;  // slots with a background and a foreground word
constexpr int BG_NAME_COL = 22;
constexpr int FG_NAME_COL = 48;
constexpr int SAMPLE_COL = 65;

constexpr std::array<std::string_view, 8> SLOT_LABELS{
    "  Input Fields: ( ):                      ( ):",
    "   Stats Field: ( ):                      ( ):",
    "KOFILES-Normal: ( ):                      ( ):",
    "KOFILES-Hilite: ( ):                      ( ):",
    " Error windows: ( ):                      ( ):",
    "Status windows: ( ):                      ( ):",
    "  Help windows: ( ):                      ( ):",
    "General hilite:                           ( ):",
};

// The hot letter of each colour word, in word order; O is not used.
constexpr std::string_view WORD_KEYS = "ABCDEFGHIJKLMNP";

using ColourTable = std::array<std::uint16_t, COLOUR_WORDS>;

// A word read from the file may hold any value; only its colour bits name a
// colour.
std::string_view background_name(std::uint16_t word) { return COLOUR_NAMES[(word >> 4) & 0x0F]; }
std::string_view foreground_name(std::uint16_t word) { return COLOUR_NAMES[word & 0x0F]; }

std::uint8_t sample_attr(std::uint16_t bg, std::uint16_t fg) {
  return static_cast<std::uint8_t>((bg | fg) & 0xFF);
}

// The next colour of a word: backgrounds step by 16 through the eight colours
// black to light grey, foregrounds by 1 through all sixteen.
std::uint16_t next_colour(int word, std::uint16_t value) {
  const bool background = word != HILITE_FG && word % 2 == 0;
  if (background) return value + 16 >= 128 ? 0 : static_cast<std::uint16_t>(value + 16);
  return value + 1 >= 16 ? 0 : static_cast<std::uint16_t>(value + 1);
}

// The colour word of a hot letter, or -1.
int word_of_key(Key k) {
  unsigned char c = key::ascii(k);
  c = static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
  if (c == 0) return -1;
  std::size_t i = WORD_KEYS.find(static_cast<char>(c));
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

void draw_fixed(Window& w, std::uint8_t hilite) {
  w.put(0, 2, "Background Colors");
  w.put(0, 45, "Foreground Colors");
  for (int n = 0; n < 8; ++n) {
    w.put(1 + n, 6, COLOUR_NAMES[static_cast<std::size_t>(n)]);
    w.put(1 + n, 40, COLOUR_NAMES[static_cast<std::size_t>(n)]);
    w.put(1 + n, 58, COLOUR_NAMES[static_cast<std::size_t>(n + 8)]);
  }
  w.put(10, 17, "Background Color          Foreground Color");
  for (int s = 0; s < PAIRED_SLOTS + 1; ++s) {
    const int row = FIRST_SLOT_ROW + s;
    w.put(row, 1, SLOT_LABELS[static_cast<std::size_t>(s)]);
    if (s < PAIRED_SLOTS) {
      w.put_char(row, 18, static_cast<std::uint8_t>(WORD_KEYS[static_cast<std::size_t>(2 * s)]),
                 hilite);
      w.put_char(row, 44, static_cast<std::uint8_t>(WORD_KEYS[static_cast<std::size_t>(2 * s + 1)]),
                 hilite);
    } else {
      w.put_char(row, 44, static_cast<std::uint8_t>(WORD_KEYS[HILITE_FG]), hilite);
    }
  }
}

void draw_colours(Window& w, std::uint8_t hilite, const ColourTable& work) {
  for (int s = 0; s < PAIRED_SLOTS; ++s) {
    const int row = FIRST_SLOT_ROW + s;
    const std::uint16_t bg = work[static_cast<std::size_t>(2 * s)];
    const std::uint16_t fg = work[static_cast<std::size_t>(2 * s + 1)];
    w.put(row, BG_NAME_COL, background_name(bg), hilite);
    w.put(row, FG_NAME_COL, foreground_name(fg), hilite);
    w.put(row, SAMPLE_COL, SAMPLE, sample_attr(bg, fg));
  }
  // The general hilite is only ever seen on another slot's background.
  const int row = FIRST_SLOT_ROW + PAIRED_SLOTS;
  w.put(row, FG_NAME_COL, foreground_name(work[HILITE_FG]), hilite);
  w.put(row, SAMPLE_COL, SAMPLE, sample_attr(work[INPUT_BG] & 0xF0, work[HILITE_FG]));
}

}  // namespace

void edit_colours() {
  ColourTable work = config.colours;
  // The editor itself keeps the colours it was opened with; only the samples
  // follow the working copy.
  EditorWindow frame(colour_input());
  Window& w = frame.window();
  const std::uint8_t hilite = colour_hilite_on(w.attr());
  draw_fixed(w, hilite);

  for (;;) {
    draw_colours(w, hilite, work);
    Key k = read_key();
    if (k == key::ESC) break;
    if (k == key::ALT_H) {
      help_show(HELP_TOPIC);
      continue;
    }
    int word = word_of_key(k);
    if (word >= 0) {
      auto& value = work[static_cast<std::size_t>(word)];
      value = next_colour(word, value);
    }
  }

  if (work != config.colours && ask_save_changes()) {
    config.colours = work;
    save_changes();
  }
}

}  // namespace koram
