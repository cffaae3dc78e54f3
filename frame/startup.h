// Program entry: start-up in its order, the command line, the main loop.
#pragma once

#include <string>
#include <vector>

namespace koram {

int start(int argc, char** argv);

// Works through the command line; answers whether a batch option ran.
bool run_command_line(const std::vector<std::string>& args);

// The configuration menu, then KORAM.DAT read back; a file that cannot be
// read back ends the program with code 1.
void run_configuration_menu();

// Where the help files are looked for: the current directory, then beside
// the installed program.
std::vector<std::string> help_directories();

}  // namespace koram
