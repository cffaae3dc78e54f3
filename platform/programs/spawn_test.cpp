#include "platform/programs/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

TEST(ShellQuoteTest, HostileNamesReachTheProgramUnchanged) {
  TempDir dir;
  const std::string out = dir / "out";
  const std::string names[] = {
      "a'b; rm -rf x", "$(x)", "`id`", "a b\tc", "",  "'",
      "''\\'",         "x\ny", "-n",   "*",      "~", "\\\"$HOME\"",
  };
  for (const std::string& name : names) {
    std::string cmd = "printf %s " + shell_quote(name) + " > " + shell_quote(out);
    ASSERT_EQ(run_program({"/bin/sh", "-c", cmd}, true), 0) << cmd;
    EXPECT_EQ(dir.read("out"), name) << cmd;
  }
  EXPECT_EQ(shell_quote("a'b"), "'a'\\''b'");
}

TEST(RunProgramTest, ExitStatusAndStartFailure) {
  EXPECT_EQ(run_program({"sh", "-c", "exit 3"}, true), 3);
  EXPECT_EQ(run_program({"sh", "-c", "kill -TERM $$"}, true), 128 + 15);
  EXPECT_EQ(run_program({"koram-no-such-program"}, true), -1);
  EXPECT_EQ(run_program({}, true), -1);
  // Standard input is /dev/null: cat ends at once instead of waiting.
  EXPECT_EQ(run_program({"cat"}, true), 0);
}

// A program held to a file size stops there, with the file at exactly that
// size; this program's own limit is as it was.
TEST(RunProgramTest, FileSizeLimitStopsTheProgramAtThatSize) {
  TempDir dir;
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const std::string out = dir / "big";
  EXPECT_EQ(run_program({"dd", "if=/dev/zero", "of=" + out, "bs=4096", "count=100"}, true, 10000),
            128 + SIGXFSZ);
  EXPECT_EQ(std::filesystem::file_size(out), 10000u);
  EXPECT_EQ(run_program({"dd", "if=/dev/zero", "of=" + out, "bs=4096", "count=2"}, true, 10000), 0);
  EXPECT_EQ(std::filesystem::file_size(out), 8192u);
  struct rlimit after {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
}

// Runs fn with our standard output going to a file, and answers that file.
template <typename Fn>
std::string captured_stdout(const TempDir& dir, Fn fn) {
  std::fflush(stdout);
  int saved = dup(1);
  int fd = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  ::close(fd);
  fn();
  std::fflush(stdout);
  dup2(saved, 1);
  ::close(saved);
  return dir.read("stdout");
}

// A program can be stopped by the caller, or is killed when its time is up;
// one that ends first answers its status.
TEST(RunProgramTest, StopAndTimeLimitKillTheProgram) {
  ProgramLimits stop;
  stop.stop = [] { return true; };
  EXPECT_EQ(run_program({"sleep", "30"}, true, stop), PROGRAM_STOPPED);
  ProgramLimits time;
  time.max_ms = 1;
  EXPECT_EQ(run_program({"sleep", "30"}, true, time), PROGRAM_TIMED_OUT);
  ProgramLimits patient;
  patient.stop = [] { return false; };
  patient.max_ms = 600'000;
  EXPECT_EQ(run_program({"sh", "-c", "exit 4"}, true, patient), 4);
}

// The descriptor passed is the program's descriptor 3.
TEST(RunProgramTest, PassedDescriptorIsThree) {
  TempDir dir;
  test_support::write_file(dir / "in", "through fd 3");
  const int fd = open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ProgramLimits limits;
  limits.pass_fd = fd;
  const std::string out = dir / "out";
  EXPECT_EQ(run_program({"sh", "-c", "cat <&3 > " + shell_quote(out)}, true, limits), 0);
  close(fd);
  EXPECT_EQ(test_support::read_file(out), "through fd 3");
}

// Whether a process is gone (or dead, waiting to be reaped by another).
bool process_gone(pid_t pid) {
  const std::string stat = test_support::read_file("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.find(") Z") != std::string::npos;
}

// A process of its own runs a program that writes its pid and sleeps; the
// process is then sent sig. Answers the program's pid.
pid_t run_then_signal(const TempDir& dir, int sig, const std::string& scratch) {
  const std::string pid_file = dir / "pid";
  std::filesystem::remove(pid_file);
  const pid_t runner = fork();
  if (runner == 0) {
    ProgramLimits limits;
    limits.scratch_dir = scratch;
    run_program({"sh", "-c",
                 "echo $$ > " + shell_quote(pid_file) + ".new && mv " + shell_quote(pid_file) +
                     ".new " + shell_quote(pid_file) + " && exec sleep 60"},
                true, limits);
    _exit(0);
  }
  EXPECT_GT(runner, 0);
  for (int i = 0; i < 3000 && test_support::read_file(pid_file).empty(); ++i) usleep(10'000);
  const pid_t program = std::stoi(test_support::read_file(pid_file));
  kill(runner, sig);
  int status = 0;
  EXPECT_EQ(waitpid(runner, &status, 0), runner);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
  return program;
}

// However this program ends, the program it runs ends with it: a signal it
// can catch kills the program and removes the caller's directory first, and
// SIGKILL takes the program along through the kernel.
TEST(RunProgramTest, TheProgramEndsWithThisOne) {
  TempDir dir;
  const std::string scratch = dir / "scratch";
  std::filesystem::create_directories(scratch + "/sub");
  test_support::write_file(scratch + "/FILE_ID.DIZ", "x");
  const pid_t after_term = run_then_signal(dir, SIGTERM, scratch);
  EXPECT_TRUE(process_gone(after_term));
  EXPECT_FALSE(std::filesystem::exists(scratch));

  const pid_t after_kill = run_then_signal(dir, SIGKILL, "");
  for (int i = 0; i < 3000 && !process_gone(after_kill); ++i) usleep(10'000);
  EXPECT_TRUE(process_gone(after_kill));
}

TEST(RunProgramTest, QuietSendsOutputNowhere) {
  TempDir dir;
  EXPECT_EQ(captured_stdout(dir,
                            [] {
                              run_program({"sh", "-c", "echo out; echo err >&2"}, true);
                            }),
            "");
  EXPECT_EQ(captured_stdout(dir, [] { run_program({"echo", "out"}, false); }), "out\n");
}

TEST(CommandLineTest, InterpreterAndComspecWord) {
  {
    ScopedEnv comspec("COMSPEC", nullptr);
    ScopedEnv shell("SHELL", nullptr);
    EXPECT_EQ(command_interpreter(), "/bin/sh");
    ScopedEnv shell2("SHELL", "/bin/bash");
    EXPECT_EQ(command_interpreter(), "/bin/bash");
  }
  TempDir dir;
  ScopedEnv comspec("COMSPEC", "/bin/sh");
  EXPECT_EQ(command_interpreter(), "/bin/sh");
  EXPECT_EQ(run_shell_command("exit 7"), 7);
  EXPECT_EQ(run_shell_command("COMSPEC -c 'exit 5'"), 5);
  // Only the word itself is replaced.
  EXPECT_EQ(captured_stdout(dir, [] { run_shell_command("echo COMSPEC XCOMSPEC 'COMSPEC '"); }),
            "/bin/sh XCOMSPEC COMSPEC \n");
  EXPECT_EQ(run_dos_args({"", "/c", "exit", "4"}), 4);
  EXPECT_EQ(run_dos_args({"/bin/sh", "/C", "COMSPEC", "-c", "'exit 6'"}), 6);
  EXPECT_EQ(captured_stdout(dir,
                            [] {
                              run_dos_args({"/bin/sh", "/c", "echo", "a", "b"});
                            }),
            "a b\n");
  ScopedEnv missing("COMSPEC", "/no/such/shell");
  EXPECT_EQ(run_shell_command("exit 0"), -1);
}

TEST(CommandLineTest, InterpreterRunsTheTextAsItStandsInTheDirectoryGiven) {
  TempDir dir;
  ScopedEnv comspec("COMSPEC", "/bin/sh");
  std::filesystem::create_directory(dir / "area");
  const std::string before = std::filesystem::current_path();
  int err = -1;
  // The word COMSPEC is left alone, blanks are kept, and the directory is
  // the program's only.
  EXPECT_EQ(run_interpreter("printf '%s|' COMSPEC 'a  b' \"$PWD\" > ../out", dir / "area", err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(dir.read("out"), "COMSPEC|a  b|" + (dir / "area") + "|");
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  EXPECT_EQ(run_interpreter("kill -KILL $$", "", err), 128 + 9);

  EXPECT_EQ(run_interpreter("exit 0", dir / "none", err), -1);
  EXPECT_EQ(err, ENOENT);
  ScopedEnv missing("COMSPEC", "/no/such/shell");
  EXPECT_EQ(run_interpreter("exit 0", "", err), -1);
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(interpreter_word(), "/no/such/shell");
  ScopedEnv odd("COMSPEC", "/opt/my shell/sh");
  EXPECT_EQ(interpreter_word(), "'/opt/my shell/sh'");
}

// A program that stops would keep this program waiting with the terminal in
// its hands: it is continued once, and ended when it stops again.
TEST(CommandLineTest, AStoppedInterpreterIsContinuedOnceThenEnded) {
  TempDir dir;
  ScopedEnv comspec("COMSPEC", "/bin/sh");
  int err = -1;
  const std::string out = shell_quote(dir / "out");
  EXPECT_EQ(
      run_interpreter("kill -STOP $$; echo once >>" + out + "; kill -STOP $$; echo twice >>" + out,
                      "", err),
      128 + SIGKILL);
  EXPECT_EQ(dir.read("out"), "once\n");
  EXPECT_EQ(run_interpreter("kill -TSTP $$; echo back >>" + out, "", err), 0);
  EXPECT_EQ(dir.read("out"), "once\nback\n");
}

TEST(CommandLineTest, TheInterpreterGetsTheSettingsGiven) {
  TempDir dir;
  ScopedEnv comspec("COMSPEC", "/bin/sh");
  ScopedEnv mine("KORAM_TEST_SETTING", "old");
  int err = 0;
  EXPECT_EQ(run_interpreter("printf '%s|%s' \"$KORAM_TEST_SETTING\" \"$KORAM_OTHER\" >out",
                            dir.path(), err, {"KORAM_TEST_SETTING=a b\nc", "KORAM_OTHER=$(x)"}),
            0);
  EXPECT_EQ(dir.read("out"), "a b\nc|$(x)");
  EXPECT_STREQ(std::getenv("KORAM_TEST_SETTING"), "old");
}

// The interactive shell that COMSPEC starts takes EXIT as it takes exit, and
// reads the user's own start-up file all the same.
TEST(ShellStartupTest, ExitInCapitalsLeavesTheShellsKnownHere) {
  TempDir dir;
  dir.write(".bashrc", "USER_RC=bashrc\n");
  dir.write("env.sh", "USER_RC=env\n");
  ScopedEnv home("HOME", dir.path().c_str());
  ScopedEnv user_env("ENV", (dir / "env.sh").c_str());
  struct Case {
    const char* interpreter;
    const char* user_rc;
  };
  for (const Case& c :
       {Case{"/bin/sh", "env"}, Case{"/bin/dash", "env"}, Case{"/bin/bash", "bashrc"}}) {
    if (!std::filesystem::exists(c.interpreter)) continue;
    SCOPED_TRACE(c.interpreter);
    ScopedEnv comspec("COMSPEC", c.interpreter);
    std::filesystem::remove(dir / "out");
    int err = 0;
    std::string startup_file;
    {
      const ShellStartup startup(c.interpreter);
      for (const std::string& e : startup.environment()) {
        if (e.rfind("ENV=", 0) == 0) startup_file = e.substr(4);
      }
      const std::size_t rcfile = startup.words().find(" --rcfile ");
      if (rcfile != std::string::npos) startup_file = startup.words().substr(rcfile + 10);
      ASSERT_TRUE(std::filesystem::is_regular_file(startup_file)) << startup.words();
      // The shell reads its commands from a pipe, interactive all the same.
      const std::string command = "printf '%s\\n' 'printf %s \"$USER_RC\" >out' 'EXIT 3' | " +
                                  startup.words() + " -i 2>/dev/null";
      EXPECT_EQ(run_interpreter(command, dir.path(), err, startup.environment()), 3);
    }
    EXPECT_EQ(dir.read("out"), c.user_rc);
    // The start-up file and its directory are gone with the run.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(startup_file).parent_path()));
  }
  // Any other shell starts as it is.
  const ShellStartup other("/opt/my shell/zsh");
  EXPECT_EQ(other.words(), "'/opt/my shell/zsh'");
  EXPECT_TRUE(other.environment().empty());
}

}  // namespace
}  // namespace koram
