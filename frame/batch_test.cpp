// Runs over areas whose list another program changes between the load and
// the save.
#include "frame/batch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"
#include "frame/command_line.h"
#include "platform/terminal/list_view.h"
#include "platform/testing/test_clock.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/entry_text.h"
#include "tests/support/lock_holder.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

// The reporters of a batch run and of the screen.
BatchReporter batch;
ScreenReporter sysop;

using test::AreaDir;
using test_support::read_file;
using test_support::RecordingBackend;

// Each entry's size field says 1,000 bytes; the header test's total is built on that.
std::string entry_line(const std::string& name) {
  return test_support::first_line(name, "1,000", "01-02-94", "About " + name) + "\r\n";
}

// A binary append leaves the closing Ctrl-Z in place, so the new bytes land behind the end mark,
// not over it.
void append_to(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// Appends an upload to the list each time the sort shows its notice: after
// the load, before the save.
class UploadingBackend : public RecordingBackend {
 public:
  void present(const Screen& s) override {
    // The notice comes up inside run_job, between the load and the save, so the save finds a file
    // that differs from what was loaded and answers changed_on_disk. While list is null nothing is
    // appended.
    if (list != nullptr &&
        test_support::whole_screen(s).find("Sorting Files...") != std::string::npos)
      append_to(*list, entry_line("NEW" + std::to_string(++uploads) + ".ZIP"));
    RecordingBackend::present(s);
  }
  const std::filesystem::path* list = nullptr;
  int uploads = 0;
};

class ChangedDuringARun : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    test_clock_install(1000000);
    const area_entry areas[] = {{"Files", "C:\\FILES\\", "C:\\FILES\\KOFILES.BBS", AREA_NORMAL}};
    work.areas = AreaTable(areas, AreaDir::location());
    AreaDir::write(list_, list_bytes_);
  }
  void TearDown() override {
    default_configuration(config);
    test_clock_remove();
  }

  AreaDir dir_;
  Workspace work;
  // Built from dir_, so it must stay declared after it: members are initialized in the order of
  // declaration.
  const std::filesystem::path list_ = dir_.drive_path('C', "FILES/KOFILES.BBS");
  // ZULU.ZIP stands before BRAVO.ZIP, so a sort by name has an order to change.
  const std::string list_bytes_ =
      "Our files\r\n" + entry_line("ZULU.ZIP") + entry_line("BRAVO.ZIP") + "\x1a";
};

TEST_F(ChangedDuringARun, ABatchRunLoadsTheListAgainAndSortsWhatTheFileNowHolds) {
  // The upload is recorded behind the Ctrl-Z (binary append) or over it (DOS
  // text append).
  for (const bool behind : {true, false}) {
    // The pass before left a sorted list with ALPHA.ZIP in it; each pass has to start from the
    // same two entries.
    AreaDir::write(list_, list_bytes_);
    test_support::BasicRecordingConsole<RecordingBackend> console;
    // The BBS reads the list while KORAM sorts it, so the save must wait; in
    // the meantime it records an upload.
    test_support::LockHolder bbs(list_.string(), test_support::LockHolder::Checks::checked,
                                 {F_OFD_SETLK, F_RDLCK, 0, 0});
    bool uploaded = false;
    // Runs while the save waits for the lock. The upload has to be on disk before the lock is
    // released, or the save could go through on an unchanged file. The flag allows a single
    // upload, so the second run finds the file as it loaded it and can save.
    console->on_poll = [&](RecordingBackend&) {
      if (uploaded) return;
      if (behind) {
        // ZULU.ZIP again, in another case: the list has it, so it is left out.
        append_to(list_, entry_line("ALPHA.ZIP") + entry_line("zulu.zip"));
      } else {
        // Without its last byte, the Ctrl-Z, the list runs straight on into ALPHA.ZIP and has no
        // end mark until the save writes one.
        std::string bytes = read_file(list_);
        bytes.pop_back();
        AreaDir::write(list_, bytes + entry_line("ALPHA.ZIP"));
      }
      bbs.release();
      uploaded = true;
    };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_on_area(work, RUN_SORT_NAME, 0, batch, ""), RUN_NEXT);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(read_file(list_), "Our files\r\n" + entry_line("ALPHA.ZIP") +
                                    entry_line("BRAVO.ZIP") + entry_line("ZULU.ZIP") + "\x1a")
        << behind;
    // Two loads and two sorts: the first run ends in changed_on_disk, the second is saved.
    EXPECT_EQ(count_of(out, "Loading files. One moment please...\n"), 2) << out;
    EXPECT_EQ(count_of(out, "   Sorting area 1\n"), 2) << out;
    if (behind) {
      std::string zulu = entry_line("zulu.zip");
      zulu.resize(zulu.size() - 2);
      EXPECT_NE(
          read_file("koram.err")
              .find("C:\\FILES\\KOFILES.BBS\r\nAlready in the list; not added again: " + zulu),
          std::string::npos);
      // Removed so that the next pass, which has no duplicate to report, can check that no error
      // file is made.
      std::filesystem::remove("koram.err");
    } else {
      EXPECT_FALSE(std::filesystem::exists("koram.err"));
    }
  }
}

TEST_F(ChangedDuringARun, TheHeaderCountsTheEntriesTakenInFromBehindTheEndMark) {
  test_support::BasicRecordingConsole<RecordingBackend> console;
  test_support::LockHolder bbs(list_.string(), test_support::LockHolder::Checks::checked,
                               {F_OFD_SETLK, F_RDLCK, 0, 0});
  bool uploaded = false;
  console->on_poll = [&](RecordingBackend&) {
    if (uploaded) return;
    append_to(list_, entry_line("ALPHA.ZIP") + entry_line("BETA.ZIP"));
    bbs.release();
    uploaded = true;
  };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run_on_area(work, RUN_HEADER, 0, batch, ""), RUN_NEXT);
  ::testing::internal::GetCapturedStdout();
  const std::string saved = read_file(list_);
  // Two entries from the start and two uploads make 4 files, and 4 times 1,000 bytes make 4,000. A
  // header made from the first load alone would say 2 and 2,000.
  EXPECT_NE(saved.find("Number of Files: 4     Number of Bytes: 4,000"), std::string::npos)
      << saved;
  // The header job does not sort, so the uploads follow in the order they were recorded.
  EXPECT_TRUE(saved.ends_with(entry_line("ZULU.ZIP") + entry_line("BRAVO.ZIP") +
                              entry_line("ALPHA.ZIP") + entry_line("BETA.ZIP") + "\x1a"))
      << saved;
}

TEST_F(ChangedDuringARun, LinesBehindTheEndMarkThatAreNoEntriesAreLeftOutAndNamed) {
  test_support::BasicRecordingConsole<RecordingBackend> console;
  test_support::LockHolder bbs(list_.string(), test_support::LockHolder::Checks::checked,
                               {F_OFD_SETLK, F_RDLCK, 0, 0});
  bool written = false;
  console->on_poll = [&](RecordingBackend&) {
    if (written) return;
    append_to(list_, "Uploads of today:\r\n" + entry_line("ALPHA.ZIP"));
    bbs.release();
    written = true;
  };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run_on_area(work, RUN_SORT_NAME, 0, batch, ""), RUN_NEXT);
  ::testing::internal::GetCapturedStdout();
  // The stray line is dropped, but the entry after it is still taken in and sorted.
  EXPECT_EQ(read_file(list_), "Our files\r\n" + entry_line("ALPHA.ZIP") + entry_line("BRAVO.ZIP") +
                                  entry_line("ZULU.ZIP") + "\x1a");
  const std::string log = read_file("koram.err");
  EXPECT_NE(log.find("\r\nC:\\FILES\\KOFILES.BBS\r\nNot an entry behind the end-of-file "
                     "mark; left out: Uploads of today:\r\n"),
            std::string::npos)
      << log;
}

TEST_F(ChangedDuringARun, AListThatKeepsChangingIsReportedAndLeftAsItIs) {
  test_support::BasicRecordingConsole<UploadingBackend> console;
  console->list = &list_;
  // Answers the error that the screen reporter shows after the last try.
  console->push_keys({key::ENTER});
  EXPECT_EQ(run_on_area(work, RUN_SORT_NAME, 0, sysop, ""), RUN_NEXT);
  EXPECT_EQ(console->uploads, JOB_RUNS);
  std::string expect = list_bytes_;
  // Nothing was saved, so the file is still the first bytes, Ctrl-Z included, with NEW1.ZIP to
  // NEW4.ZIP behind them, unsorted.
  for (int i = 1; i <= JOB_RUNS; ++i) expect += entry_line("NEW" + std::to_string(i) + ".ZIP");
  EXPECT_EQ(read_file(list_), expect);
  ASSERT_EQ(console.keys_read(), 1u);
  const std::string shown = test_support::whole_screen(console.at_key(0));
  EXPECT_NE(shown.find("C:\\FILES\\KOFILES.BBS"), std::string::npos) << shown;
  // The 4 is JOB_RUNS written out; a change of the constant needs a change here.
  EXPECT_NE(shown.find("Changed by another program in each of 4 tries; not saved"),
            std::string::npos)
      << shown;
}

}  // namespace
}  // namespace koram
