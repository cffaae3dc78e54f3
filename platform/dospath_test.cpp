/*
 * Checks how DOS paths become host paths: drive letters looked up in KORAM_DRIVES, names matched
 * without regard to case, and "." and ".." resolved on the text. Most cases call translate_path on
 * a small tree in a temporary directory and compare the exact result; the rest go through
 * change_directory, file_exists and DosFile to show that these translate their paths too.
 */
#include "platform/dospath.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dosfile.h"
#include "platform/file_actions.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

class DosPathTest : public testing::Test {
 protected:
  DosPathTest() {
    dir_.mkdir("BBS/Sub");
    dir_.write("BBS/KOFILES.BBS", "");
    dir_.write("BBS/file_id.diz", "");
    // Two names that differ only in case let the tests show that an exact match wins; this needs a
    // case-sensitive file system.
    dir_.write("BBS/Both.txt", "");
    dir_.write("BBS/BOTH.TXT", "");
  }
  std::string translated(const std::string& dos) {
    std::string host;
    // Starting from -1 proves that translate_path sets err to 0 on success.
    int err = -1;
    EXPECT_TRUE(translate_path(dos, host, err)) << dos;
    EXPECT_EQ(err, 0) << dos;
    return host;
  }
  TempDir dir_;
};

TEST_F(DosPathTest, DrivesAndCaseInsensitiveLookup) {
  const std::string root = dir_.path();
  // The lower-case "d" and the slash after BBS are deliberate: drive_root ignores the letter's
  // case and trims the slash, so "D:\KOFILES.BBS" gets no double one.
  ScopedEnv drives("KORAM_DRIVES", ("C=" + root + ";d=" + root + "/BBS/").c_str());
  const struct {
    std::string dos, host;
  } cases[] = {
      {"C:\\BBS\\kofiles.bbs", root + "/BBS/KOFILES.BBS"},
      {"c:\\bbs\\FILE_ID.DIZ", root + "/BBS/file_id.diz"},
      {"D:\\KOFILES.BBS", root + "/BBS/KOFILES.BBS"},
      {"d:kofiles.bbs", root + "/BBS/KOFILES.BBS"},
      {"C:", root},
      {"C:\\", root + "/"},
      {"C:\\bbs\\sub\\", root + "/BBS/Sub/"},
      {"C:/BBS//Sub", root + "/BBS/Sub"},
      // An exact name wins over one in another case.
      {"C:\\BBS\\BOTH.TXT", root + "/BBS/BOTH.TXT"},
      {"C:\\BBS\\Both.txt", root + "/BBS/Both.txt"},
      // Missing names are kept as given, so they can be created.
      {"C:\\bbs\\New.Txt", root + "/BBS/New.Txt"},
      {"C:\\NoDir\\x\\Y.TXT", root + "/NoDir/x/Y.TXT"},
      // ".." and "." on the text; ".." at a drive's root stays there.
      {"C:\\BBS\\SUB\\..\\.\\kofiles.bbs", root + "/BBS/KOFILES.BBS"},
      {"C:\\..\\..\\bbs\\kofiles.bbs", root + "/BBS/KOFILES.BBS"},
      {"D:\\..", root + "/BBS"},
      // A host path, with letters in the wrong case found again.
      {root + "/bbs/Kofiles.BBS", root + "/BBS/KOFILES.BBS"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(translated(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, UnmappedDriveIsNoSuchFile) {
  // The cast is needed because a bare nullptr has another type than the literals, and the list's
  // type could not be deduced.
  for (const char* drives : {"C=/tmp", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv env("KORAM_DRIVES", drives);
    std::string host;
    int err = 0;
    EXPECT_FALSE(translate_path("E:\\FILES\\X.ZIP", host, err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(error_text(err), "No such file or directory");
  }
}

TEST_F(DosPathTest, RelativeToTheCurrentDirectory) {
  // The current directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const std::string old = current_directory();
  int err = 0;
  ASSERT_TRUE(change_directory(dir_.path() + "/bbs", err)) << error_text(err);
  EXPECT_EQ(current_directory(), dir_.path() + "/BBS");
  EXPECT_EQ(translated("kofiles.bbs"), "KOFILES.BBS");
  EXPECT_EQ(translated("SUB\\..\\file_id.DIZ"), "file_id.diz");
  // "sub" and ".." cancel out and leave nothing, which translate_path turns into "." because the
  // given path was not empty.
  EXPECT_EQ(translated("sub\\.."), ".");
  // A leading ".." is kept for the kernel, and the lookup goes on below it, so "sub" is still
  // found as "Sub".
  EXPECT_EQ(translated("..\\BBS\\sub"), "../BBS/Sub");
  EXPECT_TRUE(file_exists("Kofiles.Bbs"));
  // translate_path accepts missing names, so this ENOENT comes from chdir.
  EXPECT_FALSE(change_directory("nowhere", err));
  EXPECT_EQ(err, ENOENT);
  ASSERT_TRUE(change_directory(old, err));
}

TEST_F(DosPathTest, CreatingUsesTheNameThatExistsInAnotherCase) {
  ScopedEnv drives("KORAM_DRIVES", ("C=" + dir_.path()).c_str());
  DosFile f;
  // The name resolves to the existing KOFILES.BBS, which is emptied and rewritten; fresh.BBS
  // matches nothing and is created as spelled.
  ASSERT_TRUE(f.create("C:\\BBS\\kofiles.bbs", Share::deny_all));
  ASSERT_TRUE(f.write("x"));
  f.close();
  ASSERT_TRUE(f.create("C:\\BBS\\fresh.BBS", Share::deny_all));
  f.close();
  EXPECT_EQ(dir_.read("BBS/KOFILES.BBS"), "x");
  EXPECT_EQ(dir_.names("BBS"), (std::set<std::string>{"BOTH.TXT", "Both.txt", "KOFILES.BBS",
                                                       "Sub", "file_id.diz", "fresh.BBS"}));
}

}  // namespace
}  // namespace koram
