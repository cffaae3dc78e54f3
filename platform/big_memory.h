// Memory for big arrays: a file list of millions of entries and the work
// arrays of its sort. Such memory is asked of the system in whole 2 MB pages
// where it has them, so that it is not given, and paid for, 4 KB at a time
// as the program first writes to it. Small requests go to the ordinary heap.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace koram {

// Requests of at least this many bytes are big.
constexpr std::size_t BIG_MEMORY_MIN = std::size_t{2} << 20;

// Throws std::bad_alloc when there is no memory. The memory is not cleared.
void* big_allocate(std::size_t bytes);
// Gives back memory from big_allocate with the same size.
void big_free(void* p, std::size_t bytes) noexcept;

// While one lives, big memory given back is kept and handed out again, in
// whole or in part, to the next big request that fits, so that memory the
// program has already written is not cleared again by the system (a sort's
// work arrays follow one another). At its end what is kept goes back.
class BigMemoryReuse {
 public:
  BigMemoryReuse();
  ~BigMemoryReuse();
  BigMemoryReuse(const BigMemoryReuse&) = delete;
  BigMemoryReuse& operator=(const BigMemoryReuse&) = delete;
};

// An allocator for std::vector and the like that takes its memory from
// big_allocate.
template <class T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(big_allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { big_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BigAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace koram
