#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/spawn.h"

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

// The current member's data, at most one byte past the limit so that a longer
// member is known to be cut; nothing when its data cannot be read.
std::optional<ArchiveDescription> read_member(archive* a) {
  ArchiveDescription out;
  std::vector<char> buffer(kArchiveDescriptionMax + 1);
  std::size_t have = 0;
  while (have < buffer.size()) {
    const la_ssize_t n = archive_read_data(a, buffer.data() + have, buffer.size() - have);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  out.cut = have > kArchiveDescriptionMax;
  out.bytes.assign(buffer.data(), out.cut ? kArchiveDescriptionMax : have);
  return out;
}

std::optional<ArchiveDescription> read_in_program(const std::string& path, ArchiveKind kind) {
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a || !enable_format(a.get(), kind)) return std::nullopt;
  if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return std::nullopt;
  }
  Found found;
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) continue;
    if (same_name(name, kDizName)) {
      found.diz = read_member(a.get());
      if (found.diz) break;
    } else if (!found.sdi && same_name(name, kSdiName)) {
      found.sdi = read_member(a.get());
    }
  }
  return found.best();
}

// ------------------------------------------------------------ through 7-Zip

// A directory made for one extraction, removed with what is in it at the end.
// remove_all takes links away without following them.
class PrivateDir {
 public:
  PrivateDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "koram-arc-XXXXXX").string();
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

std::optional<ArchiveDescription> read_through_7zip(const std::string& path) {
  // 7-Zip takes '*' and '?' in an archive's name as wildcards and reads every
  // archive they match, and it has no way to quote them: such a path would
  // read other uploads' descriptions.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return std::nullopt;
  PrivateDir dir;
  if (!dir.made()) return std::nullopt;
  // 7-Zip reads a word that starts with '-' as a switch and one that starts
  // with '@' as a list file; a relative path is given with "./" in front.
  const std::string archive_arg = path.front() == '/' ? path : "./" + path;
  // "e" writes every member straight into the directory, without the path
  // stored in the archive. The run is quiet: no terminal, input from
  // /dev/null, so it can never stop to ask anything. A member may write at
  // most kArchiveToolFileMax bytes, so a packed member of gigabytes (an
  // archive bomb) never fills the disk: the run ends at that size with
  // SIGXFSZ, and the member's first bytes, more than are ever read, are
  // there. Any other run that fails may leave a member written only in part,
  // so its files are not read.
  const int status = run_program({"7zz", "e", "-y", "-o" + dir.path(), "-ssc-", archive_arg,
                                  std::string(kDizName), std::string(kSdiName)},
                                 true, kArchiveToolFileMax);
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
                                                           ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::zip:
    case ArchiveKind::lzh:
    case ArchiveKind::sevenzip:
    case ArchiveKind::rar:
      return read_in_program(path, kind);
    case ArchiveKind::arj:
      return read_through_7zip(path);
    case ArchiveKind::none:
      break;
  }
  return std::nullopt;
}

}  // namespace koram
