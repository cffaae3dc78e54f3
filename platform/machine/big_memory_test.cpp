#include "platform/machine/big_memory.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

namespace koram {
namespace {

TEST(BigMemory, SmallAndBigRequestsHoldWhatIsWrittenToThem) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, BIG_MEMORY_MIN - 1, BIG_MEMORY_MIN,
                            3 * BIG_MEMORY_MIN + 5}) {
    auto* p = static_cast<unsigned char*>(big_allocate(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[0], 0xA5);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    // Big memory starts on a 2 MB page.
    if (bytes >= BIG_MEMORY_MIN) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % BIG_MEMORY_MIN, 0u);
    }
    big_free(p, bytes);
  }
}

TEST(BigMemory, ABigVectorGrowsThroughBothKindsOfMemory) {
  BigVector<std::uint64_t> v;
  for (std::uint64_t i = 0; i < 1'000'000; ++i) v.push_back(i * 3);
  ASSERT_EQ(v.size(), 1'000'000u);
  for (std::uint64_t i = 0; i < v.size(); i += 4999) EXPECT_EQ(v[i], i * 3);
  EXPECT_EQ(v.back(), 2'999'997u);
}

TEST(BigMemory, WhileReusedMemoryGivenBackIsHandedOutAgainInParts) {
  BigMemoryReuse reuse;
  char* three = static_cast<char*>(big_allocate(3 * BIG_MEMORY_MIN));
  char* other = static_cast<char*>(big_allocate(BIG_MEMORY_MIN));
  std::memset(three, 1, 3 * BIG_MEMORY_MIN);
  big_free(three, 3 * BIG_MEMORY_MIN);
  big_free(other, BIG_MEMORY_MIN);
  // The smallest region that fits, whole; then the bigger one, in parts.
  EXPECT_EQ(big_allocate(BIG_MEMORY_MIN), other);
  char* first = static_cast<char*>(big_allocate(BIG_MEMORY_MIN + 1));
  EXPECT_EQ(first, three);
  // Whole 2 MB pages: the first part took two of the three.
  char* rest = static_cast<char*>(big_allocate(BIG_MEMORY_MIN));
  EXPECT_EQ(rest, three + 2 * BIG_MEMORY_MIN);
  std::memset(rest, 2, BIG_MEMORY_MIN);
  EXPECT_EQ(first[0], 1);
  big_free(first, BIG_MEMORY_MIN + 1);
  big_free(rest, BIG_MEMORY_MIN);
  big_free(other, BIG_MEMORY_MIN);
}

TEST(BigMemory, PartsGivenBackSideBySideAreHandedOutAgainAsOne) {
  BigMemoryReuse reuse;
  char* whole = static_cast<char*>(big_allocate(4 * BIG_MEMORY_MIN));
  big_free(whole, 4 * BIG_MEMORY_MIN);
  char* low = static_cast<char*>(big_allocate(2 * BIG_MEMORY_MIN));
  char* high = static_cast<char*>(big_allocate(2 * BIG_MEMORY_MIN));
  ASSERT_EQ(low, whole);
  ASSERT_EQ(high, whole + 2 * BIG_MEMORY_MIN);
  // Given back high part first: each joins what is kept beside it.
  big_free(high, 2 * BIG_MEMORY_MIN);
  big_free(low, 2 * BIG_MEMORY_MIN);
  char* again = static_cast<char*>(big_allocate(4 * BIG_MEMORY_MIN));
  EXPECT_EQ(again, whole);
  std::memset(again, 3, 4 * BIG_MEMORY_MIN);
  big_free(again, 4 * BIG_MEMORY_MIN);
}

TEST(BigMemory, WarmingLeavesWhatMemoryHoldsAsItIs) {
  // Memory being written while the warmer fills it in ahead, in steps and
  // over ranges that overlap what is already written; unaligned ends too.
  constexpr std::size_t BYTES = 40 * BIG_MEMORY_MIN + 123;
  auto* p = static_cast<unsigned char*>(big_allocate(BYTES));
  {
    MemoryWarmer warmer;
    WarmAhead ahead(&warmer, p + 1, p + BYTES);
    for (std::size_t i = 0; i < BYTES; i += 4096) {
      p[i] = static_cast<unsigned char>(i / 4096);
      ahead.reached(p + i);
    }
    warmer.warm(p, BYTES);
    warmer.wait();
    for (std::size_t i = 0; i < BYTES; i += 4096)
      ASSERT_EQ(p[i], static_cast<unsigned char>(i / 4096)) << i;
    EXPECT_EQ(p[BYTES - 1], 0);  // fresh memory reads as zero
    // Asked for and then dropped: the warmer stops without waiting for it.
    warmer.warm(p, BYTES);
  }
  big_free(p, BYTES);
}

TEST(BigMemory, AnImpossibleRequestThrows) {
  EXPECT_THROW(big_allocate(SIZE_MAX / 2), std::bad_alloc);
}

}  // namespace
}  // namespace koram
