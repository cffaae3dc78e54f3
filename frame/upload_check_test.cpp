#include "frame/upload_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::TempCwd;

TEST(UploadTestWords, SplitsAtBlanksAndPutsThePathIntoEveryPlusF) {
  struct Case {
    std::string command;
    std::vector<std::string> words;
  };
  const std::string path = "/srv/bbs/it's a $(x).zip";
  const std::vector<Case> cases = {
      {"clamdscan --fdpass --no-summary +f",
       {"clamdscan", "--fdpass", "--no-summary", "/srv/bbs/it's a $(x).zip"}},
      {"  scan\t--file=+f   +f+f  ", {"scan", "--file=/srv/bbs/it's a $(x).zip", path + path}},
      {"check", {"check"}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(upload_test_words(c.command, path), c.words) << c.command;
}

// A scratch directory, the current one, holding a test program that writes
// its arguments, one a line, to argv.txt beside it and ends as its first
// argument says: a code, or "hang" to wait for good after starting a child
// that waits too.
class UploadTest : public ::testing::Test {
 protected:
  UploadTest() {
    dir.write("tester",
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv.txt\"\n"
              "if [ \"$1\" = hang ]; then\n"
              "  sleep 1000 & echo $! > \"$(dirname \"$0\")/child.pid\"\n"
              "  wait\n"
              "fi\n"
              "exit \"$1\"\n");
    ::chmod((dir / "tester").c_str(), 0755);
    dir.write("upload.zip", "PK");
  }

  std::string tester() const { return dir / "tester"; }

  TempCwd dir;
};

TEST_F(UploadTest, TheExitCodeDecidesAndAHangingOrMissingCommandFails) {
  const std::string file = dir / "upload.zip";
  struct Case {
    std::string command;
    UploadTestResult::Kind kind;
    int code;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {tester() + " 0 +f", UploadTestResult::passed, 0, ""},
      {tester() + " 1 +f", UploadTestResult::failed, 1, "the upload test ended with code 1"},
      {tester() + " 42 +f", UploadTestResult::failed, 42, "the upload test ended with code 42"},
      {tester() + " hang +f", UploadTestResult::timed_out, 0,
       "the upload test ran longer than 300 ms and was stopped"},
      {"no-such-scanner-here +f", UploadTestResult::not_started, 0,
       "the upload test cannot start no-such-scanner-here (not found or not executable)"},
      {dir / "upload.zip +f", UploadTestResult::not_started, 0,
       "the upload test cannot start " + file + " (not found or not executable)"},
  };
  for (const Case& c : cases) {
    const UploadTestResult r = run_upload_test(c.command, file, 300);
    EXPECT_EQ(r.kind, c.kind) << c.command;
    EXPECT_EQ(r.code, c.code) << c.command;
    EXPECT_EQ(r.reason(), c.reason) << c.command;
  }
}

// The limit kills the whole group the test started: its child goes too.
TEST_F(UploadTest, AStoppedTestTakesItsChildrenWithIt) {
  const UploadTestResult r = run_upload_test(tester() + " hang +f", dir / "upload.zip", 300);
  ASSERT_EQ(r.kind, UploadTestResult::timed_out);
  const std::string pid_text = dir.read("child.pid");
  ASSERT_FALSE(pid_text.empty());
  const pid_t child = static_cast<pid_t>(std::stol(pid_text));
  // Killed: gone, or a zombie that nothing has reaped yet. The signal may
  // take a moment to land, so the state is read again a few times.
  const auto dead = [&] {
    std::string state;
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::getline(stat, state);
    return state.empty() || state.find(") Z") != std::string::npos ||
           state.find(") X") != std::string::npos;
  };
  bool gone = dead();
  for (int i = 0; i < 200 && !gone; ++i) {
    ::usleep(10'000);
    gone = dead();
  }
  EXPECT_TRUE(gone);
}

// A name that a shell would read as commands reaches the program as one
// argument, and nothing in it is run.
TEST_F(UploadTest, AFileNameIsOneArgumentAndRunsNothing) {
  const std::string name = "it's \"a\" $(touch X) `touch Y` ;touch Z.zip";
  dir.write(name, "x");
  const std::string file = dir / name;
  const UploadTestResult r = run_upload_test(tester() + " 0 +f --name=+f", file, 10'000);
  EXPECT_EQ(r.kind, UploadTestResult::passed);
  EXPECT_EQ(dir.read("argv.txt"), "0\n" + file + "\n--name=" + file + "\n");
  for (const char* made : {"X", "Y", "Z.zip"})
    EXPECT_FALSE(std::filesystem::exists(dir / made)) << made;
}

}  // namespace
}  // namespace koram
