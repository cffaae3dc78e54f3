// The single way out of the program.
#pragma once

namespace koram {

// Releases the area table. With -1 it returns after that; with any other code
// it closes the screen, prints "\n\nError: Exit Code = %d" for a code other
// than 0 and ends the process with the code.
void finish(int code);

// Tests replace the process exit with a throw of FinishCalled so that an
// operation that ends the program can be checked.
struct FinishCalled {
  int code;
};
void finish_throws_for_testing(bool on);

}  // namespace koram
