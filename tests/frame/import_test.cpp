// The unattended import (/AA, /A#): every file on disk without an entry is
// added with its archive's description, the list sorted and saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "content_index/content_index.h"
#include "file_list/file_list.h"
#include "frame/startup.h"
#include "frame/workspace.h"
#include "platform/files/text.h"
#include "platform/testing/test_clock.h"
#include "tests/frame/bbs_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/lock_holder.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"
#include "tools/demo_archive.h"

namespace koram {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// Tue Mar 15 1994, noon, local time.
std::time_t test_day() {
  std::tm t{};
  t.tm_year = 94;
  t.tm_mon = 2;
  t.tm_mday = 15;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

std::tm archive_day() {
  std::tm t{};
  t.tm_year = 95;
  t.tm_mon = 0;
  t.tm_mday = 1;
  return t;
}

// Runs the command line in process; answers what it printed. The run ends
// with code (3 when an area's work failed).
std::string run(Workspace& work, const std::vector<std::string>& args, int code_expected = 0) {
  ::testing::internal::CaptureStdout();
  const std::optional<int> code = run_command_line(work, args);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, std::optional<int>(code_expected)) << out;
  return out;
}

bool has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class Import : public ::testing::Test {
 protected:
  Import() {
    default_configuration(config);
    test_clock_install(test_day());
    work.areas.location = test::BbsFixture::location();
    work.areas.location.set_external_area_file("koram.bbs");
  }
  ~Import() override {
    test_clock_remove();
    default_configuration(config);
  }

  test::BbsFixture bbs;
  Workspace work;
};

TEST_F(Import, EveryNewFileIsAddedWithItsDescriptionAndASecondRunAddsNothing) {
  const std::string zulu = test::entry_line("ZULU.ZIP", "1,000", "01-02-94", "Zulu");
  bbs.add_area("Uploads", "Uploads\r\n" + zulu + "\x1A");
  bbs.add_area("Disc", "", 1);
  bbs.write("BBS/FA1.TXT", "C:\\MORE\\\r\n");
  fs::create_directories(bbs.root() / "MORE");
  std::string err;
  ASSERT_TRUE(demo::write_zip((bbs.root() / "AREA1/UTIL.ZIP").string(),
                              {{"file_id.diz", "Best Util 1.0\r\nDoes it all\r\n"}}, 0, err));
  ASSERT_TRUE(demo::write_bytes(
      (bbs.root() / "AREA1/doc.lzh").string(),
      demo::lzh_bytes({{"DESC.SDI", "\r\nDocs from DESC.SDI\r\n"}}, archive_day()), err));
  ASSERT_TRUE(demo::write_zip(
      (bbs.root() / "MORE/WIDE.ZIP").string(),
      {{"FILE_ID.DIZ", "A wide description line that runs on past the forty-four mark\r\n"}}, 0,
      err));
  bbs.write("AREA1/README.TXT", "12345");
  for (const char* name :
       {"AREA1/zulu.zip", "AREA1/MY FILE.TXT", "AREA1/KOFILES.BAK", "MORE/UTIL.ZIP"})
    bbs.write(name, "x");
  const auto size_of = [&](const char* rel) {
    return format_size_text(fs::file_size(bbs.root() / rel));
  };

  const std::string out = run(work, {"/A1", "/a2"});
  EXPECT_TRUE(has(out, "   Adding new files to area 1\n")) << out;
  for (const char* name : {"UTIL.ZIP", "DOC.LZH", "README.TXT", "WIDE.ZIP"})
    EXPECT_TRUE(has(out, std::string("      Added ") + name + "  ")) << out;
  EXPECT_TRUE(has(out, "      Skipped MY FILE.TXT: not a name for the list\n")) << out;
  EXPECT_TRUE(has(out, "   4 new files added to area 1\n")) << out;
  EXPECT_TRUE(has(out, "   Area 2 is a CD-ROM area; passed over\n")) << out;
  EXPECT_TRUE(has(read_file("koram.err"), "C:\\AREA1\\MY FILE.TXT\r\n"));

  const std::string expected =
      "Uploads\r\n" +
      // An empty first line takes the placeholder, as in the editor.
      test::entry_line("DOC.LZH", size_of("AREA1/doc.lzh"), "03-15-94",
                       "<No Description Available>\x02"
                       "Docs from DESC.SDI") +
      test::entry_line("README.TXT", "0,005", "03-15-94", "<No Description Available>") +
      test::entry_line("UTIL.ZIP", size_of("AREA1/UTIL.ZIP"), "03-15-94",
                       "Best Util 1.0\x02"
                       "Does it all") +
      test::entry_line("WIDE.ZIP", size_of("MORE/WIDE.ZIP"), "03-15-94",
                       "A wide description line that runs on past\x02the forty-four mark") +
      zulu + "\x1A";
  EXPECT_EQ(read_file(bbs.list_path(1)), expected);

  // Nothing to add writes nothing: the list is the same file, untouched.
  struct stat before {};
  ASSERT_EQ(::stat(bbs.list_path(1).c_str(), &before), 0);
  const std::string again = run(work, {"/AA"});
  EXPECT_TRUE(has(again, "   0 new files added to area 1\n")) << again;
  EXPECT_FALSE(has(again, "Added")) << again;
  EXPECT_EQ(read_file(bbs.list_path(1)), expected);
  struct stat after {};
  ASSERT_EQ(::stat(bbs.list_path(1).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// With CD-ROM areas in runs over all areas, an external area takes its new
// files like any other, and a CD-ROM area is still passed over.
TEST_F(Import, WithCdromInGlobalAnExternalAreaTakesItsNewFiles) {
  config.cdrom_in_global = 1;
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  bbs.add_area("Disc", "", 1);
  bbs.write("CDLISTS/KOFILES.2", "Disc\r\n\x1A");
  bbs.write("AREA2/DISC.ZIP", "x");
  bbs.write("koram.bbs", "Outside\r\nC:\\EXT\\\r\nC:\\EXT\\FILES.BBS\r\n");
  bbs.write("EXT/FILES.BBS", "Outside\r\n\x1A");
  bbs.write("EXT/NEW.ZIP", "12345");

  const std::string out = run(work, {"/AA"});
  EXPECT_TRUE(has(out, "   0 new files added to area 1\n")) << out;
  EXPECT_TRUE(has(out, "   Area 2 is a CD-ROM area; passed over\n")) << out;
  EXPECT_FALSE(has(out, "DISC.ZIP")) << out;
  EXPECT_TRUE(has(out, "   Adding new files to area 3\n")) << out;
  EXPECT_TRUE(has(out, "      Added NEW.ZIP  ")) << out;
  EXPECT_TRUE(has(out, "   1 new file added to area 3\n")) << out;
  EXPECT_EQ(read_file(bbs.root() / "CDLISTS/KOFILES.2"), "Disc\r\n\x1A");
  EXPECT_EQ(read_file(bbs.root() / "EXT/FILES.BBS"),
            "Outside\r\n" +
                test::entry_line("NEW.ZIP", "0,005", "03-15-94", "<No Description Available>") +
                "\x1A");
}

// A link is added only when it leads to a file inside the mapped drives; one
// that leads elsewhere is logged with its path and never published.
TEST_F(Import, LinksOutsideTheDrivesAreLoggedNotAdded) {
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  test_support::TempDir outside;
  outside.write("shadow", "root:secret");
  ASSERT_EQ(symlink((outside / "shadow").c_str(), (bbs.root() / "AREA1/SHADOW.TXT").c_str()), 0);
  bbs.write("AREA1/REAL.TXT", "12345");
  ASSERT_EQ(
      symlink((bbs.root() / "AREA1/REAL.TXT").c_str(), (bbs.root() / "AREA1/INSIDE.TXT").c_str()),
      0);

  const std::string out = run(work, {"/A1"});
  EXPECT_TRUE(has(out, "      Skipped SHADOW.TXT: a link that leads outside the drives\n")) << out;
  EXPECT_TRUE(has(out, "      Added INSIDE.TXT  ")) << out;
  EXPECT_TRUE(has(out, "   2 new files added to area 1\n")) << out;
  const std::string list = read_file(bbs.list_path(1));
  EXPECT_FALSE(has(list, "SHADOW")) << list;
  EXPECT_TRUE(has(list, "INSIDE.TXT")) << list;
  EXPECT_TRUE(has(read_file("koram.err"),
                  "C:\\AREA1\\SHADOW.TXT\r\nNot added: links that lead outside the drives\r\n"))
      << read_file("koram.err");
}

// A test program in the BBS's root that fails (code 7) for a file whose
// name holds BAD and passes every other.
std::string write_tester(const test::BbsFixture& bbs) {
  bbs.write("tester", "#!/bin/sh\ncase \"$1\" in *BAD*) exit 7;; esac\nexit 0\n");
  const fs::path tester = bbs.root() / "tester";
  fs::permissions(tester, fs::perms::owner_all, fs::perm_options::add);
  return tester.string();
}

// A file that passes the upload test is added; one that fails stays on disk,
// out of the list, logged with the code; a test that cannot start keeps
// every file out and the area's work counts as not done.
TEST_F(Import, TheUploadTestDecidesWhichFilesAreAdded) {
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  const std::string tester = write_tester(bbs);
  bbs.write("AREA1/GOOD.ZIP", "good");
  bbs.write("AREA1/BAD.ZIP", "bad");

  const std::string out = run(work, {"/A1", "--test-uploads=" + tester + " +f"});
  EXPECT_TRUE(has(out, "      Added GOOD.ZIP  ")) << out;
  EXPECT_TRUE(has(out, "      Left out BAD.ZIP: the upload test ended with code 7\n")) << out;
  EXPECT_TRUE(has(out, "   1 file left out of area 1; see koram.err\n")) << out;
  EXPECT_TRUE(has(out, "   1 new file added to area 1\n")) << out;
  const std::string list = read_file(bbs.list_path(1));
  EXPECT_TRUE(has(list, "GOOD.ZIP")) << list;
  EXPECT_FALSE(has(list, "BAD.ZIP")) << list;
  EXPECT_TRUE(fs::exists(bbs.root() / "AREA1/BAD.ZIP"));
  EXPECT_TRUE(has(read_file("koram.err"),
                  "C:\\AREA1\\BAD.ZIP\r\nNot added: the upload test ended with code 7\r\n"))
      << read_file("koram.err");

  const std::string missing = run(work, {"/A1", "--test-uploads=no-such-scanner +f"}, 3);
  EXPECT_TRUE(has(missing,
                  "      Left out BAD.ZIP: the upload test cannot start no-such-scanner (not found "
                  "or not executable)\n"))
      << missing;
  EXPECT_EQ(read_file(bbs.list_path(1)), list);
  EXPECT_TRUE(has(read_file("koram.err"),
                  "C:\\AREA1\\BAD.ZIP\r\nNot added: the upload test cannot start no-such-scanner"))
      << read_file("koram.err");
}

// Brings koram.db in the current directory up to date over the fixture's
// areas, as --index does.
void index_the_areas(Workspace& work) {
  ASSERT_EQ(work.areas.load(true), 0);
  std::string why;
  std::unique_ptr<ContentIndex> index = ContentIndex::open(index_path(), why);
  ASSERT_TRUE(index) << why;
  IndexCounts counts;
  ASSERT_TRUE(index->update(work.areas, {}, counts, why)) << why;
  work.areas.free();
}

// A new file whose content an area lists is logged with that file's area and
// path; --skip-duplicates leaves it where it is, out of the list.
TEST_F(Import, ANewFileWhoseContentIsListedIsLoggedAndLeftOutWhenAsked) {
  const std::string foo = test::entry_line("FOO.ZIP", "0,010", "01-02-94", "Foo");
  bbs.add_area("Files", "Files\r\n" + foo + "\x1A");
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  bbs.write("AREA1/FOO.ZIP", "same bytes");
  bbs.write("AREA2/BAR.ZIP", "same bytes");
  bbs.write("AREA2/NEW.ZIP", "other bytes");
  index_the_areas(work);
  const std::string logged =
      "C:\\AREA2\\BAR.ZIP\r\nSame content as area 1: C:\\AREA1\\FOO.ZIP (listed)\r\n";

  const std::string skipped = run(work, {"/A2", "--skip-duplicates"});
  EXPECT_TRUE(has(skipped, "      Left out BAR.ZIP: same content as area 1, FOO.ZIP\n")) << skipped;
  EXPECT_TRUE(has(skipped, "      Added NEW.ZIP  ")) << skipped;
  std::string list = read_file(bbs.list_path(2));
  EXPECT_FALSE(has(list, "BAR.ZIP")) << list;
  EXPECT_TRUE(fs::exists(bbs.root() / "AREA2/BAR.ZIP"));
  EXPECT_TRUE(has(read_file("koram.err"), logged)) << read_file("koram.err");

  fs::remove("koram.err");
  const std::string added = run(work, {"/A2"});
  EXPECT_TRUE(has(added, "      Added BAR.ZIP  ")) << added;
  list = read_file(bbs.list_path(2));
  EXPECT_TRUE(has(list, "BAR.ZIP")) << list;
  EXPECT_TRUE(has(read_file("koram.err"), logged)) << read_file("koram.err");
}

// Two copies of one upload that no list holds yet do not keep each other
// out: the first is added, and the second then finds it listed.
TEST_F(Import, OfTwoNewCopiesOneIsAdded) {
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  bbs.write("AREA1/COPY1.ZIP", "twin");
  bbs.write("AREA1/COPY2.ZIP", "twin");
  index_the_areas(work);

  const std::string out = run(work, {"/A1", "--skip-duplicates"});
  EXPECT_TRUE(has(out, "   1 new file added to area 1\n")) << out;
  EXPECT_TRUE(has(out, "   1 file left out of area 1; see koram.err\n")) << out;
  const std::string list = read_file(bbs.list_path(1));
  EXPECT_NE(has(list, "COPY1.ZIP"), has(list, "COPY2.ZIP")) << list;
}

// An import records each new file it looks up, so a later import finds it
// without a --index in between.
TEST_F(Import, AFileAnImportAddedIsFoundByTheNextImport) {
  bbs.add_area("Files", "Files\r\n\x1A");
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  {
    std::string why;
    ASSERT_TRUE(ContentIndex::open(index_path(), why)) << why;  // an empty index
  }
  bbs.write("AREA1/FIRST.ZIP", "one upload");
  EXPECT_TRUE(has(run(work, {"/A1"}), "      Added FIRST.ZIP  "));

  bbs.write("AREA2/AGAIN.ZIP", "one upload");
  const std::string out = run(work, {"/A2", "--skip-duplicates"});
  EXPECT_TRUE(has(out, "      Left out AGAIN.ZIP: same content as area 1, FIRST.ZIP\n")) << out;
  EXPECT_FALSE(has(read_file(bbs.list_path(2)), "AGAIN.ZIP"));
}

// A koram.db that cannot be opened never stops an import; it is logged once.
TEST_F(Import, AnIndexThatCannotBeOpenedIsLoggedOnceAndTheImportGoesOn) {
  bbs.add_area("Uploads", "Uploads\r\n\x1A");
  bbs.write("AREA1/ONE.ZIP", "1");
  bbs.write("AREA1/TWO.ZIP", "2");
  fs::create_directory("koram.db");

  const std::string out = run(work, {"/A1", "--skip-duplicates"});
  EXPECT_TRUE(has(out, "   2 new files added to area 1\n")) << out;
  const std::string log = read_file("koram.err");
  const std::size_t first = log.find("The content index cannot be opened");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("The content index", first + 1), std::string::npos) << log;
  EXPECT_TRUE(has(log, "not an ordinary file; new files are added without looking for duplicates"))
      << log;
}

// The demo BBS, made by the demo generator beside the program, with the
// current directory its work directory.
class ImportOnTheDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path make_demo = fs::path(KORAM_BINARY).parent_path() / "make_demo";
    ASSERT_TRUE(fs::exists(make_demo)) << make_demo;
    const std::string command =
        "'" + make_demo.string() + "' '" + cwd_.path() + "/bbs' '" + cwd_.path() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    drives_.emplace("KORAM_DRIVES",
                    ("C=" + cwd_.path() + "/bbs/c;D=" + cwd_.path() + "/bbs/cdrom").c_str());
    ASSERT_EQ(load_configuration(), ConfigLoad::loaded);
    work.areas.location.set_bbs_dir(config_bbs_directory());
    work.areas.location.set_external_area_file("koram.bbs");
  }
  void TearDown() override { default_configuration(config); }

  fs::path files(const std::string& folder) const {
    return fs::path(cwd_.path()) / "bbs/c/KO/FILES" / folder;
  }
  // Every list file of the demo, by path, with its bytes.
  std::map<fs::path, std::string> lists() const {
    std::map<fs::path, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(cwd_.path()) / "bbs")) {
      const std::string name = lower_case(e.path().filename().string());
      if (e.is_regular_file() && (name.starts_with("kofiles.") || name == "files.bbs"))
        out[e.path()] = read_file(e.path());
    }
    return out;
  }

  test_support::TempCwd cwd_;
  std::optional<test_support::ScopedEnv> drives_;
  Workspace work;
};

TEST_F(ImportOnTheDemo, AddsTheUploadsThenNothingWaitsForALockAndSurvivesAFullDisk) {
  const std::string out = run(work, {"/AA"});
  EXPECT_TRUE(has(out, "   Area 13 is a CD-ROM area; passed over\n")) << out;
  // Every file in the new uploads' directory now has an entry, those with a
  // FILE_ID.DIZ or DESC.SDI carrying it.
  const std::string newup = read_file(files("NEWUP") / "KOFILES.BBS");
  for (const auto& e : fs::directory_iterator(files("NEWUP"))) {
    std::string name = e.path().filename().string();
    upper_case(name);
    if (name == "KOFILES.BBS") continue;
    name.resize(NAME_WIDTH, ' ');
    EXPECT_TRUE(has(newup, "\n" + name)) << name;
  }
  EXPECT_TRUE(has(newup, "QuickSort 1.5 - sorts text files of")) << newup;
  EXPECT_TRUE(has(newup, "CD Catalog 2.0 - keeps a catalogue of")) << newup;

  // A second run finds nothing to add and writes nothing.
  const auto before = lists();
  const std::string again = run(work, {"/AA"});
  EXPECT_FALSE(has(again, "Added")) << again;
  EXPECT_EQ(lists(), before);

  // The BBS holds the list while a file arrives: the run waits for it.
  test_support::write_file(files("NEWUP") / "LATE.ZIP", "x");
  {
    test_clock_install(test_day());
    test_support::RecordingConsole console;
    test_support::LockHolder bbs((files("NEWUP") / "KOFILES.BBS").string());
    int polls = 0;
    console->on_poll = [&](test_support::RecordingBackend&) {
      if (++polls == 3) bbs.release();
    };
    const std::string late = run(work, {"/A12"});
    test_clock_remove();
    EXPECT_GE(polls, 3);
    EXPECT_TRUE(has(late, "      Added LATE.ZIP  ")) << late;
  }
  EXPECT_TRUE(has(read_file(files("NEWUP") / "KOFILES.BBS"),
                  "LATE.ZIP        0,001  03-15-94  <No Description Available>"));

  // A disk that fills up while the big list is written leaves it as it was.
  const fs::path library = files("LIBRARY") / "KOFILES.BBS";
  test_support::write_file(files("LIBRARY") / "FULL.ZIP", "x");
  const std::string library_before = read_file(library);
  std::set<fs::path> names_before;
  for (const auto& e : fs::directory_iterator(files("LIBRARY"))) names_before.insert(e.path());
  {
    test_support::FileSizeLimit full(library_before.size() / 2);
    const std::string full_run = run(work, {"/A11"}, 3);
    EXPECT_TRUE(has(full_run, "      Added FULL.ZIP  ")) << full_run;
    // Nothing was saved, and the run says so.
    EXPECT_TRUE(has(full_run, "   1 new file found in area 11; nothing saved\n")) << full_run;
    EXPECT_FALSE(has(full_run, "new file added")) << full_run;
  }
  EXPECT_EQ(read_file(library), library_before);
  std::set<fs::path> names_after;
  for (const auto& e : fs::directory_iterator(files("LIBRARY"))) names_after.insert(e.path());
  EXPECT_EQ(names_after, names_before);
  const std::string log = lower_case(read_file("koram.err"));
  EXPECT_TRUE(has(log, "c:\\ko\\files\\library\\kofiles.bbs\r\nfile too large\r\n")) << log;
}

}  // namespace
}  // namespace koram
