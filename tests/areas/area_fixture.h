// Small BBS trees for the area tests: a temporary directory mapped as drives
// C:, D: and E:, with the BBS directory C:\BBS\ and the test's working
// directory (koram.bbs and koram.err live there).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "areas/bbs_location.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace koram::test {

// The BBS of the trees below: C:\BBS\, with koram.bbs in the working
// directory.
inline BbsLocation test_location() { return BbsLocation{"C:\\BBS\\", "koram.bbs"}; }

// A table of areas of the given descriptions read from no file, of the kinds
// given (normal for the rest), all with their files in directory.
inline AreaTable test_areas(const std::vector<std::string>& descriptions,
                            const std::vector<std::uint8_t>& kinds = {},
                            const std::string& directory = "C:\\FILES\\") {
  const std::string list_file = directory + "KOFILES.BBS";
  std::vector<area_entry> areas;
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    area_entry a;
    a.description = descriptions[i];
    a.path = directory;
    a.list_file = list_file;
    a.kind = i < kinds.size() ? kinds[i] : AREA_NORMAL;
    areas.push_back(a);
  }
  return AreaTable(areas, test_location());
}

// n normal areas "Area 1", "Area 2" ... in directory.
inline AreaTable numbered_areas(int n, const std::string& directory = "C:\\FILES\\") {
  std::vector<std::string> descriptions;
  for (int i = 1; i <= n; ++i) descriptions.push_back("Area " + std::to_string(i));
  return test_areas(descriptions, {}, directory);
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A KOFAREA.DAT record; a length of -1 stores the text's own length. Fields
// the table does not read hold bytes that would show if they were taken.
inline std::vector<std::uint8_t> area_record(const std::string& description,
                                             const std::string& path, std::uint8_t cdrom,
                                             int description_length = -1, int path_length = -1) {
  std::vector<std::uint8_t> r(AREA_RECORD_SIZE, 0xEE);
  r[AREA_SECURITY] = 5;
  r[AREA_SECURITY + 1] = 0;
  const auto put = [&](std::size_t len_at, std::size_t width, const std::string& text, int len) {
    r[len_at] = static_cast<std::uint8_t>(len < 0 ? text.size() : static_cast<std::size_t>(len));
    for (std::size_t i = 0; i < width; ++i) {
      r[len_at + 1 + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
  };
  put(AREA_DESCRIPTION_LENGTH, AREA_DESCRIPTION_WIDTH, description, description_length);
  put(AREA_DOWNLOAD_LENGTH, AREA_PATH_WIDTH, path, path_length);
  put(AREA_UPLOAD_LENGTH, AREA_PATH_WIDTH, "X:\\UPLOAD\\", -1);
  r[AREA_CDROM_FLAG] = cdrom;
  return r;
}

inline std::vector<std::uint8_t> node_file(const std::string& cdrom_dir) {
  std::vector<std::uint8_t> n(200, 0xAB);
  n[NODE_CDROM_DIR_LENGTH] = static_cast<std::uint8_t>(cdrom_dir.size());
  for (std::size_t i = 0; i < cdrom_dir.size() && NODE_CDROM_DIR + i < n.size(); ++i) {
    n[NODE_CDROM_DIR + i] = static_cast<std::uint8_t>(cdrom_dir[i]);
  }
  return n;
}

class AreaDir {
 public:
  AreaDir()
      : cwd_("koram-areas"),
        root_(cwd_.path()),
        drives_("KORAM_DRIVES", ("C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string() +
                                 ";E=" + (root_ / "e").string())
                                    .c_str()) {
    for (const char* d : {"c/BBS", "d", "e"}) std::filesystem::create_directories(root_ / d);
  }
  AreaDir(const AreaDir&) = delete;
  AreaDir& operator=(const AreaDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  static BbsLocation location() { return test_location(); }
  // Host path of a file in the BBS directory.
  std::string host(const std::string& name) const { return (root_ / "c/BBS" / name).string(); }
  // Host path under a drive root: drive_path('D', "CD1/FILE.ZIP").
  std::filesystem::path drive_path(char drive, const std::string& rel) const {
    return root_ / std::string(1, static_cast<char>(drive - 'A' + 'a')) / rel;
  }

  static void write(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    test_support::write_file(p, bytes);
  }
  static void write(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    write(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  void write_node(const std::string& cdrom_dir) const {
    write(host("KONODE.DAT"), node_file(cdrom_dir));
  }
  void write_areas(const std::vector<std::uint8_t>& records) const {
    write(host("KOFAREA.DAT"), records);
  }
  void write_external(std::string_view text) const { write(root_ / "koram.bbs", text); }

 private:
  test_support::TempCwd cwd_;
  std::filesystem::path root_;
  test_support::ScopedEnv drives_;
};

using test_support::LockHolder;

}  // namespace koram::test
