// Another program holding a file: a child process with a lock on it, by
// default an exclusive open-file-description write lock over the whole file
// as a BBS under a DOS emulator puts on its files, until release() or the end
// of the object.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace koram::test_support {

// The lock a LockHolder's child takes: fcntl command, lock type and byte range.
struct HeldLock {
  int cmd = F_OFD_SETLK;
  short type = F_WRLCK;
  off_t start = 0;
  off_t len = 0;  // to the end of the file, however long
};

class LockHolder {
 public:
  // How the holder reports its own troubles: checked adds a test failure when
  // the lock cannot be taken or the child does not end cleanly; quiet leaves
  // that to the test, which asks locked().
  enum class Checks { checked, quiet };

  explicit LockHolder(const std::string& path, Checks checks = Checks::checked, HeldLock lock = {})
      : checked_(checks == Checks::checked) {
    int ready[2], release[2];
    const bool piped = pipe(ready) == 0 && pipe(release) == 0;
    if (checked_) {
      EXPECT_TRUE(piped);
    }
    if (!piped) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = lock.type;
      fl.l_whence = SEEK_SET;
      fl.l_start = lock.start;
      fl.l_len = lock.len;
      const char ok = fd >= 0 && fcntl(fd, lock.cmd, &fl) == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      if (ok != 'y') _exit(1);
      char c;
      if (read(release[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char ok = 'n';
    if (read(ready[0], &ok, 1) != 1) ok = 'n';
    close(ready[0]);
    locked_ = ok == 'y';
    if (checked_) {
      EXPECT_TRUE(locked_) << "could not lock " << path;
    }
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool locked() const { return locked_; }

  // Lets the lock go and waits for the child to end.
  void release() {
    if (pid_ <= 0) return;
    if (checked_ && locked_) {
      const char c = 'x';
      EXPECT_EQ(write(release_fd_, &c, 1), 1);
    }
    close(release_fd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (checked_) {
      EXPECT_EQ(status, 0);
    }
    pid_ = -1;
  }

 private:
  bool checked_;
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

}  // namespace koram::test_support
