// The real program, run as a sysop's script would run it.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "dialog/report.h"
#include "frame/command_line.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/split_run.h"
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

// Runs the program with stdin from /dev/null, keeping its standard error
// apart from its standard output.
using test_support::SplitRun;
SplitRun run_program_split(const std::string& args) {
  return test_support::run_split(std::string("'") + KORAM_BINARY + "' " + args);
}

const std::string USAGE =
    "\nKORAM Kornath File Area Manager"
    "\nCommand line parameters: ( case is not important ): "
    "\n/C      Runs configuration."
    "\n/DIR=   Directory to KONODE.DAT/KOFAREA.DAT"
    "\n/BBS=   Filename of external file areas."
    "\n/VA     Verify sizes in all areas. (CD-ROMS will be skipped if"
    "\ndisabled in the configuration)"
    "\n/V#     Verify sizes in area # only."
    "\n/HA     Make headers for all areas."
    "\n/H#     Make header for area # only."
    "\n/SAA, /SDA, /SFA  Sort Ascending, Descending, Filename, all areas."
    "\n/SA#, /SD#, /SF#  Sort Ascending, Descending, Filename, area # only."
    "\n/AA     Add the new files found on disk to all areas."
    "\n/A#     Add the new files found on disk to area # only."
    "\n  --skip-duplicates  With /AA, /A#: leave out files already in an area."
    "\n  --test-uploads='COMMAND +f'  With /AA, /A#: add only files it passes."
    "\n--convert=PATH --areas=#  Make area #'s list from a FILES.BBS or DESCRIPT.ION."
    "\n--merge  With --convert: add the names area #'s list does not hold yet."
    "\n--export=allfiles|newfiles|json|html --output=PATH  Lists for callers;"
    "\n  --areas=1,3-5  --since=DAYS|YYYY-MM-DD  --zip  --url-prefix=URL"
    "\n--index [--cdrom]  Bring the content index koram.db up to date."
    "\n--dupes [--json]   Files with the same content in more than one place."
    "\n--check [--json] [--areas=LIST] Report list and disk problems; change nothing."
    "\n--history [--json] [--areas=LIST]  What is kept of replaced lists and deleted"
    "\n  files.  --restore=ID  Bring one back.  --keep-days=N --keep-bytes=N  Keep"
    "\n  that long, that much (30 days and 1 GB until changed)."
    "\n-h, --help     This text.       -V, --version  The version."
    "\n"
    "\nExit codes: 0 done; 1 KORAM.DAT unreadable, too many areas; 2 no terminal;"
    "\n3 an area's work, a conversion, an export or a restore not done (see"
    "\nkoram.err); 4 --check found problems; 5 old KORAM.DAT (run KORAM /C);"
    "\n10, 13, 14 out of memory; 21, 22 KOFAREA.DAT in use, unreadable; 23, 24"
    "\nKONODE.DAT in use, unreadable; 64 unknown option or bad option value."
    "\nKORAM_DRIVES maps DOS drives to Linux directories, for example"
    "\n  export KORAM_DRIVES='C=/srv/bbs/c;D=/mnt/cdrom'"
    "\nSee the manual page koram(1)."
    "\n";

// The usage text and the version are answered from the command line alone,
// wherever -h, --help or --version stands ("?" asks only as the first
// argument), and leave the directory as it was.
TEST(Program, UsageAndVersionTouchNoFile) {
  const struct {
    const char* args;
    std::string out;
  } cases[] = {
      {"'/?' /VA", USAGE},        {"?", USAGE},
      {"/VA -h", USAGE},          {"-h", USAGE},
      {"/C --help", USAGE},       {"--version", "KORAM 2.12\n"},
      {"/VA -V", "KORAM 2.12\n"},
  };
  for (const auto& c : cases) {
    test_support::TempCwd dir;
    SplitRun r = run_program_split(c.args);
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.args;
  }
}

// An argument that is no option stops the run before KORAM.DAT is read or
// written, with the usage text on standard error.
TEST(Program, AnUnknownArgumentEndsWithUsageOnStandardError) {
  for (const char* args : {"/X", "/VA /SX", "hello", "-v"}) {
    test_support::TempCwd dir;
    SplitRun r = run_program_split(args);
    const std::string first = std::string(args).substr(std::string(args).rfind(' ') + 1);
    EXPECT_EQ(r.err, "KORAM: unknown argument \"" + first + "\"\n" + USAGE) << args;
    EXPECT_EQ(r.out, "\n\nError: Exit Code = 64\n") << args;
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << args;
  }
}

// A BBS directory on a drive that cannot be reached is explained on standard
// error before the area table is read, and the run ends with the code an
// unreadable KONODE.DAT gives, with nothing in koram.err.
TEST(Program, ADriveThatCannotBeReachedIsExplained) {
  const struct {
    const char* drives;
    std::string err;
  } cases[] = {
      {nullptr, "Drive C: is not mapped; set KORAM_DRIVES (for example C=/srv/bbs/c)\n"},
      {"C:/srv/bbs/c",
       "KORAM_DRIVES: cannot read C:/srv/bbs/c\n"
       "Drive C: is not mapped; set KORAM_DRIVES (for example C=/srv/bbs/c)\n"},
      {"C=/no/such/bbs", "Drive C: maps to /no/such/bbs, which does not exist\n"},
  };
  for (const auto& c : cases) {
    test_support::TempCwd dir;
    test_support::ScopedEnv env("KORAM_DRIVES", c.drives);
    test_support::write_bytes(CONFIG_FILE_NAME, encode_configuration(Configuration{}));
    SplitRun r = run_program_split("'/DIR=C:\\BBS' /VA");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "\n\nError: Exit Code = 24\n");
    EXPECT_EQ(r.status, 24);
    EXPECT_FALSE(std::filesystem::exists("koram.err"));
  }
}

// Today as the header block writes it.
std::string today_mm_dd_yy() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%y", &t);
  return buf;
}

// A line of the header block on disk: 76 characters between two borders.
std::string boxed(const std::string& inside) { return "\xB3" + inside + "\xB3\r\n"; }
std::string blanks(std::size_t n) { return std::string(n, ' '); }
std::string double_line(char left, char right) {
  return left + std::string(76, '\xCD') + right + "\r\n";
}

TEST(Program, HeaderAndSortOfOneAreaFromTheCommandLine) {
  test::BbsFixture bbs;
  default_configuration(config);
  int err = 0;
  ASSERT_TRUE(save_configuration(err)) << err;
  const std::string first = "Area one\r\n" + test::entry_line("B.ZIP", "0,001", "01-01-95", "B") +
                            test::entry_line("A.ZIP", "0,001", "01-01-95", "A");
  bbs.add_area("First", first);
  bbs.add_area("Utilities", "Old header\r\n" +
                                test::entry_line("ZEBRA.ZIP", "1,234,567", "01-02-93", "Zebra") +
                                test::entry_line("apple.zip", "1,234", "03-04-94", "Apple") +
                                test::entry_line("MANGO.ZIP", "  OFFLINE", "05-06-95", "Mango"));

  const std::string before = today_mm_dd_yy();
  ProgramRun r = run_program("'/DIR=C:\\BBS' /H2 /SF2");
  const std::string after = today_mm_dd_yy();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "Loading files. One moment please...\n"
            "   Processing area 2. One moment please...\n"
            "      Header written\n"
            "Loading files. One moment please...\n"
            "   Sorting area 2\n"
            "Sorting files. One moment please...\n"
            "      List sorted\n");
  EXPECT_FALSE(std::filesystem::exists("koram.err"));

  // Area 1 is left alone; area 2 has the standard header, with its byte
  // total grouped, and its entries in name order.
  EXPECT_EQ(test::BbsFixture::read(bbs.list_path(1)), first);
  const std::string list = test::BbsFixture::read(bbs.list_path(2));
  const std::string header_before_date =
      double_line('\xD5', '\xB8') + boxed(blanks(33) + "Utilities" + blanks(34)) +
      boxed(blanks(31) + "File Area # 2   " + blanks(29)) + double_line('\xC6', '\xB5') +
      boxed(blanks(13) + "Number of Files: 3     Number of Bytes: 1,235,801" + blanks(14)) +
      double_line('\xC6', '\xB5') + "\xB3" + blanks(14) + "CD-ROM Area: FALSE      Last Updated: ";
  const std::string rest = blanks(16) + "\xB3\r\n" + double_line('\xC6', '\xB5') +
                           boxed("FILENAME       SIZE     DATE    FILE DESCRIPTION" + blanks(28)) +
                           double_line('\xD4', '\xBE') + "\r\n" +
                           test::entry_line("apple.zip", "1,234", "03-04-94", "Apple") +
                           test::entry_line("MANGO.ZIP", "  OFFLINE", "05-06-95", "Mango") +
                           test::entry_line("ZEBRA.ZIP", "1,234,567", "01-02-93", "Zebra") + "\x1A";
  // A run that passes midnight may write either date.
  const std::string written_after = header_before_date + after + rest;
  EXPECT_EQ(list, list == written_after ? written_after : header_before_date + before + rest);
}

// Three entries whose name order, ascending and descending date order all
// differ.
std::string three_entries(const std::string& tag) {
  return "Area " + tag + "\r\n" + test::entry_line("A" + tag + ".ZIP", "0,001", "03-01-95", "A") +
         test::entry_line("B" + tag + ".ZIP", "0,001", "01-01-95", "B") +
         test::entry_line("C" + tag + ".ZIP", "0,001", "02-01-95", "C");
}
std::string ascending(const std::string& tag) {
  return "Area " + tag + "\r\n" + test::entry_line("B" + tag + ".ZIP", "0,001", "01-01-95", "B") +
         test::entry_line("C" + tag + ".ZIP", "0,001", "02-01-95", "C") +
         test::entry_line("A" + tag + ".ZIP", "0,001", "03-01-95", "A") + "\x1A";
}

// A BBS of two areas with unsorted lists, and KORAM.DAT.
class ProgramOnTwoAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    int err = 0;
    ASSERT_TRUE(save_configuration(err)) << err;
    bbs_.add_area("One", three_entries("1"));
    bbs_.add_area("Two", three_entries("2"));
  }
  std::string list(int n) const { return test::BbsFixture::read(bbs_.list_path(n)); }

  test::BbsFixture bbs_;
};

TEST_F(ProgramOnTwoAreas, AnAllAreasOptionWorksOnEveryAreaInTurn) {
  ProgramRun r = run_program("'/DIR=C:\\BBS' /SAA");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "Loading files. One moment please...\n"
            "   Sorting area 1\n"
            "Sorting files. One moment please...\n"
            "      List sorted\n"
            "Loading files. One moment please...\n"
            "   Sorting area 2\n"
            "Sorting files. One moment please...\n"
            "      List sorted\n");
  EXPECT_EQ(list(1), ascending("1"));
  EXPECT_EQ(list(2), ascending("2"));
}

TEST_F(ProgramOnTwoAreas, TheConfigurationMenuWithoutATerminalEndsTheRunBeforeAnyJob) {
  ProgramRun r = run_program("'/DIR=C:\\BBS' /SAA /C");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("need a terminal"), std::string::npos) << r.out;
  EXPECT_EQ(list(1), three_entries("1"));
}

TEST(Program, ScreensWithoutATerminalEndWithAClearMessage) {
  test_support::TempCwd dir;
  const std::vector<std::uint8_t> settings = encode_configuration(Configuration{});
  test_support::write_bytes(CONFIG_FILE_NAME, settings);
  ProgramRun r = run_program("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("need a terminal"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error: Exit Code = 2"), std::string::npos) << r.out;
}

// The first run writes KORAM.DAT even without a terminal, and says that it
// is to be configured in one.
TEST(Program, AFirstRunWithoutATerminalWritesKoramDatAndSaysSo) {
  test_support::TempCwd dir;
  ProgramRun r = run_program("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("KORAM.DAT was created with the default settings."), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Configure them once in a terminal with: koram /C"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("need a terminal"), std::string::npos) << r.out;
  Configuration defaults;
  default_configuration(defaults);
  EXPECT_EQ(test_support::read_bytes(CONFIG_FILE_NAME), encode_configuration(defaults));
}

// A run for cron (a batch option or a conversion) where there is no KORAM.DAT
// and no terminal writes nothing and names the directory it looked in.
TEST(Program, AnUnattendedRunWithoutSettingsWritesNothingAndNamesTheDirectory) {
  for (const char* args : {"/HA", "/SF1", "--convert=FILES.BBS --areas=1", "/VA /C"}) {
    test_support::TempCwd dir;
    SplitRun r = run_program_split(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("KORAM: no KORAM.DAT in " + std::filesystem::current_path().string() +
                         "; nothing done.\n"),
              std::string::npos)
        << args << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << args;
  }
}

// The conversion options go together or not at all.
TEST(Program, ConversionOptionsThatDoNotGoTogetherEndWith64) {
  const struct {
    const char* args;
    const char* problem;
  } cases[] = {
      {"--convert=FILES.BBS", "--convert= needs --areas= with one area number"},
      {"--convert=FILES.BBS --areas=1 --areas=2", "--convert= needs --areas= with one area number"},
      {"--areas=1", "--areas= goes only with --convert=, --export=, --check or --history"},
      {"--areas=x --convert=A.BBS", "--areas=x: give area numbers and ranges such as 1,3-5"},
      {"--areas=0 --convert=A.BBS", "--areas=0: give area numbers and ranges such as 1,3-5"},
      {"/VA --merge", "--merge goes only with --convert="},
      {"--convert=A.BBS --convert=B.BBS --areas=1", "--convert= takes one list at a time"},
  };
  for (const auto& c : cases) {
    test_support::TempCwd dir;
    SplitRun r = run_program_split(c.args);
    EXPECT_EQ(r.err, "KORAM: " + std::string(c.problem) + "\n" + USAGE) << c.args;
    EXPECT_EQ(r.status, 64) << c.args;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.args;
  }
  test_support::TempCwd dir;
  SplitRun r = run_program_split("--convert= --areas=1");
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err.rfind("KORAM: unknown argument", 0), 0u) << r.err;
}

// What a list file holds behind its header block.
std::string behind_header(const std::string& list) {
  const std::string end = double_line('\xD4', '\xBE') + "\r\n";
  const std::size_t at = list.find(end);
  return at == std::string::npos ? "(no header) " + list : list.substr(at + end.size());
}

std::string today_in_entries() {
  std::string today = today_mm_dd_yy();
  for (char& c : today)
    if (c == '/') c = '-';
  return today;
}

// A BBS of one area with KORAM.DAT, a file on disk and another BBS's
// FILES.BBS beside it.
class ProgramConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    int err = 0;
    ASSERT_TRUE(save_configuration(err)) << err;
    bbs_.add_area("Uploads", "");
    const std::string here = (bbs_.root() / "AREA1" / "HERE.ZIP").string();
    bbs_.write(here, std::string(1234, 'x'));
    std::tm t{};
    t.tm_year = 94;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, here.c_str(), times, 0), 0);
    bbs_.write("AREA1/FILES.BBS",
               "HERE.ZIP    Here on disk\r\n"
               "                             | second line\r\n"
               "gone.arj\tNot on disk\r\n"
               "LONGFILENAME.ZIP  Long\r\n"
               "ABC.ZIP  Third\r\n"
               "\x1A");
  }
  std::string list() const { return test::BbsFixture::read(bbs_.list_path(1)); }
  std::string log() const { return test::BbsFixture::read("koram.err"); }

  test::BbsFixture bbs_;
};

TEST_F(ProgramConvert, AnotherBbsListBecomesTheAreaList) {
  std::filesystem::remove(bbs_.list_path(1));
  SplitRun r = run_program_split("'/DIR=C:\\BBS' '--convert=C:\\AREA1\\FILES.BBS' --areas=1");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("      Left out LONGFILENAME.ZIP: not a DOS file name\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("   3 entries added to area 1, 2 of them OFFLINE\n"), std::string::npos)
      << r.out;
  const std::string today = today_in_entries();
  // A missing list is made under the name the area table gives it.
  const std::string list = test::BbsFixture::read(bbs_.root() / "AREA1" / "kofiles.bbs");
  EXPECT_NE(list.find("Number of Files: 3     Number of Bytes: 1,234"), std::string::npos);
  EXPECT_EQ(behind_header(list),
            test::entry_line("ABC.ZIP", "OFFLINE", today, "Third") +
                test::entry_line("GONE.ARJ", "OFFLINE", today, "Not on disk") +
                test::entry_line("HERE.ZIP", "1,234", "01-02-94", "Here on disk") +
                "\x02second line\r\n\x1A");
  EXPECT_NE(log().find("C:\\AREA1\\FILES.BBS line 4: LONGFILENAME.ZIP"), std::string::npos)
      << log();
  EXPECT_NE(log().find("Not a DOS file name; left out"), std::string::npos) << log();
}

// A list with entries is left alone unless --merge is given; then only the
// names it does not hold yet are added, and the list given may be a Linux
// path.
TEST_F(ProgramConvert, AListWithEntriesIsMergedIntoOnlyWhenAsked) {
  const std::string old = "Area one\r\n" + test::entry_line("here.zip", "0,001", "03-04-95", "Old");
  bbs_.write(bbs_.list_path(1), old);
  const std::string args =
      "'/DIR=C:\\BBS' --areas=1 '--convert=" + (bbs_.root() / "AREA1" / "FILES.BBS").string() + "'";
  SplitRun refused = run_program_split(args);
  EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("KORAM: Area 1 has a list with entries; use --merge\n"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(log().find("Area 1 has a list with entries; use --merge"), std::string::npos);
  EXPECT_EQ(list(), old);

  SplitRun merged = run_program_split(args + " --MERGE");
  EXPECT_EQ(merged.status, 0) << merged.out << merged.err;
  EXPECT_NE(merged.out.find("      Passed over HERE.ZIP: listed already\n"), std::string::npos)
      << merged.out;
  const std::string today = today_in_entries();
  EXPECT_EQ(behind_header(list()),
            test::entry_line("ABC.ZIP", "OFFLINE", today, "Third") +
                test::entry_line("GONE.ARJ", "OFFLINE", today, "Not on disk") +
                test::entry_line("here.zip", "0,001", "03-04-95", "Old") + "\x1A");
}

TEST_F(ProgramConvert, AnAreaThatDoesNotExistOrAListThatCannotBeRead) {
  const struct {
    const char* args;
    const char* said;
  } cases[] = {
      {"'/DIR=C:\\BBS' '--convert=C:\\AREA1\\FILES.BBS' --areas=2", "Area 2 does not exist"},
      {"'/DIR=C:\\BBS' '--convert=C:\\AREA1\\NONE.BBS' --areas=1", "C:\\AREA1\\NONE.BBS"},
  };
  for (const auto& c : cases) {
    SplitRun r = run_program_split(c.args);
    EXPECT_EQ(r.status, 3) << c.args << r.out << r.err;
    EXPECT_NE(log().find(c.said), std::string::npos) << c.args << log();
    EXPECT_EQ(list(), "") << c.args;
  }
}

// A list that the other BBS program holds locked is not read, and nothing is
// written.
TEST_F(ProgramConvert, AListHeldByAnotherProgramIsNotConverted) {
  test_support::LockHolder bbs_program((bbs_.root() / "AREA1" / "FILES.BBS").string());
  SplitRun r = run_program_split("'/DIR=C:\\BBS' '--convert=C:\\AREA1\\FILES.BBS' --areas=1");
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(log().find("is in use by another program."), std::string::npos) << log();
  EXPECT_EQ(list(), "");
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
  // Loaded, sorted, found changed, loaded again and sorted again; the sort
  // is told once, when it was written.
  EXPECT_EQ(koram.out,
            "Loading files. One moment please...\n   Sorting area 1\nSorting files. One moment "
            "please...\nLoading files. One moment please...\n   Sorting area 1\nSorting files. One "
            "moment please...\n      List sorted\n");
  EXPECT_FALSE(std::filesystem::exists(bbs.root() / "koram.err"));
}

}  // namespace
}  // namespace koram

namespace koram {
namespace {

// A BBS of two areas whose lists hold one entry each, and KORAM.DAT; area n's
// file A<n>.ZIP is on disk.
class BatchAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    set_field_text(config.bbs_directory, "C:\\BBS\\");
    int err = 0;
    ASSERT_TRUE(save_configuration(err)) << err;
    for (const char* n : {"1", "2"}) {
      bbs_.add_area(std::string("Area ") + n,
                    "Area\r\n" + test::entry_line(std::string("A") + n + ".ZIP", "0,005",
                                                  "01-01-95", "Five bytes"));
      bbs_.write(std::string("AREA") + n + "/A" + n + ".ZIP", "12345");
    }
  }
  // Puts a directory where area n's list is, so it cannot be read.
  void unreadable(int n) const {
    std::filesystem::remove(bbs_.list_path(n));
    std::filesystem::create_directory(bbs_.list_path(n));
  }
  static std::string error_log() { return test_support::read_file("koram.err"); }

  test::BbsFixture bbs_;
};

// An area whose work failed ends the run with 3 and a count on standard
// error, each area once however many options worked on it; koram.err says
// which list. A list that does not exist is named but is no failure.
TEST_F(BatchAccount, AreasNotDoneEndTheRunWithThree) {
  const struct {
    std::vector<int> unreadable;
    const char* args;
    std::string err;
    int status;
  } cases[] = {
      {{1}, "/VA", "1 area not done; see koram.err\n", 3},
      {{2}, "/H2 /SF2 /V2", "1 area not done; see koram.err\n", 3},
      {{1, 2}, "/HA", "2 areas not done; see koram.err\n", 3},
      {{}, "/VA /HA", "", 0},
  };
  for (const auto& c : cases) {
    for (int n : c.unreadable) unreadable(n);
    SplitRun r = run_program_split(c.args);
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.status, c.status) << c.args << r.out;
    for (int n : c.unreadable) {
      EXPECT_NE(error_log().find("\r\nArea " + std::to_string(n) + ": C:\\AREA" +
                                 std::to_string(n) + "\\kofiles.bbs\r\n"),
                std::string::npos)
          << c.args << error_log();
      std::filesystem::remove(bbs_.list_path(n));
      bbs_.write(bbs_.list_path(n),
                 "Area\r\n" + test::entry_line("A.ZIP", "0,005", "01-01-95", "A"));
    }
    std::filesystem::remove("koram.err");
  }
}

TEST_F(BatchAccount, AMissingListIsNamedButIsNoFailure) {
  std::filesystem::remove(bbs_.list_path(2));
  SplitRun r = run_program_split("/VA");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "Area 2: C:\\AREA2\\kofiles.bbs does not exist\n");
  // The entry's own lines, then the list it is about.
  const std::string log = error_log();
  EXPECT_NE(log.find("\r\nKOFILES does not exist\r\n\r\nArea 2: C:\\AREA2\\kofiles.bbs\r\n"),
            std::string::npos)
      << log;
}

// An area that is not there, or a CD-ROM area passed over, does nothing and
// says so on standard error; the run still ends with 0.
TEST_F(BatchAccount, WhatIsNotDoneIsNamed) {
  bbs_.add_area("Disc", "", 1);
  bbs_.write("CDLISTS/KOFILES.3", "Disc\r\n\x1A");
  const struct {
    const char* args;
    std::string err;
  } cases[] = {
      {"/V99", "Area 99 does not exist: 3 areas\n"},
      {"/V0", "Area 0 does not exist: 3 areas\n"},
      {"/h", "Area 0 does not exist: 3 areas\n"},
      {"/SF-2", "Area -2 does not exist: 3 areas\n"},
      {"/V3", "Area 3 is a CD-ROM area; passed over\n"},
      {"/VA", ""},
  };
  for (const auto& c : cases) {
    SplitRun r = run_program_split(c.args);
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.status, 0) << c.args << r.out;
  }
}

// The run says on standard output what it changed, after its progress lines.
TEST_F(BatchAccount, TheRunLogSaysWhatChanged) {
  bbs_.write(bbs_.list_path(1), "Area\r\n" +
                                    test::entry_line("A1.ZIP", "0,001", "01-01-95", "Wrong size") +
                                    test::entry_line("GONE.ZIP", "0,007", "01-01-95", "Gone"));
  SplitRun r = run_program_split("/V1 /SF1 /H2");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "Loading files. One moment please...\n"
            "   Verifying sizes in area 1\n"
            "Verifying file sizes. One moment please...\n"
            "      A1.ZIP: size 0,001 corrected to 0,005\n"
            "      GONE.ZIP: file not found\n"
            "Loading files. One moment please...\n"
            "   Sorting area 1\n"
            "Sorting files. One moment please...\n"
            "      List sorted\n"
            "Loading files. One moment please...\n"
            "   Processing area 2. One moment please...\n"
            "      Header written\n");
}

// A long account is cut short with a count of the rest.
TEST_F(BatchAccount, ALongRunLogIsCountedPastTwentyLines) {
  std::string list = "Area\r\n";
  for (int i = 0; i < 25; ++i) {
    list += test::entry_line("GONE" + std::to_string(i) + ".ZIP", "0,007", "01-01-95", "Gone");
  }
  bbs_.write(bbs_.list_path(1), list);
  SplitRun r = run_program_split("/V1");
  EXPECT_NE(r.out.find("      GONE19.ZIP: file not found\n      and 5 more\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("GONE20.ZIP"), std::string::npos) << r.out;
}

// koram.err past 1 MB is renamed to koram.err.1, over the old copy; a link
// in the place of either is never written through.
TEST_F(BatchAccount, TheErrorLogIsRenamedPastOneMegabyte) {
  unreadable(1);
  const std::string full(static_cast<std::size_t>(ERROR_LOG_LIMIT) + 1, 'x');
  bbs_.write("koram.err", full);
  bbs_.write("outside.txt", "keep");
  std::filesystem::create_symlink(bbs_.root() / "outside.txt", "koram.err.1");
  SplitRun r = run_program_split("/V1");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(test_support::read_file("koram.err.1"), full);
  EXPECT_FALSE(std::filesystem::is_symlink("koram.err.1"));
  EXPECT_EQ(test_support::read_file("outside.txt"), "keep");
  EXPECT_LT(error_log().size(), 200u);
  EXPECT_NE(error_log().find("Area 1: C:\\AREA1\\kofiles.bbs"), std::string::npos);

  // A log below the limit is written on.
  r = run_program_split("/V1");
  EXPECT_EQ(test_support::read_file("koram.err.1"), full);
  const std::string log = error_log();
  EXPECT_NE(log.find("Area 1: "), log.rfind("Area 1: ")) << log;
}

TEST_F(BatchAccount, AnErrorLogThatIsNoPlainFileIsNotWrittenThrough) {
  unreadable(1);
  // A link into the drive, to a file past the limit and to a small one.
  for (const std::size_t size : {static_cast<std::size_t>(ERROR_LOG_LIMIT) + 1, std::size_t{4}}) {
    const std::string kept(size, 'x');
    bbs_.write("outside.txt", kept);
    std::filesystem::create_symlink(bbs_.root() / "outside.txt", "koram.err");
    SplitRun r = run_program_split("/V1");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "1 area not done; see koram.err\n");
    EXPECT_TRUE(std::filesystem::is_symlink("koram.err"));
    EXPECT_EQ(test_support::read_file(bbs_.root() / "outside.txt"), kept);
    EXPECT_FALSE(std::filesystem::exists("koram.err.1"));
    std::filesystem::remove("koram.err");
  }
  // A FIFO neither holds the run up nor is replaced.
  ASSERT_EQ(mkfifo("koram.err", 0600), 0);
  SplitRun r = run_program_split("/V1");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(std::filesystem::status("koram.err").type(), std::filesystem::file_type::fifo);
}

// /A# on an area without a list makes it with the standard header and adds
// the area's files to it.
TEST_F(BatchAccount, AddingToAnAreaWithoutAListMakesIt) {
  std::filesystem::remove(bbs_.list_path(2));
  SplitRun r = run_program_split("/A2");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("      List made with the standard header\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   1 new file added to area 2\n"), std::string::npos) << r.out;
  // Made under the name the area record gives.
  const std::string list = test::BbsFixture::read(bbs_.root() / "AREA2" / "kofiles.bbs");
  EXPECT_EQ(list.substr(0, 1), "\xD5");
  EXPECT_NE(list.find("File Area # 2"), std::string::npos) << list;
  EXPECT_NE(list.find("\r\nA2.ZIP"), std::string::npos) << list;
}

}  // namespace
}  // namespace koram
