// Holds a file locked as a BBS running under a DOS emulator does, so that
// KORAM can be seen waiting for it ("is in use by another program."):
//
//   hold_lock <file>
//
// Takes an exclusive open-file-description lock over the whole file, writes
// "locked" on standard output once it is held, and keeps it until standard
// input ends or the program is ended. Ends with 1 when the lock cannot be
// taken.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_lock <file>\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    std::fprintf(stderr, "hold_lock: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::puts("locked");
  std::fflush(stdout);
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
  return 0;
}
