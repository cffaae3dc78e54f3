// Find-first / find-next with the plain-file attribute: regular files only,
// no names beginning with '.', in directory order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

struct FindData {
  std::string name;
  std::int64_t size = 0;
  std::time_t mtime = 0;
};

// The pattern is a DOS path whose last component may hold '*' and '?'
// ("C:\FILES\*.*").
class FindFile {
 public:
  bool first(std::string_view dos_pattern);
  bool next();
  const FindData& data() const { return data_; }
  int error() const { return err_; }

 private:
  std::vector<FindData> found_;
  std::size_t index_ = 0;
  FindData data_;
  int err_ = 0;
};

// DOS wildcard match without regard to case: '*' matches any run of
// characters, '?' one character (or none at the end of the name or before a
// dot), and a pattern ending in ".*" also matches names without an extension:
// "*.*" matches every name, "READ.*" matches "READ" and "READ.ME".
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace koram
