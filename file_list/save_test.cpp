#include "file_list/save.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "file_list/list_reader.h"
#include "file_list/sort.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
ScreenReporter sysop;

using test::first_line;
using test::fixture;
using test_support::read_file;
using test_support::TempCwd;
using test_support::write_file;

const std::string M(1, LINE_BREAK_MARK);

class SaveFileList : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  void TearDown() override { test_clock_remove(); }
  // Loads and saves KOFILES.BBS in a batch run (progress lines swallowed).
  void load_and_save() {
    ::testing::internal::CaptureStdout();
    bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch);
    bool saved = loaded && save_file_list_path(open_list, "KOFILES.BBS").reported(batch);
    open_list.list.clear();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(saved);
  }

  OpenList open_list;
};

std::string awkward_saved() {
  return "Awkward lines\r\n" + first_line("ONE.ZIP", "0,100", "01-01-95", "First") + "\r\n" + M +
         std::string(298, 'a') + "Z\r\n" +
         first_line(
             "TWO.ZIP", "0,200", "02-01-95",
             "The quick brown fox jumps over the lazy dog" + M + "and keeps running far away") +
         "\r\n" +
         first_line("THREE.ZIP", "0,300", "03-01-95",
                    "Marked" + M + " description that is long enough to pass the wrap length") +
         "\r\n" + first_line("FOUR.ZIP", "0,400", "04-01-95", "Ends in a mark") + "\r\n" + M +
         "Continued\r\n" + M + "\r\n" + "\r\n" +
         first_line("FIVE.ZIP", "0,500", "05-01-95", std::string(44, 'X') + M + "XXXXXX") + "\r\n" +
         first_line("SIX.ZIP", "0,600", "06-01-95", "Last") + "\r\n" + "\x1a";
}

TEST_F(SaveFileList, LoadingAndSavingGivesExactlyTheseBytesAndTheSameAgain) {
  struct Case {
    const char* name;
    std::string saved;
  } cases[] = {
      // The header's last line gets its newline; a Ctrl-Z is added.
      {"header_only.bbs", "  Our files\r\n\r\nLast line without newline\r\n\x1a"},
      {"no_header.bbs", fixture("no_header.bbs")},
      // The lone carriage returns became empty header lines.
      {"lone_cr.bbs",
       "\r\nTitle\r\n\r\n" + first_line("FOO.ZIP", "0,005", "01-01-00", "Tiny") + "\r\n\x1a"},
      {"header_comma.bbs", fixture("header_comma.bbs")},
      {"offline.bbs", fixture("offline.bbs")},
      // Long lines whole, broken, marks dropped, the junk after the Ctrl-Z gone.
      {"awkward.bbs", awkward_saved()},
      // A last line of 256 characters without a line end keeps every one.
      {"last_line_256.bbs", fixture("last_line_256.bbs") + "\x1a"},
  };
  for (const Case& c : cases) {
    TempCwd dir;
    write_file("KOFILES.BBS", fixture(c.name));
    load_and_save();
    EXPECT_EQ(read_file("KOFILES.BBS"), c.saved) << c.name;
    load_and_save();
    EXPECT_EQ(read_file("KOFILES.BBS"), c.saved) << c.name << ", saved twice";
    // Nothing is left beside the list but the note of the junk behind the
    // Ctrl-Z that was left out.
    std::set<std::string> names{"KOFILES.BBS"};
    if (std::string_view(c.name) == "awkward.bbs") names.insert("koram.err");
    EXPECT_EQ(dir.names(), names) << c.name;
  }
}

TEST(FileListBytes, HeaderNewlineEntriesAndEndMark) {
  FileList list;
  EXPECT_EQ(file_list_bytes(list), "\x1a");
  list.header.lines = {"Files\n", "-----"};
  EXPECT_EQ(file_list_bytes(list), "Files\r\n-----\r\n\x1a");
  list.header.lines = {"Files\n"};
  list.entries.emplace_back("A.ZIP\n");
  EXPECT_EQ(file_list_bytes(list), "Files\r\nA.ZIP\r\n\x1a");
  list.header.lines.clear();
  EXPECT_EQ(file_list_bytes(list), "A.ZIP\r\n\x1a");
}

TEST(FileListBytes, ALastLineWithoutNewlineNeverRunsIntoTheNextEntry) {
  // The file ended without a newline, and sorting put that entry first.
  std::string b = first_line("B.ZIP", "0,001", "01-01-95", "b");
  std::string a = first_line("A.ZIP", "0,001", "01-01-95", "a");
  FileList list;
  ASSERT_TRUE(read_file_list(b + "\r\n" + a + "\r\n" + M + "more", list).ok);
  EXPECT_EQ(file_list_bytes(list), b + "\r\n" + a + "\r\n" + M + "more\x1a");
  sort_entries(list, SortOrder::file_name);
  std::string bytes = file_list_bytes(list);
  EXPECT_EQ(bytes, a + "\r\n" + M + "more\r\n" + b + "\r\n\x1a");
  FileList again;
  ASSERT_TRUE(read_file_list(bytes, again).ok);
  EXPECT_EQ(again.last_entry(), 1);
}

TEST(FileListBytes, ALongListWrittenOnBothProcessorsKeepsItsOrderAndItsOpenLines) {
  // Long enough to be put together in many pieces on two threads. Entries
  // without a newline at their end, and entries without lines, stand inside
  // pieces and at their edges (pieces hold 2048 entries).
  FileList list;
  std::string expected;
  bool open = false;
  for (int i = 0; i < 40000; ++i) {
    const bool empty = i % 2048 == 0 || i == 4097 || (i >= 6000 && i < 6100);
    const bool unfinished = i % 2048 == 2047 || i == 4095 || i == 5999 || i == 39999;
    if (empty) {
      list.entries.emplace_back();
      continue;
    }
    std::string line = "E" + std::to_string(i) + ".ZIP";
    if (open) expected += "\r\n";
    expected += line;
    if (!unfinished) {
      line += "\n";
      expected += "\r\n";
    }
    list.entries.emplace_back(line);
    open = unfinished;
  }
  expected += "\x1a";
  EXPECT_EQ(file_list_bytes(list), expected);
}

TEST_F(SaveFileList, AMissingListIsNotCreated) {
  TempCwd dir;
  open_list.list.entries.emplace_back("A.ZIP\n");
  EXPECT_FALSE(save_file_list_path(open_list, "KOFILES.BBS").reported(batch));
  EXPECT_FALSE(file_exists("KOFILES.BBS"));
  std::string log = read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES.BBS\r\nNo such file or directory\r\n"), std::string::npos) << log;
}

// Lowers the file size limit for the life of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit r = old_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  struct rlimit old_;
};

TEST_F(SaveFileList, AFailedWriteLeavesTheOldListAndNoTemporaryFile) {
  TempCwd dir;
  const std::string old = fixture("no_header.bbs");
  write_file("KOFILES.BBS", old);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
  ::testing::internal::GetCapturedStdout();
  for (int i = 0; i < 50; ++i)
    open_list.list.entries.emplace_back(
        first_line("NEW" + std::to_string(i), "0,001", "01-01-95", "x") + "\n");

  HeadlessConsole console;
  console->push_keys({key::ENTER});
  bool saved;
  {
    FileSizeLimit limit(old.size() + 100);
    saved = static_cast<bool>(save_file_list_path(open_list, "KOFILES.BBS").reported(sysop));
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_file("KOFILES.BBS"), old);
  EXPECT_EQ(dir.names(), std::set<std::string>{"KOFILES.BBS"});
  EXPECT_TRUE(test::shows(console.backend(), "KOFILES.BBS")) << test::shown_text(console.backend());
  EXPECT_TRUE(test::shows(console.backend(), "File too large"));
  // The list in memory is untouched.
  EXPECT_EQ(open_list.list.last_entry(), 51);
}

TEST_F(SaveFileList, ALockedListIsTriedFourTimesAndLeftAlone) {
  TempCwd dir;
  const std::string old = fixture("no_header.bbs");
  write_file("KOFILES.BBS", old);
  open_list.list.entries.emplace_back("A.ZIP\n");
  test::LockHolder holder(dir.path() + "/KOFILES.BBS");
  HeadlessConsole console;
  test_clock_install(1000000);
  console->push_keys({HeadlessBackend::PAUSE});
  long long before = now_ms();
  EXPECT_FALSE(save_file_list_path(open_list, "KOFILES.BBS").reported(sysop));
  long long waited = now_ms() - before;
  EXPECT_GE(waited, 20000);
  EXPECT_LT(waited, 25000);
  EXPECT_TRUE(test::shows(console.backend(), "One moment please, I will try to save it again."));
  holder.release();
  EXPECT_EQ(read_file("KOFILES.BBS"), old);
  // Once the other program lets go, the save goes through.
  EXPECT_TRUE(save_file_list_path(open_list, "KOFILES.BBS").reported(sysop));
  EXPECT_EQ(read_file("KOFILES.BBS"), "A.ZIP\r\n\x1a");
}

// ------------------------------------------------- a list changed on disk

// What another program writes to the end of a list file, the file staying
// the same file.
void append_to(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

std::string named(const std::string& name) {
  return first_line(name, "0,100", "01-01-95", "About " + name);
}

class ListChangedOnDisk : public SaveFileList {
 protected:
  // Loads KOFILES.BBS as a batch run does (no windows) and makes the sysop's
  // change: an entry added at the end.
  void load_and_add(const std::string& name) {
    ::testing::internal::CaptureStdout();
    const bool loaded = load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    open_list.list.entries.emplace_back(named(name) + "\n");
  }
  // Saves as the file area screen does, merging what another program
  // appended.
  SaveAnswer save_on_screen(Reporter& reporter = sysop) {
    return save_file_list_path(open_list, "KOFILES.BBS", ChangedOnDisk::merge_or_ask)
        .reported(reporter);
  }
};

TEST_F(ListChangedOnDisk, EntriesAppendedAreMergedOnScreenAndGivenBackInABatchRun) {
  TempCwd dir;
  write_file("KOFILES.BBS",
             "Our files\r\n" + named("B.ZIP") + "\r\n" + named("D.ZIP") + "\r\n\x1a");
  load_and_add("C.ZIP");
  // An upload recorded behind the Ctrl-Z.
  append_to("KOFILES.BBS", named("A.ZIP") + "\r\n");
  const std::string appended = read_file("KOFILES.BBS");

  SaveAnswer saved = save_file_list_path(open_list, "KOFILES.BBS").reported(batch);
  EXPECT_EQ(saved.kind, SaveAnswer::changed_on_disk);
  EXPECT_EQ(read_file("KOFILES.BBS"), appended);
  EXPECT_FALSE(file_exists("koram.err"));

  // On screen the upload goes after the last entry; nothing else moves.
  saved = save_on_screen();
  EXPECT_EQ(saved.kind, SaveAnswer::written);
  EXPECT_EQ(saved.merged, 1u);
  std::string list = "Our files\r\n";
  for (const char* name : {"B.ZIP", "D.ZIP", "C.ZIP", "A.ZIP"}) list += named(name) + "\r\n";
  EXPECT_EQ(read_file("KOFILES.BBS"), list + "\x1a");
  EXPECT_EQ(open_list.list.last_entry(), 3);
  EXPECT_FALSE(file_exists("koram.err"));

  // The next upload is written in DOS text mode, over the Ctrl-Z of the file
  // just saved.
  write_file("KOFILES.BBS", list + named("E.ZIP") + "\r\n");
  saved = save_on_screen();
  EXPECT_EQ(saved.merged, 1u);
  list += named("E.ZIP") + "\r\n";
  EXPECT_EQ(read_file("KOFILES.BBS"), list + "\x1a");
  // Nothing more came: nothing is merged twice.
  saved = save_on_screen();
  EXPECT_EQ(saved.kind, SaveAnswer::written);
  EXPECT_EQ(saved.merged, 0u);
  EXPECT_EQ(read_file("KOFILES.BBS"), list + "\x1a");
}

TEST_F(ListChangedOnDisk, AnAppendedNameTheListHoldsIsLeftOutAndLogged) {
  TempCwd dir;
  write_file("KOFILES.BBS", named("B.ZIP") + "\r\n" + named("Z.ZIP") + "\r\n\x1a");
  // The sysop added C.ZIP, found on disk, while the list was open; the BBS
  // recorded the same upload, in its own case, and two more, one of them
  // twice.
  load_and_add("C.ZIP");
  const std::string again = first_line("c.zip", "0,200", "02-02-95", "Told twice");
  append_to("KOFILES.BBS", named("Y.ZIP") + "\r\n" + again + "\r\n" + named("A.ZIP") + "\r\n" + M +
                               "its second line\r\n" + named("Y.ZIP") + "\r\n");
  const SaveAnswer saved = save_on_screen();
  EXPECT_EQ(saved.kind, SaveAnswer::written);
  EXPECT_EQ(saved.merged, 2u);
  std::string list;
  for (const char* name : {"B.ZIP", "Z.ZIP", "C.ZIP", "Y.ZIP"}) list += named(name) + "\r\n";
  list += named("A.ZIP") + "\r\n" + M + "its second line\r\n";
  EXPECT_EQ(read_file("KOFILES.BBS"), list + "\x1a");
  // Each line left out is named in koram.err with the list's path.
  const std::string log = read_file("koram.err");
  for (const std::string& line : {again, named("Y.ZIP")})
    EXPECT_NE(log.find("KOFILES.BBS\r\nAlready in the list; not added again: " + line + "\r\n"),
              std::string::npos)
        << log;
}

TEST_F(ListChangedOnDisk, AnUploadAfterALastLineWithoutNewlineIsAnEntryOfItsOwn) {
  const std::string a = named("A.ZIP"), b = named("B.ZIP");
  struct Case {
    const char* what;
    std::string old_bytes, appended;
  } cases[] = {
      {"a newline that ends the old line first", b, b + "\r\n" + a + "\r\n"},
      {"the same over the Ctrl-Z", b + "\x1a", b + "\r\n" + a + "\r\n"},
      {"behind the Ctrl-Z", b + "\x1a", b + "\x1a" + a + "\r\n"},
  };
  for (const Case& c : cases) {
    TempCwd dir;
    write_file("KOFILES.BBS", c.old_bytes);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
    ::testing::internal::GetCapturedStdout();
    write_file("KOFILES.BBS", c.appended);
    const SaveAnswer saved = save_on_screen();
    EXPECT_EQ(saved.merged, 1u) << c.what;
    // B.ZIP stays first and the upload follows it.
    EXPECT_EQ(read_file("KOFILES.BBS"), b + "\r\n" + a + "\r\n\x1a") << c.what;
  }
}

TEST_F(ListChangedOnDisk, AMergeWhoseWriteFailedIsNotMergedAgain) {
  TempCwd dir;
  const std::string old = named("B.ZIP") + "\r\n\x1a";
  write_file("KOFILES.BBS", old);
  load_and_add("C.ZIP");
  append_to("KOFILES.BBS", named("A.ZIP") + "\r\n");
  SaveAnswer saved;
  {
    FileSizeLimit limit(old.size() + 80);
    saved = save_on_screen(batch);
  }
  EXPECT_EQ(saved.kind, SaveAnswer::not_written);
  EXPECT_EQ(saved.merged, 1u);
  EXPECT_EQ(read_file("KOFILES.BBS"), old + named("A.ZIP") + "\r\n");
  saved = save_on_screen(batch);
  EXPECT_EQ(saved.kind, SaveAnswer::written);
  EXPECT_EQ(saved.merged, 0u);
  EXPECT_EQ(read_file("KOFILES.BBS"),
            named("B.ZIP") + "\r\n" + named("C.ZIP") + "\r\n" + named("A.ZIP") + "\r\n\x1a");
}

// A batch run that cannot save a list says so in koram.err: one that another
// program holds after the four tries, one the user may not write at once.
TEST_F(SaveFileList, ABatchRunLogsEveryListItCannotSave) {
  TempCwd dir;
  const std::string old = fixture("no_header.bbs");
  write_file("KOFILES.BBS", old);
  open_list.list.entries.emplace_back("A.ZIP\n");
  test_clock_install(1000000);
  {
    test::LockHolder holder(dir.path() + "/KOFILES.BBS");
    HeadlessConsole console;
    console->push_keys({HeadlessBackend::PAUSE});
    EXPECT_FALSE(save_file_list_path(open_list, "KOFILES.BBS").reported(batch));
  }
  const std::string log = read_file("koram.err");
  EXPECT_NE(log.find("\r\nKOFILES.BBS\r\nis in use by another program.\r\n"), std::string::npos)
      << log;

  std::filesystem::remove("koram.err");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod("KOFILES.BBS", 0644), 0);
  const int result = test_support::run_unprivileged([this] {
    const long long before = now_ms();
    const bool saved =
        static_cast<bool>(save_file_list_path(open_list, "KOFILES.BBS").reported(batch));
    const std::string log = read_file("koram.err");
    return !saved && now_ms() == before &&
           log.find("\r\nKOFILES.BBS\r\nPermission denied\r\n") != std::string::npos;
  });
  if (result == test_support::NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file("KOFILES.BBS"), old);
}

}  // namespace
}  // namespace koram
