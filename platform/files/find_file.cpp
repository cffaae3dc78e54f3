// Find-first / find-next over a host directory with DOS wildcards.
//
// The whole directory is read at find-first: a caller that renames or deletes
// files between find-next calls (adding new files does) then still sees every
// name once.
#include "platform/files/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/dos_path.h"
#include "platform/files/text.h"

namespace koram {
namespace {

bool match_from_start(std::string_view p, std::string_view n) {
  const std::size_t P = p.size(), N = n.size();
  // m[i * (N + 1) + j]: p[i..] matches n[j..]
  std::vector<char> m((P + 1) * (N + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> char& { return m[i * (N + 1) + j]; };
  at(P, N) = 1;
  for (std::size_t i = P; i-- > 0;) {
    for (std::size_t j = N + 1; j-- > 0;) {
      bool ok;
      if (p[i] == '*') {
        ok = at(i + 1, j) || (j < N && at(i, j + 1));
      } else if (p[i] == '?') {
        ok = (j < N && at(i + 1, j + 1)) || ((j == N || n[j] == '.') && at(i + 1, j));
      } else {
        ok = j < N && ascii_lower(p[i]) == ascii_lower(n[j]) && at(i + 1, j + 1);
      }
      at(i, j) = ok ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

}  // namespace

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      match_from_start(pattern.substr(0, pattern.size() - 2), name))
    return true;
  return match_from_start(pattern, name);
}

bool FindFile::first(std::string_view dos_pattern) {
  found_.clear();
  index_ = 0;
  data_ = FindData();
  err_ = 0;

  std::string pattern(dos_pattern);
  for (char& c : pattern)
    if (c == '\\') c = '/';
  std::size_t cut = pattern.rfind('/');
  if (cut != std::string::npos) {
    ++cut;
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    cut = 2;
  } else {
    cut = 0;
  }
  std::string name_pattern = pattern.substr(cut);
  std::string host_dir = ".";
  // The directory is translated as given, so a leading '\' keeps its meaning.
  if (cut > 0 && !translate_path(dos_pattern.substr(0, cut), host_dir, err_)) return false;
  if (host_dir.empty()) host_dir = ".";
  if (name_pattern.empty()) {
    err_ = ENOENT;
    return false;
  }

  DIR* d = opendir(host_dir.c_str());
  if (d == nullptr) {
    err_ = errno;
    return false;
  }
  int dfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (!dos_wildcard_match(name_pattern, e->d_name)) continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    found_.push_back(FindData{e->d_name, st.st_size, st.st_mtime});
  }
  closedir(d);
  if (found_.empty()) {
    err_ = ENOENT;
    return false;
  }
  data_ = found_[0];
  return true;
}

bool FindFile::next() {
  if (index_ + 1 >= found_.size()) {
    index_ = found_.size();
    err_ = ENOENT;
    return false;
  }
  data_ = found_[++index_];
  return true;
}

}  // namespace koram
