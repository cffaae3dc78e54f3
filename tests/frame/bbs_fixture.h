// A small BBS for the main menu tests: a temporary directory mapped as drive
// C:, which is also the current directory, holding C:\BBS\KONODE.DAT, a
// KOFAREA.DAT of the areas added, and each area's directory C:\AREA<n>\ with
// its KOFILES.BBS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_record_encode.h"
#include "areas/bbs_location.h"
#include "tests/support/entry_text.h"
#include "tests/support/temp_dir.h"

namespace koram::test {

// A KOFILES.BBS entry line: name, size text, date, description.
inline std::string entry_line(const std::string& name, const std::string& size,
                              const std::string& date, const std::string& description) {
  return test_support::first_line(name, size, date, description) + "\r\n";
}

class BbsFixture {
 public:
  BbsFixture()
      : cwd_("koram-bbs"),
        root_(cwd_.path()),
        drives_("KORAM_DRIVES", ("C=" + root_.string()).c_str()) {
    std::filesystem::create_directories(root_ / "BBS");
    std::vector<std::uint8_t> node(200, 0);
    encode_node_cdrom_dir(node, "C:\\CDLISTS\\");
    write("BBS/KONODE.DAT", std::string(node.begin(), node.end()));
    write_area_file();
  }
  BbsFixture(const BbsFixture&) = delete;
  BbsFixture& operator=(const BbsFixture&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The BBS directory C:\BBS\.
  static BbsLocation location() {
    BbsLocation bbs;
    bbs.bbs_dir = "C:\\BBS\\";
    return bbs;
  }

  // Adds area number n (counted from 1) with a KOFILES.BBS of the given
  // bytes in C:\AREA<n>\, and rewrites KOFAREA.DAT. The table reads a CD-ROM
  // area's list from C:\CDLISTS\KOFILES.<n> instead.
  int add_area(const std::string& description, const std::string& list, std::uint8_t cdrom = 0) {
    const int n = static_cast<int>(records_.size() / AREA_RECORD_SIZE) + 1;
    area_record_values r;
    r.description = description;
    r.download_path = "C:\\AREA" + std::to_string(n) + "\\";
    r.upload_path = r.download_path;
    r.cdrom = cdrom;
    const auto bytes = encode_area_record(r);
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    write(list_path(n), list);
    write_area_file();
    return n;
  }

  // Host path of area n's KOFILES.BBS.
  std::string list_path(int n) const {
    return (root_ / ("AREA" + std::to_string(n)) / "KOFILES.BBS").string();
  }

  void write(const std::filesystem::path& rel, std::string_view bytes) const {
    const std::filesystem::path p = rel.is_absolute() ? rel : root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    test_support::write_file(p, bytes);
  }
  static std::string read(const std::filesystem::path& p) { return test_support::read_file(p); }

 private:
  void write_area_file() {
    write("BBS/KOFAREA.DAT", std::string(records_.begin(), records_.end()));
  }

  test_support::TempCwd cwd_;
  std::filesystem::path root_;
  test_support::ScopedEnv drives_;
  std::vector<std::uint8_t> records_;
};

}  // namespace koram::test
