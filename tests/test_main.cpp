#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The screens are drawn in colour unless a test asks otherwise, whatever
  // the environment the tests run in says.
  unsetenv("NO_COLOR");
  return RUN_ALL_TESTS();
}
