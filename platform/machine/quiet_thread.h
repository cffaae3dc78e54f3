// Threads of the platform's own that help with work in the background. They
// never take a signal: a signal sent to the program (Ctrl-C, a kill, a window
// size change) is always handled by the thread that runs the screens and
// the files, whose handlers put the terminal back.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace koram {

// Starts f on a new thread with every signal blocked in it. The new thread
// takes the mask of the one that starts it, so the mask is set around the
// start and put back at once. Throws std::system_error as std::thread does.
template <class F>
std::thread start_quiet_thread(F&& f) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  struct PutBack {
    sigset_t& mask;
    ~PutBack() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } put_back{before};
  return std::thread(std::forward<F>(f));
}

}  // namespace koram
