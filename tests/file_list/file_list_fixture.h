// Helpers shared by the file list tests: fixtures, entry lines and a process
// that holds a lock on a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "areas/area_table.h"
#include "config/configuration.h"
#include "file_list/file_list.h"

#include "platform/testing/headless.h"
#include "tests/support/entry_text.h"
#include "tests/support/lock_holder.h"

namespace koram::test {

inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KORAM_TEST_DATA) + "/file_list/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using test_support::first_line;

// The screen as last presented to the sysop (the moment a key was read), as
// CP437 bytes, rows joined by '\n'.
inline std::string shown_text(const HeadlessBackend& b) {
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    for (int c = 0; c < SCREEN_COLS; ++c) out += static_cast<char>(b.shown().at(r, c).ch);
    out += '\n';
  }
  return out;
}

inline bool shows(const HeadlessBackend& b, const std::string& text) {
  return shown_text(b).find(text) != std::string::npos;
}

using test_support::LockHolder;

// The default settings and three areas: an ordinary one, an external one and
// one whose list lies in a directory that does not exist.
class ThreeAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    const area_entry areas[] = {
        {"Utilities", "C:\\FILES\\", "KOFILES.BBS", AREA_NORMAL},
        {"Outside", "D:\\EXT\\", "EXT.BBS", AREA_EXTERNAL},
        {"Nowhere", "C:\\NONE\\", "NODIR\\KOFILES.BBS", AREA_NORMAL},
    };
    areas_ = AreaTable(areas);
  }
  AreaTable areas_;
  OpenList open_list;
};

}  // namespace koram::test
