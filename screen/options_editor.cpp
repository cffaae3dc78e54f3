// The general options editor: one form with a hot letter for each setting of
// the configuration record except the colours.
#include "screen/options_editor.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <tuple>
#include <variant>

#include "config/configuration.h"
#include "platform/files/text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/field.h"
#include "platform/terminal/help.h"
#include "platform/terminal/keys.h"
#include "screen/config_menu.h"
#include "screen/editor_frame.h"

namespace koram {

namespace {

constexpr std::string_view HELP_TOPIC = "%cfg options%";
// The FILE_ID.DIZ lines field has a topic of its own.
constexpr std::string_view DIZ_HELP_TOPIC = "%cfg_options%";

constexpr int PROGRAM_FIELD = 38;
constexpr int PROGRAM_COL = 7;
constexpr int FIRST_PROGRAM_ROW = 12;

constexpr std::array<OptionChoice, 2> MONITOR_TYPES{{{3, "COLOR"}, {7, "MONO "}}};
constexpr std::array<OptionChoice, 2> DIRECT_VIDEO{{{1, "TRUE "}, {0, "FALSE"}}};
// Any value but 0 is true.
constexpr std::array<OptionChoice, 2> FLAG{{{0, "FALSE"}, {1, "TRUE "}}};
// A sort order outside the three known ones shows as blanks.
constexpr std::array<OptionChoice, 3> SORT_ORDERS{
    {{0, "DESCENDING DATE"}, {1, "FILENAME       "}, {2, "ASCENDING DATE "}}};

using C = Configuration;
using K = OptionKind;

// clang-format off
constexpr std::array<OptionField, 9> FIELDS{{
    // row col label                                   hot  kind          width setting
    {3, 1,  "( ) Directory to KOFAREA.DAT: ",       'D', K::directory, 39, &C::bbs_directory, {}, {}, HELP_TOPIC},
    {4, 1,  "( ) Monitor type: ",                   'M', K::choice,    5,  &C::monitor_type, MONITOR_TYPES, "MONO "},
    {5, 1,  "( ) Direct video writes: ",            'V', K::choice,    5,  &C::direct_video, DIRECT_VIDEO, "FALSE"},
    {6, 1,  "( ) Lines to use in FILE_ID.DIZ: ",    'F', K::number,    2,  &C::diz_lines, {}, {}, DIZ_HELP_TOPIC},
    {5, 39, "( ) Default Sorttype: ",               'S', K::choice,    15, &C::default_sort, SORT_ORDERS, "               "},
    {6, 39, "( ) CDROM on global options: ",        'C', K::choice,    5,  &C::cdrom_in_global, FLAG, "TRUE "},
    {7, 39, "( ) Put overlays in EMS/Extended: ",   'O', K::choice,    5,  &C::overlays_in_ems, FLAG, "TRUE "},
    {7, 1,  "( ) Swap to EMS/XMS on shell: ",       'X', K::choice,    5,  &C::swap_on_shell, FLAG, "TRUE "},
    {8, 1,  "( ) Temp Directory: ",                 'T', K::directory, 39, &C::temp_directory, {}, {}, HELP_TOPIC},
}};
// clang-format on

// The number a byte or word setting holds, and storing one into it.
unsigned number_of(const OptionSetting& setting) {
  if (const auto* byte = std::get_if<std::uint8_t C::*>(&setting)) return config.*(*byte);
  return config.*std::get<std::uint16_t C::*>(setting);
}
void set_number(const OptionSetting& setting, unsigned value) {
  if (const auto* byte = std::get_if<std::uint8_t C::*>(&setting))
    config.*(*byte) = static_cast<std::uint8_t>(value);
  else
    config.*std::get<std::uint16_t C::*>(setting) = static_cast<std::uint16_t>(value);
}
ConfigText& text_of(const OptionSetting& setting) {
  return config.*std::get<ConfigText C::*>(setting);
}

// The largest number a field of so many digits holds.
int largest_number(int digits) {
  int largest = 1;
  for (int i = 0; i < digits; ++i) largest *= 10;
  return largest - 1;
}

std::string value_text(const OptionField& field) {
  switch (field.kind) {
    case OptionKind::directory:
      return field_text(text_of(field.setting));
    case OptionKind::number:
      return std::to_string(number_of(field.setting)) + " ";
    case OptionKind::choice:
      break;
  }
  const unsigned value = number_of(field.setting);
  for (const OptionChoice& choice : field.choices)
    if (choice.value == value) return std::string(choice.shown);
  return std::string(field.other);
}

// The choice after the one the setting holds, or the first.
void step_choice(const OptionField& field) {
  const unsigned value = number_of(field.setting);
  std::size_t next = 0;
  for (std::size_t i = 0; i < field.choices.size(); ++i)
    if (field.choices[i].value == value) next = (i + 1) % field.choices.size();
  set_number(field.setting, field.choices[next].value);
}

// Every field the editor may change: the record without its version byte and
// its colour table. The same list serves to compare and to put back.
template <class Record>
auto options_of(Record& c) {
  return std::tie(c.reserved_1, c.reserved_2, c.bbs_directory, c.monitor_type, c.direct_video,
                  c.reserved_word, c.cdrom_in_global, c.swap_on_shell, c.temp_directory,
                  c.default_sort, c.diz_lines, c.overlays_in_ems, c.programs);
}

int program_row(int entry) { return entry == 9 ? 21 : FIRST_PROGRAM_ROW + entry; }

class OptionsForm {
 public:
  OptionsForm()
      : frame_(colour_input()), w_(frame_.window()), value_attr_(colour_hilite_on(w_.attr())) {}

  void draw_fixed() {
    for (const OptionField& field : FIELDS) {
      w_.put(field.row, field.col, field.label);
      w_.put_char(field.row, field.col + 1, static_cast<std::uint8_t>(field.hot), value_attr_);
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
    for (const OptionField& field : FIELDS)
      w_.put(field.row, field.value_col(), value_text(field), value_attr_);
    for (int n = 0; n < PROGRAM_COUNT; ++n) w_.put(program_row(n), PROGRAM_COL, program_entry(n));
  }

  // What the hot letter of a field does.
  void edit(const OptionField& field) {
    switch (field.kind) {
      case OptionKind::directory:
        edit_directory(field);
        break;
      case OptionKind::number:
        edit_number(field);
        break;
      case OptionKind::choice:
        step_choice(field);
        break;
    }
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

 private:
  void edit_directory(const OptionField& field) {
    ConfigText& setting = text_of(field.setting);
    std::string text = field_text(setting);
    input_field(w_, field.row, field.value_col(), text,
                std::string(static_cast<std::size_t>(field.width), 'u'), ' ', value_attr_,
                field.help);
    w_.clear_to_eol(field.row, field.value_col());
    trim_trailing_blanks(text);
    end_with_backslash(text);
    set_field_text(setting, text);
  }

  void edit_number(const OptionField& field) {
    const int largest = largest_number(field.width);
    int value = static_cast<int>(number_of(field.setting));
    number_field(w_, field.row, field.value_col(), field.width, value, 0, largest, value_attr_,
                 field.help);
    set_number(field.setting, static_cast<unsigned>(std::clamp(value, 0, largest)));
  }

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
  const char letter = ascii_upper(static_cast<char>(key::ascii(k)));
  for (const OptionField& field : FIELDS)
    if (field.hot == letter) form.edit(field);
  return true;
}

}  // namespace

std::span<const OptionField> option_fields() { return FIELDS; }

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
