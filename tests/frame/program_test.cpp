// The real program, run as a sysop's script would run it.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "frame/command_line.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

struct ProgramRun {
  std::string out;
  int status = -1;
};

// Runs the program with stdin from /dev/null and stderr folded into stdout.
ProgramRun run_program(const std::string& args) {
  ProgramRun r;
  std::string cmd = std::string("'") + KORAM_BINARY + "' " + args + " </dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Program, UsageTextTouchesNoFile) {
  test_support::TempCwd dir;
  ProgramRun r = run_program("'/?' /VA");
  std::string usage;
  for (const char* line : USAGE_TEXT) usage += line;
  EXPECT_EQ(r.out, usage);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Program, ScreensWithoutATerminalEndWithAClearMessage) {
  test_support::TempCwd dir;
  ProgramRun r = run_program("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("need a terminal"), std::string::npos) << r.out;
  // The last line ends, so the shell's prompt starts on a line of its own.
  EXPECT_TRUE(r.out.ends_with("\n\nError: Exit Code = 2\n")) << r.out;
}

// The program started with its output read as it comes.
class RunningProgram {
 public:
  explicit RunningProgram(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      std::vector<char*> argv = {const_cast<char*>(KORAM_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KORAM_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    fd_ = out[0];
  }
  ~RunningProgram() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Reads until the output holds text; false after 60 seconds or at its end.
  bool wait_for(const std::string& text) {
    for (int waited = 0; out.find(text) == std::string::npos; ++waited) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (waited >= 600 || poll(&p, 1, 100) < 0) return false;
      if (p.revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads the rest of the output and answers the exit code (-1: no normal end).
  int finish() {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string out;

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

TEST(Program, ABatchSortTakesInAnUploadRecordedWhileItRan) {
  test::BbsFixture bbs;
  Configuration c;
  default_configuration(c);
  set_field_text(c.bbs_directory, "C:\\BBS\\");
  const std::vector<std::uint8_t> dat = encode_configuration(c);
  bbs.write("KORAM.DAT", std::string(dat.begin(), dat.end()));
  const std::string zulu = test::entry_line("ZULU.ZIP", "1,000", "01-02-94", "Last by name");
  const std::string bravo = test::entry_line("BRAVO.ZIP", "1,000", "01-02-94", "Second");
  const std::string alpha = test::entry_line("ALPHA.ZIP", "1,000", "06-07-95", "The upload");
  bbs.add_area("Files", zulu + bravo + "\x1a");
  const std::string list = bbs.list_path(1);

  // The BBS reads the list, so the program's save waits for it; meanwhile
  // the BBS records an upload behind the list's Ctrl-Z.
  test_support::LockHolder reader(list, test_support::LockHolder::Checks::checked,
                                  {F_OFD_SETLK, F_RDLCK, 0, 0});
  RunningProgram koram({"/SF1"});
  ASSERT_TRUE(koram.wait_for("   Sorting area 1\n")) << koram.out;
  {
    std::ofstream upload(list, std::ios::binary | std::ios::app);
    upload << alpha;
  }
  reader.release();
  EXPECT_EQ(koram.finish(), 0) << koram.out;
  EXPECT_EQ(test_support::read_file(list), alpha + bravo + zulu + "\x1a");
  // Loaded, sorted, found changed, loaded again and sorted again.
  EXPECT_EQ(koram.out,
            "Loading files. One moment please...\n   Sorting area 1\nSorting files. One moment "
            "please...\nLoading files. One moment please...\n   Sorting area 1\nSorting files. One "
            "moment please...\n");
  EXPECT_FALSE(std::filesystem::exists(bbs.root() / "koram.err"));
}

}  // namespace
}  // namespace koram
