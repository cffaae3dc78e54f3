// The real program, run as a sysop's script would run it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "frame/command_line.h"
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

}  // namespace
}  // namespace koram
