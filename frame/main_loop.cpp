#include "frame/main_loop.h"

#include "frame/messages.h"

namespace koram {

void main_loop() {
  // The main menu and the file area screen are not part of this build yet:
  // say so plainly instead of showing an empty screen.
  report_error("The main menu is not available in this version.",
               "Batch options and /C work; see the README.", false);
}

}  // namespace koram
