// Program entry: start-up in its order, the command line, the main loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/workspace.h"

namespace koram {

// Runs the program with its arguments; answers the exit code.
int start(int argc, char** argv);

// Works through the command line. Answers the exit code when the program
// must end (0 after a batch option ran, or the code of a failure), nothing
// when no batch option ran.
std::optional<int> run_command_line(Workspace& work, const std::vector<std::string>& args);

// Loads KORAM.DAT and takes the BBS directory from it into bbs. Answers 0, or
// the exit code of a failure (1 unreadable, 5 not convertible), which is
// reported.
int load_settings(BbsLocation& bbs);

// The configuration menu, then KORAM.DAT read back (its BBS directory into
// bbs); answers 0, or the exit code of a file that cannot be read back
// (reported).
int run_configuration_menu(BbsLocation& bbs);

// A BBS directory on a drive that cannot be reached (not mapped, or mapped
// to a directory that is not there) is explained on standard error, after
// the screen has given the terminal back. Answers 0, or the exit code the
// read of the area table would have ended with.
int check_bbs_drive(const BbsLocation& bbs);

// Reads the area table from the BBS directory once its drive is checked.
// Answers 0, or the exit code of the failure.
int load_area_table(AreaTable& areas, bool log_errors);

// Where the help files are looked for: the current directory, then beside
// the program (where the build puts them), then the data directory of an
// installed program (PREFIX/share/koram for PREFIX/bin/koram).
std::vector<std::string> help_directories();

}  // namespace koram
