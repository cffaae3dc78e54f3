// A new file's content written in blocks as it is produced.
#pragma once

#include <functional>

#include "platform/files/replace.h"

namespace koram {

// Runs produce over the file open as fd. False with err set when a write
// failed or produce gave up.
bool write_content(int fd, const std::function<bool(const ContentWriter&)>& produce, int& err);

}  // namespace koram
