// The fields of the general options form: one row of the table for each
// setting of the configuration record but the colours and the external
// programs, read both to draw the form and to edit it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "config/configuration.h"

namespace koram {

enum class OptionKind {
  // A directory typed over its value: upper case as typed, trailing blanks
  // dropped, a backslash at the end.
  directory,
  // A number typed over its value, as many digits as the field is wide and
  // shown with a blank after it.
  number,
  // A value stepped on to the next of its choices by the hot letter.
  choice,
};

// One value of a choice field and how it shows.
struct OptionChoice {
  unsigned value;
  std::string_view shown;
};

using ConfigText = std::array<std::uint8_t, CONFIG_TEXT_FIELD>;

// The setting of the configuration record a field edits.
using OptionSetting = std::variant<std::uint8_t Configuration::*, std::uint16_t Configuration::*,
                                   ConfigText Configuration::*>;

struct OptionField {
  // Where the label starts; the value follows the label on its row.
  int row;
  int col;
  // Begins with "( )"; the hot letter is written between the brackets.
  std::string_view label;
  char hot;
  OptionKind kind;
  // Columns of the value: the input field's width, or the width every
  // choice is padded to.
  int width;
  OptionSetting setting;
  // A choice field's values in the order the hot letter steps through them;
  // a value not among them shows as other and steps to the first.
  std::span<const OptionChoice> choices = {};
  std::string_view other = {};
  // The help topic of an input field.
  std::string_view help = {};

  constexpr int value_col() const { return col + static_cast<int>(label.size()); }
};

std::span<const OptionField> option_fields();

}  // namespace koram
