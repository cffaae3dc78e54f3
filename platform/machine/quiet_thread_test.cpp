/*
 * Compares the signal mask inside a quiet thread with the starter's own before and after.
 */
#include "platform/machine/quiet_thread.h"

#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

namespace koram {
namespace {

bool blocked(int sig) {
  sigset_t now;
  // With no new set given, this only reads the calling thread's mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

TEST(QuietThread, TheHelperTakesNoSignalAndTheStarterKeepsItsMask) {
  ASSERT_FALSE(blocked(SIGINT));
  bool int_blocked = false, term_blocked = false, winch_blocked = false;
  std::thread t = start_quiet_thread([&] {
    int_blocked = blocked(SIGINT);
    term_blocked = blocked(SIGTERM);
    winch_blocked = blocked(SIGWINCH);
  });
  // The flags may be read only after the join, which ends the thread's writes.
  t.join();
  EXPECT_TRUE(int_blocked);
  EXPECT_TRUE(term_blocked);
  EXPECT_TRUE(winch_blocked);
  EXPECT_FALSE(blocked(SIGINT));
  EXPECT_FALSE(blocked(SIGWINCH));
}

}  // namespace
}  // namespace koram
