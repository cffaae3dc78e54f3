#include "frame/finish.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/help.h"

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
