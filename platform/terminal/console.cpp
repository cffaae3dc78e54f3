#include "platform/terminal/console.h"

#include <cstdlib>
#include <optional>

#include "platform/machine/clock.h"
#include "platform/terminal/terminal.h"

namespace koram {
namespace {

std::unique_ptr<Backend> g_backend;
bool g_monochrome = false;
bool g_quit_when_too_small = false;
// NO_COLOR set and not empty asks every program for no colour (no-color.org):
// the screen is drawn as on a monochrome monitor, whatever the settings say.
bool no_colour_asked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

bool drawn_monochrome() { return g_monochrome || no_colour_asked(); }

// A key that esc_waiting() took and that was not Esc: the next key read.
std::optional<Key> g_held;

// Takes the terminal back even when the program run in between throws.
struct ResumeGuard {
  Backend& backend;
  ~ResumeGuard() {
    backend.resume();
    backend.present(screen());
  }
};

}  // namespace

void console_start(std::unique_ptr<Backend> backend) {
  console_stop();
  g_held.reset();
  g_backend = std::move(backend);
  screen().clear(0x07);
  if (g_backend) {
    g_backend->set_monochrome(drawn_monochrome());
    g_backend->offer_quit_when_too_small(g_quit_when_too_small);
  }
}

void console_stop() {
  if (!g_backend) return;
  // Released before shutdown so that a second call finds nothing to stop.
  std::unique_ptr<Backend> backend = std::move(g_backend);
  backend->shutdown();
}

bool console_started() { return g_backend != nullptr; }

Backend* console_backend() { return g_backend.get(); }

// With no back end (a batch run without a terminal) no key is ever waiting and
// a key that must be read is Esc, so nothing waits on a keyboard that is not there.
Key read_key() {
  if (!g_backend) return key::ESC;
  g_backend->present(screen());
  if (g_held) {
    const Key k = *g_held;
    g_held.reset();
    return k;
  }
  return g_backend->take_key();
}

bool key_waiting() {
  if (!g_backend) return false;
  g_backend->present(screen());
  return g_held || g_backend->wait_key(0);
}

bool esc_waiting() {
  if (!g_backend || g_held) return false;
  g_backend->present(screen());
  if (!g_backend->wait_key(0)) return false;
  const Key k = g_backend->take_key();
  if (k == key::ESC) return true;
  g_held = k;
  return false;
}

bool wait_for_key(int timeout_ms) {
  if (!g_backend) {
    // Time still passes, so a countdown lasts as long as it says.
    if (timeout_ms > 0) sleep_ms(timeout_ms);
    return false;
  }
  g_backend->present(screen());
  return g_held || g_backend->wait_key(timeout_ms);
}

void flush_screen() {
  if (g_backend) g_backend->present(screen());
}

void ring_bell() {
  if (g_backend) g_backend->bell();
}

void set_monochrome(bool mono) {
  g_monochrome = mono;
  if (g_backend) g_backend->set_monochrome(drawn_monochrome());
}

std::uint8_t highlight_attr(std::uint8_t normal, std::uint8_t hilite) {
  if (!drawn_monochrome()) return hilite;
  const CellStyle normal_look = cell_style(normal, ColourDepth::mono);
  if (cell_style(hilite, ColourDepth::mono) != normal_look) return hilite;
  return normal_look.reverse ? 0x07 : 0x70;
}

QuitWhenTooSmall::QuitWhenTooSmall(bool offered) : before_(g_quit_when_too_small) {
  g_quit_when_too_small = offered;
  if (g_backend) g_backend->offer_quit_when_too_small(offered);
}

QuitWhenTooSmall::~QuitWhenTooSmall() {
  g_quit_when_too_small = before_;
  if (g_backend) g_backend->offer_quit_when_too_small(before_);
}

int with_terminal_released(const std::function<int()>& fn) {
  if (!g_backend) return fn();
  g_backend->suspend();
  ResumeGuard guard{*g_backend};
  return fn();
}

void write_released(std::string_view text) {
  if (g_backend) g_backend->write_released(text);
}

}  // namespace koram
