// A lowered file size limit for the life of the object: a write beyond it
// fails with EFBIG, as one on a full disk fails (SIGXFSZ is ignored, so the
// write answers instead of ending the test).
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace koram::test_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit r = old_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_;
};

}  // namespace koram::test_support
