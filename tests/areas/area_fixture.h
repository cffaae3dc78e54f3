// Small BBS trees for the area tests: a temporary directory mapped as drives
// C:, D: and E:, with the BBS directory C:\BBS\ and the test's working
// directory (koram.bbs and koram.err live there).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "frame/globals.h"

namespace koram::test {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A KOFAREA.DAT record; a length of -1 stores the text's own length. Fields
// the table does not read hold bytes that would show if they were taken.
inline std::vector<std::uint8_t> area_record(const std::string& description,
                                             const std::string& path, std::uint8_t cdrom,
                                             int description_length = -1, int path_length = -1) {
  std::vector<std::uint8_t> r(AREA_RECORD_SIZE, 0xEE);
  r[AREA_SECURITY] = 5;
  r[AREA_SECURITY + 1] = 0;
  const auto put = [&](std::size_t len_at, std::size_t width, const std::string& text, int len) {
    r[len_at] = static_cast<std::uint8_t>(len < 0 ? text.size() : static_cast<std::size_t>(len));
    for (std::size_t i = 0; i < width; ++i) {
      r[len_at + 1 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
  };
  put(AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH, description, description_length);
  put(AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH, path, path_length);
  put(AREA_UPLOAD_LENGTH, AREA_PATH_WIDTH, "X:\\UPLOAD\\", -1);
  r[AREA_CDROM_FLAG] = cdrom;
  return r;
}

inline std::vector<std::uint8_t> node_file(const std::string& cdrom_dir) {
  std::vector<std::uint8_t> n(200, 0xAB);
  n[NODE_CDROM_DIR_LENGTH] = static_cast<std::uint8_t>(cdrom_dir.size());
  for (std::size_t i = 0; i < cdrom_dir.size() && NODE_CDROM_DIR + i < n.size(); ++i) {
    n[NODE_CDROM_DIR + i] = static_cast<std::uint8_t>(cdrom_dir[i]);
  }
  return n;
}

class AreaDir {
 public:
  AreaDir() {
    char tmpl[] = "/tmp/koram-areas-XXXXXX";
    root_ = mkdtemp(tmpl);
    for (const char* d : {"c/BBS", "d", "e"}) std::filesystem::create_directories(root_ / d);
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    if (const char* drives = std::getenv("KORAM_DRIVES")) old_drives_ = drives;
    const std::string map = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string() +
                            ";E=" + (root_ / "e").string();
    setenv("KORAM_DRIVES", map.c_str(), 1);
    old_bbs_dir_ = bbs_dir;
    old_external_ = external_area_file;
    bbs_dir = "C:\\BBS\\";
    external_area_file = "koram.bbs";
  }
  ~AreaDir() {
    bbs_dir = old_bbs_dir_;
    external_area_file = old_external_;
    if (old_drives_.empty()) {
      unsetenv("KORAM_DRIVES");
    } else {
      setenv("KORAM_DRIVES", old_drives_.c_str(), 1);
    }
    std::filesystem::current_path(old_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  AreaDir(const AreaDir&) = delete;
  AreaDir& operator=(const AreaDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Host path of a file in the BBS directory.
  std::string host(const std::string& name) const { return (root_ / "c/BBS" / name).string(); }
  // Host path under a drive root: drive_path('D', "CD1/FILE.ZIP").
  std::filesystem::path drive_path(char drive, const std::string& rel) const {
    return root_ / std::string(1, static_cast<char>(drive - 'A' + 'a')) / rel;
  }

  static void write(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static void write(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    write(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  void write_node(const std::string& cdrom_dir) const {
    write(host("KONODE.DAT"), node_file(cdrom_dir));
  }
  void write_areas(const std::vector<std::uint8_t>& records) const {
    write(host("KOFAREA.DAT"), records);
  }
  void write_external(std::string_view text) const { write(root_ / "koram.bbs", text); }

 private:
  std::filesystem::path root_;
  std::filesystem::path old_cwd_;
  std::string old_drives_;
  std::string old_bbs_dir_;
  std::string old_external_;
};

// Another program holding a file: a child process with an exclusive
// open-file-description lock, as a BBS under a DOS emulator puts on it.
class LockHolder {
 public:
  explicit LockHolder(const std::string& host_path) {
    int locked[2], release[2];
    if (pipe(locked) != 0 || pipe(release) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(locked[0]);
      close(release[1]);
      const int fd = open(host_path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      const char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'y' : 'n';
      if (write(locked[1], &ok, 1) != 1) _exit(2);
      char c;
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    close(locked[1]);
    close(release[0]);
    release_fd_ = release[1];
    char ok = 'n';
    if (read(locked[0], &ok, 1) != 1) ok = 'n';
    close(locked[0]);
    locked_ = ok == 'y';
  }
  ~LockHolder() { release(); }
  bool locked() const { return locked_; }
  void release() {
    if (pid_ <= 0) return;
    close(release_fd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

}  // namespace koram::test
