// A clock for tests that moves only when told to, or when the headless back
// end waits for a key with a timeout.
#pragma once

#include <ctime>

namespace koram {

// Sets the test clock in place of the system clock, at start seconds.
void test_clock_install(std::time_t start);
// Puts the system clock back.
void test_clock_remove();
bool test_clock_installed();
void test_clock_advance_ms(long long ms);

}  // namespace koram
