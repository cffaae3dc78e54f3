// Local time from the system clock. Tests may install a clock of their own
// that only moves when told to (or when the headless back end waits for a key).
#pragma once

#include <ctime>
#include <string>

namespace koram {

std::time_t now_seconds();
// Milliseconds from an arbitrary start; the test clock's own when installed.
long long now_ms();
std::tm local_now();
// strftime in the C locale (English names).
std::string format_time(const char* fmt, const std::tm& t);
void sleep_ms(int ms);

void test_clock_install(std::time_t start);
void test_clock_remove();
bool test_clock_installed();
void test_clock_advance_ms(long long ms);

}  // namespace koram
