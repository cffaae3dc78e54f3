// Talking to the sysop when something goes wrong or needs an answer: the
// error window, the error log koram.err, the "in use" countdown, yes/no
// questions and the progress notice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dosfile.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace koram {

constexpr const char* ERROR_LOG_NAME = "koram.err";

// Shows the two texts in an error window and waits for a key, or with log set
// appends a three-line entry to koram.err.
void report_error(std::string_view first, std::string_view second, bool log);

// The five-second countdown for a file held by another program. True: try the
// operation again; false: the sysop pressed a key (it is consumed).
bool wait_in_use(std::string_view path, std::string_view verb);

// Opens path, with the "in use" countdown after each try that finds the file
// held by another program: as often as needed (attempts 0) or for at most
// attempts tries. Any other failure, a file the user may not read above all,
// ends the tries at once. False when it is not opened: f.in_use() is then set
// when the wait was broken off or the tries ran out, else f.error() is the
// open's own error.
bool open_waiting(DosFile& f, std::string_view path, Access access, Share share,
                  std::string_view verb, int attempts = 0);

// What a long job is doing: in a batch run the line on standard output; on
// screen the small status window at row 10, column 30, opened in window with
// label at column label_col of its row 1, which the caller keeps open (and
// fills in) while the job runs.
void progress_notice(std::optional<Window>& window, bool batch, std::string_view line,
                     int label_col, std::string_view label);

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
