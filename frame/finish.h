// The single way out of the program.
#pragma once

#include "frame/workspace.h"

namespace koram {

// Releases the area table, closes the help files and the screen, prints
// "\n\nError: Exit Code = %d" and a line end for a code other than 0 (on
// standard error when standard output holds a document), and
// answers the code, which the program then ends with (main returns it).
int finish(Workspace& work, int code);

}  // namespace koram
