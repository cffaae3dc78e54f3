/*
 * Checks how a list file's snapshot is taken, compared and acted on. The comparison runs on files
 * on disk: each case writes the old bytes, takes a snapshot, changes the file as another program
 * might, and holds the verdict, the gathered bytes and the new snapshot against a table. Parsing
 * appended bytes and merging them into a list are tested in memory, apart from that, so a failure
 * points at one step. The last test goes through a whole load and save and compares the snapshot
 * the list keeps with one read afresh.
 */
#include "file_list/list_snapshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "file_list/file_list.h"
#include "file_list/list_reader.h"
#include "file_list/save.h"
#include "file_list/sort.h"
#include "platform/files/dos_file.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

BatchReporter batch;

using test::first_line;
using test_support::read_file;
using test_support::TempCwd;
using test_support::write_file;

const std::string M(1, LINE_BREAK_MARK);

// One first line without a newline: callers add CR LF for bytes of a file and a bare LF for the
// lines of an entry in memory. Another date makes two entries of one name differ.
std::string entry(const std::string& name, const std::string& date = "01-01-95") {
  return first_line(name, "0,100", date, "About " + name);
}

// The snapshot of a file read from its start.
ListSnapshot snapshot_of(const std::string& path) {
  DosFile f;
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(f.open(path, Access::read, Share::deny_write)) << path;
  SnapshotBuilder builder;
  ListSnapshot s;
  int err = 0;
  // Nothing has been read through the builder yet, so the rest of the file that this reads is all
  // of it.
  EXPECT_TRUE(finish_snapshot(f, builder, s, err)) << err;
  return s;
}

DiskCheck check(const std::string& path, const ListSnapshot& before) {
  DosFile f;
  // Opened with deny_all, the exclusive hold check_list_file asks of its caller.
  EXPECT_TRUE(f.open(path, Access::read_write, Share::deny_all)) << path;
  DiskCheck c;
  int err = 0;
  EXPECT_TRUE(check_list_file(f, before, c, err)) << err;
  return c;
}

TEST(Fingerprint, TheSameBytesGiveTheSameValueHoweverCutAndOthersDiffer) {
  std::string text;
  // 7 and 26 share no factor, so neighbouring letters differ and swapping two of them changes the
  // text: places 10 and 11 hold S and Z. The 100 bytes make three stripes of 32 and leave 4 over.
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i * 7 % 26);
  Fingerprint whole;
  whole.add(text);
  // Each piece is shorter than a stripe, so the cut text goes through the pending bytes where the
  // whole text is mixed directly. With 17, the second piece gives 15 bytes to finish the first
  // stripe and leaves 2 pending.
  for (std::size_t piece = 1; piece <= 17; ++piece) {
    Fingerprint cut;
    for (std::size_t at = 0; at < text.size(); at += piece) cut.add(text.substr(at, piece));
    EXPECT_EQ(cut.value(), whole.value()) << piece;
  }
  EXPECT_EQ(whole.count(), text.size());
  // One byte changed, two bytes swapped, one byte more or less, and an
  // added zero byte that a sum would not see.
  std::vector<std::string> others = {text, text, text + "x", text.substr(0, 99),
                                     text + std::string(1, '\0')};
  others[0][50] = '!';
  std::swap(others[1][10], others[1][11]);
  for (const std::string& other : others) {
    Fingerprint f;
    f.add(other);
    // The added zero byte is the hard case: the last word is padded with zeros anyway, so the
    // lanes come out equal and only the count, 101 against 100, parts the values.
    EXPECT_NE(f.value(), whole.value()) << other;
  }
  EXPECT_NE(Fingerprint{}.value(), whole.value());
}

// How the test changes the file after the snapshot.
enum class Change { nothing, in_place, renamed_over, touched };

TEST(CheckListFile, ToldApartByWhatAnotherProgramDid) {
  const std::string a = entry("A.ZIP") + "\r\n";
  const std::string b = entry("B.ZIP") + "\r\n";
  // Over a block of reading, so the places looked at fall inside a block.
  std::string big;
  while (big.size() < 70000) big += a;
  // new_bytes counts only for in_place and renamed_over. The rewritten byte of the big file lies
  // at 65536, the first byte of the second block read.
  struct Case {
    const char* what;
    std::string old_bytes;
    Change change;
    std::string new_bytes;
    DiskChange expect;
    std::string appended;
  } cases[] = {
      {"unchanged", a + "\x1a", Change::nothing, "", DiskChange::none, ""},
      {"appended after the Ctrl-Z", a + "\x1a", Change::in_place, a + "\x1a" + b,
       DiskChange::appended, b},
      {"appended in place of the Ctrl-Z", a + "\x1a", Change::in_place, a + b, DiskChange::appended,
       b},
      {"appended to a file without a Ctrl-Z", a, Change::in_place, a + b, DiskChange::appended, b},
      {"appended to an empty file", "", Change::in_place, b, DiskChange::appended, b},
      {"a Ctrl-Z alone replaced", "\x1a", Change::in_place, b, DiskChange::appended, b},
      {"appended to a big file", big + "\x1a", Change::in_place, big + b, DiskChange::appended, b},
      {"only the time moved", a + "\x1a", Change::touched, "", DiskChange::appended, ""},
      {"a byte rewritten", a + "\x1a", Change::in_place, "X" + a.substr(1) + "\x1a",
       DiskChange::other, ""},
      {"a byte rewritten in a big file", big + "\x1a", Change::in_place,
       big.substr(0, 65536) + "X" + big.substr(65537) + "\x1a" + b, DiskChange::other, ""},
      {"the last line taken away", a + b + "\x1a", Change::in_place, a + "\x1a", DiskChange::other,
       ""},
      {"the Ctrl-Z taken away alone", a + "\x1a", Change::in_place, a, DiskChange::appended, ""},
      {"rewritten and longer", a + "\x1a", Change::in_place, b + a + "\x1a", DiskChange::other, ""},
      {"another file renamed over it", a + "\x1a", Change::renamed_over, a + "\x1a" + b,
       DiskChange::other, ""},
  };
  for (const Case& c : cases) {
    TempCwd dir;
    write_file("KOFILES.BBS", c.old_bytes);
    const ListSnapshot before = snapshot_of("KOFILES.BBS");
    EXPECT_EQ(before.file.size, static_cast<std::int64_t>(c.old_bytes.size()));
    switch (c.change) {
      case Change::nothing:
        break;
      case Change::in_place:
        // The cases that expect appended need this to rewrite the same file, since a change of
        // identity gives other before the bytes count.
        write_file("KOFILES.BBS", c.new_bytes);
        break;
      case Change::renamed_over:
        // Written while the old file still exists, so the two cannot share an inode. The bytes are
        // those of an append that would be accepted; identity alone makes this other.
        write_file("NEW.BBS", c.new_bytes);
        std::filesystem::rename("NEW.BBS", "KOFILES.BBS");
        break;
      case Change::touched:
        std::filesystem::last_write_time(
            "KOFILES.BBS",
            std::filesystem::last_write_time("KOFILES.BBS") + std::chrono::seconds(2));
        break;
    }
    const DiskCheck got = check("KOFILES.BBS", before);
    EXPECT_EQ(got.change, c.expect) << c.what;
    // Holds for other too: bytes gathered before the verdict must have been cleared.
    EXPECT_EQ(got.appended, c.appended) << c.what;
    // What the check saw is the file as it now is.
    EXPECT_EQ(got.now, snapshot_of("KOFILES.BBS")) << c.what;
  }
}

TEST(AppendedEntries, OnlyWholeNewEntriesAreTaken) {
  const std::string n1 = entry("NEW1.ZIP"), n2 = entry("NEW2.ZIP");
  struct Case {
    const char* what;
    bool open_line, behind_end_mark;
    std::string appended;
    bool ok;
    std::vector<std::string> entries;  // each entry's lines back to back
  } cases[] = {
      {"two entries, one continued",
       false,
       false,
       n1 + "\r\n" + M + "more\r\n" + n2 + "\r\n",
       true,
       {n1 + "\n" + M + "more\n", n2 + "\n"}},
      {"nothing but a Ctrl-Z", false, false, "\x1a", true, {}},
      {"an entry after the old last line's newline",
       true,
       false,
       "\r\n" + n1 + "\r\n",
       true,
       {n1 + "\n"}},
      {"an entry going on with the old last line", true, false, n1 + "\r\n", false, {}},
      {"an entry behind the Ctrl-Z after that line", true, true, n1 + "\r\n", true, {n1 + "\n"}},
      {"an entry without its newline", false, false, n1, true, {n1}},
      {"a blank line ahead", false, false, "\r\n" + n1 + "\r\n", false, {}},
      {"a line of text ahead", false, true, "Uploads\r\n" + n1 + "\r\n", false, {}},
      {"a line continuing the old last entry",
       false,
       false,
       M + std::string(16, ' ') + ", more\r\n",
       false,
       {}},
  };
  for (const Case& c : cases) {
    ListSnapshot before;
    before.known = true;
    // The one field of the snapshot that appended_entries reads, so no file is needed here.
    before.open_line = c.open_line;
    std::vector<file_entry> got;
    ASSERT_EQ(appended_entries(before, c.appended, c.behind_end_mark, got), c.ok) << c.what;
    if (!c.ok) continue;
    // Must stop the test on a mismatch, as the loop below indexes the expected entries by the
    // number received.
    ASSERT_EQ(got.size(), c.entries.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i].lines.text(), c.entries[i]) << c.what << ", entry " << i;
  }
}

TEST(MergeEntries, AppendedEntriesFollowTheLastInTheirOrderAndKnownNamesAreLeftOut) {
  std::string bytes;
  for (const char* name : {"K.ZIP", "B.ZIP", "Q.ZIP"}) bytes += entry(name) + "\r\n";
  FileList list;
  ASSERT_TRUE(read_file_list(bytes, list).ok);
  // Differs from Q.ZIP in case, trailing blanks and date, yet must count as the same name.
  const std::string known = entry("q.zip  ", "02-02-95");
  std::vector<file_entry> added = {file_entry(entry("M.ZIP") + "\n"), file_entry(known + "\n"),
                                   file_entry(entry("A.ZIP") + "\n"),
                                   file_entry(entry("m.zip", "03-03-95") + "\n")};
  std::vector<std::string> skipped;
  // M.ZIP joins the known names as it is added, so m.zip later in the same batch is left out as
  // well.
  merge_entries(list, std::move(added), skipped);
  std::string expect;
  for (const char* name : {"K.ZIP", "B.ZIP", "Q.ZIP", "M.ZIP", "A.ZIP"})
    expect += entry(name) + "\r\n";
  EXPECT_EQ(file_list_bytes(list), expect + "\x1a");
  // Skipped lines come back in the order met, without the newline they were given above.
  EXPECT_EQ(skipped, (std::vector<std::string>{known, entry("m.zip", "03-03-95")}));
}

TEST(ListSnapshotOfALoad, IsTheFileAsRead) {
  // Text after the Ctrl-Z is not read as lines but belongs to the file.
  TempCwd dir;
  write_file("KOFILES.BBS", test::fixture("awkward.bbs"));
  OpenList open_list;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(load_file_list_path(open_list.list, "KOFILES.BBS", batch).reported(batch));
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(open_list.list.on_disk.known);
  EXPECT_EQ(open_list.list.on_disk, snapshot_of("KOFILES.BBS"));
  // After a save it is the file as written.
  ASSERT_TRUE(save_file_list_path(open_list, "KOFILES.BBS").reported(batch));
  // The comparison takes in the file's identity as well as the fingerprints, so a snapshot left
  // from before the save would not pass.
  EXPECT_EQ(open_list.list.on_disk, snapshot_of("KOFILES.BBS"));
  // Both snapshots take their size from the bytes they counted; this holds it against a separate
  // reading.
  EXPECT_EQ(open_list.list.on_disk.file.size,
            static_cast<std::int64_t>(read_file("KOFILES.BBS").size()));
  open_list.list.clear();
  EXPECT_FALSE(open_list.list.on_disk.known);
}

}  // namespace
}  // namespace koram
