/*
 * Tests the way from stored bytes to a loaded area table, from the inside out. The decoders for
 * records, the node file and the external list run on bytes in memory first, then PackedAreas is
 * pushed to its limits, and last AreaTable::load runs on real files in a directory made for each
 * test. The load tests check the exit code, the table left behind and what was reported, either in
 * the error log or on a headless screen. The locking tests also hold a file from outside while
 * load waits for it.
 */
#include "areas/area_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "dialog/messages.h"
#include "platform/files/text.h"
#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/recording_console.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test::area_record;
using test::AreaDir;
using test::bytes_of;
using test::LockHolder;

std::string log_text() { return test_support::read_file(ERROR_LOG_NAME); }

// The last two lines of the error log's last entry.
std::string last_logged() {
  const std::string log = log_text();
  std::size_t end = log.size();
  int lines = 0;
  std::size_t pos = end;
  // Walks back over three line ends: the one closing the log, the one between the two wanted
  // lines, and the one before them. The text after that third one is the answer; a log with fewer
  // line ends is returned whole.
  while (pos > 0 && lines < 3) {
    --pos;
    if (log[pos] == '\n') ++lines;
  }
  return lines == 3 ? log.substr(pos + 1) : log;
}

// The screen as the back end last showed it (a window closed since then is
// still on it).
std::string shown_text(const HeadlessBackend& backend) {
  return test_support::whole_screen(backend.shown());
}

TEST(AreaRecord, TextsAreCutToTheirFieldsAndPathsEndInABackslash) {
  struct Case {
    std::string description;
    int description_length;  // stored length byte; -1 for the text's own
    std::string path;
    int path_length;
    std::uint8_t cdrom;
    std::string want_description;
    std::string want_path;
  };
  const std::string d40(40, 'd');
  // The path is 3 + 57 = 60 characters, one more than its field can give back. It is cut to 59 and
  // the backslash is then added, which makes 60 again.
  const std::string p60 = "C:\\" + std::string(57, 'P');
  // The length byte is not taken on trust: 40 and 255 both give 39 characters of description. A
  // zero byte inside the text ends it earlier than the length says, and an empty path still
  // becomes a lone backslash. The CD-ROM flag comes back unchanged, even as 7.
  const Case cases[] = {
      {"Games", -1, "C:\\FILES", -1, 0, "Games", "C:\\FILES\\"},
      {"Games", -1, "C:\\FILES\\", -1, 1, "Games", "C:\\FILES\\"},
      {d40, 40, p60, 60, 0, std::string(39, 'd'), p60.substr(0, 59) + "\\"},
      {d40, 255, p60, 255, 0, std::string(39, 'd'), p60.substr(0, 59) + "\\"},
      {std::string("ab\0cd", 5), 5, std::string("C:\\X\0YZ", 7), 7, 0, "ab", "C:\\X\\"},
      {"", 0, "", 0, 7, "", "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_description);
    const auto bytes =
        area_record(c.description, c.path, c.cdrom, c.description_length, c.path_length);
    const area_record_fields f = decode_area_record(area_record_span(bytes, 0));
    EXPECT_EQ(f.description, c.want_description);
    EXPECT_EQ(f.download_path, c.want_path);
    EXPECT_EQ(f.cdrom, c.cdrom);
  }
}

TEST(NodeFile, CdromListDirectoryIsTakenAsStored) {
  EXPECT_EQ(decode_node_cdrom_dir(test::node_file("D:\\LISTS\\")), "D:\\LISTS\\");
  // Unlike an area's path, this directory gets no backslash added.
  EXPECT_EQ(decode_node_cdrom_dir(test::node_file("D:\\LISTS")), "D:\\LISTS");
  // A length past the 40-byte field reads no further than 39 characters.
  std::vector<std::uint8_t> long_dir = test::node_file(std::string(60, 'x'));
  long_dir[NODE_CDROM_DIR_LENGTH] = 200;
  EXPECT_EQ(decode_node_cdrom_dir(long_dir), std::string(39, 'x'));
  // A file that ends early gives what it holds.
  EXPECT_EQ(decode_node_cdrom_dir(std::vector<std::uint8_t>(20, 'a')), "");
  // The length byte still says 9, but only three characters of the text are left in the file, so
  // those three are the answer.
  std::vector<std::uint8_t> cut = test::node_file("D:\\LISTS\\");
  cut.resize(NODE_CDROM_DIR + 3);
  EXPECT_EQ(decode_node_cdrom_dir(cut), "D:\\");
}

std::vector<external_area> externals(std::string_view text) {
  std::vector<external_area> out;
  decode_external_areas(bytes_of(text), [&](external_area&& a) {
    out.push_back(std::move(a));
    // Answering true asks for the next group; false would end the decoding.
    return true;
  });
  return out;
}

std::string show(const std::vector<external_area>& areas) {
  std::string s;
  for (const auto& a : areas) s += "[" + a.description + "|" + a.path + "|" + a.list_file + "]";
  return s;
}

TEST(ExternalAreas, GroupsOfThreeLines) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const std::string long_line(85, 'L');
  // An empty description ends the list, while an empty directory line is accepted and becomes a
  // backslash. In the case of the 85-character line, the first 80 characters are the description,
  // the other five become the directory, and "d" moves up to be the list file. The "l" left over
  // starts a group that is never completed, so it is dropped.
  const Case cases[] = {
      {"blanks trimmed, directory and list upper-cased",
       "Extern one   \r\nd:\\ext\r\nd:\\ext\\files.bbs\r\n",
       "[Extern one|D:\\EXT\\|D:\\EXT\\FILES.BBS]"},
      {"plain newlines and a last line without one", "A\nc:\\a\\\nc:\\a\\l.bbs\nB\n\nx",
       "[A|C:\\A\\|C:\\A\\L.BBS][B|\\|X]"},
      {"an empty description ends the list", "A\nd\nl\n\nB\nd\nl\n", "[A|D\\|L]"},
      {"a description of blanks ends the list", "A\nd\nl\n   \r\nB\nd\nl\n", "[A|D\\|L]"},
      {"a group cut short is ignored", "A\nd\nl\nB\nd\n", "[A|D\\|L]"},
      {"a description at the end of the file ends the list", "A\nd\nl\nB", "[A|D\\|L]"},
      {"Ctrl-Z ends the text", "A\nd\nl\nB\nd\x1Al\n", "[A|D\\|L]"},
      {"a line over 80 characters runs into the next line", long_line + "\nd\nl\n",
       "[" + long_line.substr(0, 80) + "|LLLLL\\|D]"},
      {"the text ends at a zero byte", std::string("A\0B\nd\0e\nl\n", 11), "[A|D\\|L]"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(externals(c.text)), c.want);
  }
}

TEST(ExternalAreas, StopsWhenTheReceiverSaysSo) {
  int calls = 0;
  // Two complete groups are offered, so a second call would show that the false answer was
  // ignored.
  decode_external_areas(bytes_of("A\nd\nl\nB\nd\nl\n"), [&](external_area&&) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
}

TEST(PackedAreasLimits, PoolsAndEntryCount) {
  {
    PackedAreas t;
    for (int i = 0; i < AREA_MAX; ++i) ASSERT_EQ(t.add("", "", "", 0), PackedAreas::Limit::ok);
    EXPECT_EQ(t.add("", "", "", 0), PackedAreas::Limit::too_many_areas);
    // The add that passes the limit still raises the count by one, so after a failure count() is
    // no measure of the usable areas. load avoids this by filling a separate table and moving it
    // into place only on success.
    EXPECT_EQ(t.count(), AREA_MAX + 1);
    // Nothing more is stored once a limit has been passed.
    EXPECT_EQ(t.add("", "", "", 0), PackedAreas::Limit::too_many_areas);
    EXPECT_EQ(t.count(), AREA_MAX + 1);
  }
  // Each pool holds 63300 bytes with the terminators; one byte more is too big.
  for (int pool = 0; pool < 3; ++pool) {
    SCOPED_TRACE(pool);
    PackedAreas t;
    // Puts the text into one pool only. The other two get empty texts, which cost a terminator
    // each, so they stay far below their limit.
    const auto add = [&](const std::string& text) {
      return t.add(pool == 0 ? text : "", pool == 1 ? text : "", pool == 2 ? text : "", 0);
    };
    // 99 characters and a terminator take 100 bytes, so 633 of them fill the pool to exactly
    // 63300. The empty text after that fails because its terminator alone needs one byte more.
    const std::string chunk(99, 'x');
    for (int i = 0; i < 633; ++i) ASSERT_EQ(add(chunk), PackedAreas::Limit::ok);
    EXPECT_EQ(add(""), PackedAreas::Limit::pool_too_big);
  }
}

TEST(PackedAreasLimits, ReadersGiveBackWhatWasStored) {
  PackedAreas t;
  t.add("One", "C:\\ONE\\", "C:\\ONE\\kofiles.bbs", AREA_NORMAL);
  // The text is given with its embedded zero, and only the part before it is stored.
  t.add(std::string("Two\0junk", 8), "D:\\", "E:\\kofiles.2", AREA_CDROM);
  ASSERT_EQ(t.count(), 2);
  EXPECT_EQ(t.at(0).description, "One");
  EXPECT_EQ(t.at(0).path, "C:\\ONE\\");
  EXPECT_EQ(t.at(0).list_file, "C:\\ONE\\kofiles.bbs");
  EXPECT_EQ(t.at(1).description, "Two");
  EXPECT_EQ(t.at(1).kind, AREA_CDROM);
  // Looks one byte past the view on purpose: the stored text must be followed by its terminator,
  // so that data() can be used as a C string.
  EXPECT_EQ(t.at(1).list_file.data()[t.at(1).list_file.size()], '\0');
}

class LoadAreas : public ::testing::Test {
 protected:
  // dir must stay declared before areas, because members are initialised in that order and areas
  // takes its location from dir.
  AreaDir dir;
  AreaTable areas{{}, dir.location()};
};

TEST_F(LoadAreas, BuildsTheTableFromAllThreeFiles) {
  dir.write_node("D:\\CDLISTS\\");
  std::vector<std::uint8_t> records;
  for (int i = 1; i <= 20; ++i) {
    // Area 12 is a CD-ROM area; so is 13, whose flag is neither 0 nor 1.
    const std::uint8_t cdrom = i == 12 ? 1 : i == 13 ? 0xFF : 0;
    const auto r = area_record("Area " + std::to_string(i),
                               i == 12 ? "C:\\FILES" : "C:\\A" + std::to_string(i), cdrom);
    records.insert(records.end(), r.begin(), r.end());
  }
  dir.write_areas(records);
  // These areas follow the 20 records, so they take the indexes 20 and 21. Their list files are
  // named in the text itself and do not come from the area number.
  dir.write_external(
      "External one  \r\nd:\\ext\r\nd:\\ext\\files.bbs\r\nTwo\r\ne:\\\r\ne:\\two.bbs\r\n");

  ASSERT_EQ(areas.load(true), 0);

  ASSERT_EQ(areas.count(), 22);
  EXPECT_EQ(areas.at(0).description, "Area 1");
  EXPECT_EQ(areas.at(0).path, "C:\\A1\\");
  EXPECT_EQ(areas.at(0).list_file, "C:\\A1\\kofiles.bbs");
  EXPECT_EQ(areas.at(0).kind, AREA_NORMAL);
  EXPECT_EQ(areas.at(11).path, "C:\\FILES\\");
  // The extension is the area number, index + 1, and the directory comes from the node file
  // instead of the area's own path.
  EXPECT_EQ(areas.at(11).list_file, "D:\\CDLISTS\\kofiles.12");
  EXPECT_EQ(areas.at(11).kind, AREA_CDROM);
  EXPECT_EQ(areas.at(12).list_file, "D:\\CDLISTS\\kofiles.13");
  EXPECT_EQ(areas.at(12).kind, 0xFF);
  EXPECT_EQ(areas.at(20).description, "External one");
  EXPECT_EQ(areas.at(20).path, "D:\\EXT\\");
  EXPECT_EQ(areas.at(20).list_file, "D:\\EXT\\FILES.BBS");
  EXPECT_EQ(areas.at(20).kind, AREA_EXTERNAL);
  EXPECT_EQ(areas.at(21).description, "Two");
  EXPECT_EQ(areas.at(21).kind, AREA_EXTERNAL);
  // The first number is the last index, 21 for 22 areas. The third is 14 here but 1 in the table
  // of two areas further down, where it stops at the last entry.
  EXPECT_EQ(areas.view, (list_view{21, 0, 14, 0, 0}));

  areas.free();
  EXPECT_EQ(areas.count(), 0);
  EXPECT_EQ(areas.view.last, -1);
}

TEST_F(LoadAreas, EmptyAreaFileAndNoExternalFileGiveAnEmptyTable) {
  dir.write_node("D:\\");
  dir.write_areas({});
  ASSERT_EQ(areas.load(true), 0);
  EXPECT_EQ(areas.count(), 0);
  EXPECT_EQ(areas.view.last, -1);
  EXPECT_EQ(areas.view.bottom, -1);
}

TEST_F(LoadAreas, TrailingFragmentIsIgnoredAndShortTablesEndOnTheirLastArea) {
  dir.write_node("D:\\");
  std::vector<std::uint8_t> records = area_record("One", "C:\\", 0);
  const auto two = area_record("Two", "C:\\", 0);
  records.insert(records.end(), two.begin(), two.end());
  // Tries a fragment of 100 bytes and one a single byte short of a record. Each round loads into
  // the same table, which also shows that load replaces the old areas and does not append to them.
  for (std::size_t fragment : {std::size_t{100}, AREA_RECORD_SIZE - 1}) {
    std::vector<std::uint8_t> file = records;
    file.insert(file.end(), two.begin(), two.begin() + static_cast<std::ptrdiff_t>(fragment));
    dir.write_areas(file);
    ASSERT_EQ(areas.load(true), 0);
    EXPECT_EQ(areas.count(), 2) << fragment;
    EXPECT_EQ(areas.view, (list_view{1, 0, 1, 0, 0}));
  }
}

TEST_F(LoadAreas, AreaLimitIs9041) {
  dir.write_node("D:\\");
  dir.write_areas({});
  std::string groups;
  // The description must not be empty, or the list would end there. Each text is kept tiny so that
  // the number of areas runs out before a pool does: even at two bytes each, 9041 texts take only
  // 18082 of the 63300 bytes.
  for (int i = 0; i < AREA_MAX; ++i) groups += "A\n\n\n";
  dir.write_external(groups);
  ASSERT_EQ(areas.load(true), 0);
  EXPECT_EQ(areas.count(), AREA_MAX);
  EXPECT_EQ(areas.view.last, AREA_MAX - 1);

  dir.write_external(groups + "B\n\n\n");
  EXPECT_EQ(areas.load(true), 1);
  EXPECT_EQ(last_logged(), "Unable to load program\r\nToo many areas\r\n");
  // load empties the table before it reads anything, so the areas of the successful load above are
  // gone as well.
  EXPECT_EQ(areas.count(), 0);
}

TEST_F(LoadAreas, PoolOver63300BytesIsTooBig) {
  dir.write_node("D:\\");
  // 39 characters and the terminator: 1582 descriptions fill 63280 bytes.
  std::vector<std::uint8_t> records;
  const auto r = area_record(std::string(39, 'd'), "C:\\", 0);
  for (int i = 0; i < 1582; ++i) records.insert(records.end(), r.begin(), r.end());
  dir.write_areas(records);
  ASSERT_EQ(areas.load(true), 0);
  EXPECT_EQ(areas.count(), 1582);

  // One more description would bring the pool to 63320 bytes, past 63300. The paths and list files
  // are shorter than 39 characters, so the descriptions are the first to pass the limit.
  records.insert(records.end(), r.begin(), r.end());
  dir.write_areas(records);
  EXPECT_EQ(areas.load(true), 1);
  EXPECT_EQ(last_logged(), "Unable to load KOFILES.BBS\r\nIt's too big\r\n");
  EXPECT_EQ(areas.count(), 0);
}

TEST_F(LoadAreas, MissingFilesEndTheProgramWithTheirCodes) {
  // Neither file exists yet. The node file is opened first and decides the code; only once it is
  // there does load get as far as the missing area file.
  EXPECT_EQ(areas.load(true), 24);
  EXPECT_EQ(last_logged(), areas.location.bbs_dir + "konode.dat\r\nNo such file or directory\r\n");
  dir.write_node("D:\\");
  EXPECT_EQ(areas.load(true), 22);
  EXPECT_EQ(last_logged(), areas.location.bbs_dir + "kofarea.dat\r\nNo such file or directory\r\n");
}

// A file the user may not read is no file in use: it is reported at once,
// with its own exit code, and never waited for.
TEST_F(LoadAreas, UnreadableFilesAreReportedAtOnceWithTheirCodes) {
  dir.write_node("D:\\");
  dir.write_areas(area_record("One", "C:\\", 0));
  // Opens the directory to other users, so that only the mode of the file under test stands in the
  // way.
  ASSERT_EQ(chmod(dir.root().c_str(), 0777), 0);
  struct Case {
    const char* file;
    int code;
  };
  for (const Case c : {Case{"KONODE.DAT", 24}, Case{"KOFAREA.DAT", 22}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(chmod(dir.host(c.file).c_str(), 0600), 0);
    // The callback folds the exit code and the logged text into one bool, and a result of 0 means
    // that it held.
    const int result = test_support::run_unprivileged([&] {
      return areas.load(true) == c.code && last_logged() == areas.location.bbs_dir +
                                                                lower_case(c.file) +
                                                                "\r\nPermission denied\r\n";
    });
    if (result == test_support::NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 0);
    // The mode has to be restored before the next round: load reads KONODE.DAT first and would
    // otherwise stop there with 24 and never reach KOFAREA.DAT.
    ASSERT_EQ(chmod(dir.host(c.file).c_str(), 0644), 0);
  }
}

TEST_F(LoadAreas, OpenFailureOnScreenShowsTheErrorWindow) {
  dir.write_node("D:\\");
  HeadlessConsole console;
  // The key is queued before load runs, since load returns only after the error window has been
  // answered. That no key is left afterwards shows that the window took it.
  console->push_key(key::ENTER);
  EXPECT_EQ(areas.load(false), 22);
  const std::string shown = shown_text(console.backend());
  EXPECT_NE(shown.find("kofarea.dat"), std::string::npos) << shown;
  EXPECT_NE(shown.find("No such file or directory"), std::string::npos) << shown;
  EXPECT_EQ(console->keys_left(), 0u);
}

// The headless back end that lets the lock go at the first timed wait of the
// countdown, after noting what the screen showed.
class ReleasingBackend : public HeadlessBackend {
 public:
  explicit ReleasingBackend(LockHolder& holder) : holder_(holder) {}
  bool wait_key(int timeout_ms) override {
    // Only a wait with a time limit counts as the countdown. The flag limits this to the first
    // such wait, so seen keeps the screen from while the file was still locked.
    if (timeout_ms > 0 && !released_) {
      released_ = true;
      seen = screen_text();
      holder_.release();
    }
    return HeadlessBackend::wait_key(timeout_ms);
  }
  std::string seen;

 private:
  LockHolder& holder_;
  bool released_ = false;
};

class LockedFiles : public LoadAreas {
 protected:
  void SetUp() override {
    LoadAreas::SetUp();
    test_clock_install(1000000);
    dir.write_node("D:\\");
    dir.write_areas(area_record("Locked area", "C:\\L", 0));
  }
  void TearDown() override {
    // One test starts the console itself, and TearDown runs even when an ASSERT leaves the test
    // body early, so the console is stopped here in either case.
    console_stop();
    test_clock_remove();
  }
};

TEST_F(LockedFiles, AreaFileHeldByAnotherProgramIsWaitedForThenRead) {
  LockHolder holder(dir.host("KOFAREA.DAT"), LockHolder::Checks::quiet);
  ASSERT_TRUE(holder.locked());
  auto backend = std::make_unique<ReleasingBackend>(holder);
  // Ownership moves to the console below, so this plain pointer is kept to read seen after the
  // load.
  ReleasingBackend* b = backend.get();
  console_start(std::move(backend));

  ASSERT_EQ(areas.load(false), 0);

  EXPECT_NE(b->seen.find("is in use by another program."), std::string::npos) << b->seen;
  EXPECT_NE(b->seen.find("kofarea.dat"), std::string::npos) << b->seen;
  ASSERT_EQ(areas.count(), 1);
  EXPECT_EQ(areas.at(0).description, "Locked area");
}

TEST_F(LockedFiles, BrokenOffWaitsEndWithTheInUseCodes) {
  struct Case {
    const char* file;
    int code;
  };
  for (const Case c : {Case{"KONODE.DAT", 23}, Case{"KOFAREA.DAT", 21}}) {
    SCOPED_TRACE(c.file);
    // A new holder for each round locks just the file under test. With KONODE.DAT still locked in
    // the second round, load would end with 23 before it tried KOFAREA.DAT.
    LockHolder holder(dir.host(c.file), LockHolder::Checks::quiet);
    ASSERT_TRUE(holder.locked());
    HeadlessConsole console;
    // The queued key breaks off the wait. The file stays locked throughout, so load can end only
    // through that key.
    console->push_key(key::SPACE);
    EXPECT_EQ(areas.load(false), c.code);
    EXPECT_EQ(console->keys_left(), 0u);
    EXPECT_NE(shown_text(console.backend()).find("is in use by another program."),
              std::string::npos);
    EXPECT_EQ(areas.count(), 0);
  }
}

}  // namespace
}  // namespace koram
