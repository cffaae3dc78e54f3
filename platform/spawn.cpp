// Other programs are started with posix_spawn, which reports a program that
// cannot be started as an error of its own instead of an exit status.
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace koram {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A path put into a command as it is when it holds nothing the shell reads
// specially, quoted otherwise.
std::string shell_word(std::string_view text) {
  if (text.empty()) return shell_quote(text);
  for (char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' ||
                 c == '@' || c == '%' || c == '=';
    if (!plain) return shell_quote(text);
  }
  return std::string(text);
}

// Replaces each blank-separated word COMSPEC by the interpreter's path.
std::string expand_comspec(std::string_view command, const std::string& interpreter) {
  std::string out;
  std::size_t i = 0;
  while (i < command.size()) {
    if (is_blank(command[i])) {
      out += command[i++];
      continue;
    }
    std::size_t end = i;
    while (end < command.size() && !is_blank(command[end])) ++end;
    std::string_view word = command.substr(i, end - i);
    if (word == "COMSPEC") {
      out += shell_word(interpreter);
    } else {
      out += word;
    }
    i = end;
  }
  return out;
}

// Runs argv and waits for it. directory, when not empty, is the host
// directory the program starts in; this process's own never changes. -1 with
// err set when the program cannot be started (there).
int spawn_and_wait(const std::vector<std::string>& argv, bool quiet, const std::string& directory,
                   int& err, std::uint64_t max_file_bytes = 0) {
  err = 0;
  if (argv.empty() || argv[0].empty()) {
    err = ENOENT;
    return -1;
  }
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // No controlling terminal: the program cannot open /dev/tty to ask.
    flags |= POSIX_SPAWN_SETSID;
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_setflags(&attr, flags);
  sigset_t mask;
  sigemptyset(&mask);
  posix_spawnattr_setsigmask(&attr, &mask);
  // Signals this program ignores stay ignored across exec unless reset.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  // As system() does: Ctrl-C and Ctrl-\ typed in the program are its own.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {
  }, old_quit{};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  std::fflush(nullptr);
  // The child takes the file size limit this process has while it starts, so
  // the limit is lowered for the start alone; this program writes nothing in
  // between.
  struct rlimit own_limit {};
  const bool limited = max_file_bytes != 0 && getrlimit(RLIMIT_FSIZE, &own_limit) == 0;
  if (limited) {
    struct rlimit child_limit = own_limit;
    if (child_limit.rlim_cur == RLIM_INFINITY || child_limit.rlim_cur > max_file_bytes)
      child_limit.rlim_cur = static_cast<rlim_t>(max_file_bytes);
    setrlimit(RLIMIT_FSIZE, &child_limit);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, cargv[0], &actions, &attr, cargv.data(), environ);
  if (limited) setrlimit(RLIMIT_FSIZE, &own_limit);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);

  int result = -1;
  err = rc;
  if (rc == 0) {
    int status = 0;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (w != pid) {
      err = errno;
    } else {
      if (WIFEXITED(status)) {
        result = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        result = 128 + WTERMSIG(status);
      }
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

int spawn_and_wait(const std::vector<std::string>& argv, bool quiet) {
  int err = 0;
  return spawn_and_wait(argv, quiet, {}, err);
}

}  // namespace

std::string command_interpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return "/bin/sh";
}

int run_shell_command(std::string_view command) {
  std::string interpreter = command_interpreter();
  return spawn_and_wait({interpreter, "-c", expand_comspec(command, interpreter)}, false);
}

int run_dos_args(const std::vector<std::string>& args) {
  std::string interpreter = (args.empty() || args[0].empty()) ? command_interpreter() : args[0];
  std::size_t first = 1;
  if (args.size() > 1 && (args[1] == "/c" || args[1] == "/C")) first = 2;
  if (first >= args.size()) return spawn_and_wait({interpreter}, false);
  std::string command;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (i > first) command += ' ';
    command += args[i] == "COMSPEC" ? shell_word(interpreter) : args[i];
  }
  return spawn_and_wait({interpreter, "-c", command}, false);
}

int run_interpreter(std::string_view command, const std::string& directory, int& err) {
  return spawn_and_wait({command_interpreter(), "-c", std::string(command)}, false, directory, err);
}

std::string interpreter_word() { return shell_word(command_interpreter()); }

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

int run_program(const std::vector<std::string>& argv, bool quiet, std::uint64_t max_file_bytes) {
  int err = 0;
  return spawn_and_wait(argv, quiet, {}, err, max_file_bytes);
}

}  // namespace koram
