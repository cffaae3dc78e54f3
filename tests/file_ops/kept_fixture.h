// Items of the history made by hand: a file kept in .koram-history/ at the
// top of drive C: of a BbsFixture, and its record in koram-history.db in the
// current directory (the fixture's root, beside KORAM.DAT).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "history/history.h"
#include "tests/frame/bbs_fixture.h"

namespace koram::test {

class KeptFixture {
 public:
  explicit KeptFixture(const BbsFixture& bbs) : bbs_(bbs) {
    std::string why;
    history_ = History::open(why);
    EXPECT_TRUE(history_) << why;
  }

  History& history() { return *history_; }

  // Keeps bytes as they stood at rel (a path under C:\, such as
  // "AREA1/B.ZIP"), with the file's modification time mtime, and records
  // them. Answers the item as recorded, its id given.
  KeptItem keep(const std::string& rel, std::string_view bytes, KeptItem item,
                std::time_t mtime = 0) {
    const std::filesystem::path dir = bbs_.root() / ".koram-history";
    std::filesystem::create_directories(dir);
    const std::filesystem::path kept = dir / (std::to_string(++count_) + "-kept");
    bbs_.write(kept, bytes);
    if (mtime != 0) {
      const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
    }
    std::string dos = "C:\\" + rel;
    for (char& c : dos) {
      if (c == '/') c = '\\';
    }
    item.dos_path = dos;
    item.host_path = (bbs_.root() / rel).string();
    item.kept_path = kept.string();
    item.size = bytes.size();
    std::string why;
    EXPECT_TRUE(history_->record(item, why)) << why;
    return item;
  }

 private:
  const BbsFixture& bbs_;
  std::unique_ptr<History> history_;
  int count_ = 0;
};

// A deleted file's item: its area, the entry as it stood, the action.
inline KeptItem deleted_item(int area, std::vector<std::string> entry, std::int64_t time,
                             std::string action = "D") {
  KeptItem item;
  item.area = area;
  item.entry_lines = std::move(entry);
  item.time = time;
  item.action = std::move(action);
  item.deleted_file = true;
  return item;
}

// A replaced list's (or settings file's) item.
inline KeptItem replaced_item(std::optional<int> area, std::int64_t time, std::string action) {
  KeptItem item;
  item.area = area;
  item.time = time;
  item.action = std::move(action);
  return item;
}

}  // namespace koram::test
