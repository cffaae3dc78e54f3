/*
 * Runs the copy with its progress window against real files in a temporary directory and a console
 * that records screens and plays back keys. The CopyTest cases write a source, queue the sysop's
 * keys, call the copy and then compare its result with the bytes, dates and names on disk and with
 * the text shown. Keys and callbacks have to be in place before the call, since the copy uses them
 * while it runs. The last test checks the percentage arithmetic alone.
 */
#include "dialog/copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "platform/terminal/keys.h"
#include "platform/testing/headless.h"
#include "platform/testing/screen_text.h"
#include "platform/testing/test_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/lock_holder.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::FileSizeLimit;
using test_support::k;
using test_support::LockHolder;
using test_support::RecordingConsole;
using test_support::ScopedEnv;
using test_support::TempDir;

// Nanoseconds in one number, so that a copy which drops the fraction of a second is caught:
// 763045509.5 s becomes 763045509500000000. A file that cannot be examined gives -1.
std::int64_t mtime_ns(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// Tells a file rewritten in place, which keeps its number, from another file put under the same
// name. 0 stands for a file that cannot be examined.
ino_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets the access and the modification time alike. The ASSERT leaves only this helper when it
// fails; the calling test runs on with the failure recorded.
void set_mtime(const std::string& path, std::time_t sec, long nsec = 0) {
  struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Bytes that differ from piece to piece, so a piece lost or doubled shows.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // i * 7 alone repeats after 256 bytes, so 4096-byte blocks would all be equal; i / 4096 shifts
  // each block by one. Byte 0 is 0, byte 4096 is 28672 + 1, which leaves 1 after the mask.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return s;
}

// The 55 inside columns of a row of the overwrite question.
std::string question_row(const Screen& s, int r) { return test_support::cells(s, r, 11, 55); }

// Fills up to the width question_row reads, so the comparison also proves that nothing stands
// behind the text.
std::string padded(std::string text) {
  text.resize(55, ' ');
  return text;
}

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override { default_configuration(config); }
  // Runs after a failed assertion too, so a clock installed by one test does not reach the next.
  void TearDown() override { test_clock_remove(); }

  static std::string whole(const Screen& s) { return test_support::whole_screen(s); }

  // Has to stand before the two paths: members are initialised in the order of declaration, and
  // both are built from it.
  TempDir dir_;
  const std::string src_ = dir_ / "SRC.BIN";
  const std::string tgt_ = dir_ / "TGT.BIN";
};

// The percentages the progress window showed, in order, each once.
std::vector<std::string> percentages(const std::vector<Screen>& screens) {
  std::vector<std::string> out;
  for (const Screen& s : screens) {
    // Passes over screens without the progress window, such as the overwrite question or the
    // screen after the window has closed.
    if (test_support::cells(s, 12, 20, 15) != "Copying File...") continue;
    std::string p = test_support::cells(s, 13, 26, 5);
    // Five blanks make find_last_not_of return npos, and npos + 1 wraps to 0, so the whole text is
    // erased; "50%  " becomes "50%".
    p.erase(p.find_last_not_of(' ') + 1);
    // Only neighbours are compared: 40%, 40%, 80% gives two entries, while a percentage that fell
    // back would stay in the list and fail the check for rising numbers.
    if (!p.empty() && (out.empty() || out.back() != p)) out.push_back(p);
  }
  return out;
}

TEST_F(CopyTest, ANewTargetGetsEveryByteAndTheDateWhileThePercentageRises) {
  // Two and a half pieces, so the copy ends with a piece that is only partly filled.
  const std::string bytes = pattern(COPY_PIECE * 5 / 2);
  dir_.write("SRC.BIN", bytes);
  set_mtime(src_, 763045509, 500'000'000);  // 1994-03-07 13:05:09.5
  RecordingConsole console;
  console->keep_presented = true;

  EXPECT_EQ(copy_file_with_progress(src_, tgt_), CopyResult::copied);
  EXPECT_EQ(dir_.read("TGT.BIN"), bytes);
  EXPECT_EQ(mtime_ns(tgt_), mtime_ns(src_));
  const std::vector<std::string> seen = percentages(console->presented);
  // Stops the test here when too few were seen, since back() on an empty vector is undefined and a
  // single value could not show a rise.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), "100%");
  // stoi stops at the percent sign. Strictly less is right because percentages has already dropped
  // equal neighbours.
  for (std::size_t i = 1; i < seen.size(); ++i)
    EXPECT_LT(std::stoi(seen[i - 1]), std::stoi(seen[i]));
  // The window is gone and what was under it is back.
  EXPECT_EQ(screen_row_text(screen(), 12), std::string(80, ' '));
}

// While the bytes go over nothing stands under the target's name, so a copy
// cut short (the program killed) leaves no shortened file that looks whole.
// The name comes only with the last byte and the source's date.
class NameWatchingBackend : public test_support::RecordingBackend {
 public:
  void present(const Screen& s) override {
    // Runs the callback before the screen is recorded, at moments when the copy is still under
    // way. An unset callback is skipped, as calling an empty std::function throws.
    if (test_support::cells(s, 12, 20, 15) == "Copying File..." && watch) watch();
    RecordingBackend::present(s);
  }
  std::function<void()> watch;
};

TEST_F(CopyTest, TheTargetTakesItsNameOnlyWhenTheCopyIsComplete) {
  const std::string bytes = pattern(COPY_PIECE * 5 / 2);
  dir_.write("SRC.BIN", bytes);
  set_mtime(src_, 763045509);
  // The new target comes first, while the directory holds the source alone; the second round
  // creates the old target itself.
  for (const bool target_exists : {false, true}) {
    SCOPED_TRACE(target_exists ? "over an existing target" : "to a new target");
    const std::string old = "the old target";
    if (target_exists) dir_.write("TGT.BIN", old);
    test_support::BasicRecordingConsole<NameWatchingBackend> console;
    // Only an existing target brings up the overwrite question, so only that round needs an
    // answer.
    if (target_exists) console->push_keys({k('y')});
    int watched = 0;
    std::vector<std::string> under_the_name;
    console->watch = [&] {
      ++watched;
      // A missing target is noted as an empty text. The old target has content, so the two rounds
      // expect different values.
      under_the_name.push_back(std::filesystem::exists(tgt_) ? dir_.read("TGT.BIN") : "");
    };
    EXPECT_EQ(copy_file_with_progress(src_, tgt_), CopyResult::copied);
    // Without a least number of looks the loop below would pass on an empty list and prove
    // nothing.
    EXPECT_GE(watched, 3);
    for (const std::string& seen : under_the_name) EXPECT_EQ(seen, target_exists ? old : "");
    EXPECT_EQ(dir_.read("TGT.BIN"), bytes);
    EXPECT_EQ(mtime_ns(tgt_), mtime_ns(src_));
    // The exact set of names shows that no working file is left beside the target.
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"SRC.BIN", "TGT.BIN"}));
    std::filesystem::remove(tgt_);
  }
}

TEST_F(CopyTest, AnEmptySourceGivesAnEmptyTargetWithItsDateAndNoPercentage) {
  dir_.write("SRC.BIN", "");
  set_mtime(src_, 946600200);
  RecordingConsole console;
  console->keep_presented = true;

  EXPECT_EQ(copy_file_with_progress(src_, tgt_), CopyResult::copied);
  EXPECT_EQ(dir_.read("TGT.BIN"), "");
  EXPECT_EQ(mtime_ns(tgt_), mtime_ns(src_));
  ASSERT_FALSE(console->presented.empty());
  // Proves that the window did appear, so the empty list in the next check means a window without
  // a percentage and not a missing window.
  EXPECT_EQ(test_support::cells(console->presented.front(), 12, 20, 15), "Copying File...");
  EXPECT_TRUE(percentages(console->presented).empty());
}

TEST_F(CopyTest, AnExistingTargetIsReplacedWholeOnlyWhenTheAnswerIsY) {
  // The question shows local times, so the zone is fixed for the expected texts; tzset makes the C
  // library take up the changed variable.
  ScopedEnv tz("TZ", "UTC");
  tzset();
  struct Case {
    Key key;
    bool replaced;
  };
  // Enter and Esc count as no, in line with the capital N of the prompt.
  const Case cases[] = {{k('N'), false},   {k('n'), false}, {key::ENTER, false},
                        {key::ESC, false}, {k('y'), true},  {k('Y'), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Both files are written anew in each round, because an answer of yes in the round before has
    // replaced the target.
    dir_.write("SRC.BIN", "new content");
    dir_.write("TGT.BIN", "old");
    set_mtime(src_, 1055678700);  // 2003-06-15 12:05 noon
    set_mtime(tgt_, 946600200);   // 1999-12-31 00:30 just after midnight
    const ino_t old_inode = inode(tgt_);
    const std::int64_t old_mtime = mtime_ns(tgt_);
    RecordingConsole console;
    console->push_keys({c.key});

    EXPECT_EQ(copy_file_with_progress(src_, tgt_),
              c.replaced ? CopyResult::copied : CopyResult::not_copied);
    // The screen at key 0 exists only if a key was read, hence the ASSERT. Exactly one also shows
    // that no error window followed the question.
    ASSERT_EQ(console.keys_read(), 1u);
    const Screen& asked = console.at_key(0);
    // Hours 12 and 0 are the edges of the twelve-hour clock: both have to print as 12, one with pm
    // and the other with am.
    EXPECT_EQ(question_row(asked, 12), padded("  Source: SRC.BIN 06/15/03 12:05pm 11 bytes"));
    EXPECT_EQ(question_row(asked, 13), padded("  Target: TGT.BIN 12/31/99 12:30am 3 bytes"));
    EXPECT_EQ(question_row(asked, 15), padded("  File exists. Overwrite file? [y/N]"));
    EXPECT_EQ(test_support::attrs(asked, 12, 12, 1), test_support::hex(colour_error()));
    if (c.replaced) {
      EXPECT_EQ(dir_.read("TGT.BIN"), "new content");
      EXPECT_EQ(mtime_ns(tgt_), mtime_ns(src_));
      // A new file took the name; the old one was never truncated.
      EXPECT_NE(inode(tgt_), old_inode);
    } else {
      EXPECT_EQ(dir_.read("TGT.BIN"), "old");
      EXPECT_EQ(inode(tgt_), old_inode);
      EXPECT_EQ(mtime_ns(tgt_), old_mtime);
    }
    EXPECT_EQ(dir_.names(), (std::set<std::string>{"SRC.BIN", "TGT.BIN"}));
  }
}

TEST_F(CopyTest, AFullDiskLeavesAnOldTargetWholeAndTakesANewOneAway) {
  for (const bool target_exists : {false, true}) {
    SCOPED_TRACE(target_exists ? "over an existing target" : "to a new target");
    dir_.write("SRC.BIN", pattern(COPY_PIECE * 3));
    const std::string old = pattern(1000);
    if (target_exists) dir_.write("TGT.BIN", old);
    RecordingConsole console;
    // The failed write ends in an error window that waits for a key, so both rounds need Enter;
    // over an existing target the y for the question comes before it.
    console->push_keys(target_exists ? std::initializer_list<Key>{k('y'), key::ENTER}
                                     : std::initializer_list<Key>{key::ENTER});
    CopyResult copied;
    {
      // Of three pieces the first fits and the second runs into the limit after 4096 bytes, so the
      // failure comes with part of the data already written. The block keeps the limit to the copy
      // alone.
      FileSizeLimit limit(COPY_PIECE + 4096);
      copied = copy_file_with_progress(src_, tgt_);
    }
    EXPECT_EQ(copied, CopyResult::write_failed);
    // The error window takes the last key, which is index 1 after the overwrite question and index
    // 0 without it.
    const std::string error = whole(console.at_key(console.keys_read() - 1));
    EXPECT_NE(error.find(tgt_), std::string::npos) << error;
    // The text for EFBIG, the error a write beyond the file size limit gives; it stands in for a
    // disk that has run full.
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    if (target_exists) {
      EXPECT_EQ(dir_.read("TGT.BIN"), old);
      EXPECT_EQ(dir_.names(), (std::set<std::string>{"SRC.BIN", "TGT.BIN"}));
    } else {
      EXPECT_EQ(dir_.names(), std::set<std::string>{"SRC.BIN"});
    }
    // The round without an old target has nothing to remove; remove then returns false and does
    // not throw.
    std::filesystem::remove(tgt_);
  }
}

TEST_F(CopyTest, ATargetThatIsTheSourceUnderAnySpellingIsRefused) {
  dir_.mkdir("FILES");
  dir_.mkdir("OTHER");
  const std::string source = dir_ / "FILES/SRC.BIN";
  const std::string bytes = "precious";
  dir_.write("FILES/SRC.BIN", bytes);
  ASSERT_EQ(symlink(source.c_str(), (dir_ / "OTHER/LINK.BIN").c_str()), 0);
  ASSERT_EQ(link(source.c_str(), (dir_ / "OTHER/HARD.BIN").c_str()), 0);
  // Makes drive C: the temporary directory, so that the DOS spellings below reach the same files
  // as the host paths.
  ScopedEnv drives("KORAM_DRIVES", ("C=" + dir_.path()).c_str());
  struct Case {
    std::string source, target;
  };
  // In turn the same text, another letter case, dot segments, a symbolic link and a hard link. The
  // hard link is a full name of its own, so no comparison of resolved paths could tell that it is
  // the source.
  const Case cases[] = {
      {source, source},
      {"C:\\FILES\\SRC.BIN", "C:\\files\\src.bin"},
      {source, dir_ / "OTHER/../FILES/./SRC.BIN"},
      {source, dir_ / "OTHER/LINK.BIN"},
      {"C:\\FILES\\SRC.BIN", "C:\\OTHER\\HARD.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RecordingConsole console;
    console->push_keys({key::ENTER});
    EXPECT_EQ(copy_file_with_progress(c.source, c.target), CopyResult::write_failed);
    // One key: the error's, no overwrite question before it.
    ASSERT_EQ(console.keys_read(), 1u);
    const std::string error = whole(console.at_key(0));
    EXPECT_NE(error.find(c.target), std::string::npos) << error;
    EXPECT_NE(error.find("Cannot copy a file onto itself"), std::string::npos) << error;
    // The source must keep its content: opening it for writing as the target would have emptied it
    // before it was read.
    EXPECT_EQ(dir_.read("FILES/SRC.BIN"), bytes);
    EXPECT_EQ(dir_.names("FILES"), std::set<std::string>{"SRC.BIN"});
    EXPECT_EQ(dir_.names("OTHER"), (std::set<std::string>{"HARD.BIN", "LINK.BIN"}));
  }
}

TEST_F(CopyTest, ASourceHeldByAnotherProgramIsWaitedFor) {
  dir_.write("SRC.BIN", "held");
  test_clock_install(1000000);
  LockHolder holder(src_);
  RecordingConsole console;
  // wait_in_use gives up on any waiting key, so this entry must let the countdown run on, unlike
  // the q of the next test.
  console->push_keys({HeadlessBackend::PAUSE});
  std::string waiting;
  console->on_poll = [&](test_support::RecordingBackend& b) {
    // Acts on the first poll only. The lock goes while the countdown still runs, so the try that
    // follows it finds the file free.
    if (!waiting.empty()) return;
    // The border of the wait window is at row 8 and its inside begins at row 9, so inside rows 1
    // and 2, the path and the message, are screen rows 10 and 11.
    waiting = screen_row_text(b.shown(), 10) + screen_row_text(b.shown(), 11);
    holder.release();
  };

  EXPECT_EQ(copy_file_with_progress(src_, tgt_), CopyResult::copied);
  EXPECT_NE(waiting.find(src_), std::string::npos) << waiting;
  EXPECT_NE(waiting.find("is in use by another program."), std::string::npos) << waiting;
  EXPECT_EQ(dir_.read("TGT.BIN"), "held");
}

TEST_F(CopyTest, AWaitTheSysopBreaksOffCopiesNothing) {
  dir_.write("SRC.BIN", "held");
  test_clock_install(1000000);
  // Held to the end of the test, so the copy can return only because the key breaks off the wait.
  LockHolder holder(src_);
  RecordingConsole console;
  console->push_keys({k('q')});

  EXPECT_EQ(copy_file_with_progress(src_, tgt_), CopyResult::not_copied);
  EXPECT_EQ(dir_.names(), std::set<std::string>{"SRC.BIN"});
}

TEST_F(CopyTest, FilesThatCannotBeOpenedAreReportedWithTheirPath) {
  dir_.write("SRC.BIN", "data");
  struct Case {
    std::string source, target, shown;
    bool write_failed;
  };
  // A source that cannot be opened counts as not copied, a target that cannot be created as a
  // failed write; the window has to name the path at fault.
  const Case cases[] = {
      {dir_ / "MISSING.BIN", tgt_, dir_ / "MISSING.BIN", false},
      {src_, dir_ / "NODIR/TGT.BIN", dir_ / "NODIR/TGT.BIN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    RecordingConsole console;
    console->push_keys({key::ENTER});
    EXPECT_EQ(copy_file_with_progress(c.source, c.target),
              c.write_failed ? CopyResult::write_failed : CopyResult::not_copied);
    ASSERT_EQ(console.keys_read(), 1u);
    const std::string error = whole(console.at_key(0));
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(dir_.names(), std::set<std::string>{"SRC.BIN"});
  }
}

TEST(CopyPercent, IsCountedInSixtyFourBits) {
  struct Case {
    std::uint64_t copied, length, percent;
  };
  // An empty file is complete at 100 and never divides by zero. Fractions are cut off, so
  // 4,999,999,999 of 5,000,000,000 is still 99 and 100 means the last byte. 45,000,000 * 100 is
  // 4,500,000,000, above the 32-bit limit of 4,294,967,295.
  const Case cases[] = {
      {0, 0, 100},
      {1, 3, 33},
      {3, 3, 100},
      // Beyond 42 MB the product no longer fits in 32 bits.
      {45'000'000, 90'000'000, 50},
      {4'999'999'999, 5'000'000'000, 99},
      {5'000'000'000, 5'000'000'000, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy_percent(c.copied, c.length), c.percent) << c.copied << "/" << c.length;
  }
}

}  // namespace
}  // namespace koram
