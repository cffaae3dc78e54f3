/*
 * Checks the defaults, then how each setter completes or cuts what it is given, on one object
 * whose fields are overwritten step by step.
 */
#include "areas/bbs_location.h"

#include <string>

#include <gtest/gtest.h>

namespace koram {
namespace {

TEST(BbsLocation, BbsDirAlwaysEndsInABackslashAndFitsItsField) {
  BbsLocation bbs;
  EXPECT_EQ(bbs.bbs_dir, "\\");
  EXPECT_EQ(bbs.external_area_file, "koram.bbs");
  bbs.set_bbs_dir("c:\\bbs");
  EXPECT_EQ(bbs.bbs_dir, "c:\\bbs\\");
  bbs.set_bbs_dir("C:\\BBS\\");
  EXPECT_EQ(bbs.bbs_dir, "C:\\BBS\\");
  bbs.set_bbs_dir("");
  EXPECT_EQ(bbs.bbs_dir, "\\");
  // 60 characters are cut to 39.
  bbs.set_bbs_dir(std::string(60, 'x'));
  EXPECT_EQ(bbs.bbs_dir, std::string(39, 'x') + "\\");
  // The first 11 characters stay.
  bbs.set_external_area_file("a-very-long-name.bbs");
  EXPECT_EQ(bbs.external_area_file, "a-very-long");
}

}  // namespace
}  // namespace koram
