/*
 * Runs the keeper through the real replace and delete calls on a small drive in a temporary
 * folder. The fixture maps C:, moves into the settings folder, opens the history there and
 * installs the keeper for the whole process; a test then names a job, replaces or deletes a file,
 * and looks at the records, the kept files and the notices. Link failures are faked through the
 * keeper's link call, a folder that cannot be written is tried as an unprivileged user, and sudden
 * death is played out in a forked child.
 */
#include "history/keeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "history/history.h"
#include "platform/files/file_keeper.h"
#include "platform/files/replace.h"
#include "platform/testing/test_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test_support::read_file;
using test_support::ScopedEnv;
using test_support::TempCwd;
using test_support::write_file;

// A BBS of one drive, C:, with an area's list in C:\FILES\ and the settings
// in C:\KORAM\, the current directory.
class KeeperTest : public testing::Test {
 protected:
  // The order matters: the drive is mapped first, and the current folder is changed before
  // History::open, which puts its database there.
  KeeperTest() : drives_("KORAM_DRIVES", ("C=" + top_.path()).c_str()) {
    std::filesystem::create_directories(top_ / "FILES");
    std::filesystem::create_directories(top_ / "KORAM");
    std::filesystem::current_path(top_ / "KORAM");
    // Eleven bytes: eight of text, the line end and the closing 0x1A. The size check in the link
    // test counts on this.
    write_file(list(), "old list\r\n\x1A");
    std::string why;
    history_ = History::open(why);
    EXPECT_TRUE(history_) << why;
    keeper_ = std::make_unique<HistoryKeeper>(history_.get(), "", top_ / "KORAM");
    keeper_->set_notice([this](const std::string& where, const std::string& why_not) {
      notices_.push_back(where + ": " + why_not);
    });
    // The installed keeper is a plain pointer shared by the whole process, so the destructor has
    // to take it out before keeper_ is destroyed.
    install_file_keeper(keeper_.get());
  }
  ~KeeperTest() override {
    install_file_keeper(nullptr);
    std::error_code ec;
    // The error code form does not throw, which a destructor must not do. The folder is left
    // before top_ is destroyed.
    std::filesystem::current_path(old_cwd_, ec);
  }

  std::string list() const { return top_ / "FILES/KOFILES.BBS"; }
  std::string kept_dir() const { return top_ / ".koram-history"; }
  // Empty also when the folder has not been made yet, as it is created only with the first kept
  // file. The order is whatever the directory gives.
  std::vector<std::string> kept_names() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(kept_dir())) return names;
    for (const auto& e : std::filesystem::directory_iterator(kept_dir()))
      names.push_back(e.path().filename().string());
    return names;
  }

  // Set before the constructor body changes the current folder, so it holds the one to go back to.
  std::filesystem::path old_cwd_ = std::filesystem::current_path();
  test_support::TempDir top_;
  ScopedEnv drives_;
  std::unique_ptr<History> history_;
  std::unique_ptr<HistoryKeeper> keeper_;
  std::vector<std::string> notices_;
};

TEST_F(KeeperTest, AReplacedListIsKeptAtTheTopOfItsDriveByALink) {
  struct stat before;
  ASSERT_EQ(::stat(list().c_str(), &before), 0);
  int err = 0;
  {
    // The job lasts for this block only; the check on an empty action after it shows that it has
    // ended.
    const KeepingJob job("/SF1", 1);
    ASSERT_TRUE(replace_file("C:\\FILES\\KOFILES.BBS", "new list\r\n\x1A", err)) << err;
  }
  EXPECT_EQ(read_file(list()), "new list\r\n\x1A");
  EXPECT_EQ(keeper_->job().action, "");

  const std::vector<KeptItem> items = history_->items();
  ASSERT_EQ(items.size(), 1u);
  const KeptItem& item = items[0];
  EXPECT_EQ(item.action, "/SF1");
  EXPECT_EQ(item.area, 1);
  EXPECT_EQ(item.dos_path, "C:\\FILES\\KOFILES.BBS");
  EXPECT_EQ(item.host_path, list());
  EXPECT_EQ(item.size, 11u);
  EXPECT_FALSE(item.deleted_file);
  EXPECT_TRUE(item.entry_lines.empty());
  EXPECT_EQ(std::filesystem::path(item.kept_path).parent_path(), kept_dir());
  EXPECT_EQ(read_file(item.kept_path), "old list\r\n\x1A");
  // The old file itself, not a copy; nothing beside the list in its area.
  struct stat kept;
  ASSERT_EQ(::stat(item.kept_path.c_str(), &kept), 0);
  // The same inode shows that the old file itself was kept. Its link count is back to 1 because
  // the replacement gave the list's own name to a new file, leaving the kept name as the only one.
  EXPECT_EQ(kept.st_ino, before.st_ino);
  EXPECT_EQ(kept.st_nlink, 1u);
  EXPECT_EQ(std::filesystem::status(kept_dir()).permissions(),
            std::filesystem::perms::owner_all);
  // One entry means that neither a kept file nor a temporary one was left beside the list.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(top_ / "FILES"), {}), 1);
  EXPECT_EQ(history_->item(item.id)->kept_path, item.kept_path);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(KeeperTest, WhereNoLinkCanBeMadeTheOldFileIsCopiedWithItsModeAndTime) {
  ASSERT_EQ(::chmod(list().c_str(), 0640), 0);
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, list().c_str(), times, 0), 0);
  for (const int link_error : {EXDEV, EPERM, ENOTSUP}) {
    SCOPED_TRACE(link_error);
    // Fails the way ::link does, with -1 and errno set, so the keeper turns to copying.
    keeper_->set_link_call([link_error](const char*, const char*) {
      errno = link_error;
      return -1;
    });
    int err = 0;
    const KeepingJob job("save", 1);
    // The new text equals the old, so each round starts from the same contents and can make the
    // same checks.
    ASSERT_TRUE(replace_file("C:\\FILES\\KOFILES.BBS", "old list\r\n\x1A", err)) << err;
    const std::optional<KeptItem> item = history_->items().front();
    EXPECT_EQ(read_file(item->kept_path), "old list\r\n\x1A");
    struct stat kept;
    ASSERT_EQ(::stat(item->kept_path.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0640u);
    // A count of 1 shows that the kept file is a copy with an inode of its own.
    EXPECT_EQ(kept.st_nlink, 1u);
    EXPECT_EQ(item->action, "save");
  }
  EXPECT_EQ(history_->items().size(), 3u);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(KeeperTest, SettingsAndAreaFilesHaveNoAreaAndKoramDatStaysBesideItself) {
  write_file(top_ / "KORAM/KORAM.DAT", "settings");
  std::filesystem::create_directories(top_ / "BBS");
  write_file(top_ / "BBS/KOFAREA.DAT", "areas");
  // The job below has no area, so the 7 found on the list's item can only come from this callback.
  keeper_->set_area_of_list([](std::string_view path) -> std::optional<int> {
    if (path == "C:\\FILES\\KOFILES.BBS") return 7;
    return std::nullopt;
  });
  int err = 0;
  const KeepingJob job("area editor", std::nullopt);
  // A bare name, resolved against the current folder, which is also the keeper's config_dir; that
  // makes it the settings file.
  ASSERT_TRUE(replace_file("KORAM.DAT", "new settings", err));
  ASSERT_TRUE(replace_file("C:\\BBS\\KOFAREA.DAT", "new areas", err));
  ASSERT_TRUE(replace_file("C:\\FILES\\KOFILES.BBS", "new list", err));

  const std::vector<KeptItem> items = history_->items();
  ASSERT_EQ(items.size(), 3u);
  // Newest first.
  EXPECT_EQ(items[2].dos_path, "KORAM.DAT");
  // KORAM.DAT lies on C: too, yet it is kept beside itself and not at the top of the drive, where
  // KOFAREA.DAT goes.
  EXPECT_EQ(std::filesystem::path(items[2].kept_path).parent_path(),
            top_ / "KORAM/.koram-history");
  EXPECT_EQ(items[2].area, std::nullopt);
  EXPECT_EQ(read_file(items[2].kept_path), "settings");
  EXPECT_EQ(std::filesystem::path(items[1].kept_path).parent_path(), kept_dir());
  EXPECT_EQ(items[1].area, std::nullopt);
  EXPECT_EQ(read_file(items[1].kept_path), "areas");
  EXPECT_EQ(items[0].area, 7);
}

TEST_F(KeeperTest, ADeletedFileIsKeptWithItsBytesTimeAndEntry) {
  write_file(top_ / "FILES/GAME.ZIP", "PK zip bytes");
  const struct timespec times[2] = {{800000000, 0}, {800000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (top_ / "FILES/GAME.ZIP").c_str(), times, 0), 0);
  const std::vector<std::string> entry{"GAME.ZIP       12  05-08-95  A game", "    | more"};
  int err = 0;
  {
    const KeepingJob job("D", 3);
    // The entry lines travel with the call, while the action and area 3 come from the job.
    ASSERT_TRUE(delete_file_kept("C:\\FILES\\GAME.ZIP", entry, err)) << err;
  }
  EXPECT_FALSE(std::filesystem::exists(top_ / "FILES/GAME.ZIP"));
  const std::vector<KeptItem> items = history_->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].deleted_file);
  EXPECT_EQ(items[0].action, "D");
  EXPECT_EQ(items[0].area, 3);
  EXPECT_EQ(items[0].entry_lines, entry);
  EXPECT_EQ(items[0].size, 12u);
  EXPECT_EQ(read_file(items[0].kept_path), "PK zip bytes");
  struct stat kept;
  ASSERT_EQ(::stat(items[0].kept_path.c_str(), &kept), 0);
  // The time set above is still there, since a hard link shares the original's inode and a copy is
  // given the original's time.
  EXPECT_EQ(kept.st_mtime, 800000000);
}

TEST_F(KeeperTest, WithoutAKeeperNothingIsKept) {
  install_file_keeper(nullptr);
  int err = 0;
  // Replacing and deleting must work with no keeper installed; they just leave no trace in the
  // history.
  ASSERT_TRUE(replace_file("C:\\FILES\\KOFILES.BBS", "new", err));
  write_file(top_ / "FILES/GAME.ZIP", "x");
  ASSERT_TRUE(delete_file_kept("C:\\FILES\\GAME.ZIP", {}, err));
  EXPECT_TRUE(history_->items().empty());
  EXPECT_TRUE(kept_names().empty());
}

// The copy over a file that is no list keeps nothing.
TEST_F(KeeperTest, AReplacementThatSaysNoKeepsNothing) {
  int err = 0;
  // The callback writes nothing and reports success, so the list is replaced by an empty file;
  // KeepOld::no alone keeps the keeper out of it.
  ASSERT_TRUE(replace_file_filled(
      "C:\\FILES\\KOFILES.BBS", [](int, int&) { return true; }, err, nullptr, KeepOld::no));
  EXPECT_TRUE(history_->items().empty());
}

TEST_F(KeeperTest, AHistoryThatCannotBeWrittenIsSaidOnceAndTheSaveGoesOn) {
  // Root writes anywhere: the drive top that may not be written is shown to
  // an unprivileged user, who may write the area and the settings' folder.
  ASSERT_EQ(::chmod(top_.path().c_str(), 0555), 0);
  // Only the top of the drive is closed, so making .koram-history there fails while the list can
  // still be replaced.
  ASSERT_EQ(::chmod((top_ / "FILES").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((top_ / "KORAM").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(list().c_str(), 0666), 0);
  const int outcome = test_support::run_unprivileged([&] {
    // The user's own history, in a folder the user may write.
    std::string why;
    std::unique_ptr<History> history = History::open_at(top_ / "KORAM/mine.db", why);
    if (!history) return false;
    HistoryKeeper keeper(history.get(), "", top_ / "KORAM");
    std::vector<std::string> said;
    keeper.set_notice([&said](const std::string& where, const std::string& why_not) {
      said.push_back(where + ": " + why_not);
    });
    install_file_keeper(&keeper);
    int err = 0;
    // The first replacement gives the history up and sends the notice; the second finds it given
    // up and stays silent, hence one notice for two saves.
    const bool saved = replace_file("C:\\FILES\\KOFILES.BBS", "one", err) &&
                       replace_file("C:\\FILES\\KOFILES.BBS", "two", err);
    install_file_keeper(nullptr);
    return saved && read_file(list()) == "two" && said.size() == 1 &&
           said[0] == kept_dir() + ": Permission denied" && history->items().empty() &&
           keeper.given_up();
  });
  // Put back before the skip or the check below can end the test, so the folder can be written
  // again when it is cleaned up.
  ASSERT_EQ(::chmod(top_.path().c_str(), 0755), 0);
  if (outcome == test_support::NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(outcome, 0);
}

// A keeper that ends the program at once after the real one has done its
// part: the moment between keeping the old file and the rename.
class KilledAfterKeeping final : public FileKeeper {
 public:
  explicit KilledAfterKeeping(FileKeeper& real) : real_(real) {}
  void keep_replaced(std::string_view dos_path, const std::string& host) override {
    // The real keeper returns only after linking and recording. SIGKILL cannot be caught, so no
    // destructor runs and the rename is not reached.
    real_.keep_replaced(dos_path, host);
    ::kill(::getpid(), SIGKILL);
  }
  void keep_deleted(std::string_view, const std::string&,
                    const std::vector<std::string>&) override {}

 private:
  // Not owned; the real keeper must outlive this one.
  FileKeeper& real_;
};

// Runs a replacement of the list in a child that is killed after the link
// (before the record) or after the record (before the rename).
void replace_and_die(const std::string& top, bool after_record) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string why;
    // The child opens its own connection, because an SQLite connection must not be carried across
    // a fork.
    std::unique_ptr<History> history = History::open(why);
    HistoryKeeper keeper(history.get(), why, top + "/KORAM");
    if (!after_record) {
      keeper.set_link_call([](const char* from, const char* to) {
        // Dies inside the link call, when the kept name exists but keep() has not gone on to
        // record it. If the link fails, the -1 passes on with the errno that ::link set.
        if (::link(from, to) == 0) ::kill(::getpid(), SIGKILL);
        return -1;
      });
    }
    KilledAfterKeeping killer(keeper);
    install_file_keeper(&killer);
    int err = 0;
    replace_file("C:\\FILES\\KOFILES.BBS", "new list", err);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Had the kill not happened, the child would have ended through _exit, and this would fail.
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(KeeperTest, AKillBetweenKeepingAndRenamingLeavesTheOldListAndAConsistentHistory) {
  // Killed after the link: a kept file without a record, which the
  // retention removes once it is an hour old.
  replace_and_die(top_.path(), false);
  EXPECT_EQ(read_file(list()), "old list\r\n\x1A");
  EXPECT_TRUE(history_->items().empty());
  ASSERT_EQ(kept_names().size(), 1u);
  const std::time_t now = std::time(nullptr);
  // The kept file is only moments old here, so it is spared; two hours on, 7200 seconds, it is
  // past the hour and goes.
  EXPECT_EQ(history_->prune(now, Retention{}, {kept_dir()}).strays, 0u);
  EXPECT_EQ(history_->prune(now + 7200, Retention{}, {kept_dir()}).strays, 1u);
  EXPECT_TRUE(kept_names().empty());

  // Killed after the record: the item is there with its file, which is the
  // list as it still stands.
  replace_and_die(top_.path(), true);
  EXPECT_EQ(read_file(list()), "old list\r\n\x1A");
  const std::vector<KeptItem> items = history_->items();
  ASSERT_EQ(items.size(), 1u);
  // Before the rename, the list and the kept name are two links to one file, so both read the old
  // text.
  EXPECT_EQ(read_file(items[0].kept_path), "old list\r\n\x1A");
  EXPECT_EQ(kept_names().size(), 1u);
  // As old as the stray removed above, but a record names it, so it is not counted as one.
  EXPECT_EQ(history_->prune(now + 7200, Retention{}, {kept_dir()}).strays, 0u);
}

}  // namespace
}  // namespace koram
