#include "platform/machine/big_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/machine/quiet_thread.h"

namespace koram {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t round_up(std::size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

struct Region {
  char* start;
  std::size_t size;
};
// Regions given back while a BigMemoryReuse lives, and how many live. The
// helpers that share a sort's work take and give back big memory too, so
// both are only touched under the lock.
std::mutex kept_lock;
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

BigMemoryReuse::BigMemoryReuse() {
  std::lock_guard lock(kept_lock);
  ++reusers;
}

BigMemoryReuse::~BigMemoryReuse() {
  std::lock_guard lock(kept_lock);
  if (--reusers > 0) return;
  for (const Region& r : kept) munmap(r.start, r.size);
  kept.clear();
}

void* big_allocate(std::size_t bytes) {
  if (bytes < BIG_MEMORY_MIN) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * HUGE_PAGE) throw std::bad_alloc();
  const std::size_t size = round_up(bytes);
  {
    std::lock_guard lock(kept_lock);
    if (void* p = take_kept(size)) return p;
  }
  // A mapping one huge page longer than needed, trimmed so the memory starts
  // on a huge page boundary; then the system is asked for huge pages there.
  void* mapped =
      mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
  std::unique_lock lock(kept_lock);
  if (reusers > 0) {
    // Joined to the kept regions right before and after it, so that arrays
    // given back in parts can be handed out again as one bigger array.
    Region freed{static_cast<char*>(p), round_up(bytes)};
    for (std::size_t i = 0; i < kept.size();) {
      Region& r = kept[i];
      if (r.start + r.size == freed.start || freed.start + freed.size == r.start) {
        freed = {std::min(r.start, freed.start), r.size + freed.size};
        r = kept.back();
        kept.pop_back();
      } else {
        ++i;
      }
    }
    try {
      kept.push_back(freed);
      return;
    } catch (const std::bad_alloc&) {
      // No room to note it: it goes back at once.
      p = freed.start;
      bytes = freed.size;
    }
  }
  lock.unlock();
  munmap(p, round_up(bytes));
}

MemoryWarmer::MemoryWarmer() {
  try {
    thread_ = start_quiet_thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: warm() does nothing.
  }
}

MemoryWarmer::~MemoryWarmer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void MemoryWarmer::warm(const void* p, std::size_t bytes) {
  if (!thread_.joinable() || bytes == 0) return;
  {
    std::lock_guard lock(mutex_);
    try {
      queue_.emplace_back(static_cast<char*>(const_cast<void*>(p)), bytes);
    } catch (const std::bad_alloc&) {
      return;  // only a help
    }
  }
  wake_.notify_one();
}

void MemoryWarmer::wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void MemoryWarmer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    auto [p, bytes] = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    // Whole pages only: a page is filled in whole, and MADV_POPULATE_WRITE
    // wants a page-aligned start. It faults the pages in as a write would,
    // leaving what they hold as it is.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(p) + bytes;
    bool failed = madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) != 0;
    lock.lock();
    busy_ = false;
    // A system that cannot fill pages in ahead is asked no more.
    if (failed && errno == EINVAL) queue_.clear();
    if (queue_.empty()) idle_.notify_all();
  }
}

void WarmAhead::step(const char* p) {
  while (warmed_ < end_ && p + LEAD > warmed_) {
    const std::size_t bytes = std::min(STEP, static_cast<std::size_t>(end_ - warmed_));
    warmer_->warm(warmed_, bytes);
    warmed_ += bytes;
  }
}

}  // namespace koram
