// A small BBS for the export tests: a temporary directory mapped as drive
// C: and made the current directory, with C:\BBS\KONODE.DAT and a
// KOFAREA.DAT of the areas added, each area's list in C:\AREA<n>\ (a CD-ROM
// area's in C:\CDLISTS\KOFILES.<n>), and the test clock at noon UTC on
// 2026-12-18.
#pragma once

#include <time.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_record_encode.h"
#include "areas/area_table.h"
#include "platform/testing/test_clock.h"
#include "tests/support/temp_dir.h"

namespace koram::test {

class ExportBbs {
 public:
  static constexpr std::time_t NOON = 1797595200;  // 2026-12-18 12:00:00 UTC

  ExportBbs()
      : cwd_("koram-export"),
        root_(cwd_.path()),
        drives_("KORAM_DRIVES", ("C=" + root_.string()).c_str()),
        tz_("TZ", "UTC") {
    tzset();
    test_clock_install(NOON);
    std::filesystem::create_directories(root_ / "BBS");
    std::vector<std::uint8_t> node(200, 0);
    encode_node_cdrom_dir(node, "C:\\CDLISTS\\");
    write("BBS/KONODE.DAT", std::string(node.begin(), node.end()));
    write("BBS/KOFAREA.DAT", "");
  }
  ~ExportBbs() {
    test_clock_remove();
    tz_.reset();
    tzset();
  }
  ExportBbs(const ExportBbs&) = delete;
  ExportBbs& operator=(const ExportBbs&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Adds the next area; list, when given, is the bytes of its list file.
  int add_area(const std::string& description, const std::optional<std::string>& list,
               std::uint8_t cdrom = 0, std::uint8_t searchable = 1) {
    const int n = static_cast<int>(records_.size() / AREA_RECORD_SIZE) + 1;
    area_record_values r;
    r.description = description;
    r.download_path = "C:\\AREA" + std::to_string(n) + "\\";
    r.upload_path = r.download_path;
    r.cdrom = cdrom;
    r.searchable = searchable;
    const auto bytes = encode_area_record(r);
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    std::filesystem::create_directories(root_ / ("AREA" + std::to_string(n)));
    if (list) {
      write(cdrom != 0 ? "CDLISTS/KOFILES." + std::to_string(n)
                       : "AREA" + std::to_string(n) + "/KOFILES.BBS",
            *list);
    }
    write("BBS/KOFAREA.DAT", std::string(records_.begin(), records_.end()));
    return n;
  }

  // The area table of the BBS, loaded.
  AreaTable& areas() {
    table_.location.bbs_dir = "C:\\BBS\\";
    table_.load(true);
    return table_;
  }

  void write(const std::filesystem::path& rel, std::string_view bytes) const {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    test_support::write_file(p, bytes);
  }

 private:
  // An environment variable that can be put back before the clock goes.
  struct Env {
    Env(const char* name, const char* value) : env(std::in_place, name, value) {}
    void reset() { env.reset(); }
    std::optional<test_support::ScopedEnv> env;
  };

  test_support::TempCwd cwd_;
  std::filesystem::path root_;
  test_support::ScopedEnv drives_;
  Env tz_;
  std::vector<std::uint8_t> records_;
  AreaTable table_;
};

}  // namespace koram::test
