// One-line input fields inside a window.
//
// A field sits at an inside row and column of a window and is as long as its
// picture mask. Each mask letter says what its position takes:
//   'u'  printable characters 32..126, letters turned to upper case as typed
//   't'  printable characters 32..126
//   'a'  any character 1..255 except the field's own keys
//   '#'  a digit
// Any other mask character is a fixed character (the '/' of a date): it is
// shown in its place, the cursor skips it and it is part of the result.
// Characters outside the mask are refused with the bell.
//
// Keys: Left, Right, Home, End move the cursor (End to just after the last
// non-blank character); Backspace deletes the character before the cursor and
// Del the one under it, the rest of the field moving left; Ins switches between
// overwrite (the mode every field starts in) and insert; Ctrl-Y clears the
// field (its fixed characters stay) and puts the cursor on its first
// position, the mode unchanged. Typing moves the
// cursor on; just after the last position the field is full and a typed
// character rings the bell. The help key (see help.h) shows the field's help
// topic and editing goes on. The field ends with one of its leaving keys and
// answers which one: Enter, Esc, Tab, Shift-Tab, Up, Down or Ctrl-S.
//
// The text comes back as the whole field, blank-padded to the mask's length
// (positions that show the fill character are blanks in the text); callers
// remove the blanks they do not want. A text field hands back the text as
// edited whichever key ended it, Esc included; the number and date fields keep
// their old value when left with Esc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"
#include "platform/terminal/window.h"

namespace koram {

// True for Enter, Esc, Tab, Shift-Tab, Up, Down and Ctrl-S.
bool is_leaving_key(Key k);

// Edits text in the field at (row, col) of w. The cursor starts on the first
// position, in overwrite mode.
Key input_field(Window& w, int row, int col, std::string& text, std::string_view mask, char fill,
                std::uint8_t attr, std::string_view help_topic);

// A field of width digits (1 to 9) starting with value, left-justified. A
// leaving key other than Esc is taken only when the field holds a number from
// min to max (an empty field counts as 0); otherwise the bell rings and editing
// goes on. Esc leaves value as it was.
Key number_field(Window& w, int row, int col, int width, int& value, int min, int max,
                 std::uint8_t attr, std::string_view help_topic);

// The date field: mask "##/##/##", month 1 to 12, day 1 to 31, year 0 to 99.
// text is shown in the field (positions 2 and 5 always hold '/'); a leaving key
// other than Esc is taken only for a valid date, otherwise the bell rings and
// editing goes on. The answer is the date as "mm/dd/yy"; Esc leaves text as it was.
Key date_field(Window& w, int row, int col, std::string& text, std::uint8_t attr,
               std::string_view help_topic);

// Whether an eight-character "mm/dd/yy" text is a date the date field takes.
// Each part is one or two digits, a blank before a single digit allowed.
bool valid_field_date(std::string_view text);

}  // namespace koram
