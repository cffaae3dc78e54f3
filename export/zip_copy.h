// The text list packed for callers who download it: a ZIP archive beside it
// holding it under the name they expect.
#pragma once

#include <ctime>
#include <string>

namespace koram {

// Packs the file at text_path (a host path) as member into a new ZIP
// archive zip_path (a host or DOS path), which takes its name only when
// complete. False with the reason, naming the archive, otherwise; then
// nothing of it is left.
bool zip_copy(const std::string& text_path, const std::string& zip_path, const std::string& member,
              std::time_t stamp, std::string& problem);

}  // namespace koram
