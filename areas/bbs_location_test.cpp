#include "areas/bbs_location.h"

#include <string>

#include <gtest/gtest.h>

namespace koram {
namespace {

TEST(Globals, BbsDirAlwaysEndsInABackslashAndFitsItsField) {
  set_bbs_dir("c:\\bbs");
  EXPECT_EQ(bbs_dir, "c:\\bbs\\");
  set_bbs_dir("C:\\BBS\\");
  EXPECT_EQ(bbs_dir, "C:\\BBS\\");
  set_bbs_dir("");
  EXPECT_EQ(bbs_dir, "\\");
  set_bbs_dir(std::string(60, 'x'));
  EXPECT_EQ(bbs_dir, std::string(39, 'x') + "\\");
  set_external_area_file("a-very-long-name.bbs");
  EXPECT_EQ(external_area_file, "a-very-long");
}

}  // namespace
}  // namespace koram
