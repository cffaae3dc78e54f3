#include "platform/terminal/terminal.h"

#include <unistd.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/files/descriptor.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/signals.h"

// Last, because term.h names every terminfo capability as a macro; two of
// them are words this file uses for its own things.
#include <curses.h>
#include <term.h>
#undef bell
#undef cursor_visible

namespace koram {
namespace {

// DOS colour numbers (bit 0 blue, bit 2 red) to curses ones (bit 0 red, bit 2 blue).
constexpr std::array<int, 8> kDosToCurses = {0, 4, 2, 6, 1, 5, 3, 7};

// Milliseconds on the monotonic clock; the key parser's Esc delay is real time
// even when the tests run a clock of their own.
long long clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string without its padding marks ("$<5>"), empty when absent.
std::string terminfo_string(const char* cap) {
  const char* s = tigetstr(const_cast<char*>(cap));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// A program run with job control (an interactive shell) makes its own process
// group the terminal's foreground and gives the terminal back when it ends;
// one ended by a signal cannot, and this program, left in the background,
// would be ended by its next read of a key. So the terminal is taken back.
// SIGTTOU, which a process in the background gets for that call, is held off.
void take_foreground(int fd) {
  const pid_t own = ::getpgrp();
  const pid_t foreground = ::tcgetpgrp(fd);
  if (foreground < 0 || foreground == own) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(fd, own);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The screen's glyphs need UTF-8 output: the user's character set when it is
// UTF-8, else a UTF-8 locale of the system. Only LC_CTYPE changes, so times
// and numbers keep the C locale's form.
void choose_ctype_locale() {
  if (std::setlocale(LC_CTYPE, "") && utf8_locale()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) && utf8_locale()) return;
  }
}

}  // namespace

std::string terminal_type_problem(const char* term) {
  constexpr const char* TRY = "; try TERM=xterm-256color";
  if (term == nullptr || *term == '\0') return std::string("TERM is not set") + TRY;
  const std::string named = std::string("the terminal type \"") + term + "\"";
  // Looks the terminal up without taking it over.
  TERMINAL* before = cur_term;
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    set_curterm(before);
    return named + " is not known" + TRY;
  }
  // A terminal that cannot place the cursor cannot show a full screen.
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool usable =
      std::strcmp(term, "dumb") != 0 && cup != nullptr && cup != reinterpret_cast<char*>(-1);
  TERMINAL* probe = set_curterm(before);
  del_curterm(probe);
  if (!usable) return named + " cannot place the cursor" + TRY;
  return {};
}

bool terminal_available(std::string* why) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    if (why) *why = "standard input or output is not a terminal";
    return false;
  }
  const std::string problem = terminal_type_problem(std::getenv("TERM"));
  if (problem.empty()) return true;
  if (why) *why = problem;
  return false;
}

CellStyle cell_style(std::uint8_t attr, ColourDepth depth) {
  CellStyle st;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  if (depth == ColourDepth::mono) {
    // A monochrome adapter knows only these looks.
    if ((attr & 0x77) == 0x00) {
      st.invisible = true;
    } else if ((attr & 0x77) == 0x70) {
      st.reverse = true;
    } else {
      st.underline = (fg & 0x07) == 1;
      st.bold = (fg & 0x08) != 0;
    }
    return st;
  }
  st.bg = kDosToCurses[static_cast<std::size_t>(bg)];
  st.fg = kDosToCurses[static_cast<std::size_t>(fg & 0x07)];
  if (fg & 0x08) {
    if (depth == ColourDepth::sixteen) {
      st.fg += 8;
    } else {
      st.bold = true;
    }
  }
  return st;
}

int colour_pair(const CellStyle& style, ColourDepth depth) {
  if (depth == ColourDepth::mono) return 0;
  const int colours = depth == ColourDepth::sixteen ? 16 : 8;
  // Swapping index 7 (white on black) with index 0 makes white on black the
  // fixed pair 0 and keeps every pair number below 8 * colours.
  return (style.bg * colours + style.fg) ^ 7;
}

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string* err, int in_fd, int out_fd) {
  auto t = std::make_unique<TerminalBackend>(Token{}, in_fd, out_fd);
  if (!t->start(err)) return nullptr;
  return t;
}

TerminalBackend::~TerminalBackend() { shutdown(); }

bool TerminalBackend::start(std::string* err) {
  if (!::isatty(in_fd_) || !::isatty(out_fd_)) {
    *err = "standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    *err = "TERM is not set";
    return false;
  }
  choose_ctype_locale();

  termios saved{};
  if (::tcgetattr(out_fd_, &saved) != 0) {
    *err = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  // Own handlers first, so that ncurses leaves these signals to us.
  install_terminal_restore(out_fd_, saved, "\033[0m\033[?25h");
  resize_fd_ = install_resize_signal();

  // Copies that programs run from here do not inherit: they get the
  // terminal on 0, 1 and 2 only.
  const int in_copy = ::fcntl(in_fd_, F_DUPFD_CLOEXEC, 0);
  const int out_copy = ::fcntl(out_fd_, F_DUPFD_CLOEXEC, 0);
  in_file_.reset(in_copy >= 0 ? ::fdopen(in_copy, "r") : nullptr);
  out_file_.reset(out_copy >= 0 ? ::fdopen(out_copy, "w") : nullptr);
  if (!in_file_ || !out_file_) {
    if (!in_file_ && in_copy >= 0) ::close(in_copy);
    if (!out_file_ && out_copy >= 0) ::close(out_copy);
    *err = std::string("cannot open the terminal: ") + std::strerror(errno);
    remove_resize_signal();
    remove_terminal_restore();
    return false;
  }
  SCREEN* scr = newterm(nullptr, out_file_.get(), in_file_.get());
  if (scr == nullptr) {
    *err = terminal_type_problem(term);
    in_file_.reset();
    out_file_.reset();
    remove_resize_signal();
    remove_terminal_restore();
    return false;
  }
  screen_ = scr;
  set_term(scr);
  active_ = true;

  // A signal now also leaves the alternate screen and resets the attributes
  // in the terminal's own words.
  install_terminal_restore(out_fd_, saved,
                           terminfo_string("sgr0") + terminfo_string("cnorm") +
                               terminfo_string("rmcup") + "\033[0m\033[?25h");

  raw();
  noecho();
  nonl();
  // Keys are read as raw bytes by the key parser, never by curses.
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  if (has_colors() && start_color() == OK) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      depth_ = ColourDepth::sixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      depth_ = ColourDepth::eight;
    }
  }
  if (depth_ != ColourDepth::mono) {
    const int colours = depth_ == ColourDepth::sixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < colours; ++fg) {
        CellStyle st;
        st.fg = fg;
        st.bg = bg;
        const int pair = colour_pair(st, depth_);
        if (pair != 0)
          init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }
  show_cursor(false);
  fit_to_terminal();
  return true;
}

void TerminalBackend::shutdown() {
  if (!active_) return;
  active_ = false;
  if (!suspended_) {
    show_cursor(true);
    endwin();
  }
  suspended_ = false;
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  in_file_.reset();
  out_file_.reset();
  remove_resize_signal();
  resize_fd_ = -1;
  remove_terminal_restore();
}

void TerminalBackend::fit_to_terminal() {
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  shown_valid_ = false;
  clearok(curscr, TRUE);
}

void TerminalBackend::show_cursor(bool visible) {
  const int want = visible ? 1 : 0;
  if (cursor_state_ == want) return;
  curs_set(want);
  cursor_state_ = want;
}

void TerminalBackend::show_notice() {
  erase();
  attrset(A_NORMAL);
  // Each line is broken at blanks to the terminal's width, however narrow.
  const std::string notice[] = {std::string(TERMINAL_TOO_SMALL) + "; this one is " +
                                    std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
                                quit_offered_ ? RESIZE_OR_QUIT : RESIZE_TO_GO_ON};
  const std::size_t width = static_cast<std::size_t>(std::max(COLS, 1));
  int row = 0;
  for (const std::string& line : notice) {
    std::string_view rest(line);
    while (!rest.empty() && row < LINES) {
      std::size_t take = std::min(rest.size(), width);
      if (take < rest.size()) {
        const std::size_t blank = rest.substr(0, take + 1).rfind(' ');
        if (blank != std::string_view::npos && blank > 0) take = blank;
      }
      mvaddnstr(row++, 0, rest.data(), static_cast<int>(take));
      rest.remove_prefix(take);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
  show_cursor(false);
  refresh();
  notice_shown_ = true;
  notice_offers_quit_ = quit_offered_;
  shown_valid_ = false;
}

void TerminalBackend::offer_quit_when_too_small(bool offered) { quit_offered_ = offered; }

void TerminalBackend::draw(const Screen& s) {
  const ColourDepth depth = mono_ ? ColourDepth::mono : depth_;
  const bool full = !shown_valid_;
  if (full) erase();
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLS; ++c) {
      const Cell& cell = s.at(r, c);
      if (!full && cell == shown_.at(r, c)) continue;
      // Monochrome drawing on a colour terminal still pins white on black.
      const CellStyle st = cell_style(cell.attr, depth);
      attr_t a = A_NORMAL;
      if (st.bold) a |= A_BOLD;
      if (st.underline) a |= A_UNDERLINE;
      if (st.reverse) a |= A_REVERSE;
      const wchar_t glyph[2] = {
          st.invisible ? L' ' : static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
      cchar_t cc;
      setcchar(&cc, glyph, a, static_cast<short>(colour_pair(st, depth)), nullptr);
      // The bottom right cell cannot move the cursor on; curses still draws it.
      mvadd_wch(r, c, &cc);
    }
  }
  if (s.cursor_visible && s.cursor_row >= 0 && s.cursor_row < SCREEN_ROWS && s.cursor_col >= 0 &&
      s.cursor_col < SCREEN_COLS) {
    move(s.cursor_row, s.cursor_col);
    show_cursor(true);
  } else {
    show_cursor(false);
  }
  refresh();
  shown_ = s;
  shown_valid_ = true;
  notice_shown_ = false;
}

void TerminalBackend::present(const Screen& s) {
  current_ = s;
  if (!active_ || suspended_) return;
  if (LINES < SCREEN_ROWS || COLS < SCREEN_COLS) {
    if (!notice_shown_ || notice_offers_quit_ != quit_offered_) show_notice();
    return;
  }
  // Nothing changed: skip even the cursor and refresh work.
  if (shown_valid_ && s.cells == shown_.cells && s.cursor_visible == shown_.cursor_visible &&
      s.cursor_row == shown_.cursor_row && s.cursor_col == shown_.cursor_col)
    return;
  draw(s);
}

void TerminalBackend::set_monochrome(bool mono) {
  if (mono == mono_) return;
  mono_ = mono;
  shown_valid_ = false;
}

void TerminalBackend::bell() {
  if (active_ && !suspended_) beep();
}

void TerminalBackend::terminal_lost() {
  // Input has ended for good (the terminal was closed): end as a hangup does.
  shutdown();
  std::raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void TerminalBackend::read_input(long long now) {
  char buf[256];
  const ssize_t n = ::read(in_fd_, buf, sizeof buf);
  if (n > 0) {
    parser_.feed(std::string_view(buf, static_cast<std::size_t>(n)), now);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    terminal_lost();
  }
}

void TerminalBackend::take_parsed(long long now) {
  for (Key k : parser_.poll(now)) {
    // Keys typed while the notice hides the screen would act on what the
    // sysop cannot see: they are thrown away, but for the Esc that the
    // notice offers for quitting.
    if (!notice_shown_) {
      ready_.push_back(k);
    } else if (k == key::ESC && notice_offers_quit_) {
      ready_.push_back(key::QUIT);
    }
  }
}

bool TerminalBackend::wait_key(int timeout_ms) {
  if (!ready_.empty()) return true;
  if (!active_ || suspended_) return false;
  const long long start = clock_ms();
  bool polled = false;
  for (;;) {
    const long long now = clock_ms();
    take_parsed(now);
    if (!ready_.empty()) return true;
    // Bytes already read are settled before the answer, even past the
    // timeout: a lone Esc typed during a long run and read only now is a key
    // waiting, not the start of a sequence still to come.
    const int settle = parser_.timeout_ms(now);
    long long wait = -1;
    if (timeout_ms >= 0) {
      wait = std::max(0LL, start + timeout_ms - now);
      if (wait == 0 && polled && settle < 0) return false;
    }
    if (settle >= 0 && (wait <= 0 || settle < wait)) wait = settle;

    std::array<pollfd, 2> fds{};
    fds[0] = {in_fd_, POLLIN, 0};
    fds[1] = {resize_fd_, POLLIN, 0};
    const nfds_t count = resize_fd_ >= 0 ? 2 : 1;
    const int n = ::poll(fds.data(), count, static_cast<int>(wait));
    polled = true;
    if (n < 0) {
      if (errno == EINTR) continue;
      terminal_lost();
    }
    // Input first: what was typed before a resize was typed at the notice.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input(clock_ms());
    if (count == 2 && (fds[1].revents & POLLIN) && drain_resize_signal()) {
      fit_to_terminal();
      // What was half typed at the notice is not carried over to the screen.
      if (notice_shown_) parser_ = KeyParser{};
      notice_shown_ = false;
      present(current_);
    }
  }
}

Key TerminalBackend::take_key() {
  while (!wait_key(-1)) {
    // Only a suspended or shut down back end answers false to an endless
    // wait; it has no keys to give.
    if (!active_ || suspended_) return key::ESC;
  }
  const Key k = ready_.front();
  ready_.pop_front();
  return k;
}

void TerminalBackend::suspend() {
  if (!active_ || suspended_) return;
  show_cursor(true);
  endwin();
  suspended_ = true;
  hold_interrupts(true);
}

void TerminalBackend::resume() {
  if (!active_ || !suspended_) return;
  take_foreground(in_fd_);
  hold_interrupts(false);
  suspended_ = false;
  // Whatever the other program left half-typed is not ours.
  parser_ = KeyParser{};
  cursor_state_ = -1;
  reset_prog_mode();
  fit_to_terminal();
  notice_shown_ = false;
  refresh();
  show_cursor(false);
}

void TerminalBackend::write_released(std::string_view text) {
  if (!active_ || !suspended_) return;
  std::string out = terminfo_string("clear");
  out += text;
  // A terminal that takes nothing more leaves the line unwritten; the
  // program runs all the same.
  int err = 0;
  write_all(out_fd_, out.data(), out.size(), err);
}

bool console_start_terminal(std::string* err) {
  std::string why;
  std::unique_ptr<TerminalBackend> backend;
  if (terminal_available(&why)) backend = TerminalBackend::open(&why);
  if (!backend) {
    if (err) *err = why;
    return false;
  }
  console_start(std::move(backend));
  return true;
}

}  // namespace koram

// ncurses keeps a few tables for the life of the process on purpose; the
// leak checker of the sanitizer builds is told so. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libtinfo.so\nleak:libncursesw.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
