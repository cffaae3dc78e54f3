#include "frame/finish.h"

#include <cstdio>
#include <cstdlib>

#include "areas/area_table.h"
#include "platform/console.h"
#include "platform/help.h"

namespace koram {

namespace {
bool g_throw_for_testing = false;
}

void finish_throws_for_testing(bool on) { g_throw_for_testing = on; }

void finish(int code) {
  free_areas();
  if (code == -1) return;
  if (g_throw_for_testing) throw FinishCalled{code};
  help_close();
  console_stop();
  if (code != 0) std::printf("\n\nError: Exit Code = %d", code);
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace koram
