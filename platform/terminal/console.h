// The console: the screen's back end (terminal or headless) and the keyboard.
// Drawing goes to screen(); the back end shows it when a key is read or on flush().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace koram {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen; sends only what changed since the last call.
  virtual void present(const Screen& s) = 0;
  // Waits up to timeout_ms (-1: forever) for a key; true when one is waiting.
  virtual bool wait_key(int timeout_ms) = 0;
  // Takes the next key; blocks until there is one.
  virtual Key take_key() = 0;
  virtual void bell() = 0;
  // Monochrome drawing (monitor type 7) or colour.
  virtual void set_monochrome(bool mono) = 0;
  // Hands the terminal to another program and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // While suspended: clears the terminal and writes text at its top.
  virtual void write_released(std::string_view text) = 0;
  // Puts the terminal back as it was; called once at the end.
  virtual void shutdown() = 0;
  // Whether Esc at the notice of a terminal too small quits (key::QUIT).
  virtual void offer_quit_when_too_small(bool /*offered*/) {}
};

// Installs the back end; the screen is cleared to 0x07.
void console_start(std::unique_ptr<Backend> backend);
// Shuts the back end down (the terminal is restored); safe to call twice.
void console_stop();
bool console_started();
Backend* console_backend();

// Key input through the console. Each shows the screen first.
Key read_key();
bool key_waiting();
// Takes a waiting Esc: true when the next key is Esc. Any other waiting key
// stays the next key read.
bool esc_waiting();
bool wait_for_key(int timeout_ms);
void flush_screen();
void ring_bell();
// Monochrome (monitor type 7) or colour; NO_COLOR set and not empty in the
// environment draws in monochrome either way.
void set_monochrome(bool mono);
// The attribute of a highlight over text drawn in normal: hilite, but on a
// monochrome screen, where the two can look alike (bold white both), reverse
// video; over text that is itself reversed, plain text.
std::uint8_t highlight_attr(std::uint8_t normal, std::uint8_t hilite);
// While one lives, a terminal too small for the screen offers Esc to quit,
// and a key read answers key::QUIT for that Esc. For the screens on which
// nothing unsaved can be lost (the main menu); elsewhere the notice only asks
// for a larger terminal.
class QuitWhenTooSmall {
 public:
  explicit QuitWhenTooSmall(bool offered = true);
  ~QuitWhenTooSmall();
  QuitWhenTooSmall(const QuitWhenTooSmall&) = delete;
  QuitWhenTooSmall& operator=(const QuitWhenTooSmall&) = delete;

 private:
  bool before_;
};

// Runs fn with the terminal handed over to it, then redraws the whole screen.
int with_terminal_released(const std::function<int()>& fn);
// Inside with_terminal_released, before the program runs: clears the terminal
// and writes text at its top, as a line of the terminal's own. Nothing
// happens while the program has the screen or with no terminal at all.
void write_released(std::string_view text);

}  // namespace koram
