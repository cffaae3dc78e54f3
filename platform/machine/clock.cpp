/*
 * Answers calls for the time from the source that is set, or from the system's clocks when there
 * is none. Reading and sleeping go through the same pointer, so a source that moves by hand
 * governs both.
 */
#include "platform/machine/clock.h"

#include <time.h>

#include <chrono>
#include <clocale>
#include <thread>

namespace koram {
namespace {
// Not owned, and read without a lock: set it while no other thread asks for the time.
ClockSource* g_source = nullptr;
}  // namespace

std::time_t now_seconds() {
  if (g_source) return g_source->seconds();
  return std::time(nullptr);
}

long long now_ms() {
  if (g_source) return g_source->milliseconds();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long now_ms_coarse() {
  if (g_source) return g_source->milliseconds();
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) return now_ms();
  // 12 s and 345,678,901 ns give 12,345 ms.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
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
  // strftime returns 0 when the text and its terminator do not fit, which gives an empty string.
  std::size_t n = std::strftime(buf, sizeof buf, fmt, &t);
  return std::string(buf, n);
}

void sleep_ms(int ms) {
  if (g_source) {
    g_source->sleep(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void set_clock_source(ClockSource* source) { g_source = source; }

}  // namespace koram
