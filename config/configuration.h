// The configuration record: KORAM.DAT, 610 bytes, little-endian, no padding.
//
//   offset width field
//        0     1 format_version     2 for this layout; anything else is the
//                                   older 609-byte layout, converted on load
//        1    41 reserved_1         carried through unchanged
//       42    25 reserved_2         carried through unchanged
//       67    41 bbs_directory      NUL-terminated, NUL-padded
//      108     2 monitor_type       3 colour, 7 monochrome
//      110     2 direct_video
//      112     2 reserved_word
//      114     1 cdrom_in_global
//      115     1 swap_on_shell
//      116    41 temp_directory     NUL-terminated, NUL-padded
//      157     1 default_sort       0 descending date, 1 file name, 2 ascending date
//      158     1 diz_lines          0..99
//      159    30 colour table       15 words
//      189   420 external programs  10 x 42 bytes, NUL-terminated texts
//      609     1 overlays_in_ems
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace koram {

constexpr std::size_t CONFIG_FILE_SIZE = 610;
constexpr std::size_t CONFIG_OLD_SIZE = 609;
constexpr std::size_t CONFIG_TEXT_FIELD = 41;
constexpr std::size_t PROGRAM_ENTRY_SIZE = 42;
constexpr int PROGRAM_COUNT = 10;
constexpr int COLOUR_WORDS = 15;

constexpr const char* CONFIG_FILE_NAME = "KORAM.DAT";

// Colour words, in file order.
enum ColourWord : int {
  INPUT_BG,
  INPUT_FG,
  STATS_BG,
  STATS_FG,
  LIST_NORMAL_BG,
  LIST_NORMAL_FG,
  LIST_HILITE_BG,
  LIST_HILITE_FG,
  ERROR_BG,
  ERROR_FG,
  STATUS_BG,
  STATUS_FG,
  HELP_BG,
  HELP_FG,
  HILITE_FG
};

struct Configuration {
  std::uint8_t format_version = 2;
  std::array<std::uint8_t, 41> reserved_1{};
  std::array<std::uint8_t, 25> reserved_2{};
  // Text fields keep all their bytes, so the bytes after the NUL survive a
  // load and save.
  std::array<std::uint8_t, CONFIG_TEXT_FIELD> bbs_directory{};
  std::uint16_t monitor_type = 3;
  std::uint16_t direct_video = 1;
  std::uint16_t reserved_word = 2;
  std::uint8_t cdrom_in_global = 0;
  std::uint8_t swap_on_shell = 1;
  std::array<std::uint8_t, CONFIG_TEXT_FIELD> temp_directory{};
  std::uint8_t default_sort = 1;
  std::uint8_t diz_lines = 99;
  std::array<std::uint16_t, COLOUR_WORDS> colours{};
  std::array<std::array<std::uint8_t, PROGRAM_ENTRY_SIZE>, PROGRAM_COUNT> programs{};
  std::uint8_t overlays_in_ems = 1;
};

// The one configuration record.
extern Configuration config;

// Text of a NUL-terminated field, and storing a text into one (with its NUL,
// cut to fit).
std::string field_text(std::span<const std::uint8_t> field);
void set_field_text(std::span<std::uint8_t> field, std::string_view text);

std::string config_bbs_directory();
std::string config_temp_directory();
std::string program_entry(int n);  // 0 for F1 .. 9 for F10

// Text attribute of a colour slot: background | foreground.
std::uint8_t colour_input();
std::uint8_t colour_stats();
std::uint8_t colour_list_normal();
// The highlighted row of the lists; in reverse video on a monochrome screen
// when the slot would look just like colour_list_normal there.
std::uint8_t colour_list_hilite();
std::uint8_t colour_error();
std::uint8_t colour_status();
std::uint8_t colour_help();
// General hilite on the background of another slot's attribute.
std::uint8_t colour_hilite_on(std::uint8_t attr);

// Fills the record with the defaults of a new file; colour_error and
// colour_help are set too.
void default_configuration(Configuration& c);

// The exact bytes of KORAM.DAT for a record, and a record from the bytes of a
// file in this layout (fields beyond a short file's end keep their values).
std::vector<std::uint8_t> encode_configuration(const Configuration& c);
void decode_configuration(std::span<const std::uint8_t> bytes, Configuration& c);

// What loading KORAM.DAT came to. The caller decides what follows: the
// record is put into force only when it was loaded.
enum class ConfigLoad {
  loaded,
  missing,         // there is no KORAM.DAT (ENOENT)
  cannot_open,     // there is one, but it cannot be read: configuration_error() says why
  cannot_convert,  // an older file could not be brought to this layout
};
ConfigLoad load_configuration();
// The system's error number of the last failed open of KORAM.DAT.
int configuration_error();
// False when KORAM.DAT cannot be written; err holds the reason. The file is
// replaced whole while the old one is held with no sharing, so a failed write
// leaves the old one, and a file another program holds is not written
// (EACCES).
bool save_configuration(int& err);
void apply_configuration();

}  // namespace koram
