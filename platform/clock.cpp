/*
 * Reads time and sleeps through the system, or through one shared millisecond counter while a test
 * clock is installed.
 */
#include "platform/clock.h"

#include <chrono>
#include <clocale>
#include <thread>

namespace koram {
namespace {
bool g_test_clock = false;
long long g_test_ms = 0;
}  // namespace

std::time_t now_seconds() {
  if (g_test_clock) return static_cast<std::time_t>(g_test_ms / 1000);
  return std::time(nullptr);
}

long long now_ms() {
  if (g_test_clock) return g_test_ms;
  using namespace std::chrono;
  // Steady time is unaffected by changes to the system's date, so only differences between two
  // results mean anything.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::tm local_now() {
  std::time_t t = now_seconds();
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string format_time(const char* fmt, const std::tm& t) {
  // The program never calls setlocale, so strftime stays in the C locale.
  char buf[128];
  // Text that does not fit the buffer with its terminator gives n = 0, hence an empty string.
  std::size_t n = std::strftime(buf, sizeof buf, fmt, &t);
  return std::string(buf, n);
}

void sleep_ms(int ms) {
  if (g_test_clock) {
    // Returns without waiting: from 10000, a sleep of 1500 makes now_seconds give 11.
    g_test_ms += ms;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void test_clock_install(std::time_t start) {
  g_test_clock = true;
  g_test_ms = static_cast<long long>(start) * 1000;
}
void test_clock_remove() { g_test_clock = false; }
bool test_clock_installed() { return g_test_clock; }
void test_clock_advance_ms(long long ms) { g_test_ms += ms; }

}  // namespace koram
