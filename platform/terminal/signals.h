// Puts the terminal back when the program is ended by a signal or crashes.
//
// While the terminal back end owns the terminal, SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and the crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// restore the terminal modes saved at start-up, write the terminal's own
// reset strings (attributes off, cursor shown, alternate screen left) and
// then take their default action, so the shell gets a usable terminal back
// and a crash still leaves its core. The handler only calls tcsetattr(),
// write() and raise(), all safe inside a signal handler.
//
// SIGWINCH is turned into a readable byte on a pipe, which the back end
// polls together with the keyboard.
#pragma once

#include <termios.h>

#include <string_view>

namespace koram {

// Installs the handlers. tty_fd is the terminal whose modes `saved` holds;
// reset is written to it as is (at most 255 bytes are kept).
void install_terminal_restore(int tty_fd, const termios& saved, std::string_view reset);
// Puts back the handlers that were there before.
void remove_terminal_restore();

// While another program has the terminal, Ctrl-C and Ctrl-\ in it must end
// only that program: SIGINT and SIGQUIT are caught and dropped (a caught
// signal, unlike an ignored one, is back to its default in the child).
void hold_interrupts(bool hold);

// The read end of the resize pipe (-1 when not installed): readable after
// a SIGWINCH. Drain it with drain_resize_signal().
int install_resize_signal();
void remove_resize_signal();
// True when at least one SIGWINCH came since the last call.
bool drain_resize_signal();

}  // namespace koram
