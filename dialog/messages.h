// Talking to the sysop when something goes wrong or needs an answer: the
// error window, the error log koram.err and yes/no questions.
#pragma once

#include <string>
#include <string_view>

#include "dialog/in_use.h"
#include "dialog/report.h"
#include "platform/terminal/keys.h"

namespace koram {

// Shows the two texts in an error window and waits for a key, or with log set
// appends a three-line entry to koram.err.
void report_error(std::string_view first, std::string_view second, bool log);

// Yes/no answers: "[Y/n]" is no only for Esc, N and n; "[y/N]" is yes only
// for Y and y.
bool answer_yes_default(Key k);
bool answer_no_default(Key k);
// Asks a question in a bordered window with a shadow (in colour_error unless
// attr is given); the question stands at row 1, column 2 of a window of three
// rows. One key answers; the window is closed before the answer is returned.
bool ask_yes_no(int row, int col, int width, std::string_view question, bool default_yes,
                int attr = -1);

}  // namespace koram
