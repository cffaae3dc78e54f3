#pragma once

namespace koram {

// The main menu loop, repeated until the sysop quits (answer 0) or the area
// table or KORAM.DAT can no longer be read (answer the exit code).
int main_loop();

}  // namespace koram
