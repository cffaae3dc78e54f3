/*
 * Keeps a file just before it is replaced or deleted. Both public entry points lead to keep(),
 * which picks the folder, makes a hard link or a copy there, and only then records the item. The
 * first failure on that path goes through give_up(), which reports it once and turns every later
 * keep() into a no-op. Nothing is returned to the caller, so a replacement or deletion goes on
 * either way.
 */
#include "history/keeper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/files/dos_path.h"
#include "platform/files/file_actions.h"
#include "platform/files/text.h"
#include "platform/machine/clock.h"

namespace koram {
namespace {

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A bare name gives "." and a file in the root gives "/", so the result can be resolved like any
// other folder.
std::string dir_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when the path cannot be resolved. realpath allocates the buffer itself here, so it must be
// freed.
std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string out(real);
  std::free(real);
  return out;
}

// Whether link's failure means the file system cannot link here, so a copy
// is made instead.
bool no_link_possible(int err) {
  return err == EXDEV || err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK ||
         err == ENOSYS;
}

// The kept file's name: when it was kept, which run, and the original name,
// so a sysop looking into the folder can tell the files apart.
std::string kept_name(std::time_t when, unsigned serial, const std::string& original) {
  std::tm t{};
  ::gmtime_r(&when, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  return std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial) +
         "-" + original;
}

}  // namespace

HistoryKeeper::HistoryKeeper(History* history, std::string why, std::string config_dir)
    : history_(history),
      why_(std::move(why)),
      config_dir_(std::move(config_dir)),
      link_([](const char* from, const char* to) { return ::link(from, to); }) {}

// The folders are compared resolved, so a bare KORAM.DAT matches config_dir_ however that is
// written. A failed resolve gives an empty string, and the check on dir keeps two of them from
// counting as equal. config_dir_ must not be empty, as top.back() needs a character.
std::string HistoryKeeper::history_dir_for(const std::string& host) const {
  const std::string dir = real_path(dir_name(host));
  const bool settings_file = same_ignoring_case(base_name(host), "KORAM.DAT") && !dir.empty() &&
                             dir == real_path(config_dir_);
  std::string top = settings_file ? std::string() : mapped_drive_top(host);
  if (top.empty()) top = config_dir_;
  if (top.back() != '/') top += '/';
  return top + HISTORY_DIR_NAME;
}

void HistoryKeeper::keep_replaced(std::string_view dos_path, const std::string& host) {
  // Once set, the callback has the last word: its "no area" is not filled in from the job.
  const std::optional<int> area = area_of_list_ ? area_of_list_(dos_path) : job().area;
  keep(dos_path, host, false, {}, area);
}

void HistoryKeeper::keep_deleted(std::string_view dos_path, const std::string& host,
                                 const std::vector<std::string>& entry_lines) {
  keep(dos_path, host, true, entry_lines, job().area);
}

void HistoryKeeper::give_up(const std::string& where, const std::string& why) {
  if (given_up_) return;
  given_up_ = true;
  if (notice_) notice_(where, why);
}

void HistoryKeeper::keep(std::string_view dos_path, const std::string& host, bool deleted,
                         const std::vector<std::string>& entry_lines, std::optional<int> area) {
  if (given_up_) return;
  if (history_ == nullptr) {
    give_up(HISTORY_DB_NAME, why_);
    return;
  }
  struct stat st;
  // With no regular file at host there is nothing to keep, and that does not count as a failure.
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;

  const std::string dir = history_dir_for(host);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    give_up(dir, std::strerror(errno));
    return;
  }
  struct stat dir_st;
  // EEXIST from mkdir may also mean a plain file of that name.
  if (::stat(dir.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) {
    give_up(dir, std::strerror(ENOTDIR));
    return;
  }

  KeptItem item;
  item.time = now_seconds();
  item.area = area;
  item.dos_path = std::string(dos_path);
  item.host_path = host;
  item.size = static_cast<std::uint64_t>(st.st_size);
  item.action = job().action;
  item.deleted_file = deleted;
  item.entry_lines = entry_lines;

  // A name not yet taken; another node's KORAM may keep files at once.
  for (int tries = 0;; ++tries) {
    // The serial grows on each try, so every retry has a new name.
    item.kept_path = dir + "/" + kept_name(item.time, ++serial_, base_name(host));
    if (link_(host.c_str(), item.kept_path.c_str()) == 0) break;
    int err = errno;
    if (err == EEXIST && tries < 100) continue;
    if (no_link_possible(err)) {
      if (copy_file_as_is(host, item.kept_path, err)) break;
      if (err == EEXIST && tries < 100) continue;
    }
    give_up(dir, std::strerror(err));
    return;
  }
  std::string why;
  // Without a record the kept name is of no use, so it is removed; the file at host is untouched.
  if (!history_->record(item, why)) {
    ::unlink(item.kept_path.c_str());
    give_up(HISTORY_DB_NAME, why);
  }
}

}  // namespace koram
