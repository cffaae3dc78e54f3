// Figures about the machine the program runs on.
#pragma once

#include <string>

namespace koram {

// The kernel's estimate of memory available to programs (MemAvailable in
// /proc/meminfo), in bytes; 0 when it cannot be read.
long long free_memory_bytes();

// The directory the running program was started from (no trailing slash);
// empty when the system does not say.
std::string program_directory();

}  // namespace koram
