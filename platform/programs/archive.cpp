#include "platform/programs/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/programs/spawn.h"

namespace koram {
namespace {

constexpr std::string_view kDizName = "file_id.diz";
constexpr std::string_view kSdiName = "desc.sdi";

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Where a found member goes: FILE_ID.DIZ ends the search, DESC.SDI is kept in
// case no FILE_ID.DIZ follows.
struct Found {
  std::optional<ArchiveDescription> diz;
  std::optional<ArchiveDescription> sdi;

  std::optional<ArchiveDescription> best() { return diz ? std::move(diz) : std::move(sdi); }
};

// ------------------------------------------------------------- in the program

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

bool enable_format(archive* a, ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::zip:
      return archive_read_support_format_zip(a) == ARCHIVE_OK;
    case ArchiveKind::lzh:
      return archive_read_support_format_lha(a) == ARCHIVE_OK;
    case ArchiveKind::sevenzip:
      return archive_read_support_format_7zip(a) == ARCHIVE_OK;
    case ArchiveKind::rar:
      return archive_read_support_format_rar(a) == ARCHIVE_OK &&
             archive_read_support_format_rar5(a) == ARCHIVE_OK;
    case ArchiveKind::arj:
    case ArchiveKind::none:
      break;
  }
  return false;
}

// An archive file opened for reading: a regular file, opened without
// waiting (a FIFO or a device is refused, never waited on).
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~ArchiveFile() {
    if (fd_ >= 0) close(fd_);
  }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// What unpacking may still cost, and whether the search is to end.
class Budget {
 public:
  explicit Budget(const ArchiveSearch& search) : left_(search.unpack_budget), stop_(search.stop) {}

  // Takes n unpacked bytes; false when that passes the budget or the search
  // was broken off (asked once for every MB).
  bool take(std::size_t n) {
    if (n > left_) {
      spent_ = true;
      return false;
    }
    left_ -= n;
    since_asked_ += n;
    if (since_asked_ >= kAskEvery) {
      since_asked_ = 0;
      if (stop_ && stop_()) stopped_ = true;
    }
    return !stopped_;
  }
  bool over() const { return spent_ || stopped_; }
  bool stopped() const { return stopped_; }

 private:
  static constexpr std::uint64_t kAskEvery = 1024 * 1024;
  std::uint64_t left_;
  const std::function<bool()>& stop_;
  std::uint64_t since_asked_ = 0;
  bool spent_ = false;
  bool stopped_ = false;
};

// Whether libarchive failed because it cannot unpack the member's method.
bool unknown_method(archive* a) {
  const char* why = archive_error_string(a);
  return why != nullptr && std::string_view(why).find("nsupported") != std::string_view::npos;
}

// The current member's data, at most one byte past the limit so that a longer
// member is known to be cut; nothing when its data cannot be read (method,
// when given, is then set if the member's method is one libarchive cannot
// unpack).
std::optional<ArchiveDescription> read_member(archive* a, Budget& budget, bool& method) {
  ArchiveDescription out;
  std::vector<char> buffer(kArchiveDescriptionMax + 1);
  std::size_t have = 0;
  while (have < buffer.size()) {
    const la_ssize_t n = archive_read_data(a, buffer.data() + have, buffer.size() - have);
    if (n < 0) {
      method = unknown_method(a);
      return std::nullopt;
    }
    if (n == 0) break;
    if (!budget.take(static_cast<std::size_t>(n))) return std::nullopt;
    have += static_cast<std::size_t>(n);
  }
  out.cut = have > kArchiveDescriptionMax;
  out.bytes.assign(buffer.data(), out.cut ? kArchiveDescriptionMax : have);
  return out;
}

// Unpacks the current member to its end, counting what it costs, where
// passing it over would unpack it all the same: in a solid 7Z or RAR archive
// the members share one packed stream. False when the budget ran out or the
// search was broken off.
bool read_through(archive* a, Budget& budget) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    if (n <= 0) return true;
    if (!budget.take(static_cast<std::size_t>(n))) return false;
  }
}

// What the program's own reading found.
struct InProgram {
  std::optional<ArchiveDescription> found;
  // A description member is packed by a method libarchive cannot unpack.
  bool unknown_method = false;
  bool stopped = false;
};

InProgram read_in_program(const std::string& path, ArchiveKind kind, const ArchiveSearch& search) {
  InProgram out;
  ArchiveFile file(path);
  if (file.fd() < 0) return out;
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a || !enable_format(a.get(), kind)) return out;
  if (archive_read_open_fd(a.get(), file.fd(), 64 * 1024) != ARCHIVE_OK) return out;
  const bool solid_kind = kind == ArchiveKind::sevenzip || kind == ArchiveKind::rar;
  Budget budget(search);
  Found found;
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
    const char* name = archive_entry_pathname(entry);
    const bool plain = archive_entry_filetype(entry) == AE_IFREG && name != nullptr;
    bool method = false;
    if (plain && same_name(name, kDizName)) {
      found.diz = read_member(a.get(), budget, method);
      if (found.diz) break;
    } else if (plain && !found.sdi && same_name(name, kSdiName)) {
      found.sdi = read_member(a.get(), budget, method);
    } else if (solid_kind && !read_through(a.get(), budget)) {
      break;
    }
    if (method) {
      out.unknown_method = true;
      return out;
    }
    if (budget.over()) break;
  }
  out.stopped = budget.stopped();
  // An archive given up half way has no description, not the one it had so
  // far.
  if (!budget.over()) out.found = found.best();
  return out;
}

// ------------------------------------------------------------ through 7-Zip

// The start time of a process in clock ticks since boot (field 22 of
// /proc/<pid>/stat); nothing when there is no such process.
std::optional<unsigned long long> process_start(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return std::nullopt;
  const std::string_view text(buf, static_cast<std::size_t>(n));
  // The command name in parentheses may hold blanks; the fields after it
  // start with the state, field 3.
  const std::size_t paren = text.rfind(')');
  if (paren == std::string_view::npos) return std::nullopt;
  std::size_t at = paren + 1;
  for (int field = 2; field < 22; ++field) {
    at = text.find(' ', at);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
  unsigned long long start = 0;
  bool any = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    start = start * 10 + static_cast<unsigned long long>(text[at] - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return start;
}

constexpr std::string_view kDirPrefix = "koram-arc-";

std::filesystem::path temp_base() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  return base;
}

// A directory made for one extraction, removed with what is in it at the end.
// remove_all takes links away without following them.
class PrivateDir {
 public:
  PrivateDir() {
    const std::optional<unsigned long long> start = process_start(getpid());
    if (!start) return;
    std::string tmpl = (temp_base() / (std::string(kDirPrefix) + std::to_string(getpid()) + "-" +
                                       std::to_string(*start) + "-XXXXXX"))
                           .string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~PrivateDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A regular file of the directory, read without following a link and without
// waiting on a pipe; nothing when it is anything else or cannot be read.
std::optional<ArchiveDescription> read_plain_file(int dir_fd, const char* name) {
  const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<ArchiveDescription> out;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::vector<char> buffer(kArchiveDescriptionMax + 1);
    std::size_t have = 0;
    bool failed = false;
    while (have < buffer.size()) {
      const ssize_t n = read(fd, buffer.data() + have, buffer.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    if (!failed) {
      out.emplace();
      out->cut = have > kArchiveDescriptionMax;
      out->bytes.assign(buffer.data(), out->cut ? kArchiveDescriptionMax : have);
    }
  }
  close(fd);
  return out;
}

std::optional<ArchiveDescription> read_through_7zip(const std::string& path,
                                                    const ArchiveSearch& search, bool& stopped) {
  ArchiveFile file(path);
  if (file.fd() < 0) return std::nullopt;
  PrivateDir dir;
  if (!dir.made()) return std::nullopt;
  // The archive is the file opened here, given as descriptor 3: 7-Zip never
  // opens a name of its own choosing, so nothing can be put in its place, and
  // no '*' or '?' in the name is taken as a wildcard.
  //
  // "e" writes every member straight into the directory, without the path
  // stored in the archive. The run is quiet: no terminal, input from
  // /dev/null, so it can never stop to ask anything. A member may write at
  // most kArchiveToolFileMax bytes, so a packed member of gigabytes (an
  // archive bomb) never fills the disk: the run ends at that size with
  // SIGXFSZ, and the member's first bytes, more than are ever read, are
  // there. Any other run that fails may leave a member written only in part,
  // so its files are not read.
  ProgramLimits limits;
  limits.max_file_bytes = kArchiveToolFileMax;
  limits.max_ms = search.tool_ms;
  limits.stop = search.stop;
  limits.pass_fd = file.fd();
  limits.scratch_dir = dir.path();
  const int status = run_program({"7zz", "e", "-y", "-o" + dir.path(), "-ssc-", "/dev/fd/3",
                                  std::string(kDizName), std::string(kSdiName)},
                                 true, limits);
  if (status == PROGRAM_STOPPED) stopped = true;
  const bool stopped_at_limit = status == 128 + SIGXFSZ;
  if (status != 0 && !stopped_at_limit) return std::nullopt;

  const int dir_fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return std::nullopt;
  DIR* listing = fdopendir(dir_fd);
  if (listing == nullptr) {
    close(dir_fd);
    return std::nullopt;
  }
  std::vector<std::string> diz_names;
  std::vector<std::string> sdi_names;
  while (const dirent* d = readdir(listing)) {
    if (same_name(d->d_name, kDizName)) diz_names.emplace_back(d->d_name);
    if (same_name(d->d_name, kSdiName)) sdi_names.emplace_back(d->d_name);
  }
  Found found;
  for (const std::string& name : diz_names) {
    found.diz = read_plain_file(dirfd(listing), name.c_str());
    if (found.diz) break;
  }
  if (!found.diz) {
    for (const std::string& name : sdi_names) {
      found.sdi = read_plain_file(dirfd(listing), name.c_str());
      if (found.sdi) break;
    }
  }
  closedir(listing);
  return found.best();
}

}  // namespace

ArchiveKind archive_kind(std::string_view name_column) {
  ArchiveKind kind = ArchiveKind::none;
  const auto has = [&](std::string_view text) {
    return name_column.find(text) != std::string_view::npos;
  };
  if (has(".ZIP")) kind = ArchiveKind::zip;
  if (has(".ARJ") || has(".SDN")) kind = ArchiveKind::arj;
  if (has(".LZH")) kind = ArchiveKind::lzh;
  if (has(".7Z")) kind = ArchiveKind::sevenzip;
  if (has(".RAR")) kind = ArchiveKind::rar;
  return kind;
}

std::optional<ArchiveDescription> read_archive_description(const std::string& path,
                                                           ArchiveKind kind,
                                                           const ArchiveSearch& search,
                                                           bool* stopped) {
  bool broken_off = false;
  std::optional<ArchiveDescription> found;
  switch (kind) {
    case ArchiveKind::zip:
    case ArchiveKind::lzh:
    case ArchiveKind::sevenzip:
    case ArchiveKind::rar: {
      InProgram got = read_in_program(path, kind, search);
      broken_off = got.stopped;
      found = std::move(got.found);
      if (got.unknown_method) found = read_through_7zip(path, search, broken_off);
      break;
    }
    case ArchiveKind::arj:
      found = read_through_7zip(path, search, broken_off);
      break;
    case ArchiveKind::none:
      break;
  }
  if (stopped != nullptr) *stopped = broken_off;
  return found;
}

void remove_stale_archive_dirs() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(temp_base(), ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(kDirPrefix)) continue;
    // koram-arc-<pid>-<start>-XXXXXX
    unsigned long long pid = 0;
    unsigned long long start = 0;
    char tail[8] = {};
    if (std::sscanf(name.c_str() + kDirPrefix.size(), "%llu-%llu-%7s", &pid, &start, tail) != 3 ||
        std::strlen(tail) != 6 || pid == 0 || pid > 0x7FFFFFFF)
      continue;
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
      continue;
    // A process of that number that started at that time is still working in
    // it; one that started at another time took the number over later.
    if (process_start(static_cast<pid_t>(pid)) == start) continue;
    std::error_code gone;
    std::filesystem::remove_all(e.path(), gone);
  }
}

}  // namespace koram
