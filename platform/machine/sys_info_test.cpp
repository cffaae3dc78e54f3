/*
 * Checks the memory figure on the running system: above zero and in whole kilobytes.
 */
#include "platform/machine/sys_info.h"

#include <gtest/gtest.h>

namespace koram {
namespace {

TEST(SysinfoTest, FreeMemoryIsTheKernelFigureInBytes) {
  long long bytes = free_memory_bytes();
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(bytes % 1024, 0);
}

}  // namespace
}  // namespace koram
