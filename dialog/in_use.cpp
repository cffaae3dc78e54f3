#include "dialog/in_use.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "config/configuration.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/window.h"

namespace koram {

bool wait_in_use(std::string_view path, std::string_view verb) {
  if (!console_started()) {
    // A batch run takes the terminal over for the countdown alone, so the
    // sysop can still break off; without a terminal nobody can press a key
    // and the countdown simply runs out.
    if (!console_start_terminal(nullptr)) {
      sleep_ms(5000);
      return true;
    }
    bool again = wait_in_use(path, verb);
    console_stop();
    return again;
  }
  Window w(8, 10, 55, 6, colour_error(), colour_error(), Border::single_line, true);
  w.put(1, 2, path);
  w.put(2, 2, "is in use by another program.");
  w.put(3, 2, "One moment please, I will try to " + std::string(verb) + " it again.");
  w.put(4, 2, "Press any key to abort");
  std::time_t start = now_seconds();
  for (;;) {
    long elapsed = static_cast<long>(now_seconds() - start);
    char count[16];
    std::snprintf(count, sizeof count, "%i", static_cast<int>(std::max(0L, 5 - elapsed)));
    w.put(4, 25, count);
    if (key_waiting()) {
      read_key();
      return false;
    }
    if (elapsed >= 5) break;
    wait_for_key(100);
  }
  return true;
}

bool open_waiting(DosFile& f, std::string_view path, Access access, Share share,
                  std::string_view verb, int attempts) {
  for (int attempt = 1;; ++attempt) {
    if (f.open(path, access, share)) return true;
    if (!f.in_use()) return false;
    if (!wait_in_use(path, verb) || (attempts > 0 && attempt >= attempts)) return false;
  }
}

}  // namespace koram
