// Where the BBS's own files are: the directory of KONODE.DAT and
// KOFAREA.DAT, and the name of the list of external areas (never stored).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace koram {

constexpr std::size_t BBS_DIR_MAX = 40;
constexpr std::size_t EXTERNAL_AREA_FILE_MAX = 11;

struct BbsLocation {
  // Directory of KONODE.DAT and KOFAREA.DAT, and of the areas' FA<n>.TXT;
  // always ends in a backslash.
  std::string bbs_dir = "\\";
  // Name of the list of external file areas.
  std::string external_area_file = "koram.bbs";

  // Sets bbs_dir from a typed or stored text: at most BBS_DIR_MAX characters
  // with the backslash that is appended when missing.
  void set_bbs_dir(std::string_view dir);
  void set_external_area_file(std::string_view name);
};

}  // namespace koram
