// The ten external programs of F1-F10 and their menu (Ctrl-D).
//
// An entry of the configuration's programs table is a command line for the
// command interpreter (COMSPEC, else SHELL, else /bin/sh):
//
//   ":" first    the command runs in the area's directory; one whose directory
//                cannot be entered is not run at all
//   "+f"         the highlighted file's host path: the interpreter gets it
//                in the environment variable KORAM_FILE and "+f" becomes a
//                reference to it that is one word wherever it stands (bare,
//                in single or double quotes, inside "$(...)" or backquotes),
//                so no name can change what the command does; a command
//                holding "+f" is refused when there is no such file. A
//                command that hands its text to another shell to read again
//                (eval, sh -c "...") gives that shell the name to read.
//   COMSPEC      a word exactly so, outside quotes: the interpreter's path,
//                so the entry "COMSPEC" alone is an interactive shell
//
// The rest of the text goes to the interpreter after "-c" as one argument,
// as it stands (blanks, quotes and all), with no limit on its words or its
// length. The program's own screen, terminal modes and current directory are
// the same afterwards however the command ends.
#pragma once

#include <string>
#include <string_view>

#include "areas/area_table.h"
#include "file_list/file_list.h"

namespace koram {

// The number that asks for the program on the menu first.
constexpr int PROGRAM_FROM_MENU = 0;

// What the sysop reads above the program that runs.
constexpr const char* SHELL_MESSAGE = "Type EXIT or exit to return to KO-RAM!";

// An entry of the programs table as read: the ":" taken off and the blanks
// around the command dropped.
struct ProgramEntry {
  bool in_area_directory = false;
  bool uses_file = false;  // holds "+f"
  std::string command;
};
ProgramEntry read_program_entry(std::string_view entry);

// The environment variable that holds the path "+f" stands for.
constexpr const char* FILE_VARIABLE = "KORAM_FILE";

// The command for the interpreter: each word COMSPEC outside quotes becomes
// interpreter (shell words already), each "+f" a reference to FILE_VARIABLE
// that expands to one word in the quoting it stands in: "${KORAM_FILE}"
// unquoted, ${KORAM_FILE} inside double quotes, the single quotes closed
// around "${KORAM_FILE}" inside them; a "$(...)", "(...)" or backquoted
// command starts unquoted again, inside double quotes too.
std::string expand_program_command(std::string_view command, std::string_view interpreter);

// The menu of external programs: the F1-F10 entries, Esc to leave. Answers
// the program number 1 to 10, or 0 when the sysop chose none.
int program_menu();

// Runs program number 1 to 10 (F1 to F10) for the highlighted entry of the
// open list of area; PROGRAM_FROM_MENU asks for it on the menu first. True
// when the command was run, whatever its exit status; false when there was
// nothing to run, it was refused, or the interpreter found no such command
// (exit status 127: the command's first word and "Command not found" are
// shown, except for the shell COMSPEC itself).
bool run_program(const OpenList& open_list, const AreaTable& areas, int area, int number);

// Runs program number 1 to 10 once for each tagged entry, top to bottom, each
// highlighted in turn, and clears the tag of each entry it was run for (an
// entry the command was refused for keeps its tag). Esc waiting between two
// entries ends the walk there, leaving the highlight where it is and the
// other tags set; otherwise the list view is put back at the end.
void run_program_tagged(OpenList& open_list, const AreaTable& areas, int area, int number);

}  // namespace koram
