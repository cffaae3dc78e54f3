/*
 * Checks DOS text mode in both directions: files written to a temporary directory are read back
 * through TextReader, and to_dos_text is compared with its expected bytes. The reading cases run
 * through gets or get_line, with sizes picked around the 64 KB block the reader takes at a time.
 * Further tests cover the bytes after a Ctrl-Z and a failed read.
 */
#include "platform/files/text_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::TempDir;

// A max_chars of WHOLE reads whole lines.
constexpr std::size_t WHOLE = 0;

// The character limit counts a CR LF as one newline: "abc\r\nd" read 3 at a time gives "abc", then
// "\n", then "d".
TEST(TextReaderTest, DosTextMode) {
  const std::string big(70000, 'x');  // longer than one read chunk
  const std::string huge(200000, 'h');
  // The 65535 letters put the CR at offset 65535, so the LF that decides its meaning comes only
  // with the next block.
  const std::string edge(65535, 'y');  // CR as the last byte of the first chunk
  const struct {
    std::string bytes;
    std::size_t max_chars;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", 80, {"a\n", "b\n"}},
      {"a\nb", 80, {"a\n", "b"}},
      {"a\rb\r\n\r\n", 80, {"a\rb\n", "\n"}},
      {"a\r", 80, {"a\r"}},
      {"a\r\r\n", 80, {"a\r\n"}},
      {"ab\x1a"
       "cd\r\n",
       80,
       {"ab"}},
      {"ab\r\x1a\r\n", 80, {"ab\r"}},
      {"\x1a"
       "ab",
       80,
       {}},
      {"", 80, {}},
      {"abcdef\r\n", 4, {"abcd", "ef\n"}},
      {"abc\r\nd", 3, {"abc", "\n", "d"}},
      {"abc\r\n", 4, {"abc\n"}},
      {big + "\r\nz", 100000, {big + "\n", "z"}},
      {big, 40000, {big.substr(0, 40000), big.substr(40000)}},
      {edge + "\r\nz", 100000, {edge + "\n", "z"}},
      {edge + "\rz", 100000, {edge + "\rz"}},
      {huge + "\r\n" + big + "\r\nz", WHOLE, {huge + "\n", big + "\n", "z"}},
      {edge + "\r\nz", WHOLE, {edge + "\n", "z"}},
      {edge + "\rz\r\n", WHOLE, {edge + "\rz\n"}},
      {huge + "\x1a" + big, WHOLE, {huge}},
      {"a\r\n\x1a", WHOLE, {"a\n"}},
  };
  TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "t" + std::to_string(n++);
    dir.write(name, c.bytes);
    DosFile f;
    ASSERT_TRUE(f.open(dir / name, Access::read, Share::deny_write));
    TextReader reader(f);
    std::vector<std::string> lines;
    std::string line;
    while (c.max_chars == WHOLE ? reader.get_line(line) : reader.gets(line, c.max_chars))
      lines.push_back(line);
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(lines, c.lines) << "case " << name;
    // Reading on after the end must stay false. WHOLE is 0, and a limit of 0 would give false
    // whatever was left, so 80 stands in for it.
    EXPECT_FALSE(reader.gets(line, c.max_chars == WHOLE ? 80 : c.max_chars));
  }
}

TEST(TextReaderTest, TheBytesBehindTheCtrlZAreThereToBeRead) {
  // Longer than two blocks, so the rest is pieced together from bytes already buffered and blocks
  // still unread.
  const std::string big(150000, 'b');
  TempDir dir;
  dir.write("f", "ab\r\n\x1a" + big + "\x1a\r\nz");
  DosFile f;
  ASSERT_TRUE(f.open(dir / "f", Access::read, Share::deny_write));
  TextReader reader(f);
  std::string line, rest;
  EXPECT_TRUE(reader.rest_behind_end(rest));
  EXPECT_EQ(rest, "");  // the text has not ended yet
  ASSERT_TRUE(reader.get_line(line));
  // The first line stopped after its newline, short of the Ctrl-Z; this call meets it with nothing
  // read, which sets ended().
  EXPECT_FALSE(reader.get_line(line));
  EXPECT_TRUE(reader.ended());
  EXPECT_TRUE(reader.rest_behind_end(rest));
  EXPECT_EQ(rest, big + "\x1a\r\nz");
  // From a text in memory, and a Ctrl-Z that is the last byte.
  TextReader text(std::string_view("x\x1a"));
  // The line and the Ctrl-Z are met in one call: it returns true for "x" and ended() is already
  // set.
  EXPECT_TRUE(text.gets(line, 80));
  EXPECT_TRUE(text.ended());
  EXPECT_TRUE(text.rest_behind_end(rest));
  EXPECT_EQ(rest, "");
}

TEST(TextReaderTest, ReadErrorIsReported) {
  TempDir dir;
  dir.write("f", "text\r\n");
  DosFile f;
  // Opened for writing only, so the read itself fails although the file holds text.
  ASSERT_TRUE(f.open(dir / "f", Access::write, Share::deny_none));
  TextReader reader(f);
  std::string line;
  EXPECT_FALSE(reader.gets(line, 80));
  EXPECT_EQ(reader.error(), EBADF);
}

TEST(TextWriterTest, NewlinesBecomeCrLf) {
  EXPECT_EQ(to_dos_text("a\nb\n\nc"), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(to_dos_text(""), "");
}

}  // namespace
}  // namespace koram
