// Running a piece of a test as a user without privileges: root ignores file
// permissions, so a file the user may not read can only be shown to a process
// of another user.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace koram::test_support {

// What run_unprivileged answers when no such user can be had.
constexpr int NO_UNPRIVILEGED_USER = 77;

// Runs job in a child process as "nobody" when the test runs as root, or as
// the test's own user otherwise: 0 when job returned true, 1 when false,
// NO_UNPRIVILEGED_USER when root cannot become nobody, -1 when the child did
// not end normally. A job that has not ended after a minute is ended, so a
// job that would wait for ever fails the test instead of hanging it.
inline int run_unprivileged(const std::function<bool()>& job) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    alarm(60);
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || nobody->pw_uid == 0 || setgroups(0, nullptr) != 0 ||
          setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        _exit(NO_UNPRIVILEGED_USER);
      }
    }
    _exit(job() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace koram::test_support
