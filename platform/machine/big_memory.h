// Memory for big arrays: a file list of millions of entries and the work
// arrays of its sort. Such memory is asked of the system in whole 2 MB pages
// where it has them, so that it is not given, and paid for, 4 KB at a time
// as the program first writes to it. Small requests go to the ordinary heap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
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

// Makes big memory ready on a thread of its own, ahead of the code that
// fills it: the system's work of finding and clearing fresh pages is then
// done on the other processor while this one goes on, instead of in the
// middle of the writing. Only a help: where no thread can be started or the
// system cannot fill pages in ahead, nothing is done and the writer takes the
// pages as it reaches them. The contents of the memory are never touched.
class MemoryWarmer {
 public:
  MemoryWarmer();
  // Waits for the range being filled in, drops the rest.
  ~MemoryWarmer();
  MemoryWarmer(const MemoryWarmer&) = delete;
  MemoryWarmer& operator=(const MemoryWarmer&) = delete;

  // Asks for the pages of [p, p + bytes) to be made ready; ranges are done in
  // the order asked.
  void warm(const void* p, std::size_t bytes);
  // Returns once nothing asked for is left: memory asked for must not be
  // given back before.
  void wait();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::pair<char*, std::size_t>> queue_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// An area written from its start on, warmed ahead of the writing.
class WarmAhead {
 public:
  WarmAhead() = default;
  // The area [begin, end), written from begin on; warmer may be null.
  WarmAhead(MemoryWarmer* warmer, const void* begin, const void* end)
      : warmer_(warmer),
        warmed_(static_cast<const char*>(begin)),
        end_(static_cast<const char*>(end)) {}
  // The writing has reached p.
  void reached(const void* p) {
    if (warmer_ != nullptr && static_cast<const char*>(p) + LEAD > warmed_)
      step(static_cast<const char*>(p));
  }

 private:
  // Pages are asked for this far ahead of the writing, this much at a time.
  static constexpr std::size_t LEAD = std::size_t{8} << 20;
  static constexpr std::size_t STEP = std::size_t{2} << 20;
  void step(const char* p);

  MemoryWarmer* warmer_ = nullptr;
  const char* warmed_ = nullptr;
  const char* end_ = nullptr;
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

// A work array of big memory whose elements are not set when it is made:
// every element must be written before it is read. For plain values only.
template <class T>
class BigArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  BigArray() = default;
  // Throws std::bad_alloc when there is no memory.
  explicit BigArray(std::size_t n) : data_(BigAllocator<T>().allocate(n)), size_(n) {}
  BigArray(BigArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  BigArray& operator=(BigArray&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  BigArray(const BigArray&) = delete;
  BigArray& operator=(const BigArray&) = delete;
  ~BigArray() { release(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  void swap(BigArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  // Gives the memory back; the array is then empty.
  void release() noexcept {
    if (data_ != nullptr) BigAllocator<T>().deallocate(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace koram
