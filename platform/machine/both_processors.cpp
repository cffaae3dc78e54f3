#include "platform/machine/both_processors.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/machine/quiet_thread.h"

namespace koram {

void PieceBytes::grow(std::size_t n) {
  // At least doubled, so that a piece made by small appends is copied
  // only a few times.
  const std::size_t wanted = std::max(size_ + n, 2 * capacity_);
  auto bigger = std::make_unique_for_overwrite<char[]>(wanted);
  if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
  bytes_ = std::move(bigger);
  capacity_ = wanted;
}

namespace {

// Pieces made ahead of the one being taken, at most.
constexpr std::size_t SLOTS = 8;

struct Pieces {
  std::size_t count = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next_make = 0;  // the next piece nobody has started on
  std::size_t next_take = 0;  // the next piece to hand on
  std::array<bool, SLOTS> ready{};
  // Each slot on a cache line of its own: the two threads fill in the
  // lengths of neighbouring slots all the time.
  struct alignas(64) Slot {
    PieceBytes bytes;
  };
  std::array<Slot, SLOTS> slot;
  bool stop = false;
  std::exception_ptr failure;

  // A piece may be started when there is one left and its slot is free:
  // the piece SLOTS before it has been handed on.
  bool may_make() const { return next_make < count && next_make < next_take + SLOTS; }
};

void help(Pieces& p, const std::function<void(std::size_t, PieceBytes&)>& make) {
  std::unique_lock lock(p.mutex);
  for (;;) {
    p.changed.wait(lock, [&p] { return p.stop || p.may_make(); });
    if (p.stop) return;
    const std::size_t i = p.next_make++;
    PieceBytes& out = p.slot[i % SLOTS].bytes;
    lock.unlock();
    try {
      out.clear();
      make(i, out);
    } catch (...) {
      lock.lock();
      p.failure = std::current_exception();
      p.stop = true;
      p.changed.notify_all();
      return;
    }
    lock.lock();
    p.ready[i % SLOTS] = true;
    p.changed.notify_all();
  }
}

}  // namespace

bool make_pieces_in_order(std::size_t count,
                          const std::function<void(std::size_t, PieceBytes&)>& make,
                          const std::function<bool(std::size_t, std::string_view)>& take,
                          bool with_helper) {
  Pieces p;
  p.count = count;
  std::thread helper;
  if (with_helper && count > 1) {
    try {
      helper = start_quiet_thread([&p, &make] { help(p, make); });
    } catch (const std::system_error&) {
      // No helper: this thread makes every piece.
    }
  }
  // However this ends, the helper is stopped and waited for before the
  // pieces it works on go.
  struct StopHelper {
    Pieces& p;
    std::thread& helper;
    ~StopHelper() {
      {
        std::lock_guard lock(p.mutex);
        p.stop = true;
      }
      p.changed.notify_all();
      if (helper.joinable()) helper.join();
    }
  } stop_helper{p, helper};

  std::unique_lock lock(p.mutex);
  while (p.next_take < count && !p.failure) {
    const std::size_t i = p.next_take;
    if (p.ready[i % SLOTS]) {
      lock.unlock();
      const bool taken = take(i, p.slot[i % SLOTS].bytes.view());
      lock.lock();
      p.ready[i % SLOTS] = false;
      ++p.next_take;
      p.changed.notify_all();
      if (!taken) return false;
    } else if (p.may_make()) {
      const std::size_t j = p.next_make++;
      PieceBytes& out = p.slot[j % SLOTS].bytes;
      lock.unlock();
      out.clear();
      make(j, out);
      lock.lock();
      p.ready[j % SLOTS] = true;
    } else {
      // The helper is making the piece due next.
      p.changed.wait(lock);
    }
  }
  if (p.failure) std::rethrow_exception(p.failure);
  return true;
}

void run_in_two_parts(const std::function<void(int part)>& work, bool with_helper) {
  std::exception_ptr helper_failure;
  std::thread helper;
  if (with_helper) {
    try {
      helper = start_quiet_thread([&work, &helper_failure] {
        try {
          work(1);
        } catch (...) {
          helper_failure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No helper: both parts run here.
    }
  }
  std::exception_ptr own_failure;
  try {
    work(0);
    if (!helper.joinable()) work(1);
  } catch (...) {
    own_failure = std::current_exception();
  }
  if (helper.joinable()) helper.join();
  if (own_failure) std::rethrow_exception(own_failure);
  if (helper_failure) std::rethrow_exception(helper_failure);
}

}  // namespace koram
