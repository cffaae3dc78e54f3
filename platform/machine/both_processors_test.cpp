/*
 * Checks the ordered piece maker, the growing byte buffer and the two-part runner. Each piece's
 * text is built from its number, so a lost, repeated or swapped piece shows in the joined string.
 * The order test and the two-part test run with and without the helper thread, because the two
 * settings take different paths.
 */
#include "platform/machine/both_processors.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace koram {
namespace {

std::string piece_text(std::size_t i) { return "<" + std::to_string(i) + ">"; }

TEST(PiecesInOrder, EveryPieceIsTakenOnceInOrderWithOrWithoutTheHelper) {
  for (bool helper : {false, true}) {
    // One piece starts no helper even when one is asked for. Nine is one more than the eight
    // slots, so piece 8 goes into slot 0 again (8 % 8).
    for (std::size_t count : {0u, 1u, 2u, 9u, 500u}) {
      std::vector<std::size_t> order;
      std::string joined, expected;
      for (std::size_t i = 0; i < count; ++i) expected += piece_text(i);
      const bool ok = make_pieces_in_order(
          count, [](std::size_t i, PieceBytes& out) { out.append(piece_text(i)); },
          [&](std::size_t i, std::string_view piece) {
            // No lock is needed here: take runs only on the calling thread.
            order.push_back(i);
            joined += piece;
            return true;
          },
          helper);
      EXPECT_TRUE(ok);
      EXPECT_EQ(joined, expected) << count << " pieces, helper " << helper;
      ASSERT_EQ(order.size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
    }
  }
}

TEST(PiecesInOrder, ATakeThatFailsEndsItAndNothingAfterItIsTaken) {
  std::vector<std::size_t> taken;
  const bool ok = make_pieces_in_order(
      100, [](std::size_t i, PieceBytes& out) { out.append(piece_text(i)); },
      [&](std::size_t i, std::string_view) {
        taken.push_back(i);
        // Pieces 0 to 41 make 42 calls; pieces already made beyond 41 are dropped.
        return i != 41;
      },
      true);
  EXPECT_FALSE(ok);
  ASSERT_EQ(taken.size(), 42u);
  EXPECT_EQ(taken.back(), 41u);
}

TEST(PiecesInOrder, AFailureToMakeAPieceIsThrownOnHereWhicheverThreadMadeIt) {
  for (std::size_t bad : {0u, 7u, 63u}) {
    std::size_t taken = 0;
    EXPECT_THROW(make_pieces_in_order(
                     64,
                     [bad](std::size_t i, PieceBytes& out) {
                       if (i == bad) throw std::runtime_error("no room");
                       out.append(piece_text(i));
                     },
                     [&](std::size_t, std::string_view) {
                       ++taken;
                       return true;
                     },
                     true),
                 std::runtime_error);
    // Only an upper limit holds: a failure on the helper ends the loop even while earlier pieces
    // are still waiting to be taken.
    EXPECT_LE(taken, bad);
  }
}

TEST(PieceBytes, BytesWrittenInPlaceOrAppendedSurviveEveryGrowth) {
  PieceBytes bytes;
  std::string expected;
  // clear() keeps the capacity, so the second round writes over the old bytes without growing.
  for (int round = 0; round < 2; ++round) {
    bytes.clear();
    expected.clear();
    for (std::size_t i = 0; i < 3000; ++i) {
      const std::string text = piece_text(i);
      if (i % 2 == 0) {
        bytes.append(text);
      } else {
        // More room asked for than is used, as a writer does that knows
        // only how long its text may be.
        char* at = bytes.room(text.size() + 50);
        at = std::copy(text.begin(), text.end(), at);
        // keep() takes the end of the written text, so the 50 spare bytes are not counted.
        bytes.keep(at);
      }
      expected += text;
    }
    EXPECT_EQ(bytes.view(), expected) << "round " << round;
  }
}

TEST(TwoParts, BothPartsRunAndAFailureInEitherIsThrownOnceBothHaveEnded) {
  for (bool helper : {false, true}) {
    int done[2] = {0, 0};
    run_in_two_parts([&done](int part) { ++done[part]; }, helper);
    EXPECT_EQ(done[0], 1);
    EXPECT_EQ(done[1], 1);
    for (int failing : {0, 1}) {
      int finished = 0;
      EXPECT_THROW(run_in_two_parts(
                       [&](int part) {
                         if (part == failing) throw std::runtime_error("no room");
                         // A plain int is enough: the other part throws before it gets here, and
                         // the helper is joined before the count is read.
                         ++finished;
                       },
                       helper),
                   std::runtime_error);
      // Without a helper a failure of part 0 leaves part 1 undone.
      EXPECT_EQ(finished, helper || failing == 1 ? 1 : 0) << helper << failing;
    }
  }
}

}  // namespace
}  // namespace koram
