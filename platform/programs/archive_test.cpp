#include "platform/programs/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/programs/spawn.h"
#include "tests/support/rar_writer.h"
#include "tests/support/shrunk_zip.h"
#include "tests/support/temp_dir.h"
#include "tools/demo_archive.h"

namespace koram {
namespace {

using demo::archive_member;
using test_support::ScopedEnv;
using test_support::TempDir;

// A member that is a symbolic link to target when link is set.
struct Member {
  std::string name;
  std::string data;
  std::string link;
};

// A ZIP or 7Z archive written with libarchive.
void write_with_libarchive(const std::string& path, bool seven_zip,
                           const std::vector<Member>& members) {
  const std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  ASSERT_EQ(
      seven_zip ? archive_write_set_format_7zip(a.get()) : archive_write_set_format_zip(a.get()),
      ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a.get(), path.c_str()), ARCHIVE_OK);
  for (const Member& m : members) {
    const std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                                     archive_entry_free);
    archive_entry_set_pathname(e.get(), m.name.c_str());
    archive_entry_set_perm(e.get(), 0644);
    if (m.link.empty()) {
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.data.size()));
    } else {
      archive_entry_set_filetype(e.get(), AE_IFLNK);
      archive_entry_set_symlink(e.get(), m.link.c_str());
      archive_entry_set_size(e.get(), 0);
    }
    ASSERT_EQ(archive_write_header(a.get(), e.get()), ARCHIVE_OK) << archive_error_string(a.get());
    if (m.link.empty()) {
      ASSERT_EQ(archive_write_data(a.get(), m.data.data(), m.data.size()),
                static_cast<la_ssize_t>(m.data.size()));
    }
  }
  ASSERT_EQ(archive_write_close(a.get()), ARCHIVE_OK);
}

std::tm demo_time() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 17;
  t.tm_hour = 12;
  return t;
}

std::vector<archive_member> plain(const std::vector<Member>& members) {
  std::vector<archive_member> out;
  for (const Member& m : members) out.push_back({m.name, m.data});
  return out;
}

// Writes an archive of the given kind: ZIP and 7Z with libarchive, LZH, ARJ
// and RAR stored byte by byte. ARJ is also the kind 7-Zip reads for SDN
// names.
void write_archive(const std::string& path, ArchiveKind kind, const std::vector<Member>& members) {
  std::string err;
  switch (kind) {
    case ArchiveKind::zip:
      write_with_libarchive(path, false, members);
      return;
    case ArchiveKind::sevenzip:
      write_with_libarchive(path, true, members);
      return;
    case ArchiveKind::lzh:
      ASSERT_TRUE(demo::write_bytes(path, demo::lzh_bytes(plain(members), demo_time()), err));
      return;
    case ArchiveKind::arj:
      ASSERT_TRUE(
          demo::write_bytes(path, demo::arj_bytes("TEST.ARJ", plain(members), demo_time()), err));
      return;
    case ArchiveKind::rar:
      ASSERT_TRUE(
          demo::write_bytes(path, test_support::rar_bytes(plain(members), demo_time()), err));
      return;
    default:
      FAIL() << "no writer for this kind";
  }
}

const char* kind_name(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::zip:
      return "ZIP";
    case ArchiveKind::arj:
      return "ARJ";
    case ArchiveKind::lzh:
      return "LZH";
    case ArchiveKind::sevenzip:
      return "7Z";
    case ArchiveKind::rar:
      return "RAR";
    case ArchiveKind::none:
      break;
  }
  return "none";
}

TEST(ArchiveKindTest, NameColumnChoosesTheKind) {
  const struct {
    const char* column;
    ArchiveKind kind;
  } cases[] = {
      {"PKZ204G.ZIP ", ArchiveKind::zip},
      {"UNDEL50.ARJ ", ArchiveKind::arj},
      {"SHAREW.SDN  ", ArchiveKind::arj},
      {"AMICOMM.LZH ", ArchiveKind::lzh},
      {"TOOLS.7Z    ", ArchiveKind::sevenzip},
      {"GAME.RAR    ", ArchiveKind::rar},
      {"pkz204g.zip ", ArchiveKind::none},
      {"README.TXT  ", ArchiveKind::none},
      {"FILE.LHA    ", ArchiveKind::none},
      {"ZIPPER.EXE  ", ArchiveKind::none},
      // A later kind in the order ZIP, ARJ/SDN, LZH, 7Z, RAR wins.
      {"A.ZIP.ARJ   ", ArchiveKind::arj},
      {"A.LZH.ZIP   ", ArchiveKind::lzh},
      {"A.RAR.7Z    ", ArchiveKind::rar},
      {"X.ZIPX      ", ArchiveKind::zip},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(archive_kind(c.column), c.kind) << c.column;
  }
}

// Every kind the tests can write.
constexpr ArchiveKind kWrittenKinds[] = {ArchiveKind::zip, ArchiveKind::sevenzip, ArchiveKind::lzh,
                                         ArchiveKind::arj, ArchiveKind::rar};

const std::string kDiz = "Best Util 1.0 - does everything\r\nA second line\r\n";
const std::string kSdi = "Best Util from its DESC.SDI\r\n";

// Every readable kind takes the description the same way.
TEST(ArchiveDescriptionTest, MembersFoundAndChosenInEveryKind) {
  const struct {
    const char* what;
    std::vector<Member> members;
    const std::string* expected;  // null: none found
  } cases[] = {
      {"upper case", {{"README.TXT", "read me", ""}, {"FILE_ID.DIZ", kDiz, ""}}, &kDiz},
      {"lower case", {{"file_id.diz", kDiz, ""}}, &kDiz},
      {"mixed case", {{"File_Id.Diz", kDiz, ""}}, &kDiz},
      {"DESC.SDI alone", {{"desc.sdi", kSdi, ""}}, &kSdi},
      {"FILE_ID.DIZ wins", {{"DESC.SDI", kSdi, ""}, {"FILE_ID.DIZ", kDiz, ""}}, &kDiz},
      {"FILE_ID.DIZ wins, first", {{"FILE_ID.DIZ", kDiz, ""}, {"DESC.SDI", kSdi, ""}}, &kDiz},
      {"neither", {{"PROG.EXE", "MZ", ""}, {"FILE_ID.TXT", kDiz, ""}}, nullptr},
      {"only in a folder", {{"DOCS/FILE_ID.DIZ", kDiz, ""}}, nullptr},
  };
  for (ArchiveKind kind : kWrittenKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind_name(kind)) + ": " + c.what);
      TempDir dir;
      const std::string path = dir / "TEST.ARC";
      write_archive(path, kind, c.members);
      const std::optional<ArchiveDescription> got = read_archive_description(path, kind);
      if (c.expected == nullptr) {
        EXPECT_FALSE(got.has_value());
      } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->bytes, *c.expected);
        EXPECT_FALSE(got->cut);
      }
    }
  }
}

TEST(ArchiveDescriptionTest, LongAndEmptyMembers) {
  const std::string big = std::string(kArchiveDescriptionMax, 'a') + std::string(5000, 'b');
  for (ArchiveKind kind : kWrittenKinds) {
    SCOPED_TRACE(kind_name(kind));
    TempDir dir;
    write_archive(dir / "BIG", kind, {{"FILE_ID.DIZ", big, ""}});
    std::optional<ArchiveDescription> got = read_archive_description(dir / "BIG", kind);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, std::string(kArchiveDescriptionMax, 'a'));
    EXPECT_TRUE(got->cut);

    const std::string exact(kArchiveDescriptionMax, 'c');
    write_archive(dir / "EXACT", kind, {{"FILE_ID.DIZ", exact, ""}});
    got = read_archive_description(dir / "EXACT", kind);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, exact);
    EXPECT_FALSE(got->cut);

    write_archive(dir / "EMPTY", kind, {{"FILE_ID.DIZ", "", ""}});
    got = read_archive_description(dir / "EMPTY", kind);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "");
  }
}

// Damaged archives, cut short at many places or garbage from the start, give
// no description and never a crash. A cut that leaves the member whole (only
// the closing directory lost) may still give it, but never a part of it.
TEST(ArchiveDescriptionTest, DamagedArchivesGiveNone) {
  for (ArchiveKind kind : kWrittenKinds) {
    SCOPED_TRACE(kind_name(kind));
    TempDir dir;
    const std::string text(3000, 'd');
    write_archive(dir / "GOOD", kind, {{"FILE_ID.DIZ", text, ""}});
    const std::string good = test_support::read_file(dir / "GOOD");
    // Cut inside the member's data and inside the headers.
    for (std::size_t keep :
         {std::size_t{0}, std::size_t{10}, std::size_t{100}, good.size() / 2, good.size() - 30}) {
      test_support::write_file(dir / "CUT", good.substr(0, keep));
      const auto got = read_archive_description(dir / "CUT", kind);
      EXPECT_TRUE(!got.has_value() || got->bytes == text) << "kept " << keep;
    }
    test_support::write_file(dir / "JUNK", std::string(4096, '\xA5'));
    EXPECT_FALSE(read_archive_description(dir / "JUNK", kind).has_value());
    EXPECT_FALSE(read_archive_description(dir / "MISSING", kind).has_value());
  }
  TempDir dir;
  write_archive(dir / "A.ZIP", ArchiveKind::zip, {{"FILE_ID.DIZ", kDiz, ""}});
  EXPECT_FALSE(read_archive_description(dir / "A.ZIP", ArchiveKind::none).has_value());
}

// A member that is a link is never followed, read in the program or taken
// out by 7-Zip.
TEST(ArchiveDescriptionTest, LinkMembersAreNotFollowed) {
  TempDir dir;
  test_support::write_file(dir / "secret", "not for the list");
  write_with_libarchive(dir / "LINK.ZIP", false, {{"FILE_ID.DIZ", "", dir / "secret"}});
  EXPECT_FALSE(read_archive_description(dir / "LINK.ZIP", ArchiveKind::zip).has_value());
  // 7-Zip goes by the archive's contents, not its name: a ZIP called .SDN.
  std::filesystem::copy_file(dir / "LINK.ZIP", dir / "LINK.SDN");
  EXPECT_FALSE(read_archive_description(dir / "LINK.SDN", ArchiveKind::arj).has_value());
}

// An outside archiver writes at most kArchiveToolFileMax bytes of a member,
// however big it unpacks; the description is still its first bytes, cut.
TEST(ArchiveDescriptionTest, OutsideArchiverStopsAtItsLimit) {
  TempDir dir;
  const std::string huge =
      std::string(kArchiveDescriptionMax, 'h') + std::string(2 * kArchiveToolFileMax, 'i');
  write_archive(dir / "BOMB.ARJ", ArchiveKind::arj, {{"FILE_ID.DIZ", huge, ""}});
  const auto got = read_archive_description(dir / "BOMB.ARJ", ArchiveKind::arj);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->bytes, std::string(kArchiveDescriptionMax, 'h'));
  EXPECT_TRUE(got->cut);
}

// ARJ archives made by the arj program itself, compressed as uploads come,
// when it is installed.
TEST(ArchiveDescriptionTest, ArchivesMadeByArj) {
  if (run_program({"arj"}, true) < 0) GTEST_SKIP() << "arj is not installed: no archive made by it";
  const std::string long_line = std::string(300, 'x') + "\r\n";
  const struct {
    std::vector<Member> members;
    const std::string* expected;  // null: none found
  } cases[] = {
      {{{"FILE_ID.DIZ", kDiz, ""}}, &kDiz},
      {{{"file_id.diz", kDiz, ""}}, &kDiz},
      {{{"DESC.SDI", kSdi, ""}}, &kSdi},
      {{{"desc.sdi", kSdi, ""}, {"FILE_ID.DIZ", long_line, ""}}, &long_line},
      {{{"README.TXT", kDiz, ""}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members.front().name);
    TempDir dir;
    std::vector<std::string> argv{"arj", "a", "-e", "-y", dir / "UP.ARJ"};
    for (const Member& m : c.members) {
      test_support::write_file(dir / m.name, m.data);
      argv.push_back(dir / m.name);
    }
    ASSERT_EQ(run_program(argv, true), 0);
    const auto got = read_archive_description(dir / "UP.ARJ", ArchiveKind::arj);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->bytes, *c.expected);
    }
  }
}

// Runs through 7-Zip write only into a private directory that is gone
// afterwards, whatever the names inside the archive or of the archive.
TEST(ArchiveDescriptionTest, SevenZipRunsStayInTheirOwnDirectory) {
  TempDir dir;
  const std::string tmp = dir / "tmp";
  std::filesystem::create_directory(tmp);
  const std::string work = dir / "work";
  std::filesystem::create_directory(work);
  test_support::TempCwd cwd;
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());

  write_archive(dir / "UP.ARJ", ArchiveKind::arj,
                {{"../FILE_ID.DIZ", "climbed", ""},
                 {"../../x", "climbed", ""},
                 {"/tmp/koram-abs-x", "absolute", ""},
                 {"DESC.SDI", kSdi, ""}});
  const auto got = read_archive_description(dir / "UP.ARJ", ArchiveKind::arj);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->bytes, kSdi);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "FILE_ID.DIZ"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/koram-abs-x"));

  // Names with blanks, or starting with '-' or '@', given relative to the
  // current directory.
  for (const char* name : {"MY FILE.ARJ", "-y.ARJ", "-oevil", "@list.ARJ"}) {
    SCOPED_TRACE(name);
    write_archive(cwd.path() + "/" + name, ArchiveKind::arj, {{"FILE_ID.DIZ", kDiz, ""}});
    const auto one = read_archive_description(name, ArchiveKind::arj);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->bytes, kDiz);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
  }
}

// 7-Zip would take "?" in "UP?.SDN" as a wildcard and read UPX.SDN too.
TEST(ArchiveDescriptionTest, WildcardNamesAreNotHandedToSevenZip) {
  TempDir dir;
  write_archive(dir / "UP?.SDN", ArchiveKind::arj, {{"PROG.EXE", "MZ", ""}});
  write_archive(dir / "UPX.SDN", ArchiveKind::arj, {{"FILE_ID.DIZ", kDiz, ""}});
  EXPECT_FALSE(read_archive_description(dir / "UP?.SDN", ArchiveKind::arj).has_value());
  EXPECT_FALSE(read_archive_description(dir / "UP*.SDN", ArchiveKind::arj).has_value());
  EXPECT_TRUE(read_archive_description(dir / "UPX.SDN", ArchiveKind::arj).has_value());
}

// Only a regular file is opened as an archive, without waiting: a FIFO in
// place of an upload is no archive, in the program and for 7-Zip alike.
TEST(ArchiveDescriptionTest, FifoIsNotWaitedOn) {
  TempDir dir;
  for (ArchiveKind kind : {ArchiveKind::zip, ArchiveKind::sevenzip, ArchiveKind::arj}) {
    SCOPED_TRACE(kind_name(kind));
    const std::string fifo = dir / (std::string("PIPE.") + kind_name(kind));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(read_archive_description(fifo, kind).has_value());
  }
}

// A solid 7Z packs its members into one stream: the description behind 3 MB
// of zeros is reached only by unpacking them, which the budget allows or not.
// Asked to stop, the search breaks off in the program and in 7-Zip, whose
// directory is gone when it returns.
TEST(ArchiveDescriptionTest, SolidArchiveIsReadWithinTheBudgetAndCanBeBrokenOff) {
  TempDir dir;
  const std::string tmp = dir / "tmp";
  std::filesystem::create_directory(tmp);
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  write_archive(dir / "SOLID.7Z", ArchiveKind::sevenzip,
                {{"ZEROS.BIN", std::string(3 << 20, '\0'), ""}, {"FILE_ID.DIZ", kDiz, ""}});
  std::filesystem::copy_file(dir / "SOLID.7Z", dir / "SOLID.ARJ");

  const auto whole = read_archive_description(dir / "SOLID.7Z", ArchiveKind::sevenzip);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->bytes, kDiz);
  ArchiveSearch small;
  small.unpack_budget = 1 << 20;
  bool stopped = true;
  EXPECT_FALSE(read_archive_description(dir / "SOLID.7Z", ArchiveKind::sevenzip, small, &stopped));
  EXPECT_FALSE(stopped);

  int asked = 0;
  ArchiveSearch esc;
  esc.stop = [&] { return ++asked > 0; };
  for (const char* name : {"SOLID.7Z", "SOLID.ARJ"}) {
    SCOPED_TRACE(name);
    const ArchiveKind kind = archive_kind(name);
    stopped = false;
    asked = 0;
    EXPECT_FALSE(read_archive_description(dir / name, kind, esc, &stopped).has_value());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
  }
}

// PKZIP 1.x packed small files with Shrink, which libarchive cannot unpack:
// 7-Zip takes the description out instead.
TEST(ArchiveDescriptionTest, ShrunkDescriptionIsTakenOutBySevenZip) {
  TempDir dir;
  const std::string diz = "Shrunk Util 1.0\r\nPacked the PKZIP 1.x way: aaaaaaaa abababab\r\n";
  test_support::write_file(dir / "OLD.ZIP", test_support::shrunk_zip("FILE_ID.DIZ", diz));
  const auto got = read_archive_description(dir / "OLD.ZIP", ArchiveKind::zip);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->bytes, diz);
  // Without 7-Zip there is no description to be had.
  std::filesystem::create_directory(dir / "empty");
  ScopedEnv path("PATH", (dir / "empty").c_str());
  EXPECT_FALSE(read_archive_description(dir / "OLD.ZIP", ArchiveKind::zip).has_value());
}

// The start time of this process, as /proc/self/stat gives it (field 22).
std::string own_start_time() {
  const std::string stat = test_support::read_file("/proc/self/stat");
  std::size_t at = stat.rfind(')') + 2;
  for (int field = 3; field < 22; ++field) at = stat.find(' ', at) + 1;
  return stat.substr(at, stat.find(' ', at) - at);
}

// 7-Zip's directories left by runs that were killed go; those of a run still
// going, and anything else, stay.
TEST(ArchiveDescriptionTest, StaleSevenZipDirectoriesOfEndedRunsAreRemoved) {
  TempDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string me = std::to_string(getpid());
  const std::string start = own_start_time();
  const std::string live = "koram-arc-" + me + "-" + start + "-Ab12Cd";
  const std::string stale[] = {
      "koram-arc-" + std::to_string(gone) + "-" + start + "-Xy34Zw",
      // The same process number, taken over by this process later.
      "koram-arc-" + me + "-1-Qq56Rr",
  };
  const std::string others[] = {"koram-arc-Ab12Cd", "koram-test-Ab12Cd", "other"};
  for (const std::string& name : stale) tmp.mkdir(name + "/sub");
  for (const std::string& name : others) tmp.mkdir(name);
  tmp.mkdir(live);
  tmp.write(live + "/FILE_ID.DIZ", "x");

  remove_stale_archive_dirs();
  std::set<std::string> want = {live, others[0], others[1], others[2]};
  EXPECT_EQ(tmp.names(), want);
}

TEST(ArchiveDescriptionTest, MissingSevenZipGivesNone) {
  TempDir dir;
  write_archive(dir / "UP.ARJ", ArchiveKind::arj, {{"FILE_ID.DIZ", kDiz, ""}});
  ASSERT_TRUE(read_archive_description(dir / "UP.ARJ", ArchiveKind::arj).has_value());
  std::filesystem::create_directory(dir / "empty");
  const std::string tmp = dir / "tmp";
  std::filesystem::create_directory(tmp);
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  ScopedEnv path("PATH", (dir / "empty").c_str());
  EXPECT_FALSE(read_archive_description(dir / "UP.ARJ", ArchiveKind::arj).has_value());
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

}  // namespace
}  // namespace koram
