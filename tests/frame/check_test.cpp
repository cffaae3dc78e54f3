// The check of the areas run as a sysop's cron job runs it: the report, its
// exit codes, and that it leaves every file of the BBS as it was.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/split_run.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

namespace fs = std::filesystem;

// The program run on the BBS of the fixture (C:\BBS\) with the given
// arguments.
using CheckRun = test_support::SplitRun;
CheckRun run_koram(const std::string& args) {
  return test_support::run_split(std::string("'") + KORAM_BINARY + "' '/DIR=C:\\BBS' " + args);
}

std::string entry(const std::string& name, const std::string& size) {
  return test::entry_line(name, size, "03-01-95", "A file");
}

// Every file and directory under root (the index beside KORAM.DAT left
// out): its bytes and its modification and change times.
using TreeState = std::map<std::string, std::tuple<std::string, long long, long long>>;
TreeState tree_state(const fs::path& root) {
  TreeState state;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (rel.rfind("koram.db", 0) == 0) continue;
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    const std::string bytes = S_ISREG(st.st_mode) ? test_support::read_file(e.path()) : "";
    state[rel] = {bytes, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                  st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
  }
  return state;
}

class ProgramCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    int err = 0;
    ASSERT_TRUE(save_configuration(err)) << err;
  }
  // Two areas with something of every kind: area 1 lists a file that is
  // nowhere, a file whose size changed, a file of another letter case, an
  // offline file, a file in the directory its FA1.TXT names, and a FIFO;
  // its directory holds a file no entry names. Area 1's SAME.ZIP and
  // area 2's COPY.ZIP hold the same bytes.
  void make_tree() {
    bbs_.add_area("One", "Area one\r\n" + entry("CASE.ZIP", "    0,004") +
                             entry("DRIFT.ZIP", "    0,003") + entry("FAR.ZIP", "    0,003") +
                             entry("FIFO.ZIP", "    0,001") + entry("FNDUP10.ARJ", "    0,005") +
                             entry("GONE.ZIP", "  OFFLINE") + entry("SAME.ZIP", "    0,010") +
                             "\x1a");
    bbs_.add_area("Two", entry("COPY.ZIP", "    0,010") + "\x1a");
    bbs_.write("AREA1/case.zip", "case");
    bbs_.write("AREA1/DRIFT.ZIP", "drifted");
    bbs_.write("CD1/FAR.ZIP", "far");
    bbs_.write("BBS/FA1.TXT", "C:\\CD1\r\n");
    ASSERT_EQ(mkfifo((bbs_.root() / "AREA1" / "FIFO.ZIP").c_str(), 0644), 0);
    bbs_.write("AREA1/SAME.ZIP", "duplicate!");
    bbs_.write("AREA1/EXTRA.TXT", "nobody lists me");
    bbs_.write("AREA2/COPY.ZIP", "duplicate!");
  }

  test::BbsFixture bbs_;
};

TEST_F(ProgramCheck, TheJsonReportNamesEachProblemOnce) {
  make_tree();
  const CheckRun r = run_koram("--check --json");
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.out,
            "{\"problems\": [\n"
            "  {\"area\": 1, \"kind\": \"missing\", \"name\": \"FNDUP10.ARJ\", \"detail\": "
            "\"not found in C:\\\\AREA1\\\\ nor the directory of FA1.TXT\"},\n"
            "  {\"area\": 1, \"kind\": \"size\", \"name\": \"DRIFT.ZIP\", \"detail\": "
            "\"listed 0,003, on disk 0,007\"},\n"
            "  {\"area\": 1, \"kind\": \"unreadable\", \"name\": \"FIFO.ZIP\", \"detail\": "
            "\"Not a regular file in C:\\\\AREA1\\\\\"},\n"
            "  {\"area\": 1, \"kind\": \"unlisted\", \"name\": \"EXTRA.TXT\", \"detail\": "
            "\"no entry names it, in C:\\\\AREA1\\\\\"},\n"
            "  {\"area\": 1, \"kind\": \"duplicate\", \"name\": \"SAME.ZIP\", \"detail\": "
            "\"same content as area 2 COPY.ZIP\"},\n"
            "  {\"area\": 2, \"kind\": \"duplicate\", \"name\": \"COPY.ZIP\", \"detail\": "
            "\"same content as area 1 SAME.ZIP\"}\n"
            "]}\n");
  // The progress lines and the count go to standard error.
  EXPECT_NE(r.err.find("   6 problems found\n"), std::string::npos) << r.err;
}

TEST_F(ProgramCheck, TheCheckChangesNoFileOfTheBbs) {
  make_tree();
  const TreeState before = tree_state(bbs_.root());
  const CheckRun r = run_koram("--check");
  EXPECT_EQ(r.status, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("1\tsize\tDRIFT.ZIP\tlisted 0,003, on disk 0,007\n"), std::string::npos)
      << r.out;
  const TreeState after = tree_state(bbs_.root());
  EXPECT_EQ(after, before);
}

TEST_F(ProgramCheck, TheExitCodeTellsWhatTheCheckCameTo) {
  bbs_.add_area("Tidy", entry("TIDY.ZIP", "    0,004") + "\x1a");
  bbs_.write("AREA1/TIDY.ZIP", "tidy");
  bbs_.add_area("Drifted", entry("GROWN.ZIP", "    0,001") + "\x1a");
  bbs_.write("AREA2/GROWN.ZIP", "grown");

  CheckRun r = run_koram("--check --areas=1");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind("   Checking area 1\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find('\t'), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("   No problems found\n")) << r.out;

  r = run_koram("--check");
  EXPECT_EQ(r.status, 4) << r.out << r.err;

  // A list the BBS holds is waited for, then the area is not checked.
  test_support::LockHolder bbs_program(bbs_.list_path(1));
  r = run_koram("--check --json");
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_EQ(r.out,
            "{\"problems\": [\n"
            "  {\"area\": 2, \"kind\": \"size\", \"name\": \"GROWN.ZIP\", \"detail\": "
            "\"listed 0,001, on disk 0,005\"}\n"
            "]}\n");
  EXPECT_NE(r.err.find("1 area not done; see koram.err\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace koram
