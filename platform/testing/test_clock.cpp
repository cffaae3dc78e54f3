/*
 * Keeps one millisecond counter and offers it as the clock source, so time moves only by sleep,
 * advance or a new install.
 */
#include "platform/testing/test_clock.h"

#include "platform/machine/clock.h"

namespace koram {

namespace {

class TestClock : public ClockSource {
 public:
  std::time_t seconds() override { return static_cast<std::time_t>(ms_ / 1000); }
  long long milliseconds() override { return ms_; }
  // Returns at once; the wait is merely added to the time.
  void sleep(int ms) override { ms_ += ms; }
  void advance(long long ms) { ms_ += ms; }
  void set(long long ms) { ms_ = ms; }

 private:
  long long ms_ = 0;
};

TestClock g_clock;
bool g_installed = false;

}  // namespace

void test_clock_install(std::time_t start) {
  // Start 1000 becomes 1000000 ms; installing again restarts the time.
  g_clock.set(static_cast<long long>(start) * 1000);
  set_clock_source(&g_clock);
  g_installed = true;
}

void test_clock_remove() {
  set_clock_source(nullptr);
  g_installed = false;
}

bool test_clock_installed() { return g_installed; }

void test_clock_advance_ms(long long ms) { g_clock.advance(ms); }

}  // namespace koram
