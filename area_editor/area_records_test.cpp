/*
 * Takes area records from hand-built bytes through load or set_loaded, a change and often a save,
 * then compares the result with bytes the tests build apart from the editor's own setters. Keys
 * that answer a report or a question are queued on the console before the call that raises it,
 * because that call waits for them. The screen recorded at a key read is searched for the message
 * afterwards. Tests about files share one KOFAREA.DAT path; the others fill the buffer from
 * memory.
 */
#include "area_editor/area_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/file_error.h"
#include "platform/testing/screen_text.h"
#include "tests/area_editor/hand_record.h"
#include "tests/areas/area_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

using test::area;
using test::AreaDir;
using test::Hand;
using test::joined;
using test_support::FileSizeLimit;
using test_support::k;
using test_support::LockHolder;
using test_support::RecordingConsole;
using test_support::whole_screen;

class AreaRecordsTest : public ::testing::Test {
 protected:
  // KOFAREA.DAT of n areas "Area 1" ... in C:\A1\ ...
  static std::vector<Hand> numbered(int n) {
    // Each area gets its own text and path, so a record that is lost, doubled or out of place
    // shows up in the byte comparison.
    std::vector<Hand> out;
    for (int i = 1; i <= n; ++i) {
      out.push_back(area("Area " + std::to_string(i), "C:\\A" + std::to_string(i) + "\\"));
    }
    return out;
  }
  // The tests name the file in capitals while area_records_path gives kofarea.dat. Both must reach
  // the same file, so the editor's lookup has to disregard case.
  void write(const std::string& bytes) const { AreaDir::write(dir_.host("KOFAREA.DAT"), bytes); }
  std::string on_disk() const { return test_support::read_file(dir_.host("KOFAREA.DAT")); }

  AreaDir dir_;
  RecordingConsole console_;
  // The directory in DOS form, ending in a backslash, since area_records_path appends the file
  // name with nothing between.
  const std::string bbs_ = AreaDir::location().bbs_dir;
};

TEST_F(AreaRecordsTest, NewRecordIsTheTemplateOfTheLayout) {
  // The length 256 is passed because the record holds zero bytes, at which a plain C string would
  // end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(new_area_record(bbs_).data()), 256),
            Hand{}.bytes());
}

// Each change saved gives the file records built by hand.
TEST_F(AreaRecordsTest, SavedFileHoldsTheRecordsByteForByte) {
  const Hand untitled{};
  const auto records = numbered(3);
  // Each change starts from the same three records; shown is the index from 0 that current_record
  // must have afterwards.
  const struct {
    const char* name;
    std::function<void(AreaRecords&)> change;
    std::vector<Hand> expected;
    int shown;
  } cases[] = {
      {"add keeps the record shown",
       [&](AreaRecords& r) {
         r.current_record = 1;
         r.add(new_area_record(bbs_));
       },
       {records[0], records[1], records[2], untitled},
       1},
      {"insert shows the new record",
       [&](AreaRecords& r) {
         r.current_record = 1;
         // The template goes in at index 1 and the old record 1 moves to index 2, so the index
         // stays the same but now means the new record.
         r.insert(new_area_record(bbs_));
       },
       {records[0], untitled, records[1], records[2]},
       1},
      {"purge in the middle",
       [&](AreaRecords& r) {
         r.current_record = 1;
         r.purge();
       },
       {records[0], records[2]},
       1},
      {"purge of the last shows the new last",
       [&](AreaRecords& r) {
         r.current_record = 2;
         // Two records are left, so index 2 lies past the end and purge pulls it back to 1.
         r.purge();
       },
       {records[0], records[1]},
       1},
      {"edits of every field",
       [&](AreaRecords& r) {
         AreaRecord& a = r.at(2);
         set_record_text(a, AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH, "Games");
         set_record_text(a, AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH, "D:\\GAMES\\");
         set_record_text(a, AREA_UPLOAD_LENGTH, AREA_PATH_WIDTH, "D:\\IN\\");
         // 9999 is 0x270F and is stored low byte first, as 0F 27.
         set_record_word(a, AREA_SECURITY, 9999);
         // Five words of two bytes stand here, so + 8 reaches the fifth, the last number in the
         // expected list.
         set_record_word(a, AREA_PRIVILEGED + 8, 1234);
         a[AREA_PREVIEW] = a[AREA_ACCESS_EXACT] = a[AREA_CDROM_FLAG] = a[AREA_FREE] = 1;
         a[AREA_SEARCHABLE] = 0;
       },
       {records[0], records[1],
        Hand{9999, "Games", "D:\\GAMES\\", "D:\\IN\\", 1, 1, 1, 0, 1, {0, 0, 0, 0, 1234}}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is written afresh for each case, or the save of the case before would be its
    // starting point.
    write(joined(records));
    AreaRecords r;
    ASSERT_TRUE(r.load(bbs_));
    c.change(r);
    EXPECT_TRUE(r.changed());
    EXPECT_EQ(r.current_record, c.shown);
    ASSERT_TRUE(r.save(bbs_));
    EXPECT_EQ(on_disk(), joined(c.expected));
    // A save makes the written records the loaded copy and clears the added-or-purged flag, so
    // nothing is left to write.
    EXPECT_FALSE(r.changed());
  }
}

TEST_F(AreaRecordsTest, LoadingNormalisesTextsAndKeepsTheReservedBytes) {
  // A description stored with 40 characters and a path with 60, texts with
  // stray bytes behind them, reserved bytes set, and a trailing fragment.
  const std::vector<std::uint8_t> made =
      test::area_record(std::string(40, 'D'), std::string(60, 'P'), 0);
  std::string stored(made.begin(), made.end());
  const std::string reserved(76, '\x5A');
  // Bytes 180 to 255, the end of the record, which loading must carry over untouched.
  stored.replace(180, 76, reserved);
  // 260 bytes divided by 256 give one record; the four left over are dropped.
  write(stored + "tail");

  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  ASSERT_EQ(r.count(), 1);
  // The loaded copy is taken after normalising, so shortened lengths do not count as an edit.
  EXPECT_FALSE(r.changed());
  std::string expected = stored;
  // 40 is the full width, so the length becomes 39 and the zero lands at 3 + 39 = 42, the last
  // byte of the field.
  expected[2] = 39;
  expected[3 + 39] = 0;
  // Likewise 60 becomes 59 and the zero lands at 103, just before the upload length byte at 104.
  expected[43] = 59;
  expected[44 + 59] = 0;
  expected[104 + 1 + 10] = 0;  // behind "X:\UPLOAD\"
  EXPECT_EQ(r.content(), expected);
}

TEST_F(AreaRecordsTest, ToggledBackCountsAsUnchanged) {
  write(joined(numbered(2)));
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  r.at(1)[AREA_CDROM_FLAG] = 1;
  EXPECT_TRUE(r.changed());
  // Edits through at() set no flag; changed() compares bytes, so putting the old value back undoes
  // the change.
  r.at(1)[AREA_CDROM_FLAG] = 0;
  EXPECT_FALSE(r.changed());
}

TEST_F(AreaRecordsTest, NextAndPreviousWrapAround) {
  AreaRecords r;
  r.set_loaded(joined(numbered(3)));
  r.previous();
  EXPECT_EQ(r.current_record, 2);
  r.next();
  EXPECT_EQ(r.current_record, 0);
  r.go_to(3);
  EXPECT_EQ(r.current_record, 2);
  // There is no record 4, so the one shown stays.
  r.go_to(4);
  EXPECT_EQ(r.current_record, 2);
}

TEST_F(AreaRecordsTest, RenumberedCountsTheAreasThatMoved) {
  // An added or inserted record has origin -1 and is never counted as moved itself.
  const AreaRecord templ = new_area_record(bbs_);
  const struct {
    const char* name;
    std::function<void(AreaRecords&)> change;
    int moved;
  } cases[] = {
      {"add", [&](AreaRecords& r) { r.add(templ); }, 0},
      {"insert at 5 of 10",
       [&](AreaRecords& r) {
         r.go_to(5);
         // The old areas 5 to 10 each move one number on, which makes six.
         r.insert(templ);
       },
       6},
      {"purge 3 of 10",
       [&](AreaRecords& r) {
         r.go_to(3);
         // Areas 4 to 10 each move one number down, which makes seven.
         r.purge();
       },
       7},
      {"purge the last",
       [&](AreaRecords& r) {
         r.go_to(10);
         r.purge();
       },
       0},
      {"insert then purge the new one",
       [&](AreaRecords& r) {
         r.go_to(4);
         r.insert(templ);
         // Insert leaves the new record shown, so purge removes that one and every old area is
         // back under its number.
         r.purge();
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaRecords r;
    r.set_loaded(joined(numbered(10)));
    c.change(r);
    EXPECT_EQ(r.renumbered(), c.moved);
  }
}

TEST_F(AreaRecordsTest, PurgingTheOnlyRecordLeavesNoneAndSavesAnEmptyFile) {
  write(joined(numbered(1)));
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  r.purge();
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.current_record, 0);
  // With no record the moves do nothing.
  r.next();
  // Without the check for an empty buffer this would set the index to count() - 1, which is -1.
  r.previous();
  r.purge();
  EXPECT_EQ(r.current_record, 0);
  ASSERT_TRUE(r.save(bbs_));
  EXPECT_EQ(on_disk(), "");
}

TEST_F(AreaRecordsTest, MoreThan254RecordsLoadGrowAndSave) {
  write(joined(numbered(300)));
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  EXPECT_EQ(r.count(), 300);
  r.go_to(300);
  // The new record takes number 300 and the old last one becomes 301, hence end() - 1 in the
  // expected list.
  ASSERT_TRUE(r.insert(new_area_record(bbs_)));
  ASSERT_TRUE(r.save(bbs_));
  auto expected = numbered(300);
  expected.insert(expected.end() - 1, Hand{});
  EXPECT_EQ(on_disk(), joined(expected));
}

TEST_F(AreaRecordsTest, NoAreaBeyondWhatTheAreaTableReads) {
  // The area table stops the program past 9041 areas, so the editor makes
  // no more than that.
  AreaRecords r;
  r.set_loaded(std::string(AREA_MAX * AREA_RECORD_SIZE, '\0'));
  // Each refused call shows a report that waits for a key, so two are needed.
  console_->push_keys({key::ENTER, key::ENTER});
  EXPECT_FALSE(r.add(new_area_record(bbs_)));
  EXPECT_FALSE(r.insert(new_area_record(bbs_)));
  EXPECT_EQ(r.count(), AREA_MAX);
  // The limit is checked before anything is altered, so a refusal does not mark the records as
  // changed.
  EXPECT_FALSE(r.changed());
  EXPECT_NE(whole_screen(console_.at_key(0)).find("Too many areas"), std::string::npos);
  // Going down to 9040 makes room for exactly one more.
  r.purge();
  EXPECT_TRUE(r.add(new_area_record(bbs_)));
}

TEST_F(AreaRecordsTest, AFileOfMoreAreasThanTheTableHoldsIsNotRead) {
  // As many areas as the table holds, and a trailing part, load.
  write(std::string(AREA_MAX * AREA_RECORD_SIZE + AREA_RECORD_SIZE - 1, '\0'));
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  EXPECT_EQ(r.count(), AREA_MAX);
  // One area more, or a sparse file of 3 GB, is refused before a byte of it
  // is read; the records loaded before stay.
  const std::uint64_t sizes[] = {(AREA_MAX + 1) * AREA_RECORD_SIZE, 3ull << 30};
  // One area more is 9042 x 256 = 2314752 bytes, a single byte above the 2314751 that load
  // accepts.
  for (std::uint64_t size : sizes) {
    SCOPED_TRACE(size);
    std::filesystem::resize_file(dir_.host("KOFAREA.DAT"), size);
    console_->push_key(key::ENTER);
    ASSERT_FALSE(r.load(bbs_));
    // The console is shared by both rounds, so the newest screen is taken, not the first.
    ASSERT_FALSE(console_->seen.empty());
    const std::string shown = whole_screen(console_->seen.back());
    EXPECT_NE(shown.find("Not enough memory for area info"), std::string::npos) << shown;
    EXPECT_NE(shown.find("KO-RAM reads at most 9041 areas"), std::string::npos) << shown;
    EXPECT_EQ(r.count(), AREA_MAX);
  }
}

TEST_F(AreaRecordsTest, FailedSaveLeavesTheFileAndTheEditsAsTheyWere) {
  const std::string before = joined(numbered(3));
  write(before);
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  r.add(new_area_record(bbs_));
  set_record_text(r.at(0), AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH, "Changed");
  console_->push_key(key::ENTER);
  {
    // Room for less than the four records.
    FileSizeLimit limit(3 * 256);
    // Four records need 1024 bytes and the limit is 768, so writing the replacement fails before
    // it can take the old file's name.
    EXPECT_FALSE(r.save(bbs_));
  }
  EXPECT_EQ(on_disk(), before);
  const std::string shown = whole_screen(console_.at_key(0));
  EXPECT_NE(shown.find("C:\\BBS\\kofarea.dat"), std::string::npos) << shown;
  EXPECT_NE(shown.find(error_text(EFBIG)), std::string::npos) << shown;
  // Nothing of the edits is lost: a save with room writes them.
  EXPECT_TRUE(r.changed());
  EXPECT_EQ(r.count(), 4);
  // The limit ended with the block above. The file on disk is still the one that was read, so no
  // question is asked.
  ASSERT_TRUE(r.save(bbs_));
  auto expected = numbered(3);
  expected[0].description = "Changed";
  expected.push_back(Hand{});
  EXPECT_EQ(on_disk(), joined(expected));
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.host(""))) {
    EXPECT_EQ(e.path().filename(), "KOFAREA.DAT");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(AreaRecordsTest, SaveWaitsForTheBbsToLetGoOfTheFile) {
  const std::string before = joined(numbered(2));
  write(before);
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  r.purge();
  // A reader's shared lock keeps the save out: the "in use" countdown, broken
  // off by a key, and nothing written.
  LockHolder bbs(dir_.host("KOFAREA.DAT"), LockHolder::Checks::checked,
                 test_support::HeldLock{F_OFD_SETLK, F_RDLCK, 0, 0});
  console_->push_key(key::ENTER);
  // One key is enough: a wait broken off by the sysop returns without a further report.
  EXPECT_FALSE(r.save(bbs_));
  EXPECT_NE(whole_screen(console_.at_key(0)).find("is in use by another program"),
            std::string::npos);
  EXPECT_EQ(on_disk(), before);
  EXPECT_TRUE(r.changed());
}

TEST_F(AreaRecordsTest, FileChangedByAnotherProgramIsNotWrittenOverUnasked) {
  write(joined(numbered(2)));
  AreaRecords r;
  ASSERT_TRUE(r.load(bbs_));
  r.purge();
  const std::string theirs = joined(numbered(3));
  // Replacing the content after the load makes the file's identity differ from the one remembered.
  write(theirs);
  // No keeps their file and the edits; y writes over it.
  console_->push_keys({key::ENTER, k('y')});
  // ENTER takes the default answer, no, and save returns before writing.
  EXPECT_FALSE(r.save(bbs_));
  EXPECT_NE(
      whole_screen(console_.at_key(0)).find("KOFAREA.DAT changed on disk! Save over it? [y/N]"),
      std::string::npos);
  EXPECT_EQ(on_disk(), theirs);
  EXPECT_TRUE(r.changed());
  // Consent lasts for one call of save only, so the question comes again and the y answers it.
  ASSERT_TRUE(r.save(bbs_));
  // The purge took out the first of two areas, so only the second is written.
  EXPECT_EQ(on_disk(), joined({numbered(2)[1]}));
  // The file as written is the one known: the next save asks nothing.
  r.add(new_area_record(bbs_));
  ASSERT_TRUE(r.save(bbs_));
  // Two keys for three saves: the last one found the identity stored after the write before it.
  EXPECT_EQ(console_.keys_read(), 2u);
}

TEST_F(AreaRecordsTest, MissingFileIsReported) {
  AreaRecords r;
  console_->push_key(key::ENTER);
  // A missing file is not one in use, so load reports the error instead of returning silently.
  EXPECT_FALSE(r.load(bbs_));
  const std::string shown = whole_screen(console_.at_key(0));
  EXPECT_NE(shown.find("C:\\BBS\\kofarea.dat"), std::string::npos) << shown;
  EXPECT_NE(shown.find("No such file or directory"), std::string::npos) << shown;
}

}  // namespace
}  // namespace koram
