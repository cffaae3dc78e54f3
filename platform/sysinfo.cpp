/*
 * Scans /proc/meminfo line by line for the MemAvailable figure and turns it into bytes.
 */
#include "platform/sysinfo.h"

#include <cstdio>
#include <cstring>

namespace koram {

long long free_memory_bytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "re");
  if (f == nullptr) return 0;
  long long bytes = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long kb = 0;
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
      // 2048 kB gives 2097152; the first match ends the scan.
      bytes = kb * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

}  // namespace koram
