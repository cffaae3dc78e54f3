// Output made in pieces on both processors and handed on in order: the
// writing of a big file whose bytes are gathered from memory that lies
// scattered (a sorted list) waits mostly on the memory, and two threads wait
// on twice as much of it at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace koram {

// Makes pieces 0 .. count-1 with make(i, out), out empty when it is called,
// and hands each to take(i, piece) in the order of i, always on this thread.
// The pieces are made on this thread and, when with_helper is set and a
// thread can be started, on a helper thread too, a few pieces ahead of the
// one being taken; make must therefore be safe to run on two pieces at once.
// False as soon as take answers false; then no further piece is taken. An
// exception thrown by make or take is thrown on once the helper has stopped.
bool make_pieces_in_order(std::size_t count,
                          const std::function<void(std::size_t, std::string&)>& make,
                          const std::function<bool(std::size_t, std::string_view)>& take,
                          bool with_helper);

}  // namespace koram
