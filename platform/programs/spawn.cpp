// Other programs are started with posix_spawn, which reports a program that
// cannot be started as an error of its own instead of an exit status.
#include "platform/programs/spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>

#include "platform/files/descriptor.h"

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

// This process's environment with the NAME=value settings of extra put in
// place of (or beside) those of the same name.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) {
      if (x.compare(0, name.size() + 1, std::string(name) + "=") == 0) replaced = true;
    }
    if (!replaced) out.emplace_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// Waits for pid to end and answers its status. A program that stops (a
// SIGSTOP, or a read of the terminal from the background) would keep this
// program waiting for ever with the terminal in the program's hands: it is
// continued once, and when it stops again it is ended. -1 with err set when
// the wait fails.
pid_t wait_for_end(pid_t pid, int& status, bool end_stopped, int& err) {
  bool continued = false;
  for (;;) {
    const pid_t w = waitpid(pid, &status, end_stopped ? WUNTRACED : 0);
    if (w < 0 && errno == EINTR) continue;
    if (w != pid) {
      err = errno;
      return w;
    }
    if (!WIFSTOPPED(status)) return w;
    ::kill(pid, continued ? SIGKILL : SIGCONT);
    continued = true;
  }
}

// Runs argv and waits for it. directory, when not empty, is the host
// directory the program starts in; this process's own never changes.
// environment holds NAME=value settings the program gets besides this
// process's own; end_stopped continues a program that stops once and ends it
// when it stops again. -1 with err set when the program cannot be started
// (there).
int spawn_and_wait(const std::vector<std::string>& argv, bool quiet, const std::string& directory,
                   int& err, std::uint64_t max_file_bytes = 0,
                   const std::vector<std::string>& environment = {}, bool end_stopped = false) {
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
  std::vector<std::string> env_strings;
  std::vector<char*> envp;
  if (!environment.empty()) {
    env_strings = environment_with(environment);
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, cargv[0], &actions, &attr, cargv.data(),
                        envp.empty() ? environ : envp.data());
  if (limited) setrlimit(RLIMIT_FSIZE, &own_limit);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);

  int result = -1;
  err = rc;
  if (rc == 0) {
    int status = 0;
    if (wait_for_end(pid, status, end_stopped, err) == pid) {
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

int run_interpreter(std::string_view command, const std::string& directory, int& err,
                    const std::vector<std::string>& environment) {
  return spawn_and_wait({command_interpreter(), "-c", std::string(command)}, false, directory, err,
                        0, environment, /*end_stopped=*/true);
}

std::string interpreter_word() { return shell_word(command_interpreter()); }

namespace {

// The function that makes EXIT do what exit does, in every shell known here.
constexpr const char* EXIT_FUNCTION = "EXIT() { exit \"$@\"; }\n";

enum class ShellKind { other, bash, posix };

ShellKind shell_kind(const std::string& interpreter) {
  const std::string name = std::filesystem::path(interpreter).filename().string();
  if (name == "bash") return ShellKind::bash;
  for (const char* posix : {"sh", "dash", "ash", "ksh", "mksh"}) {
    if (name == posix) return ShellKind::posix;
  }
  return ShellKind::other;
}

// The text inside double quotes in a shell script: ", \ and ` escaped, $
// left to the parameter expansion the shell gives ENV's value.
std::string in_double_quotes(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '`') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

ShellStartup::ShellStartup(const std::string& interpreter) : words_(shell_word(interpreter)) {
  const ShellKind kind = shell_kind(interpreter);
  if (kind == ShellKind::other) return;
  std::string script;
  if (kind == ShellKind::bash) {
    // bash reads the system's bashrc by itself; the user's own is read here
    // in place of it.
    script = "[ -r ~/.bashrc ] && . ~/.bashrc\n";
  } else if (const char* user_env = std::getenv("ENV"); user_env != nullptr && *user_env != '\0') {
    const std::string file = in_double_quotes(user_env);
    script = "[ -r " + file + " ] && . " + file + "\n";
  }
  script += EXIT_FUNCTION;

  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/koram-shell.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return;
  dir_ = dir;
  const std::string file = dir_ + "/startup";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  int err = 0;
  const bool written = fd >= 0 && write_all(fd, script.data(), script.size(), err);
  close_fd(fd);
  if (!written) return;
  if (kind == ShellKind::bash) {
    words_ += " --rcfile " + shell_word(file);
  } else {
    environment_.push_back("ENV=" + file);
  }
}

ShellStartup::~ShellStartup() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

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

// ---------------------------------------------------------- run_program

namespace {

// What the signal handlers of a running program need, set up before they are
// installed.
volatile pid_t g_child = 0;
bool g_child_group = false;
char g_scratch[4096];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_before[std::size(kEndingSignals)];
bool g_caught[std::size(kEndingSignals)];

// Empties and removes a directory with system calls alone (this runs inside a
// signal handler): the names are read with getdents64 and unlinked.
void remove_directory_now(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buf[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + off);
      const char* name = d->d_name;
      const bool dot = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
      if (!dot && ::unlinkat(fd, name, 0) != 0) ::unlinkat(fd, name, AT_REMOVEDIR);
      off += d->d_reclen;
    }
  }
  ::close(fd);
  ::rmdir(path);
}

extern "C" void end_child_and_reraise(int sig) {
  const pid_t child = g_child;
  if (child > 0) {
    ::kill(g_child_group ? -child : child, SIGKILL);
    // Reaped first, so none of its files is open while the directory goes.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
  }
  if (g_scratch[0] != '\0') remove_directory_now(g_scratch);
  // The handler that was there before (the terminal's, or the default) takes
  // the signal once this one returns.
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == sig) ::sigaction(sig, &g_before[i], nullptr);
  ::raise(sig);
}

// While a program runs, a signal that ends this one kills it and removes the
// caller's directory first; a signal that is ignored stays ignored, and with
// a program on the terminal Ctrl-C and Ctrl-\ are its own, as with system().
class ChildGuard {
 public:
  ChildGuard(const std::string& scratch, bool on_terminal) {
    const std::size_t n = std::min(scratch.size(), sizeof g_scratch - 1);
    std::memcpy(g_scratch, scratch.data(), n);
    g_scratch[n] = '\0';
    struct sigaction act {};
    act.sa_handler = end_child_and_reraise;
    sigemptyset(&act.sa_mask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      const int sig = kEndingSignals[i];
      g_caught[i] = false;
      if (::sigaction(sig, nullptr, &g_before[i]) != 0 || g_before[i].sa_handler == SIG_IGN)
        continue;
      const bool to_child = on_terminal && (sig == SIGINT || sig == SIGQUIT);
      g_caught[i] = ::sigaction(sig, to_child ? &ignore : &act, nullptr) == 0;
    }
  }
  ~ChildGuard() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      if (g_caught[i]) ::sigaction(kEndingSignals[i], &g_before[i], nullptr);
    g_scratch[0] = '\0';
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
};

// argv[0] as a path to execute: as it stands when it holds a '/', else the
// first executable file of that name in PATH. Empty when there is none.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    if (dir.empty()) dir = ".";
    const std::string full = dir + "/" + name;
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
      return full;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

long long monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The child between fork and exec: system calls only. Writes errno to
// report_fd when the program cannot be started.
[[noreturn]] void start_child(const char* path, char* const* argv, bool quiet, int null_fd,
                              std::uint64_t max_file_bytes, int pass_fd, pid_t parent,
                              int report_fd) {
  // Killed when this program ends, however it ends; a parent that is already
  // gone has left the child to another process, so it stops here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP})
    ::signal(sig, SIG_DFL);
  if (pass_fd >= 0) {
    if (pass_fd == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else if (::dup2(pass_fd, 3) < 0) {
      ::_exit(127);
    }
  }
  if (quiet) {
    // No controlling terminal: the program cannot open /dev/tty to ask.
    ::setsid();
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
  }
  if (max_file_bytes != 0) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
      if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > max_file_bytes)
        limit.rlim_cur = static_cast<rlim_t>(max_file_bytes);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(path, argv, environ);
  const int e = errno;
  [[maybe_unused]] const ssize_t w = ::write(report_fd, &e, sizeof e);
  ::_exit(127);
}

}  // namespace

int run_program(const std::vector<std::string>& argv, bool quiet, const ProgramLimits& limits) {
  if (argv.empty() || argv[0].empty()) return -1;
  const std::string path = find_program(argv[0]);
  if (path.empty()) return -1;
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  const int null_fd = quiet ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (quiet && null_fd < 0) return -1;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (null_fd >= 0) ::close(null_fd);
    return -1;
  }
  std::fflush(nullptr);

  ChildGuard guard(limits.scratch_dir, !quiet);
  // No signal reaches the child before its handlers are put back.
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &before);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0)
    start_child(path.c_str(), cargv.data(), quiet, null_fd, limits.max_file_bytes, limits.pass_fd,
                parent, report[1]);
  if (pid > 0) {
    g_child_group = quiet;
    g_child = pid;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(report[1]);
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) {
    ::close(report[0]);
    return -1;
  }

  int exec_error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got > 0) {
    // exec failed: the child ends at once.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
    return -1;
  }

  int result = -1;
  const long long deadline = limits.max_ms > 0 ? monotonic_ms() + limits.max_ms : 0;
  const bool watched = limits.stop || deadline != 0;
  const int pidfd = watched ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  int status = 0;
  for (;;) {
    // The caller's stop is asked before the program's end is looked at, so
    // a key typed to stop it always does.
    int killed_for = 0;
    if (limits.stop && limits.stop()) killed_for = PROGRAM_STOPPED;
    if (deadline != 0 && monotonic_ms() >= deadline) killed_for = PROGRAM_TIMED_OUT;
    if (killed_for != 0) {
      ::kill(quiet ? -pid : pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = killed_for;
      break;
    }
    const pid_t w = ::waitpid(pid, &status, watched ? WNOHANG : 0);
    if (w == pid) {
      if (WIFEXITED(status)) result = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
      break;
    }
    if (w < 0 && errno != EINTR) break;
    if (!watched) continue;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, 50);
    } else {
      ::usleep(20'000);
    }
  }
  g_child = 0;
  if (pidfd >= 0) ::close(pidfd);
  return result;
}

int run_program(const std::vector<std::string>& argv, bool quiet, std::uint64_t max_file_bytes) {
  ProgramLimits limits;
  limits.max_file_bytes = max_file_bytes;
  return run_program(argv, quiet, limits);
}

}  // namespace koram
