// The terminal back end: the virtual screen drawn on a real terminal through
// ncursesw, and keys read as raw bytes and turned into BIOS key words.
//
//   std::string err;
//   auto term = TerminalBackend::open(&err);
//   if (!term) { report err; }
//   console_start(std::move(term));
//
// The screen sits at the terminal's top left; a terminal smaller than 80 x 25
// shows a short notice with its size until it is made larger, and keys typed
// at the notice are thrown away, but for an Esc where quitting is offered
// (console.h), which is read as key::QUIT. The terminal is put back by shutdown(), by the
// destructor, and by the fatal signals (see signals.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/key_parse.h"

namespace koram {

// True when standard input and output are terminals and TERM names one that
// the terminal database knows well enough to draw on; false with *why (when
// given) saying what is missing.
bool terminal_available(std::string* why = nullptr);

// What keeps the terminal type term (the value of TERM, nullptr when unset)
// from being drawn on, with the TERM to try instead; empty when it can be.
std::string terminal_type_problem(const char* term);

// Starts the console on the terminal when there is one it can draw on.
// False, with *err (when given) saying why, when there is none: the console
// is then left as it was.
bool console_start_terminal(std::string* err);

// How many colours the screen can be drawn with.
enum class ColourDepth { mono, eight, sixteen };

// How one DOS attribute is shown on the terminal. Colours are curses colour
// numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white, 8..15 their bright forms).
struct CellStyle {
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;
  bool operator==(const CellStyle&) const = default;
};

// Colour: the DOS foreground (bright ones as bright colours, or bold when
// only eight colours exist) on the DOS background; the blink bit is ignored.
// Mono: as a monochrome adapter shows it (0x70 reverse, foreground 1
// underlined, bright foreground bold, black on black invisible).
CellStyle cell_style(std::uint8_t attr, ColourDepth depth);

// The curses colour pair of a style's colours: white on black is pair 0, so
// the eight-colour set fits the 64 pairs of a basic terminal.
int colour_pair(const CellStyle& style, ColourDepth depth);

// What the program shows when the terminal is too small for the screen: the
// first line with the terminal's size after it, then what to do.
inline constexpr const char* TERMINAL_TOO_SMALL = "KORAM needs an 80 x 25 terminal";
inline constexpr const char* RESIZE_OR_QUIT = "Resize to 80 x 25, or press Esc to quit";
inline constexpr const char* RESIZE_TO_GO_ON = "Resize to 80 x 25 to go on";

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on in_fd and out_fd (raw input, no echo, the
  // cursor hidden). Answers nullptr with *err set when it cannot.
  // The descriptors default to standard input and standard output.
  static std::unique_ptr<TerminalBackend> open(std::string* err, int in_fd = 0, int out_fd = 1);

  // Only open() can make one: it must take the terminal over first.
  class Token {
    friend class TerminalBackend;
    Token() = default;
  };
  TerminalBackend(Token, int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const Screen& s) override;
  bool wait_key(int timeout_ms) override;
  Key take_key() override;
  void bell() override;
  void set_monochrome(bool mono) override;
  void suspend() override;
  void resume() override;
  void write_released(std::string_view text) override;
  void shutdown() override;
  void offer_quit_when_too_small(bool offered) override;

  // The colours the terminal offers (mono when it has none).
  ColourDepth depth() const { return depth_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  bool start(std::string* err);
  void read_input(long long now);
  void take_parsed(long long now);
  void terminal_lost();
  void fit_to_terminal();
  void draw(const Screen& s);
  void show_notice();
  void show_cursor(bool visible);

  int in_fd_;
  int out_fd_;
  File in_file_;
  File out_file_;
  void* screen_ = nullptr;  // the ncurses SCREEN
  int resize_fd_ = -1;
  bool active_ = false;
  bool suspended_ = false;
  bool mono_ = false;
  ColourDepth depth_ = ColourDepth::mono;

  KeyParser parser_;
  std::deque<Key> ready_;

  Screen current_;  // the screen as last asked for
  Screen shown_;    // the screen as last drawn on the terminal
  bool shown_valid_ = false;
  bool notice_shown_ = false;
  bool quit_offered_ = false;
  bool notice_offers_quit_ = false;  // what the notice on the terminal says
  int cursor_state_ = -1;            // -1 unknown, 0 hidden, 1 shown
};

}  // namespace koram
