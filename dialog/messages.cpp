#include "dialog/messages.h"

#include <algorithm>
#include <cstdio>

#include "config/configuration.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/terminal.h"
#include "platform/text_reader.h"
#include "platform/window.h"

namespace koram {

namespace {

void log_error(std::string_view first, std::string_view second) {
  std::string entry = format_time("%a, %b %d,%Y  %I:%M:%S %p", local_now());
  entry += '\n';
  entry.append(first);
  entry += '\n';
  entry.append(second);
  entry += '\n';
  DosFile f;
  // An error log that cannot be opened loses the entry, nothing more.
  if (!f.open_append(ERROR_LOG_NAME, Share::deny_none)) return;
  f.write(to_dos_text(entry));
}

}  // namespace

void report_error(std::string_view first, std::string_view second, bool log) {
  if (log) {
    log_error(first, second);
    return;
  }
  if (!console_started()) {
    // No screen to show it on (a run without a terminal): standard error.
    std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(first.size()), first.data(),
                 static_cast<int>(second.size()), second.data());
    return;
  }
  // The window stands at column 10 when it fits there and further left when
  // it is wider; a text longer than the screen can show loses its front, so
  // a path keeps its file name.
  constexpr std::size_t kMostText = SCREEN_COLS - 8;  // margins, border, shadow
  const auto fit = [](std::string_view text) {
    return text.size() <= kMostText
               ? std::string(text)
               : "..." + std::string(text.substr(text.size() - (kMostText - 3)));
  };
  const std::string first_shown = fit(first);
  const std::string second_shown = fit(second);
  const int width = std::max(
      {static_cast<int>(first_shown.size()) + 4, static_cast<int>(second_shown.size()) + 4, 18});
  const int col = std::min(10, SCREEN_COLS - (width + 4));
  Window w(9, col, width, 4, colour_error(), colour_error(), Border::single_line, true);
  w.title_top("[ ERROR ]", Align::left, colour_error());
  w.title_bottom("Press a key...", Align::right, colour_error());
  w.print("\a\n  ");
  w.print(first_shown);
  w.print("\n  ");
  w.print(second_shown);
  read_key();
}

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

void progress_notice(std::optional<Window>& window, bool batch, std::string_view line,
                     int label_col, std::string_view label) {
  if (batch) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return;
  }
  window.emplace(10, 30, 27, 3, colour_status(), colour_status(), Border::single_line, true);
  window->put(1, label_col, label);
}

bool answer_yes_default(Key k) {
  unsigned char c = key::ascii(k);
  return !(k == key::ESC || c == 'N' || c == 'n');
}

bool answer_no_default(Key k) {
  unsigned char c = key::ascii(k);
  return c == 'Y' || c == 'y';
}

bool ask_yes_no(int row, int col, int width, std::string_view question, bool default_yes,
                int attr) {
  std::uint8_t a = attr < 0 ? colour_error() : static_cast<std::uint8_t>(attr);
  Key k;
  {
    Window w(row, col, width, 3, a, a, Border::single_line, true);
    w.put(1, 2, question);
    k = read_key();
  }
  return default_yes ? answer_yes_default(k) : answer_no_default(k);
}

}  // namespace koram
