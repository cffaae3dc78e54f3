// Figures about the machine the program runs on.
#pragma once

namespace koram {

// The kernel's estimate of memory available to programs (MemAvailable in
// /proc/meminfo), in bytes; 0 when it cannot be read.
long long free_memory_bytes();

}  // namespace koram
