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
#include "platform/files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_error.h"
#include "platform/files/text.h"

namespace koram {
namespace {

struct MappedDrive {
  char letter;
  std::string root;  // as mapped, without a trailing '/'
};

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The drives of KORAM_DRIVES; for a letter given twice the first one counts.
// An entry that is no "letter=directory" pair maps nothing and goes into
// unreadable when it is given; empty entries (";;") are passed over.
std::vector<MappedDrive> mapped_drives(std::vector<std::string>* unreadable = nullptr) {
  std::vector<MappedDrive> drives;
  const char* env = std::getenv("KORAM_DRIVES");
  if (env == nullptr) return drives;
  std::string_view list(env);
  while (!list.empty()) {
    std::size_t end = list.find(';');
    std::string_view item = list.substr(0, end);
    list = (end == std::string_view::npos) ? std::string_view() : list.substr(end + 1);
    if (item.empty()) continue;
    if (item.size() < 3 || item[1] != '=' || !is_drive_letter(item[0])) {
      if (unreadable) unreadable->emplace_back(item);
      continue;
    }
    std::string root(item.substr(2));
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    drives.push_back(MappedDrive{ascii_lower(item[0]), std::move(root)});
  }
  return drives;
}

// The host directory mapped to a drive letter, or false when none is.
bool drive_root(char letter, std::string& root) {
  for (MappedDrive& d : mapped_drives()) {
    if (d.letter == ascii_lower(letter)) {
      root = std::move(d.root);
      return true;
    }
  }
  return false;
}

std::string real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string out(real);
  std::free(real);
  return out;
}

// Whether the real path inside lies in the directory whose real path is dir.
bool lies_inside(const std::string& inside, const std::string& dir) {
  if (dir.empty()) return false;
  if (dir == "/") return true;
  return inside.size() > dir.size() && inside.compare(0, dir.size(), dir) == 0 &&
         inside[dir.size()] == '/';
}

// The root of the mapped drive that holds the current directory (the
// innermost one when drives are nested), as mapped; false when none does.
bool current_drive_root(std::string& root) {
  const std::string cwd = current_directory();
  std::size_t best = 0;
  bool found = false;
  for (MappedDrive& d : mapped_drives()) {
    const std::string real = real_path(d.root);
    if ((cwd == real || lies_inside(cwd, real)) && (!found || real.size() > best)) {
      best = real.size();
      root = std::move(d.root);
      found = true;
    }
  }
  return found;
}

// Where a DOS path starts: the root of its drive ("X:" or a leading ''), the
// host's root for a leading '/', or "" for the current directory; rest is
// what follows, with '/' for ''. False with ENOENT for a drive that is not
// mapped.
bool path_base(std::string_view dos_path, std::string& base, std::string& rest, int& err) {
  base.clear();
  rest.assign(dos_path);
  for (char& c : rest)
    if (c == '\\') c = '/';
  bool mapped = true;
  if (rest.size() >= 2 && rest[1] == ':' && is_drive_letter(rest[0])) {
    mapped = drive_root(rest[0], base);
    rest.erase(0, 2);
  } else if (!dos_path.empty() && dos_path[0] == '\\') {
    // The root of the current drive, never the host's root.
    mapped = current_drive_root(base);
  } else if (!rest.empty() && rest[0] == '/') {
    base = "/";
  }
  if (!mapped) err = ENOENT;
  return mapped;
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
  std::string base, path;
  if (!path_base(dos_path, base, path, err)) return false;
  std::string_view rest(path);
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
  if (host.empty() && !dos_path.empty()) host = ".";
  if (trailing_slash && !host.empty() && host.back() != '/') host += '/';
  err = 0;
  return true;
}

bool translate_path_for_writing(std::string_view dos_path, std::string& host, int& err) {
  if (!translate_path(dos_path, host, err)) return false;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  // A link whose target is missing gives ENOENT: a file is never created
  // through a link.
  const std::string target = real_path(host);
  if (target.empty()) {
    err = errno;
    return false;
  }
  for (const MappedDrive& d : mapped_drives()) {
    if (lies_inside(target, real_path(d.root))) {
      host = target;
      return true;
    }
  }
  err = LINK_LEADS_OUTSIDE;
  return false;
}

std::string mapped_drive_top(const std::string& host) {
  // The file's directory is what must lie in the drive: the file itself may
  // be a link.
  const std::size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  const std::string real = real_path(dir);
  if (real.empty()) return std::string();
  std::string top;
  std::size_t best = 0;
  for (MappedDrive& d : mapped_drives()) {
    const std::string root = real_path(d.root);
    if ((real == root || lies_inside(real, root)) && (top.empty() || root.size() > best)) {
      best = root.size();
      top = std::move(d.root);
    }
  }
  return top;
}

std::vector<std::string> mapped_drive_tops() {
  std::vector<std::string> tops;
  for (MappedDrive& d : mapped_drives()) tops.push_back(std::move(d.root));
  return tops;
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

bool absolute_host_path(std::string_view dos_path, std::string& host, int& err) {
  if (!translate_path(dos_path, host, err)) return false;
  if (!host.empty() && host.front() == '/') return true;
  const std::string cwd = current_directory();
  if (cwd.empty()) {
    err = errno != 0 ? errno : ENOENT;
    return false;
  }
  host = host.empty() ? cwd : cwd + "/" + host;
  return true;
}

bool enterable_directory(std::string_view dos_path, std::string& host, int& err) {
  if (!absolute_host_path(dos_path, host, err)) return false;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
    return false;
  }
  if (::access(host.c_str(), X_OK) != 0) {
    err = errno;
    return false;
  }
  return true;
}

std::string drive_problem(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':' || !is_drive_letter(dos_path[0])) return {};
  const char letter = ascii_upper(dos_path[0]);
  const std::string drive = std::string(1, letter) + ":";
  std::string root;
  if (!drive_root(letter, root)) {
    return "Drive " + drive + " is not mapped; set KORAM_DRIVES (for example " +
           std::string(1, letter) + "=/srv/bbs/" + std::string(1, ascii_lower(letter)) + ")";
  }
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return "Drive " + drive + " maps to " + root + ", which does not exist";
  }
  return {};
}

std::vector<std::string> unreadable_drive_entries() {
  std::vector<std::string> unreadable;
  mapped_drives(&unreadable);
  return unreadable;
}

bool stat_path(std::string_view path, struct stat& st, int& err) {
  std::string host;
  if (!translate_path(path, host, err)) return false;
  if (::stat(host.c_str(), &st) != 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace koram
