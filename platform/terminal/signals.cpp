/*
 * Keeps the terminal usable when a fatal signal ends the process, and passes window size changes
 * on to a poll loop. install_terminal_restore() fills file-level state that restore_and_reraise()
 * reads at signal time, so that state is complete before g_restore_armed is set. The previous
 * actions are kept for remove_terminal_restore(), and hold_interrupts() swaps two of the handlers
 * without touching them. SIGWINCH goes its own way, from note_resize() through a pipe to
 * drain_resize_signal().
 */
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace koram {
namespace {

constexpr std::array<int, 9> kFatalSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                              SIGABRT, SIGBUS,  SIGFPE, SIGILL};

// Everything the handler touches is set up before the handlers are installed.
volatile std::sig_atomic_t g_restore_armed = 0;
int g_tty_fd = -1;
termios g_saved{};
char g_reset[256];
std::size_t g_reset_len = 0;
std::array<struct sigaction, kFatalSignals.size()> g_old_actions{};
std::array<bool, kFatalSignals.size()> g_installed{};

int g_resize_pipe[2] = {-1, -1};
struct sigaction g_old_winch {};

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

extern "C" void restore_and_reraise(int sig) {
  // Disarmed before the work, so a second fatal signal that arrives during the restore skips it
  // and goes on to its default action.
  if (g_restore_armed) {
    g_restore_armed = 0;
    ::tcsetattr(g_tty_fd, TCSANOW, &g_saved);
    write_all(g_tty_fd, g_reset, g_reset_len);
  }
  // SA_RESETHAND has put the default action back; it runs now or, for a
  // fault, when the instruction is tried again on return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

extern "C" void drop_signal(int) {}

extern "C" void note_resize(int) {
  // write() may change errno, which the interrupted code may be about to test.
  const int saved_errno = errno;
  const char byte = 'R';
  if (g_resize_pipe[1] >= 0) {
    // When the pipe is full the byte is dropped; the unread ones already make it readable.
    [[maybe_unused]] ssize_t w = ::write(g_resize_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

const struct sigaction& restore_action() {
  static const struct sigaction act = [] {
    struct sigaction a {};
    a.sa_handler = restore_and_reraise;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESETHAND;
    return a;
  }();
  return act;
}

}  // namespace

void install_terminal_restore(int tty_fd, const termios& saved, std::string_view reset) {
  // A second call would otherwise record restore_and_reraise as the old action. Removing first
  // also disarms the handler while the buffers below change.
  remove_terminal_restore();
  g_tty_fd = tty_fd;
  g_saved = saved;
  g_reset_len = std::min(reset.size(), sizeof g_reset);
  std::memcpy(g_reset, reset.data(), g_reset_len);
  g_restore_armed = 1;

  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction old {};
    ::sigaction(kFatalSignals[i], nullptr, &old);
    // A signal the caller ignores (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    if (::sigaction(kFatalSignals[i], &restore_action(), &g_old_actions[i]) == 0)
      g_installed[i] = true;
  }
}

void hold_interrupts(bool hold) {
  struct sigaction drop {};
  drop.sa_handler = drop_signal;
  sigemptyset(&drop.sa_mask);
  drop.sa_flags = SA_RESTART;
  // Touches only signals whose handler was installed here, so an ignored SIGINT stays ignored.
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    const int sig = kFatalSignals[i];
    if (!g_installed[i] || (sig != SIGINT && sig != SIGQUIT)) continue;
    ::sigaction(sig, hold ? &drop : &restore_action(), nullptr);
  }
}

void remove_terminal_restore() {
  g_restore_armed = 0;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (!g_installed[i]) continue;
    ::sigaction(kFatalSignals[i], &g_old_actions[i], nullptr);
    g_installed[i] = false;
  }
}

int install_resize_signal() {
  // Installing twice would save note_resize as the old action.
  if (g_resize_pipe[0] >= 0) return g_resize_pipe[0];
  if (::pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_resize_pipe[0] = g_resize_pipe[1] = -1;
    return -1;
  }
  struct sigaction act {};
  act.sa_handler = note_resize;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &act, &g_old_winch);
  return g_resize_pipe[0];
}

void remove_resize_signal() {
  if (g_resize_pipe[0] < 0) return;
  ::sigaction(SIGWINCH, &g_old_winch, nullptr);
  ::close(g_resize_pipe[0]);
  ::close(g_resize_pipe[1]);
  g_resize_pipe[0] = g_resize_pipe[1] = -1;
}

bool drain_resize_signal() {
  if (g_resize_pipe[0] < 0) return false;
  bool any = false;
  // The pipe does not block, so the loop ends once it is empty; several resizes give one true.
  char buf[64];
  while (::read(g_resize_pipe[0], buf, sizeof buf) > 0) any = true;
  return any;
}

}  // namespace koram
