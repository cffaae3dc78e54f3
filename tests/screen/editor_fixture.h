// A configuration editor run over scripted keys, from the default
// configuration, in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "config/configuration.h"
#include "tests/support/recording_console.h"
#include "tests/support/temp_dir.h"

namespace koram::test_support {

template <void (*Edit)()>
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    default_configuration(config);
    before_ = encode_configuration(config);
  }
  void TearDown() override { default_configuration(config); }

  // Runs the editor over the keys; every key must be used.
  void run(std::initializer_list<Key> keys) {
    console_->push_keys(keys);
    Edit();
    EXPECT_EQ(console_->keys_left(), 0u) << "keys left unread";
  }
  bool file_written() const { return std::filesystem::exists(dir_ / CONFIG_FILE_NAME); }

  TempCwd dir_;
  RecordingConsole console_;
  std::vector<std::uint8_t> before_;
};

}  // namespace koram::test_support
