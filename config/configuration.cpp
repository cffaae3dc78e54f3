#include "config/configuration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/dos_file.h"
#include "platform/files/replace.h"
#include "platform/terminal/console.h"
#include "platform/terminal/help.h"
#include "platform/terminal/screen.h"

namespace koram {

Configuration config;

namespace {

// Offsets of the fields in KORAM.DAT.
constexpr std::size_t OFF_VERSION = 0;
constexpr std::size_t OFF_RESERVED_1 = 1;
constexpr std::size_t OFF_RESERVED_2 = 42;
constexpr std::size_t OFF_BBS_DIRECTORY = 67;
constexpr std::size_t OFF_MONITOR_TYPE = 108;
constexpr std::size_t OFF_DIRECT_VIDEO = 110;
constexpr std::size_t OFF_RESERVED_WORD = 112;
constexpr std::size_t OFF_CDROM_IN_GLOBAL = 114;
constexpr std::size_t OFF_SWAP_ON_SHELL = 115;
constexpr std::size_t OFF_TEMP_DIRECTORY = 116;
constexpr std::size_t OFF_DEFAULT_SORT = 157;
constexpr std::size_t OFF_DIZ_LINES = 158;
constexpr std::size_t OFF_COLOURS = 159;
constexpr std::size_t OFF_PROGRAMS = 189;
constexpr std::size_t OFF_OVERLAYS_IN_EMS = 609;

constexpr std::array<std::uint16_t, COLOUR_WORDS> DEFAULT_COLOURS = {
    0x10, 0x0B, 0x40, 0x0B, 0x10, 0x0E, 0x40, 0x0F, 0x40, 0x0E, 0x50, 0x0F, 0x50, 0x0F, 0x0E};

// A reader over the file's bytes that leaves a field alone when the file ends
// before it, so a short file keeps the values in memory.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  template <std::size_t N>
  void bytes(std::size_t off, std::array<std::uint8_t, N>& out) {
    for (std::size_t i = 0; i < N && off + i < bytes_.size(); ++i) out[i] = bytes_[off + i];
  }
  void byte(std::size_t off, std::uint8_t& out) {
    if (off < bytes_.size()) out = bytes_[off];
  }
  void word(std::size_t off, std::uint16_t& out) {
    if (off < bytes_.size()) out = static_cast<std::uint16_t>((out & 0xFF00) | bytes_[off]);
    if (off + 1 < bytes_.size())
      out = static_cast<std::uint16_t>((out & 0x00FF) | (bytes_[off + 1] << 8));
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

void put_word(std::vector<std::uint8_t>& out, std::size_t off, std::uint16_t v) {
  out[off] = static_cast<std::uint8_t>(v & 0xFF);
  out[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

template <std::size_t N>
void put_bytes(std::vector<std::uint8_t>& out, std::size_t off,
               const std::array<std::uint8_t, N>& v) {
  std::copy(v.begin(), v.end(), out.begin() + static_cast<std::ptrdiff_t>(off));
}

std::uint8_t slot(int bg, int fg) {
  return static_cast<std::uint8_t>((config.colours[bg] | config.colours[fg]) & 0xFF);
}

int g_config_error = 0;

// KORAM.DAT is read no further than the record and one byte more, which
// tells a longer file: whatever stands in its place, nothing bigger is ever
// taken into memory.
constexpr std::size_t CONFIG_READ_LIMIT = CONFIG_FILE_SIZE + 1;

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Reads an open KORAM.DAT, at most CONFIG_READ_LIMIT bytes. A read error
// ends the reading like the end of the file does (the record keeps what it
// had beyond that point); false tells the caller, for whom a short copy would
// do harm.
bool read_config_bytes(DosFile& f, std::vector<std::uint8_t>& out) {
  out.clear();
  std::uint8_t buf[256];
  while (out.size() < CONFIG_READ_LIMIT) {
    const long n = f.read(buf, std::min(sizeof buf, CONFIG_READ_LIMIT - out.size()));
    if (n < 0) return false;
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return true;
}

// Opens KORAM.DAT for reading; what failed is kept for configuration_error.
ConfigLoad open_config_file(DosFile& f) {
  if (f.open(CONFIG_FILE_NAME, Access::read, Share::deny_none)) return ConfigLoad::loaded;
  g_config_error = f.error();
  return f.error() == ENOENT ? ConfigLoad::missing : ConfigLoad::cannot_open;
}

// Brings an older KORAM.DAT (609 bytes, first byte not 2) to this layout: the
// first byte becomes 2 and an overlays byte of 1 is appended. The file is
// held with no sharing from the reading to the end and replaced whole, as
// every save replaces it, so a failure leaves the old one and no other
// program's change is lost. False when it could not be done.
bool convert_configuration() {
  DosFile held;
  if (!held.open(CONFIG_FILE_NAME, Access::read_write, Share::deny_all)) return false;
  std::vector<std::uint8_t> bytes;
  // A file that could only be read in part is not rewritten from that part,
  // nor is one longer than any layout of KORAM.DAT.
  if (!read_config_bytes(held, bytes) || bytes.size() > CONFIG_FILE_SIZE) return false;
  if (bytes.empty()) bytes.push_back(2);
  bytes[0] = 2;
  bytes.push_back(1);
  int err = 0;
  return replace_file(CONFIG_FILE_NAME, as_text(bytes), err, &held);
}

}  // namespace

std::string field_text(std::span<const std::uint8_t> field) {
  // A field whose NUL is missing (a damaged file) still gives a text that
  // fits the field with its NUL.
  std::string out;
  for (std::size_t i = 0; i + 1 < field.size() && field[i] != 0; ++i)
    out.push_back(static_cast<char>(field[i]));
  return out;
}

void set_field_text(std::span<std::uint8_t> field, std::string_view text) {
  if (field.empty()) return;
  std::size_t n = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), n);
  field[n] = 0;
}

std::string config_bbs_directory() { return field_text(config.bbs_directory); }
std::string config_temp_directory() { return field_text(config.temp_directory); }
std::string program_entry(int n) {
  return field_text(config.programs[static_cast<std::size_t>(n)]);
}

std::uint8_t colour_input() { return slot(INPUT_BG, INPUT_FG); }
std::uint8_t colour_stats() { return slot(STATS_BG, STATS_FG); }
std::uint8_t colour_list_normal() { return slot(LIST_NORMAL_BG, LIST_NORMAL_FG); }
std::uint8_t colour_list_hilite() {
  return highlight_attr(colour_list_normal(), slot(LIST_HILITE_BG, LIST_HILITE_FG));
}
std::uint8_t colour_error() { return slot(ERROR_BG, ERROR_FG); }
std::uint8_t colour_status() { return slot(STATUS_BG, STATUS_FG); }
std::uint8_t colour_help() { return slot(HELP_BG, HELP_FG); }
std::uint8_t colour_hilite_on(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & 0xF0) | (config.colours[HILITE_FG] & 0x0F));
}

void default_configuration(Configuration& c) {
  c = Configuration{};
  set_field_text(c.bbs_directory, "C:\\KO\\");
  set_field_text(c.temp_directory, "C:\\TEMP\\");
  c.colours = DEFAULT_COLOURS;
  set_field_text(c.programs[0], "COMSPEC");
  // F2 views the highlighted file with the pager every Linux system has.
  set_field_text(c.programs[1], "less +f");
  for (std::size_t i = 2; i < PROGRAM_COUNT; ++i)
    set_field_text(c.programs[i], std::string(41, ' '));
}

std::vector<std::uint8_t> encode_configuration(const Configuration& c) {
  std::vector<std::uint8_t> out(CONFIG_FILE_SIZE, 0);
  out[OFF_VERSION] = 2;
  put_bytes(out, OFF_RESERVED_1, c.reserved_1);
  put_bytes(out, OFF_RESERVED_2, c.reserved_2);
  put_bytes(out, OFF_BBS_DIRECTORY, c.bbs_directory);
  put_word(out, OFF_MONITOR_TYPE, c.monitor_type);
  put_word(out, OFF_DIRECT_VIDEO, c.direct_video);
  put_word(out, OFF_RESERVED_WORD, c.reserved_word);
  out[OFF_CDROM_IN_GLOBAL] = c.cdrom_in_global;
  out[OFF_SWAP_ON_SHELL] = c.swap_on_shell;
  put_bytes(out, OFF_TEMP_DIRECTORY, c.temp_directory);
  out[OFF_DEFAULT_SORT] = c.default_sort;
  out[OFF_DIZ_LINES] = c.diz_lines;
  for (std::size_t i = 0; i < COLOUR_WORDS; ++i) put_word(out, OFF_COLOURS + 2 * i, c.colours[i]);
  for (std::size_t i = 0; i < PROGRAM_COUNT; ++i)
    put_bytes(out, OFF_PROGRAMS + PROGRAM_ENTRY_SIZE * i, c.programs[i]);
  out[OFF_OVERLAYS_IN_EMS] = c.overlays_in_ems;
  return out;
}

void decode_configuration(std::span<const std::uint8_t> bytes, Configuration& c) {
  FieldReader r(bytes);
  r.byte(OFF_VERSION, c.format_version);
  r.bytes(OFF_RESERVED_1, c.reserved_1);
  r.bytes(OFF_RESERVED_2, c.reserved_2);
  r.bytes(OFF_BBS_DIRECTORY, c.bbs_directory);
  r.word(OFF_MONITOR_TYPE, c.monitor_type);
  r.word(OFF_DIRECT_VIDEO, c.direct_video);
  r.word(OFF_RESERVED_WORD, c.reserved_word);
  r.byte(OFF_CDROM_IN_GLOBAL, c.cdrom_in_global);
  r.byte(OFF_SWAP_ON_SHELL, c.swap_on_shell);
  r.bytes(OFF_TEMP_DIRECTORY, c.temp_directory);
  r.byte(OFF_DEFAULT_SORT, c.default_sort);
  r.byte(OFF_DIZ_LINES, c.diz_lines);
  for (std::size_t i = 0; i < COLOUR_WORDS; ++i) r.word(OFF_COLOURS + 2 * i, c.colours[i]);
  for (std::size_t i = 0; i < PROGRAM_COUNT; ++i)
    r.bytes(OFF_PROGRAMS + PROGRAM_ENTRY_SIZE * i, c.programs[i]);
  r.byte(OFF_OVERLAYS_IN_EMS, c.overlays_in_ems);
}

int configuration_error() { return g_config_error; }

ConfigLoad load_configuration() {
  std::vector<std::uint8_t> bytes;
  {
    DosFile f;
    if (const ConfigLoad opened = open_config_file(f); opened != ConfigLoad::loaded) return opened;
    read_config_bytes(f, bytes);
  }
  if (bytes.empty() || bytes[0] != 2) {
    if (!convert_configuration()) return ConfigLoad::cannot_convert;
    DosFile f;
    if (open_config_file(f) != ConfigLoad::loaded) return ConfigLoad::cannot_open;
    read_config_bytes(f, bytes);
  }
  // Only the first 610 bytes are the record.
  if (bytes.size() > CONFIG_FILE_SIZE) bytes.resize(CONFIG_FILE_SIZE);
  decode_configuration(bytes, config);
  apply_configuration();
  return ConfigLoad::loaded;
}

bool save_configuration(int& err) {
  const std::vector<std::uint8_t> bytes = encode_configuration(config);
  // The old file is held with no sharing until the new one is in place; the
  // first save has none to hold.
  DosFile held;
  if (held.open(CONFIG_FILE_NAME, Access::read_write, Share::deny_all)) {
    return replace_file(CONFIG_FILE_NAME, as_text(bytes), err, &held);
  }
  if (held.error() != ENOENT) {
    err = held.error();
    return false;
  }
  return replace_file(CONFIG_FILE_NAME, as_text(bytes), err);
}

void apply_configuration() {
  // Setting the video mode clears the screen.
  screen().clear(0x07);
  if (console_started()) {
    set_monochrome(config.monitor_type == 7);
    flush_screen();
  }
  help_set_attr(colour_help());
  // The swap options are kept in the record; Linux needs no swapping.
}

}  // namespace koram
