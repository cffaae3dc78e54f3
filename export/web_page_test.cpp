/*
 * Checks the URL and script escapes on tables of input and expected text, then runs the page
 * writer on temporary directories and compares what is left on disk. The directory tests share
 * sample_area, which gives one entry with all its details and one with little more than a name,
 * and write_page, which takes a writer through begin, area and finish in that order. The string
 * from finish is the outcome: empty for success, otherwise the full message. Failures are brought
 * about by a file size limit and by paths that cannot become directories, and those tests also
 * look at what the directory holds afterwards.
 */
#include "export/web_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::FileSizeLimit;
using test_support::TempDir;

// The input is a single path part, so a slash in it becomes %2F and cannot start a new directory.
// The percent sign is encoded too, or a name that holds "%25" would read back as a different one.
// Where char is signed the byte 0x82 is negative, so the last case also holds the function to the
// unsigned value when it picks the hex digits.
TEST(WebPageTest, PercentEncoding) {
  const struct {
    std::string bytes, encoded;
  } cases[] =
      {
          {"PKZ204G.EXE", "PKZ204G.EXE"}, {"a-b_c~d.e", "a-b_c~d.e"},
          {"A B&C.TXT", "A%20B%26C.TXT"}, {"100%/x?#", "100%25%2Fx%3F%23"},
          {"caf\x82", "caf%82"},  // the name's own CP437 byte, as it is on disk
      };
  // EXPECT lets the loop go on after a mismatch, and the streamed input tells which row it was.
  for (const auto& c : cases) EXPECT_EQ(percent_encoded(c.bytes), c.encoded) << c.bytes;
}

// A prefix gives the same address with or without its final slash, and a directory without a drive
// or a final backslash still ends in one slash. The root "C:\" has no parts at all, so only the
// prefix and its slash remain. The "#" of a directory name must come out as %23, because a browser
// would take a bare one as the start of the fragment.
TEST(WebPageTest, AreaUrl) {
  const struct {
    std::string prefix, directory, url;
  } cases[] = {
      {"https://bbs.example/files", "C:\\KO\\FILES\\UTILS\\",
       "https://bbs.example/files/KO/FILES/UTILS/"},
      {"https://bbs.example/files/", "C:\\KO\\FILES\\UTILS\\",
       "https://bbs.example/files/KO/FILES/UTILS/"},
      {"/dl", "D:\\MY FILES\\#1\\", "/dl/MY%20FILES/%231/"},
      {"/dl", "\\NODRIVE", "/dl/NODRIVE/"},
      {"files", "C:\\", "files/"},
  };
  for (const auto& c : cases) EXPECT_EQ(area_url(c.prefix, c.directory), c.url) << c.directory;
}

// An HTML parser ends a script at "</script" even inside a quoted string, so escaping the quotes
// alone is not enough and "<" itself has to go. U+2028 and U+2029 are escaped because older
// JavaScript engines treat them as line ends, which a string literal may not contain. The last
// case starts with the same byte 0xE2 as those two, so a match on the first byte alone would spoil
// ordinary box-drawing characters.
TEST(WebPageTest, ScriptStringsCannotEndTheScript) {
  const struct {
    std::string text, literal;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"two\nlines", "\"two\\nlines\""},
      {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
      {"R&D", "\"R\\u0026D\""},
      {"\t\x7f", "\"\\u0009\\u007f\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
      {"\xE2\x95\x94", "\"\xE2\x95\x94\""},  // other UTF-8 stays as it is
  };
  for (const auto& c : cases) EXPECT_EQ(script_string(c.text), c.literal) << c.text;
}

TEST(WebPageTest, PageMakesNoOutsideRequests) {
  // The search covers the whole text, comments and styles included. The three strings that must be
  // present show that it is the real page that was searched, since an empty text would pass all
  // the checks for absence.
  const std::string_view page = web_page_source();
  EXPECT_NE(page.find("<input type=\"search\""), std::string_view::npos);
  EXPECT_NE(page.find("<output id=\"count\""), std::string_view::npos);
  EXPECT_NE(page.find("<script src=\"entries.js\">"), std::string_view::npos);
  EXPECT_EQ(page.find("http:"), std::string_view::npos);
  // Needed beside the check above, as "https:" does not contain "http:".
  EXPECT_EQ(page.find("https:"), std::string_view::npos);
  EXPECT_EQ(page.find("//cdn"), std::string_view::npos);
  // innerHTML would have the browser parse a description as markup instead of showing it.
  EXPECT_EQ(page.find("innerHTML"), std::string_view::npos);
}

// The values are picked to exercise the writer: bytes above 0x7F that need decoding from CP437,
// backslashes that need doubling, and text that looks like the end of a script or the start of a
// comment. The counts are set by hand and not derived from the entries.
ExportArea sample_area() {
  ExportArea a;
  a.number = 3;
  a.description = "Utilities \xCD";
  a.directory = "C:\\KO\\FILES\\UTILS\\";
  a.has_list = true;
  a.files = 2;
  a.bytes = 1234;
  ExportEntry e;
  e.name = "PKZ204G.EXE";
  e.size = 1234;
  // The month and day have one digit, so the expected "1993-02-01" also proves the padding with
  // zeros.
  e.date = ExportDate{1993, 2, 1};
  e.description = {"\xC9\xCD\xBB </script>", "<!-- second"};
  a.entries.push_back(e);
  // Size and date stay unset here and must come out as null, and the empty description as ""
  // because the page calls indexOf on it.
  ExportEntry off;
  off.name = "A B.ZIP";
  off.offline = true;
  off.description = {};
  a.entries.push_back(off);
  return a;
}

// The result of the whole run is the string from finish, so even a directory that could not be
// made is seen there and not at begin. The writer is destroyed on return, before the caller looks
// at the directory. The time is fixed so that the output can be compared exactly.
std::string write_page(const std::string& dir, const std::string& prefix,
                       const std::vector<ExportArea>& areas) {
  auto writer = make_web_page_writer(dir, prefix);
  ExportHeader header;
  header.generated = "2026-01-02T03:04:05+01:00";
  header.bbs_directory = "C:\\KO\\";
  writer->begin(header);
  for (const ExportArea& a : areas) writer->area(a);
  return writer->finish();
}

TEST(WebPageTest, WritesThePageAndTheEntries) {
  TempDir tmp;
  const std::string dir = tmp / "web";  // made, as it is missing
  ASSERT_EQ(write_page(dir, "", {sample_area()}), "");
  // Comparing the full set of names would also reveal a temporary file left behind.
  EXPECT_EQ(tmp.names("web"), (std::set<std::string>{"entries.js", "index.html"}));
  EXPECT_EQ(tmp.read("web/index.html"), std::string(web_page_source()));
  // With no prefix the area has no "url" and each entry stops after its offline flag, which makes
  // the page show the name as plain text instead of a link. The bytes C9 CD BB become three
  // characters of three UTF-8 bytes each, and the two description lines are joined by an escaped
  // newline.
  EXPECT_EQ(
      tmp.read("web/entries.js"),
      "var KORAM_LISTS = {\"generated\": \"2026-01-02T03:04:05+01:00\", "
      "\"bbs_directory\": \"C:\\\\KO\\\\\", \"areas\": [\n"
      "{\"number\": 3, \"description\": \"Utilities \xE2\x95\x90\", "
      "\"directory\": \"C:\\\\KO\\\\FILES\\\\UTILS\\\\\", \"cdrom\": false, "
      "\"has_list\": true, \"files\": 2, \"bytes\": 1234, \"entries\": [\n"
      "[\"PKZ204G.EXE\",1234,\"1993-02-01\","
      "\"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \\u003c/script\\u003e\\n\\u003c!-- second\",0],\n"
      "[\"A B.ZIP\",null,null,\"\",1]]}\n]};\n");
  struct stat st;
  // The mode is examined because the user running the test could read the file whatever others may
  // do. ASSERT keeps st from being read unfilled if stat fails.
  ASSERT_EQ(stat((tmp / "web/entries.js").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IROTH, 0u) << "a web server must be able to read it";
}

// The link is the sixth element, after the offline flag, and holds only the encoded name; the page
// puts the area's url in front. The offline entry gets one as well. The target directory already
// exists here, unlike in the test before.
TEST(WebPageTest, LinksWithAUrlPrefix) {
  TempDir tmp;
  ASSERT_EQ(write_page(tmp.path(), "https://bbs.example/files", {sample_area()}), "");
  const std::string js = tmp.read("entries.js");
  EXPECT_NE(js.find("\"url\": \"https://bbs.example/files/KO/FILES/UTILS/\""), std::string::npos);
  EXPECT_NE(js.find(",0,\"PKZ204G.EXE\"]"), std::string::npos);
  EXPECT_NE(js.find(",1,\"A%20B.ZIP\"]"), std::string::npos);
}

// Both old files are replaced, while a file that is not part of the page stays.
TEST(WebPageTest, ReplacesAnEarlierPage) {
  TempDir tmp;
  tmp.write("entries.js", "old");
  tmp.write("index.html", "old");
  tmp.write("other.txt", "kept");
  ASSERT_EQ(write_page(tmp.path(), "", {sample_area()}), "");
  EXPECT_EQ(tmp.names(), (std::set<std::string>{"entries.js", "index.html", "other.txt"}));
  EXPECT_NE(tmp.read("entries.js"), "old");
  EXPECT_EQ(tmp.read("index.html"), std::string(web_page_source()));
}

TEST(WebPageTest, NothingPartialWhenTheDiskIsFull) {
  TempDir tmp;
  tmp.write("entries.js", "old data");
  tmp.write("index.html", "old page");
  ExportArea big = sample_area();
  // The two entries stay and 4998 copies of the first follow. At 87 bytes a row, entries.js would
  // come to about 435,000 bytes, far above the limit of 65,536.
  big.entries.resize(5000, big.entries.front());
  std::string problem, in_new_directory;
  {
    // The limit lasts only for this block, so the checks and their output run without it; the two
    // results are declared outside for that reason.
    FileSizeLimit limit(64 * 1024);
    problem = write_page(tmp.path(), "", {big});
    in_new_directory = write_page(tmp / "new", "", {big});
  }
  EXPECT_EQ(problem, "cannot write " + tmp.path() + "/entries.js: File too large");
  EXPECT_EQ(in_new_directory, "cannot write " + tmp.path() + "/new/entries.js: File too large");
  // The directory made for the page goes again.
  EXPECT_EQ(tmp.names(), (std::set<std::string>{"entries.js", "index.html"}));
  EXPECT_EQ(tmp.read("entries.js"), "old data");
  // The page alone would fit within the limit, so its old text shows that index.html is not
  // replaced either when entries.js fails. Otherwise a new page would stand beside old data.
  EXPECT_EQ(tmp.read("index.html"), "old page");
}

// The first path lacks its parent, which is not made along the way. The second exists as a plain
// file, and the reason given must be that it is not a directory, not that it already exists.
TEST(WebPageTest, DirectoryThatCannotBeMade) {
  TempDir tmp;
  tmp.write("afile", "x");
  const struct {
    std::string dir, problem;
  } cases[] = {
      {tmp / "missing/web",
       "cannot make the directory " + tmp.path() + "/missing/web: No such file or directory"},
      {tmp / "afile", "cannot make the directory " + tmp.path() + "/afile: Not a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_page(c.dir, "", {sample_area()}), c.problem);
  EXPECT_EQ(tmp.names(), (std::set<std::string>{"afile"}));
}

}  // namespace
}  // namespace koram
