#pragma once

namespace koram {

// The main menu loop, repeated until the sysop quits.
void main_loop();

}  // namespace koram
