/*
 * Reads the available memory and the program's own path from /proc; a failed read gives 0 or an
 * empty string.
 */
#include "platform/machine/sys_info.h"

#include <unistd.h>

#include <climits>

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
    // The result is 1 only on the line whose label matches and is followed by a number.
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
      bytes = kb * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

std::string program_directory() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the length n.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace koram
