#include "config/configuration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "platform/files/file_error.h"
#include "platform/testing/headless.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace koram {
namespace {

using test_support::LockHolder;
using test_support::NO_UNPRIVILEGED_USER;
using test_support::read_bytes;
using test_support::run_unprivileged;
using test_support::TempCwd;
using test_support::write_bytes;
using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, std::string_view text, std::size_t width, std::uint8_t pad) {
  Bytes field(width, pad);
  std::copy(text.begin(), text.end(), field.begin());
  out.insert(out.end(), field.begin(), field.end());
}

void append_word(Bytes& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// A KORAM.DAT written on the first run, field by field.
Bytes new_file_bytes() {
  // The version byte and 66 zero bytes, sized at construction.
  Bytes b(67, 0);
  b[0] = 2;
  append(b, "C:\\KO\\", 41, 0);
  append_word(b, 3);
  append_word(b, 1);
  append_word(b, 2);
  b.push_back(0);
  b.push_back(1);
  append(b, "C:\\TEMP\\", 41, 0);
  b.push_back(1);
  b.push_back(99);
  for (std::uint16_t w :
       {0x10, 0x0B, 0x40, 0x0B, 0x10, 0x0E, 0x40, 0x0F, 0x40, 0x0E, 0x50, 0x0F, 0x50, 0x0F, 0x0E})
    append_word(b, w);
  append(b, "COMSPEC", 42, 0);
  append(b, "less +f", 42, 0);
  for (int i = 2; i < 10; ++i) {
    append(b, std::string(41, ' '), 41, ' ');
    b.push_back(0);
  }
  b.push_back(1);
  return b;
}

// A record in which every byte tells where it came from: byte i holds i & 0xFF,
// with the first byte as given.
Bytes patterned(std::size_t size, std::uint8_t first) {
  Bytes b(size);
  std::iota(b.begin(), b.end(), std::uint8_t{0});
  b[0] = first;
  return b;
}

TEST(ConfigurationFile, NewFileIsExactly610BytesOfDefaults) {
  TempCwd dir;
  default_configuration(config);
  int err = -1;
  ASSERT_TRUE(save_configuration(err));
  Bytes expected = new_file_bytes();
  ASSERT_EQ(expected.size(), 610u);
  EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), expected);
}

TEST(ConfigurationFile, AFileOfBeforeKeepsItsViewerEntry) {
  // Only a new file gets less for F2; one that names the DOS viewer keeps it.
  TempCwd dir;
  Bytes file = new_file_bytes();
  const std::string dos_viewer = "list +f";
  std::copy(dos_viewer.begin(), dos_viewer.end(), file.begin() + 189 + 42);
  write_bytes(CONFIG_FILE_NAME, file);
  default_configuration(config);
  ASSERT_EQ(load_configuration(), ConfigLoad::loaded);
  EXPECT_EQ(program_entry(1), dos_viewer);
  int err = 0;
  ASSERT_TRUE(save_configuration(err));
  EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), file);
}

TEST(ConfigurationFile, LoadThenSaveReproducesEveryByte) {
  // Reserved fields and the bytes after a text's NUL are carried through.
  TempCwd dir;
  Bytes file = patterned(610, 2);
  file[67] = 'D';
  file[68] = 0;  // bbs_directory "D", the rest of the field whatever it held
  write_bytes(CONFIG_FILE_NAME, file);
  default_configuration(config);
  ASSERT_EQ(load_configuration(), ConfigLoad::loaded);
  EXPECT_EQ(config_bbs_directory(), "D");
  EXPECT_EQ(config.monitor_type, 108 | (109 << 8));
  EXPECT_EQ(config.colours[0], 159 | (160 << 8));
  EXPECT_EQ(config.overlays_in_ems, 609 & 0xFF);
  int err = 0;
  ASSERT_TRUE(save_configuration(err));
  EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), file);
}

TEST(ConfigurationFile, OlderLayoutIsConvertedInPlace) {
  struct Case {
    const char* name;
    std::size_t size;
    std::uint8_t first;
    std::uint8_t overlays_after_load;
  };
  // A 609-byte file gains the overlays byte 1; a 610-byte one keeps its own
  // overlays byte, the appended 611th byte lying outside the record.
  const Case cases[] = {{"609 bytes, first byte 1", 609, 1, 1},
                        {"610 bytes, first byte 0", 610, 0, 609 & 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCwd dir;
    Bytes old = patterned(c.size, c.first);
    write_bytes(CONFIG_FILE_NAME, old);
    default_configuration(config);
    ASSERT_EQ(load_configuration(), ConfigLoad::loaded);

    Bytes expected = old;
    expected[0] = 2;
    expected.push_back(1);
    EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), expected);
    EXPECT_EQ(config.overlays_in_ems, c.overlays_after_load);
    EXPECT_EQ(config.diz_lines, 158);
    EXPECT_EQ(config.programs[9][41], (189 + 9 * 42 + 41) & 0xFF);
  }
}

TEST(ConfigurationFile, OlderFileThatCannotBeRewrittenIsReportedAndKept) {
  TempCwd dir;
  Bytes old = patterned(609, 1);
  write_bytes(CONFIG_FILE_NAME, old);
  // Files may not grow beyond 100 bytes while the conversion runs.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Reset {
    rlimit limit;
    ~Reset() { setrlimit(RLIMIT_FSIZE, &limit); }
  } reset{saved};
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ConfigLoad result = load_configuration();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, ConfigLoad::cannot_convert);
  EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), old);
}

TEST(ConfigurationFile, MissingFileLeavesTheRecordAlone) {
  TempCwd dir;
  default_configuration(config);
  config.diz_lines = 42;
  EXPECT_EQ(load_configuration(), ConfigLoad::missing);
  EXPECT_EQ(configuration_error(), ENOENT);
  EXPECT_EQ(config.diz_lines, 42);
}

// Only a missing KORAM.DAT counts as missing: anything else in its place is
// an error, and is left as it is.
TEST(ConfigurationFile, AFileThatCannotBeReadIsNotMissing) {
  const struct {
    const char* what;
    std::function<void()> make;
    int err;
  } cases[] = {
      {"directory", [] { std::filesystem::create_directory(CONFIG_FILE_NAME); }, EISDIR},
      {"FIFO", [] { ASSERT_EQ(mkfifo(CONFIG_FILE_NAME, 0666), 0); }, NOT_A_REGULAR_FILE},
      {"device", [] { ASSERT_EQ(symlink("/dev/zero", CONFIG_FILE_NAME), 0); }, NOT_A_REGULAR_FILE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempCwd dir;
    c.make();
    default_configuration(config);
    config.diz_lines = 42;
    EXPECT_EQ(load_configuration(), ConfigLoad::cannot_open);
    EXPECT_EQ(configuration_error(), c.err);
    EXPECT_EQ(config.diz_lines, 42);
    EXPECT_EQ(dir.names(), std::set<std::string>{CONFIG_FILE_NAME});
  }

  TempCwd dir;
  write_bytes(CONFIG_FILE_NAME, patterned(610, 2));
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(CONFIG_FILE_NAME, 0600), 0);
  const int result = run_unprivileged([] {
    return load_configuration() == ConfigLoad::cannot_open && configuration_error() == EACCES;
  });
  if (result == NO_UNPRIVILEGED_USER) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result, 0);
}

TEST(ConfigurationFile, ConversionAndSavingRespectAnotherProgramsLock) {
  TempCwd dir;
  const Bytes old = patterned(609, 1);
  write_bytes(CONFIG_FILE_NAME, old);
  {
    LockHolder holder(dir / CONFIG_FILE_NAME, LockHolder::Checks::checked,
                      {F_OFD_SETLK, F_RDLCK, 0, 0});
    EXPECT_EQ(load_configuration(), ConfigLoad::cannot_convert);
    EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), old);
    default_configuration(config);
    int err = 0;
    EXPECT_FALSE(save_configuration(err));
    EXPECT_EQ(err, EACCES);
    EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), old);
  }
  // Once the lock is gone the conversion goes through.
  EXPECT_EQ(load_configuration(), ConfigLoad::loaded);
  EXPECT_EQ(read_bytes(CONFIG_FILE_NAME).size(), 610u);
}

TEST(ConfigurationFile, OnlyTheRecordAndOneByteMoreAreRead) {
  TempCwd dir;
  // A big file in this layout loads from its first 610 bytes.
  Bytes big = patterned(100000, 2);
  write_bytes(CONFIG_FILE_NAME, big);
  ASSERT_EQ(load_configuration(), ConfigLoad::loaded);
  EXPECT_EQ(config.diz_lines, 158);
  // One longer than any layout is not converted: it is not an older KORAM.DAT.
  big[0] = 0;
  write_bytes(CONFIG_FILE_NAME, big);
  EXPECT_EQ(load_configuration(), ConfigLoad::cannot_convert);
  EXPECT_EQ(read_bytes(CONFIG_FILE_NAME), big);
}

TEST(ConfigurationFile, ShortFileKeepsTheFieldsBeyondItsEnd) {
  TempCwd dir;
  Bytes file = patterned(160, 2);  // ends inside the first colour word
  write_bytes(CONFIG_FILE_NAME, file);
  default_configuration(config);
  ASSERT_EQ(load_configuration(), ConfigLoad::loaded);
  EXPECT_EQ(config.diz_lines, 158);
  EXPECT_EQ(config.colours[0], 159);  // low byte from the file, high byte (0) kept
  EXPECT_EQ(config.colours[1], 0x0B);
  EXPECT_EQ(program_entry(0), "COMSPEC");
  EXPECT_EQ(config.overlays_in_ems, 1);
}

TEST(ConfigurationFile, ColourSlotsAreBackgroundOrForeground) {
  default_configuration(config);
  EXPECT_EQ(colour_input(), 0x1B);
  EXPECT_EQ(colour_stats(), 0x4B);
  EXPECT_EQ(colour_list_normal(), 0x1E);
  EXPECT_EQ(colour_list_hilite(), 0x4F);
  EXPECT_EQ(colour_error(), 0x4E);
  EXPECT_EQ(colour_status(), 0x5F);
  EXPECT_EQ(colour_help(), 0x5F);
  EXPECT_EQ(colour_hilite_on(colour_stats()), 0x4E);
}

}  // namespace
}  // namespace koram

namespace koram {
namespace {

TEST(ConfigurationFile, MonitorTypeSevenDrawsInMonochrome) {
  HeadlessConsole console;
  default_configuration(config);
  for (int pass = 0; pass < 2; ++pass) {
    config.monitor_type = 7;
    apply_configuration();
    EXPECT_TRUE(console->monochrome());
    // Bold white on both would hide which row is chosen.
    EXPECT_EQ(colour_list_hilite(), 0x70);
    config.monitor_type = 3;
    apply_configuration();
    EXPECT_FALSE(console->monochrome());
    EXPECT_EQ(colour_list_hilite(), 0x4F);
  }
}

TEST(ConfigurationFile, TextWithoutItsNulStaysInsideItsField) {
  TempCwd dir;
  default_configuration(config);
  Bytes file = encode_configuration(config);
  std::fill(file.begin() + 67, file.begin() + 108, 'D');  // bbs_directory, no NUL
  write_bytes(CONFIG_FILE_NAME, file);
  ASSERT_EQ(load_configuration(), ConfigLoad::loaded);
  EXPECT_EQ(config_bbs_directory(), std::string(40, 'D'));
  EXPECT_EQ(config_temp_directory(), "C:\\TEMP\\");
}

}  // namespace
}  // namespace koram
