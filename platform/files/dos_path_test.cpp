/*
 * Checks how DOS paths become host paths against a real directory tree: drive letters are looked
 * up in KORAM_DRIVES, letter case is ignored, and other paths start from the current directory or
 * drive. The fixture builds the tree anew for each test, and tests that need a drive map set the
 * variable through a ScopedEnv. Refusals are checked by error number, and some results by creating
 * or finding files through the same names. Some tests change the working directory, which the
 * whole process shares, so what they expect depends on the last change that succeeded.
 */
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/file_actions.h"
#include "platform/files/file_error.h"
#include "platform/files/find_file.h"
#include "tests/support/temp_dir.h"

namespace koram {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

class DosPathTest : public testing::Test {
 protected:
  // The names mix upper and lower case so that a lookup must return the spelling on disk. Both.txt
  // and BOTH.TXT differ in case alone, which needs a case-sensitive host file system and lets a
  // test tell an exact match from a loose one.
  DosPathTest() {
    dir_.mkdir("BBS/Sub");
    dir_.write("BBS/KOFILES.BBS", "");
    dir_.write("BBS/file_id.diz", "");
    dir_.write("BBS/Both.txt", "");
    dir_.write("BBS/BOTH.TXT", "");
  }
  // Starts err at -1, so the check for 0 shows that a successful translation sets it rather than
  // leaving it alone.
  std::string translated(const std::string& dos) {
    std::string host;
    int err = -1;
    EXPECT_TRUE(translate_path(dos, host, err)) << dos;
    EXPECT_EQ(err, 0) << dos;
    return host;
  }
  TempDir dir_;
};

TEST_F(DosPathTest, DrivesAndCaseInsensitiveLookup) {
  const std::string root = dir_.path();
  // D: lies inside C: and is given with a small letter and a closing slash. Neither may show in
  // the result: D:\KOFILES.BBS must give root/BBS/KOFILES.BBS, with no doubled slash.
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
  // Three ways for E: to have no directory: another drive is mapped, the variable is empty, or it
  // is not set.
  for (const char* drives : {"C=/tmp", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv env("KORAM_DRIVES", drives);
    std::string host;
    int err = 0;
    EXPECT_FALSE(translate_path("E:\\FILES\\X.ZIP", host, err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(error_text(err), "No such file or directory");
  }
}

// Why a drive cannot be reached is said for the sysop; the file calls keep
// failing with "No such file or directory".
TEST_F(DosPathTest, ADriveThatCannotBeReachedIsExplained) {
  const std::string root = dir_.path();
  // An empty problem means there is nothing to explain, as for paths that name no drive. The
  // letter is reported in upper case even for e:, and a closing slash is dropped from the
  // directory shown. /etc/passwd/x counts as not existing although it fails differently, a file
  // standing where a directory is needed.
  const struct {
    const char* drives;
    std::string path, problem;
  } cases[] = {
      {nullptr, "C:\\KO\\", "Drive C: is not mapped; set KORAM_DRIVES (for example C=/srv/bbs/c)"},
      {"D=/tmp", "e:\\KO\\", "Drive E: is not mapped; set KORAM_DRIVES (for example E=/srv/bbs/e)"},
      {"C:/tmp", "C:\\KO\\", "Drive C: is not mapped; set KORAM_DRIVES (for example C=/srv/bbs/c)"},
      {"C=/no/such/dir/", "C:\\KO\\", "Drive C: maps to /no/such/dir, which does not exist"},
      {"C=/etc/passwd/x", "C:\\KO\\", "Drive C: maps to /etc/passwd/x, which does not exist"},
      {"C=/tmp", "C:\\KO\\", ""},
      {"C=/tmp", "c:", ""},
      {nullptr, "\\KO\\", ""},
      {nullptr, "/srv/KO/", ""},
      {nullptr, "KO\\", ""},
  };
  for (const auto& c : cases) {
    ScopedEnv env("KORAM_DRIVES", c.drives);
    EXPECT_EQ(drive_problem(c.path), c.problem) << c.path;
  }
  // With C: mapped and D: not, the error number still yields the plain system text; the longer
  // explanation comes from drive_problem alone.
  ScopedEnv env("KORAM_DRIVES", ("C=" + root).c_str());
  std::string host;
  int err = 0;
  EXPECT_FALSE(translate_path("D:\\X", host, err));
  EXPECT_EQ(error_text(err), "No such file or directory");
}

TEST_F(DosPathTest, EntriesOfKoramDrivesThatAreNoPairAreNamed) {
  const std::string root = dir_.path();
  // Bad entries are expected in the order they stand, with their text unchanged, so " C=/y" keeps
  // its leading blank and does not count as drive C. Empty entries between semicolons are passed
  // over, not reported.
  const struct {
    const char* drives;
    std::vector<std::string> unreadable;
  } cases[] = {
      {nullptr, {}},
      {"C=/srv/c;d=/mnt/cd;", {}},
      {";;C=/srv/c", {}},
      {"C:/srv/c;D=/mnt", {"C:/srv/c"}},
      {"C=;/srv/x; C=/y;1=/z;CD=/w", {"C=", "/srv/x", " C=/y", "1=/z", "CD=/w"}},
  };
  for (const auto& c : cases) {
    ScopedEnv env("KORAM_DRIVES", c.drives);
    EXPECT_EQ(unreadable_drive_entries(), c.unreadable) << (c.drives ? c.drives : "unset");
  }
  // The pairs beside one that cannot be read still map their drives.
  ScopedEnv env("KORAM_DRIVES", ("C:" + root + ";C=" + root).c_str());
  EXPECT_EQ(translated("C:\\BBS\\kofiles.bbs"), root + "/BBS/KOFILES.BBS");
}

TEST_F(DosPathTest, RelativeToTheCurrentDirectory) {
  // The working directory outlives the fixture, so it is noted here and put back by the last line
  // of the test.
  const std::string old = current_directory();
  int err = 0;
  ASSERT_TRUE(change_directory(dir_.path() + "/bbs", err)) << error_text(err);
  // The directory was entered as "bbs", yet the name on disk is reported.
  EXPECT_EQ(current_directory(), dir_.path() + "/BBS");
  EXPECT_EQ(translated("kofiles.bbs"), "KOFILES.BBS");
  EXPECT_EQ(translated("SUB\\..\\file_id.DIZ"), "file_id.diz");
  // A path that cancels out completely becomes "." because an empty string would name nothing to
  // the host.
  EXPECT_EQ(translated("sub\\.."), ".");
  // A leading ".." has no earlier part to cancel, so it stays in the result, and the names after
  // it are still matched to those on disk.
  EXPECT_EQ(translated("..\\BBS\\sub"), "../BBS/Sub");
  EXPECT_TRUE(file_exists("Kofiles.Bbs"));
  // The failed change must leave the process in BBS, since the absolute paths below are formed
  // from there.
  EXPECT_FALSE(change_directory("nowhere", err));
  EXPECT_EQ(err, ENOENT);

  // For another program, which may start elsewhere: absolute, and a
  // directory only when it can be entered.
  std::string host;
  EXPECT_TRUE(absolute_host_path("sub\\..\\kofiles.bbs", host, err));
  EXPECT_EQ(host, dir_.path() + "/BBS/KOFILES.BBS");
  // The closing separator survives as "/", while SUB takes its spelling from disk.
  EXPECT_TRUE(enterable_directory("SUB\\", host, err));
  EXPECT_EQ(host, dir_.path() + "/BBS/Sub/");
  // The file is found but is no directory, so the answer is ENOTDIR; a name that is not there at
  // all gives ENOENT.
  EXPECT_FALSE(enterable_directory("kofiles.bbs", host, err));
  EXPECT_EQ(err, ENOTDIR);
  EXPECT_FALSE(enterable_directory("nowhere", host, err));
  EXPECT_EQ(err, ENOENT);
  ASSERT_TRUE(change_directory(old, err));
}

TEST_F(DosPathTest, CreatingUsesTheNameThatExistsInAnotherCase) {
  ScopedEnv drives("KORAM_DRIVES", ("C=" + dir_.path()).c_str());
  DosFile f;
  // The file exists as KOFILES.BBS, so create must open that one instead of making a second file
  // beside it.
  ASSERT_TRUE(f.create("C:\\BBS\\kofiles.bbs", Share::deny_all));
  ASSERT_TRUE(f.write("x"));
  f.close();
  ASSERT_TRUE(f.create("C:\\BBS\\fresh.BBS", Share::deny_all));
  f.close();
  EXPECT_EQ(dir_.read("BBS/KOFILES.BBS"), "x");
  // Comparing the whole set shows that no kofiles.bbs appeared, and that the new file kept the
  // case it was asked for.
  EXPECT_EQ(dir_.names("BBS"), (std::set<std::string>{"BOTH.TXT", "Both.txt", "KOFILES.BBS", "Sub",
                                                      "file_id.diz", "fresh.BBS"}));
}

TEST_F(DosPathTest, ALeadingBackslashIsTheRootOfTheCurrentDrive) {
  const std::string root = dir_.path();
  // D: is nested in C:; the innermost drive holding the current directory counts.
  ScopedEnv drives("KORAM_DRIVES", ("C=" + root + ";D=" + root + "/BBS/Sub").c_str());
  test_support::TempCwd outside;
  int err = 0;
  ASSERT_TRUE(change_directory("C:\\BBS", err));
  // The current directory is root/BBS, which only C: holds, so the leading backslash stands for
  // root and not for root/BBS.
  EXPECT_EQ(translated("\\bbs\\kofiles.bbs"), root + "/BBS/KOFILES.BBS");
  // Both ".." parts stop at the drive's root, so the path cannot climb out of the mapped
  // directory.
  EXPECT_EQ(translated("\\..\\..\\BBS"), root + "/BBS");
  EXPECT_EQ(translated("/"), "/");  // a host path is still one
  FindFile find;
  ASSERT_TRUE(find.first("\\BBS\\kofiles.*"));
  EXPECT_EQ(find.data().name, "KOFILES.BBS");

  ASSERT_TRUE(change_directory("D:\\", err));
  // Both drives hold this directory. Taking C: would give root/x.txt; the nested D: gives
  // root/BBS/Sub/x.txt.
  EXPECT_EQ(translated("\\x.txt"), root + "/BBS/Sub/x.txt");

  // Outside every drive there is no current drive: the host's root is never meant.
  ASSERT_TRUE(change_directory(outside.path(), err));
  for (const char* path : {"\\kofiles.bbs", "\\"}) {
    std::string host;
    EXPECT_FALSE(translate_path(path, host, err)) << path << " gave " << host;
    EXPECT_EQ(err, ENOENT) << path;
  }
  // The search translates its directory part the same way, so it fails with ENOENT instead of
  // listing the host's root.
  EXPECT_FALSE(find.first("\\*.*"));
  EXPECT_EQ(find.error(), ENOENT);
}

TEST_F(DosPathTest, WritingFollowsALinkOnlyIntoAMappedDrive) {
  const std::string root = dir_.path();
  TempDir elsewhere;
  elsewhere.write("passwd", "root:x:0:0");
  // Three links stand in C:'s root: one to a file on the drive, one to a file in another temporary
  // directory, and one to a name on the drive that does not exist.
  ASSERT_EQ(symlink((root + "/BBS/KOFILES.BBS").c_str(), (root + "/inside.bbs").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere / "passwd").c_str(), (root + "/outside.bbs").c_str()), 0);
  ASSERT_EQ(symlink((root + "/BBS/none.bbs").c_str(), (root + "/dangling.bbs").c_str()), 0);
  const std::string c = "C=" + root;
  // The dangling link points inside C: and still gives ENOENT, so lying on a mapped drive is not
  // enough: the target must exist. A plain name that does not exist, such as new.bbs, is accepted
  // because it can be created.
  const struct {
    std::string drives, path;
    int err;  // 0: written through to host
    std::string host;
  } cases[] = {
      {c, "C:\\inside.bbs", 0, root + "/BBS/KOFILES.BBS"},
      {c, "C:\\BBS\\kofiles.bbs", 0, root + "/BBS/KOFILES.BBS"},
      {c, "C:\\new.bbs", 0, root + "/new.bbs"},
      {c, "C:\\outside.bbs", LINK_LEADS_OUTSIDE, ""},
      {c, "C:\\dangling.bbs", ENOENT, ""},
      // A drive of its own for the target's directory lets the link through.
      {c + ";E=" + elsewhere.path(), "C:\\outside.bbs", 0, elsewhere / "passwd"},
      // With no drive mapped every link leads outside.
      {"", root + "/inside.bbs", LINK_LEADS_OUTSIDE, ""},
  };
  for (const auto& t : cases) {
    ScopedEnv env("KORAM_DRIVES", t.drives.c_str());
    std::string host;
    int err = 0;
    EXPECT_EQ(translate_path_for_writing(t.path, host, err), t.err == 0) << t.path;
    EXPECT_EQ(err, t.err) << t.path << ": " << error_text(err);
    // The host path is compared only on success; for a refusal the table's empty host is just a
    // filler.
    if (t.err == 0) {
      EXPECT_EQ(host, t.host) << t.path;
    }
  }
  EXPECT_EQ(error_text(LINK_LEADS_OUTSIDE), "Link leads outside the mapped drives");
}

}  // namespace
}  // namespace koram
