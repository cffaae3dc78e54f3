// The help facility: topics read from a help file pair and shown page by page
// in a help window.
//
// <base>.NDX, the index, is a text file of line pairs. A line beginning with
// '%' is a topic line: the topic as the program asks for it ("%view%"). The
// line after it holds, in decimal, the byte offset in <base>.HLP at which the
// topic's first page begins. Other lines are ignored; at most 255 topics are
// kept.
//
// <base>.HLP is read line by line from a topic's offset. A line beginning with
// ".cp" ends a page and another page of the topic follows; a line beginning
// with "*END*" ends the topic (so does the end of the file). Every other line
// is a row of the page, without its CR and LF; a line longer than 51
// characters is split and its rest becomes the next row. A page has at most as
// many rows as the help window is high (a longer one goes on on the next page)
// and shows as many characters of a row as the window is wide.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"

namespace koram {

// Reads the index of the pair base_name.NDX / base_name.HLP and keeps the text
// file open for the rest of the run. Each directory of dirs is tried in turn
// ("" is the current directory); names are matched without regard to case and
// the text file is taken from the directory where the index was found. The
// help window will be at (row, col), width x height inside its border, text
// and border in attr. When no index is found, "Can't find index file" is
// printed on the plain screen and a key is waited for (with no console, the
// lines go to standard output and nothing waits); every help request then
// answers that it has no information. False when no index was read.
bool help_open(int row, int col, int width, int height, std::uint8_t attr,
               std::string_view base_name, std::span<const std::string> dirs);
// Forgets the topics, closes the text file and puts the help window back to
// its first place (row 2, column 14, 50 x 20); the help key stays.
void help_close();
// The help window's text and border attribute.
void help_set_attr(std::uint8_t attr);
// Number of topics read from the index.
int help_topic_count();

// Shows the first topic, in index order, whose text begins with topic, and
// returns when the sysop presses Esc.
void help_show(std::string_view topic);

// The key that shows the current help topic in fields and menus (0: none).
void set_help_key(Key k);
Key help_key();

}  // namespace koram
