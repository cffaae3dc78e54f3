#pragma once

#include "frame/workspace.h"

namespace koram {

// The main menu loop, repeated until the sysop quits (answer 0) or the area
// table or KORAM.DAT can no longer be read (answer the exit code).
int main_loop(Workspace& work);

}  // namespace koram
