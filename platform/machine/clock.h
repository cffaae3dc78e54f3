// Local time from the system clock, or from another source of time that is
// set in its place (the tests set one that moves only when told to).
#pragma once

#include <ctime>
#include <string>

namespace koram {

std::time_t now_seconds();
// Milliseconds from an arbitrary start.
long long now_ms();
// The same, read at a small fraction of the cost but only to a few
// milliseconds: for a check made once per entry of a list of millions.
long long now_ms_coarse();
std::tm local_now();
// strftime in the C locale (English names).
std::string format_time(const char* fmt, const std::tm& t);
void sleep_ms(int ms);

// A source of time in place of the system clock.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual std::time_t seconds() = 0;
  virtual long long milliseconds() = 0;
  virtual void sleep(int ms) = 0;
};
// Sets the source that the calls above read; nullptr puts the system clock
// back.
void set_clock_source(ClockSource* source);

}  // namespace koram
