#include "dialog/messages.h"

#include <algorithm>
#include <cstdio>

#include "config/configuration.h"
#include "platform/files/dos_file.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/window.h"

namespace koram {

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
