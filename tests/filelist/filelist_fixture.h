// Helpers shared by the file list tests: fixtures, entry lines and a process
// that holds a lock on a file.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace koram::test {

inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KORAM_TEST_DATA) + "/filelist/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A first line: the name left-justified in 12 columns, the size text right-
// justified in 9, two blanks, the date, two blanks, the description.
inline std::string first_line(const std::string& name, const std::string& size,
                              const std::string& date, const std::string& description) {
  std::string s = name;
  s.resize(12, ' ');
  s += std::string(size.size() < 9 ? 9 - size.size() : 0, ' ') + size;
  return s + "  " + date + "  " + description;
}

// Every name in a directory.
inline std::set<std::string> dir_names(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.insert(e.path().filename().string());
  return out;
}

// The screen as last presented to the sysop (the moment a key was read), as
// CP437 bytes, rows joined by '\n'.
inline std::string shown_text(const HeadlessBackend& b) {
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLS; ++c) out += static_cast<char>(b.shown().at(r, c).ch);
    out += '\n';
  }
  return out;
}

inline bool shows(const HeadlessBackend& b, const std::string& text) {
  return shown_text(b).find(text) != std::string::npos;
}

// A child process holds an exclusive open-file-description lock on the file
// until release() or the end of the object.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(path.c_str(), O_RDWR);
      struct flock fl{};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      if (fd < 0 || fcntl(fd, F_OFD_SETLK, &fl) != 0) _exit(1);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(release[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    release_fd_ = release[1];
  }
  void release() {
    if (pid_ <= 0) return;
    char c = 'x';
    EXPECT_EQ(write(release_fd_, &c, 1), 1);
    close(release_fd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_EQ(status, 0);
    pid_ = -1;
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
};

}  // namespace koram::test
