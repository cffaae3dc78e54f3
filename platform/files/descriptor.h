// Small steps on raw file descriptors that the file calls share.
#pragma once

#include <cstddef>

namespace koram {

// Closes fd when it is open and marks it closed.
void close_fd(int& fd);

// Writes all n bytes, going on after a short write or an interruption. False
// with err set when a write fails (ENOSPC for a write that takes nothing).
bool write_all(int fd, const char* p, std::size_t n, int& err);

// Takes an open-file-description lock of the given type (F_RDLCK, F_WRLCK)
// over the whole file. A lock held by another open file is EACCES.
bool set_lock(int fd, short type, int& err);

}  // namespace koram
