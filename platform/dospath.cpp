// Translation of DOS paths into host paths.
//
// "C:\FILES\KOFILES.BBS" with KORAM_DRIVES="C=/srv/bbs/c" becomes
// "/srv/bbs/c/FILES/kofiles.bbs" when the disk holds those names in that case.
// KORAM_DRIVES is read on every call so that a change takes effect at once.
//
// "." and ".." are resolved on the text, as DOS does: ".." at the root of a
// drive (or of the host file system) stays at the root, and only a relative
// path keeps leading ".." components for the kernel to resolve. "C:FOO", a
// path relative to the current directory of drive C on DOS, is taken from the
// root of C: since the host keeps no current directory per drive.
#include "platform/dospath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"

namespace koram {
namespace {

// The host directory mapped to a drive letter, or false when none is.
bool drive_root(char letter, std::string& root) {
  const char* env = std::getenv("KORAM_DRIVES");
  if (env == nullptr) return false;
  std::string_view list(env);
  while (!list.empty()) {
    std::size_t end = list.find(';');
    std::string_view item = list.substr(0, end);
    list = (end == std::string_view::npos) ? std::string_view() : list.substr(end + 1);
    if (item.size() >= 3 && item[1] == '=' && ascii_lower(item[0]) == ascii_lower(letter)) {
      root.assign(item.substr(2));
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      return !root.empty();
    }
  }
  return false;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of dir whose name equals name without regard to ASCII case.
bool find_ignoring_case(const std::string& dir, std::string_view name, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (same_ignoring_case(e->d_name, name)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

bool translate_path(std::string_view dos_path, std::string& host, int& err) {
  std::string path(dos_path);
  for (char& c : path)
    if (c == '\\') c = '/';

  std::string base;  // "" for a path relative to the current directory
  std::string_view rest(path);
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    if (!drive_root(rest[0], base)) {
      err = ENOENT;
      return false;
    }
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == '/') {
    base = "/";
  }
  const bool rooted = !base.empty();
  const bool trailing_slash = !rest.empty() && rest.back() == '/';

  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    std::size_t end = rest.find('/');
    std::string_view part = rest.substr(0, end);
    rest = (end == std::string_view::npos) ? std::string_view() : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    parts.push_back(part);
  }

  host = base;
  // Once a component is missing nothing below it can exist: later names are
  // kept as given without reading directories.
  bool lookup = true;
  for (std::string_view part : parts) {
    std::string exact = join(host, part);
    if (part != ".." && lookup) {
      struct stat st;
      if (lstat(exact.c_str(), &st) != 0) {
        std::string found;
        if (errno == ENOENT && find_ignoring_case(host, part, found)) {
          exact = join(host, found);
        } else {
          lookup = false;
        }
      }
    }
    host = std::move(exact);
  }
  if (host.empty() && !path.empty()) host = ".";
  if (trailing_slash && !host.empty() && host.back() != '/') host += '/';
  err = 0;
  return true;
}

std::string current_directory() {
  std::string buf(256, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

bool change_directory(std::string_view path, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  if (::chdir(host.c_str()) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace koram
