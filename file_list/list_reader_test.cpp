#include "file_list/list_reader.h"

#include "file_list/file_list.h"
#include "file_list/save.h"
#include "file_list/sort.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/files/text_reader.h"
#include "platform/machine/clock.h"
#include "platform/testing/headless.h"
#include "platform/testing/test_clock.h"
#include "tests/file_list/file_list_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test::first_line;
using test::fixture;

const std::string M(1, LINE_BREAK_MARK);

// ------------------------------------------------------------- reading lines

std::vector<std::string> all_lines(std::string_view bytes, std::size_t max = 299) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  std::string line;
  while (read_text_line(bytes, pos, max, line)) out.push_back(line);
  return out;
}

TEST(ReadTextLine, ReadsAsDosTextMode) {
  using V = std::vector<std::string>;
  EXPECT_EQ(all_lines("a\r\nb\r\n"), (V{"a\n", "b\n"}));
  EXPECT_EQ(all_lines("a\nb"), (V{"a\n", "b"}));
  // A lone carriage return is an ordinary character; CR CR LF is CR and newline.
  EXPECT_EQ(all_lines("\rx\r\r\ny\r"), (V{"\rx\r\n", "y\r"}));
  // A Ctrl-Z ends the text.
  EXPECT_EQ(all_lines("a\r\nb\x1a"
                      "c\r\n"),
            (V{"a\n", "b"}));
  EXPECT_EQ(all_lines("\x1a"
                      "abc"),
            V{});
  // At most max characters at a time; CR LF counts as one.
  EXPECT_EQ(all_lines("abcdef\r\n", 3), (V{"abc", "def", "\n"}));
  EXPECT_EQ(all_lines("ab\r\ncd", 3), (V{"ab\n", "cd"}));
  // NUL bytes are kept.
  EXPECT_EQ(all_lines(std::string_view("a\0b\r\n", 5)), (V{std::string("a\0b\n", 4)}));
}

// --------------------------------------------------------------- list bytes

struct Expected {
  std::vector<std::string> header;
  std::vector<std::string> entries;  // each entry's lines back to back
  std::string total;
  bool marks_added;
};

void expect_list(const FileList& list, const list_read_result& r, const Expected& want) {
  ASSERT_TRUE(r.ok) << r.first;
  EXPECT_EQ(list.header.lines, want.header);
  std::vector<std::string> got;
  for (const file_entry& e : list.entries) got.emplace_back(e.lines.text());
  EXPECT_EQ(got, want.entries);
  EXPECT_EQ(list.last_entry(), static_cast<int>(want.entries.size()) - 1);
  EXPECT_EQ(list.total_bytes_text, want.total);
  EXPECT_EQ(r.marks_added, want.marks_added);
}

TEST(ReadFileList, HeaderOnly) {
  FileList list;
  list_read_result r = read_file_list(fixture("header_only.bbs"), list);
  expect_list(list, r, {{"  Our files\n", "\n", "Last line without newline"}, {}, "0", false});
}

TEST(ReadFileList, NoHeaderStartsWithAnEntry) {
  FileList list;
  list_read_result r = read_file_list(fixture("no_header.bbs"), list);
  expect_list(list, r,
              {{},
               {first_line("FOO.ZIP", "1,234", "03-07-94", "First file") + "\n",
                first_line("BAR.ARJ", "1,234,567", "12-31-99", "Second file") + "\n" + M +
                    "More about it\n"},
               "1235801",
               false});
  EXPECT_EQ(list.entries[1].last_line(), 1);
}

TEST(ReadFileList, ALoneCarriageReturnAddsAnEmptyHeaderLine) {
  FileList list;
  list_read_result r = read_file_list(fixture("lone_cr.bbs"), list);
  // The rest of the second line is the first entry line.
  expect_list(list, r,
              {{"\n", "Title\n", "\n"},
               {first_line("FOO.ZIP", "0,005", "01-01-00", "Tiny") + "\n"},
               "5",
               false});
}

TEST(ReadFileList, EachLeadingLoneCarriageReturnIsAnEmptyHeaderLine) {
  // So that the list, written back, reads as the same list again.
  FileList list;
  list_read_result r = read_file_list("\r\rTitle\r\n", list);
  expect_list(list, r, {{"\n", "\n", "Title\n"}, {}, "0", false});
}

TEST(ReadFileList, AHeaderLineWithACommaInColumn17IsTheFirstEntry) {
  FileList list;
  list_read_result r = read_file_list(fixture("header_comma.bbs"), list);
  expect_list(list, r,
              {{"=== Area files ===\n"},
               {"Uploads this week,  see below\n",
                first_line("A.ZIP", "0,045", "02-02-95", "Archive") + "\n"},
               "45",
               false});
}

TEST(ReadFileList, OfflineInAnyCaseEndsTheHeader) {
  FileList list;
  list_read_result r = read_file_list(fixture("offline.bbs"), list);
  expect_list(list, r,
              {{"Header\n"},
               {"GONE.ZIP      offline  01-02-94  Lost file\n",
                first_line("OLD.ZIP", "  OFFLINE", "05-06-93", "Older") + "\n"},
               "0",
               false});
}

TEST(ReadFileList, AwkwardEntryLines) {
  FileList list;
  list_read_result r = read_file_list(fixture("awkward.bbs"), list);
  expect_list(
      list, r,
      {{"Awkward lines\n"},
       {
           // A 300-character continuation line: kept whole.
           first_line("ONE.ZIP", "0,100", "01-01-95", "First") + "\n" + M + std::string(298, 'a') +
               "Z\n",
           // Long and without a mark: broken into pieces.
           first_line(
               "TWO.ZIP", "0,200", "02-01-95",
               "The quick brown fox jumps over the lazy dog" + M + "and keeps running far away") +
               "\n",
           // Long with a mark: left alone.
           first_line("THREE.ZIP", "0,300", "03-01-95",
                      "Marked" + M + " description that is long enough to pass the wrap length") +
               "\n",
           // Marks in front of the newline are dropped, but a continuation
           // line of only the mark keeps it and stays with its entry.
           first_line("FOUR.ZIP", "0,400", "04-01-95", "Ends in a mark") + "\n" + M +
               "Continued\n" + M + "\n",
           // A blank line: an entry.
           "\n",
           first_line("FIVE.ZIP", "0,500", "05-01-95", std::string(44, 'X') + M + "XXXXXX") + "\n",
           first_line("SIX.ZIP", "0,600", "06-01-95", "Last") + "\n",
       },
       "2100",
       true});
}

TEST(ReadFileList, EntriesBehindTheEndMarkAreKeptAndAContinuationOfOnlyTheMarkStays) {
  const std::string a = first_line("A.ZIP", "0,001", "01-01-95", "First");
  const std::string b = first_line("B.ZIP", "0,002", "02-02-95", "Upload");
  const std::string a_again = first_line("a.zip", "0,009", "03-03-95", "Known already");
  const std::string Z(1, CTRL_Z);
  using Left = std::vector<std::pair<std::string, std::string>>;
  const std::string junk = "Not an entry behind the end-of-file mark; left out: ";
  const std::string known = "Already in the list; not added again: ";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> entries;
    Left left_out;
  } cases[] = {
      {"a mark-only line between continuation lines",
       a + "\r\n" + M + "one\r\n" + M + "\r\n" + M + "two\r\n" + Z,
       {a + "\n" + M + "one\n" + M + "\n" + M + "two\n"},
       {}},
      {"an upload behind the Ctrl-Z with its continuation line",
       a + "\r\n" + Z + b + "\r\n" + M + "more\r\n",
       {a + "\n", b + "\n" + M + "more\n"},
       {}},
      {"Ctrl-Z and NUL padding",
       a + "\r\n" + std::string(127, CTRL_Z) + std::string(3, '\0') + b,
       {a + "\n", b + "\n"},
       {}},
      {"junk behind the Ctrl-Z, and a continuation after a blank line",
       a + "\r\n" + Z + "Garbage\r\n" + b + "\r\n\r\n" + M + "orphan\r\n",
       {a + "\n", b + "\n"},
       {{junk, "Garbage"}, {junk, M + "orphan"}}},
      {"a name the list holds, with its continuation line",
       a + "\r\n" + Z + a_again + "\r\n" + M + "its line\r\n" + b + "\r\n",
       {a + "\n", b + "\n"},
       {{known, a_again}}},
      {"the same upload twice behind the Ctrl-Z",
       a + "\r\n" + Z + b + "\r\n" + b + "\r\n",
       {a + "\n", b + "\n"},
       {{known, b}}},
      {"a list of a header alone, the upload behind",
       "Header\r\n" + Z + b + "\r\n",
       {b + "\n"},
       {}},
  };
  for (const Case& c : cases) {
    FileList list;
    const list_read_result r = read_file_list(c.bytes, list);
    ASSERT_TRUE(r.ok) << c.what;
    std::vector<std::string> got;
    for (const file_entry& e : list.entries) got.emplace_back(e.lines.text());
    EXPECT_EQ(got, c.entries) << c.what;
    EXPECT_EQ(r.left_out, c.left_out) << c.what;
    // Written with one Ctrl-Z at the end, and read again the same.
    const std::string written = file_list_bytes(list);
    EXPECT_EQ(std::count(written.begin(), written.end(), CTRL_Z), 1) << c.what;
    EXPECT_TRUE(written.ends_with(Z)) << c.what;
    FileList again;
    ASSERT_TRUE(read_file_list(written, again).ok) << c.what;
    EXPECT_EQ(file_list_bytes(again), written) << c.what;
  }
  // Sorted, a mark-only line stays with its entry.
  FileList list;
  ASSERT_TRUE(read_file_list(cases[0].bytes + b + "\r\n", list).ok);
  sort_entries(list, SortOrder::descending_date);
  EXPECT_EQ(file_list_bytes(list),
            b + "\r\n" + a + "\r\n" + M + "one\r\n" + M + "\r\n" + M + "two\r\n" + Z);
}

TEST(ReadFileList, MarksBeforeTheNewlineGoBeforeALongLineIsLookedAt) {
  // Without its final mark this line is long and has no mark: it is broken
  // now, not at the next load of the list written back.
  std::string desc = std::string(40, 'a') + " " + std::string(10, 'b');
  std::string line = first_line("A.ZIP", "0,001", "01-01-95", desc);
  FileList list;
  list_read_result r = read_file_list(line + M + M + "\r\n" + M + "x" + M + M + "\r\n", list);
  std::string broken =
      first_line("A.ZIP", "0,001", "01-01-95", std::string(40, 'a') + M + std::string(10, 'b'));
  expect_list(list, r, {{}, {broken + "\n" + M + "x\n"}, "1", true});
}

TEST(ReadFileList, AFirstLineOf78CharactersIsTheShortestThatIsBroken) {
  // 77 characters and the newline: left as it is, and no marks are added.
  const std::string desc44 = std::string(20, 'a') + " " + std::string(23, 'b');
  const std::string line77 = first_line("A.ZIP", "0,001", "01-01-95", desc44);
  ASSERT_EQ(line77.size(), 77u);
  FileList list;
  list_read_result r = read_file_list(line77 + "\r\n", list);
  expect_list(list, r, {{}, {line77 + "\n"}, "1", false});
  // 78 characters and the newline: broken at its blank.
  const std::string line78 = first_line("A.ZIP", "0,001", "01-01-95", desc44 + "b");
  ASSERT_EQ(line78.size(), 78u);
  r = read_file_list(line78 + "\r\n", list);
  const std::string broken =
      first_line("A.ZIP", "0,001", "01-01-95", std::string(20, 'a') + M + std::string(24, 'b'));
  expect_list(list, r, {{}, {broken + "\n"}, "1", true});
}

TEST(ReadFileList, ALineOfAnyLengthIsKeptWhole) {
  FileList list;
  list_read_result r = read_file_list("Header\r\n" + std::string(257, 'h'), list);
  expect_list(list, r, {{"Header\n", std::string(257, 'h')}, {}, "0", false});
  // A 512-character description with a mark in it is left as it stands; one
  // without marks is broken into pieces, every character kept.
  const std::string marked = "Part one" + M + std::string(503, 'd');
  const std::string unmarked = std::string(40, 'w') + " " + std::string(471, 'u');
  const std::string tail = M + std::string(600, 'c');
  r = read_file_list(first_line("A.ZIP", "0,001", "01-01-95", marked) + "\r\n" + tail + "\r\n",
                     list);
  expect_list(
      list, r,
      {{}, {first_line("A.ZIP", "0,001", "01-01-95", marked) + "\n" + tail + "\n"}, "1", false});
  r = read_file_list(first_line("B.ZIP", "0,002", "01-01-95", unmarked) + "\r\n", list);
  ASSERT_EQ(list.entries.size(), 1u);
  std::string read(list.entries[0].lines[0]);
  EXPECT_TRUE(r.marks_added);
  std::erase(read, LINE_BREAK_MARK);
  EXPECT_EQ(read,
            first_line("B.ZIP", "0,002", "01-01-95", std::string(40, 'w') + std::string(471, 'u')) +
                "\n");
}

TEST(ReadFileList, MarkBeforeTheEndOfAFileWithoutNewlineKeepsTheLastCharacter) {
  FileList list;
  std::string first = first_line("A.ZIP", "0,001", "01-01-95", "desc");
  list_read_result r = read_file_list(first + "\r\n" + M + "ab" + M + "c", list);
  expect_list(list, r, {{}, {first + "\n" + M + "ab" + M + "c"}, "1", false});
}

TEST(ReadFileList, AFirstEntryLineThatBeginsWithAMarkStartsTheFirstEntry) {
  FileList list;
  std::string line = M + std::string(16, 'x') + ",1234";
  list_read_result r = read_file_list("Header\r\n" + line + "\r\n" + M + "more\r\n", list);
  expect_list(list, r, {{"Header\n"}, {line + "\n" + M + "more\n"}, "0", false});
}

TEST(ReadFileList, HeaderLimits) {
  // 79 lines are kept; the 80th refuses the header.
  std::string lines79;
  for (int i = 0; i < 79; ++i) lines79 += "h\r\n";
  FileList list;
  EXPECT_TRUE(read_file_list(lines79, list).ok);
  EXPECT_EQ(list.header.last_header_line(), 78);
  list_read_result r = read_file_list(lines79 + "h\r\n", list);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.first, "Header is too big");
  EXPECT_EQ(r.second, "Must be less than 80 lines");
  EXPECT_EQ(list.header.lines.size(), 0u);

  // Each line takes its length plus one in the block, 4900 bytes at most.
  std::string big;
  for (int i = 0; i < 68; ++i) big += std::string(69, 'b') + "\r\n";          // 68 x 71 = 4828
  EXPECT_TRUE(read_file_list(big + std::string(70, 'c') + "\r\n", list).ok);  // + 72
  EXPECT_EQ(list.header.used(), 4900u);
  r = read_file_list(big + std::string(71, 'c') + "\r\n", list);  // + 73
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.first, "Header is too big");
  EXPECT_EQ(r.second, "Must be less than 5000 bytes( approx 60lines )");
}

TEST(ReadFileList, ReadInBlocksGivesTheSameListAsTheWholeText) {
  // The awkward lines many times over, so the text spans several blocks and
  // CR LF pairs, long lines and marks fall on every kind of boundary; text
  // after the Ctrl-Z must stay unread.
  const std::string awkward = fixture("awkward.bbs");
  const std::string body = awkward.substr(0, awkward.find(CTRL_Z));
  std::string text = "\rHeader\r\n";
  for (int i = 0; text.size() < 300000; ++i) {
    text += body;
    text += first_line("N" + std::to_string(i) + ".ZIP", "1,234", "01-01-95",
                       std::string(i % 400, 'd')) +
            (i % 3 == 0 ? "\r" : "\r\n");
  }
  const std::string whole_text[] = {text, text + CTRL_Z + "AFTER,THE,END\r\n",
                                    text.substr(0, 100001)};
  for (const std::string& t : whole_text) {
    FileList want;
    list_read_result wr = read_file_list(t, want);
    ASSERT_TRUE(wr.ok);
    // The file's size, when told, sizes the records' first block and (for a
    // big file) has their memory made ready on another thread: a size told
    // too small or too big changes nothing read.
    constexpr std::uint64_t BIG = std::uint64_t{40} << 20;
    const std::pair<std::size_t, std::uint64_t> reads[] = {
        {1, 0}, {7, 0}, {301, t.size()}, {65536, t.size() / 3}, {65536, BIG}, {t.size(), 0}};
    for (const auto& [piece, file_bytes] : reads) {
      const std::size_t step = piece;  // a lambda may not capture a binding here
      std::size_t at = 0;
      BlockReader read = [&](char* buffer, std::size_t size) {
        std::size_t n = std::min({size, step, t.size() - at});
        std::memcpy(buffer, t.data() + at, n);
        at += n;
        return static_cast<long>(n);
      };
      FileList got;
      bool failed = true;
      list_read_result r = read_file_list(read, got, {}, failed, file_bytes);
      EXPECT_FALSE(failed);
      ASSERT_TRUE(r.ok) << step;
      EXPECT_EQ(r.marks_added, wr.marks_added);
      EXPECT_EQ(got.header.lines, want.header.lines) << step;
      ASSERT_EQ(got.last_entry(), want.last_entry()) << step;
      for (int i = 0; i <= want.last_entry(); ++i)
        ASSERT_EQ(got.entries[i].lines.text(), want.entries[i].lines.text()) << step << " " << i;
      EXPECT_EQ(got.total_bytes_text, want.total_bytes_text);
    }
  }
}

TEST(ReadFileList, AReadErrorPartWayIsReported) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += first_line("F.ZIP", "1,000", "01-01-95", "x") + "\r\n";
  std::size_t at = 0;
  BlockReader read = [&](char* buffer, std::size_t size) -> long {
    if (at >= 70000) return -1;
    std::size_t n = std::min(size, text.size() - at);
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  FileList list;
  bool failed = false;
  read_file_list(read, list, {}, failed);
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace koram
