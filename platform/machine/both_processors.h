// Work shared by both processors: the big list's sort and its writing wait
// mostly on memory, and two threads wait on twice as much of it at once.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace koram {

// The bytes of a piece being made, written in place: room is asked for
// ahead and nothing in it is cleared first.
class PieceBytes {
 public:
  // Room for at least n more bytes after those kept; then keep() says where
  // the written bytes end.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return bytes_.get() + size_;
  }
  void keep(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
  void append(std::string_view text) {
    char* at = room(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  void clear() { size_ = 0; }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  void grow(std::size_t n);
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Makes pieces 0 .. count-1 with make(i, out), out empty when it is called,
// and hands each to take(i, piece) in the order of i, always on this thread.
// The pieces are made on this thread and, when with_helper is set and a
// thread can be started, on a helper thread too, a few pieces ahead of the
// one being taken; make must therefore be safe to run on two pieces at once.
// False as soon as take answers false; then no further piece is taken. An
// exception thrown by make or take is thrown on once the helper has stopped.
bool make_pieces_in_order(std::size_t count,
                          const std::function<void(std::size_t, PieceBytes&)>& make,
                          const std::function<bool(std::size_t, std::string_view)>& take,
                          bool with_helper);

// Runs work(0) on this thread and work(1) on a helper thread at the same
// time, and returns when both are done; when no thread can be started, or
// with_helper is not set, both run here one after the other. An exception
// thrown by either is thrown on once both have ended.
void run_in_two_parts(const std::function<void(int part)>& work, bool with_helper);

}  // namespace koram
