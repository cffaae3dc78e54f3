// The general options editor: one form with a hot letter for each setting of
// the configuration record except the colours.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <tuple>

#include "config/configuration.h"
#include "platform/console.h"
#include "platform/field.h"
#include "platform/help.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "screen/config_menu.h"
#include "screen/editor_frame.h"

namespace koram {

namespace {

constexpr std::string_view HELP_TOPIC = "%cfg options%";
// The FILE_ID.DIZ lines field has a topic of its own.
constexpr std::string_view DIZ_HELP_TOPIC = "%cfg_options%";

constexpr int DIRECTORY_FIELD = 39;
constexpr int PROGRAM_FIELD = 38;
constexpr int PROGRAM_COL = 7;
constexpr int FIRST_PROGRAM_ROW = 12;

struct Label {
  int row;
  int col;
  std::string_view text;
  char hot;
};

constexpr std::array<Label, 9> LABELS{{
    {3, 1, "( ) Directory to KOFAREA.DAT: ", 'D'},
    {4, 1, "( ) Monitor type: ", 'M'},
    {5, 1, "( ) Direct video writes: ", 'V'},
    {6, 1, "( ) Lines to use in FILE_ID.DIZ: ", 'F'},
    {5, 39, "( ) Default Sorttype: ", 'S'},
    {6, 39, "( ) CDROM on global options: ", 'C'},
    {7, 39, "( ) Put overlays in EMS/Extended: ", 'O'},
    {7, 1, "( ) Swap to EMS/XMS on shell: ", 'X'},
    {8, 1, "( ) Temp Directory: ", 'T'},
}};

constexpr std::array<std::string_view, 3> SORT_NAMES{"DESCENDING DATE", "FILENAME       ",
                                                     "ASCENDING DATE "};

// Every field the editor may change: the record without its version byte and
// its colour table. The same list serves to compare and to put back.
template <class Record>
auto options_of(Record& c) {
  return std::tie(c.reserved_1, c.reserved_2, c.bbs_directory, c.monitor_type, c.direct_video,
                  c.reserved_word, c.cdrom_in_global, c.swap_on_shell, c.temp_directory,
                  c.default_sort, c.diz_lines, c.overlays_in_ems, c.programs);
}

std::string_view yes_no(unsigned value) { return value != 0 ? "TRUE " : "FALSE"; }

std::uint8_t toggled(std::uint8_t value) { return value != 0 ? 0 : 1; }

int program_row(int entry) { return entry == 9 ? 21 : FIRST_PROGRAM_ROW + entry; }

class OptionsForm {
 public:
  OptionsForm()
      : frame_(colour_input()), w_(frame_.window()), value_attr_(colour_hilite_on(w_.attr())) {}

  void draw_fixed() {
    for (const Label& l : LABELS) {
      w_.put(l.row, l.col, l.text);
      w_.put_char(l.row, l.col + 1, static_cast<std::uint8_t>(l.hot), value_attr_);
    }
    w_.put(9, 1, "Direct video, EMS/XMS swapping and overlays have no effect on Linux.");
    w_.put(10, 30, "EXTERNAL PROGRAMS");
    for (int n = 0; n < 9; ++n) {
      w_.put(program_row(n), 1, "(F ):");
      w_.put_char(program_row(n), 3, static_cast<std::uint8_t>('1' + n), value_attr_);
    }
    w_.put(program_row(9), 0, "(F10):");
    w_.put(program_row(9), 2, "10", value_attr_);
  }

  void draw_values() {
    w_.put(3, 31, config_bbs_directory(), value_attr_);
    w_.put(4, 19, config.monitor_type == 3 ? "COLOR" : "MONO ", value_attr_);
    w_.put(5, 26, config.direct_video == 1 ? "TRUE " : "FALSE", value_attr_);
    w_.put(6, 34, std::to_string(config.diz_lines) + " ", value_attr_);
    // A sort order outside the three known ones shows as blanks.
    w_.put(5, 61,
           config.default_sort < SORT_NAMES.size() ? SORT_NAMES[config.default_sort]
                                                   : std::string_view("               "),
           value_attr_);
    w_.put(6, 68, yes_no(config.cdrom_in_global), value_attr_);
    w_.put(7, 73, yes_no(config.overlays_in_ems), value_attr_);
    w_.put(7, 31, yes_no(config.swap_on_shell), value_attr_);
    w_.put(8, 21, config_temp_directory(), value_attr_);
    for (int n = 0; n < PROGRAM_COUNT; ++n) w_.put(program_row(n), PROGRAM_COL, program_entry(n));
  }

  // A directory typed over its value: upper case as typed, trailing blanks
  // dropped, a backslash at the end.
  void edit_directory(int row, int col, std::span<std::uint8_t> field) {
    std::string text = field_text(field);
    input_field(w_, row, col, text, std::string(DIRECTORY_FIELD, 'u'), ' ', value_attr_,
                HELP_TOPIC);
    w_.clear_to_eol(row, col);
    trim_trailing_blanks(text);
    end_with_backslash(text);
    set_field_text(field, text);
  }

  void edit_program(int entry) {
    auto& field = config.programs[static_cast<std::size_t>(entry)];
    std::string text = field_text(field);
    input_field(w_, program_row(entry), PROGRAM_COL, text, std::string(PROGRAM_FIELD, 't'), ' ',
                value_attr_, HELP_TOPIC);
    w_.clear_to_eol(program_row(entry), PROGRAM_COL);
    trim_trailing_blanks(text);
    set_field_text(field, text);
  }

  void edit_diz_lines() {
    int value = config.diz_lines;
    number_field(w_, 6, 34, 2, value, 0, 99, value_attr_, DIZ_HELP_TOPIC);
    config.diz_lines = static_cast<std::uint8_t>(std::clamp(value, 0, 99));
  }

 private:
  EditorWindow frame_;
  Window& w_;
  std::uint8_t value_attr_;
};

// Acts on one key; false for Esc.
bool options_key(OptionsForm& form, Key k) {
  if (k == key::ESC) return false;
  if (k >= key::F1 && k <= key::F10 && key::ascii(k) == 0) {
    form.edit_program(static_cast<int>(key::scan(k) - key::scan(key::F1)));
    return true;
  }
  if (k == key::ALT_H) {
    help_show(HELP_TOPIC);
    return true;
  }
  switch (ascii_upper(static_cast<char>(key::ascii(k)))) {
    case 'D':
      form.edit_directory(3, 31, config.bbs_directory);
      break;
    case 'T':
      form.edit_directory(8, 21, config.temp_directory);
      break;
    case 'M':
      config.monitor_type = config.monitor_type == 3 ? 7 : 3;
      break;
    case 'V':
      config.direct_video = config.direct_video == 1 ? 0 : 1;
      break;
    case 'F':
      form.edit_diz_lines();
      break;
    case 'S':
      config.default_sort =
          config.default_sort >= 2 ? 0 : static_cast<std::uint8_t>(config.default_sort + 1);
      break;
    case 'C':
      config.cdrom_in_global = toggled(config.cdrom_in_global);
      break;
    case 'O':
      config.overlays_in_ems = toggled(config.overlays_in_ems);
      break;
    case 'X':
      config.swap_on_shell = toggled(config.swap_on_shell);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void edit_options() {
  const Configuration before = config;
  OptionsForm form;
  form.draw_fixed();
  for (;;) {
    form.draw_values();
    if (!options_key(form, read_key())) break;
  }

  // An entry left empty is an unused one again.
  for (auto& entry : config.programs) {
    if (entry[0] == 0) set_field_text(entry, std::string(CONFIG_TEXT_FIELD, ' '));
  }

  // The question is asked over the form, which closes last.
  if (options_of(config) != options_of(before)) {
    if (ask_save_changes()) {
      save_changes();
    } else {
      options_of(config) = options_of(before);
    }
  }
}

}  // namespace koram
