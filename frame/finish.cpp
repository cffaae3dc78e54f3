#include "frame/finish.h"

#include <cstdio>

#include "platform/terminal/console.h"
#include "platform/terminal/help.h"

namespace koram {

int finish(Workspace& work, int code) {
  work.areas.free();
  help_close();
  console_stop();
  if (code != 0) std::printf("\n\nError: Exit Code = %d\n", code);
  std::fflush(stdout);
  return code;
}

}  // namespace koram
