// Ends the program that reads a file, at its first read, as a crash or a power
// cut would end it in the middle of its work, so that a test can see what
// such an end leaves on disk:
//
//   kill_on_read <file>
//
// Watches the file with fanotify (which needs root) and writes "watching" on
// standard output once it does. At the first read of the file by another
// process, before the read is let through, that process is sent SIGKILL;
// then "killed <pid>" is written and the tool ends. Ends with 1 when the
// file cannot be watched.
#include <fcntl.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kill_on_read <file>\n");
    return 2;
  }
  const int fan = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (fan < 0 || fanotify_mark(fan, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, argv[1]) != 0) {
    std::fprintf(stderr, "kill_on_read: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::puts("watching");
  std::fflush(stdout);
  alignas(fanotify_event_metadata) char buf[4096];
  for (;;) {
    const ssize_t n = read(fan, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buf);
    ssize_t left = n;
    for (; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      const bool ours = event->pid == getpid();
      if (!ours) kill(event->pid, SIGKILL);
      fanotify_response answer{};
      answer.fd = event->fd;
      answer.response = ours ? FAN_ALLOW : FAN_DENY;
      if (write(fan, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) return 1;
      if (event->fd >= 0) close(event->fd);
      if (!ours) {
        std::printf("killed %d\n", static_cast<int>(event->pid));
        return 0;
      }
    }
  }
}
