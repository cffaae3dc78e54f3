// What the file area screen shows of files with the same content: key W's
// window for the highlighted file, and key A's question about a new file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/configuration.h"
#include "content_index/content_index.h"
#include "frame/area_commands.h"
#include "frame/workspace.h"
#include "platform/terminal/keys.h"
#include "platform/testing/screen_text.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/recording_console.h"

namespace koram {
namespace {

namespace fs = std::filesystem;
Key k(char c) { return HeadlessBackend::key_for_char(static_cast<unsigned char>(c)); }

// The inside of a window that starts at screen column 1: 76 columns from
// column 2, trailing blanks dropped.
std::string inside(const Screen& s, int row) {
  std::string text = test_support::cells(s, row, 2, 76);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Area 1 lists FOO.ZIP and holds an unlisted copy, OLDCOPY.ZIP; area 2 lists
// BAR.ZIP, the same content again, and holds NEW.ZIP, a third copy without
// an entry.
class DuplicatesOnScreen : public ::testing::Test {
 protected:
  DuplicatesOnScreen() {
    default_configuration(config);
    work.areas.location = test::BbsFixture::location();
    bbs.add_area("Files",
                 "Files\r\n" + test::entry_line("FOO.ZIP", "0,010", "01-02-94", "Foo") + "\x1A");
    bbs.add_area("Uploads",
                 "Uploads\r\n" + test::entry_line("BAR.ZIP", "0,010", "01-02-94", "Bar") + "\x1A");
    for (const char* name : {"AREA1/FOO.ZIP", "AREA1/OLDCOPY.ZIP", "AREA2/BAR.ZIP"})
      bbs.write(name, "same bytes");
    bbs.write("AREA2/NEW.ZIP", "same bytes");
    EXPECT_EQ(work.areas.load(true), 0);
  }
  ~DuplicatesOnScreen() override { default_configuration(config); }

  void index_the_areas() {
    std::string why;
    std::unique_ptr<ContentIndex> index = ContentIndex::open(index_path(), why);
    ASSERT_TRUE(index) << why;
    IndexCounts counts;
    ASSERT_TRUE(index->update(work.areas, {}, counts, why)) << why;
  }

  test::BbsFixture bbs;
  Workspace work;
  test_support::RecordingConsole console;
};

TEST_F(DuplicatesOnScreen, KeyWListsTheCopiesAndKeyANamesThemInItsQuestion) {
  index_the_areas();
  // W, a key to close its window, A, n for NEW.ZIP, Esc to leave.
  console->push_keys({k('W'), key::ESC, k('a'), k('n'), key::ESC});
  enter_area(work, 1);
  ASSERT_EQ(console.keys_read(), 5u);

  const Screen& w = console.at_key(1);
  EXPECT_NE(screen_row_text(w, 4).find("[ Same content as BAR.ZIP ]"), std::string::npos);
  EXPECT_EQ(inside(w, 5), " Area  Name          Listed  Path");
  EXPECT_EQ(inside(w, 6), "    1  FOO.ZIP       yes     C:\\AREA1\\FOO.ZIP");
  EXPECT_EQ(inside(w, 7), "    1  OLDCOPY.ZIP   no      C:\\AREA1\\OLDCOPY.ZIP");
  EXPECT_EQ(inside(w, 8), "    2  NEW.ZIP       no      C:\\AREA2\\NEW.ZIP");

  const Screen& a = console.at_key(3);
  EXPECT_EQ(inside(a, 11), " NEW.ZIP 10 bytes" + std::string(36, ' ') + "Not tested for uploads");
  EXPECT_EQ(inside(a, 13), "                  Not in KOFILES.BBS, add it? [Y/n/d]");
  EXPECT_EQ(inside(a, 14), " Same content: area 1, FOO.ZIP (listed)");
  EXPECT_EQ(inside(a, 15), " Same content: area 1, OLDCOPY.ZIP (not listed)");
  EXPECT_EQ(inside(a, 16), " Same content: area 2, BAR.ZIP (listed)");
  // The window grew by one row for the third line: its bottom border.
  EXPECT_EQ(test_support::cells(a, 17, 2, 76), std::string(76, '\xC4'));
}

// Without koram.db key W says how to make one, and key A asks as it always
// did, making no index.
TEST_F(DuplicatesOnScreen, WithoutAnIndexWSaysSoAndANamesNoCopies) {
  console->push_keys({k('w'), key::ESC, k('A'), k('n'), key::ESC});
  enter_area(work, 1);
  ASSERT_EQ(console.keys_read(), 5u);

  const std::string message = test_support::whole_screen(console.at_key(1));
  EXPECT_NE(message.find("No content index; run koram --index"), std::string::npos) << message;

  const Screen& a = console.at_key(3);
  EXPECT_EQ(inside(a, 11), " NEW.ZIP 10 bytes" + std::string(36, ' ') + "Not tested for uploads");
  EXPECT_EQ(inside(a, 13), "                  Not in KOFILES.BBS, add it? [Y/n/d]");
  EXPECT_EQ(inside(a, 14), "");
  EXPECT_FALSE(fs::exists(index_path()));
}

}  // namespace
}  // namespace koram
