#include "platform/big_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace koram {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t round_up(std::size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

struct Region {
  char* start;
  std::size_t size;
};
// Regions given back while a BigMemoryReuse lives, and how many live.
std::vector<Region> kept;
int reusers = 0;

// The smallest kept region of at least size bytes, cut to size (the rest
// stays kept); nullptr when none is big enough.
void* take_kept(std::size_t size) {
  Region* best = nullptr;
  for (Region& r : kept)
    if (r.size >= size && (best == nullptr || r.size < best->size)) best = &r;
  if (best == nullptr) return nullptr;
  char* p = best->start;
  if (best->size == size) {
    *best = kept.back();
    kept.pop_back();
  } else {
    best->start += size;
    best->size -= size;
  }
  return p;
}

}  // namespace

BigMemoryReuse::BigMemoryReuse() { ++reusers; }

BigMemoryReuse::~BigMemoryReuse() {
  if (--reusers > 0) return;
  for (const Region& r : kept) munmap(r.start, r.size);
  kept.clear();
}

void* big_allocate(std::size_t bytes) {
  if (bytes < BIG_MEMORY_MIN) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * HUGE_PAGE) throw std::bad_alloc();
  const std::size_t size = round_up(bytes);
  if (void* p = take_kept(size)) return p;
  // A mapping one huge page longer than needed, trimmed so the memory starts
  // on a huge page boundary; then the system is asked for huge pages there.
  void* mapped = mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  const std::size_t before = aligned - start;
  if (before > 0) munmap(mapped, before);
  const std::size_t after = HUGE_PAGE - before;
  if (after > 0) munmap(reinterpret_cast<char*>(aligned) + size, after);
  void* p = reinterpret_cast<void*>(aligned);
  // Only a hint: where the system has no huge pages, 4 KB ones serve.
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void big_free(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < BIG_MEMORY_MIN) {
    ::operator delete(p);
    return;
  }
  if (reusers > 0) {
    try {
      kept.push_back({static_cast<char*>(p), round_up(bytes)});
      return;
    } catch (const std::bad_alloc&) {
      // No room to note it: it goes back at once.
    }
  }
  munmap(p, round_up(bytes));
}

}  // namespace koram
