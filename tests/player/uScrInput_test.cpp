/*
 * Checks when mouse and key input asks a running screensaver to close. The tests feed positions to
 * one TScrInput, mostly through FirstClose, and expect no close until five moves have been skipped
 * and a sixth has set the start. The object remembers the previous position between calls, so the
 * order of the moves decides the outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/uScrInput.h"

namespace lumi {
namespace {

struct Move {
  int x, y;
};

// Feeds moves; answers the index of the first move that asks to close, or -1.
int FirstClose(TScrInput& in, const std::vector<Move>& moves) {
  // Stops at the first request. Index 6 is thus the seventh move, the earliest one that is
  // compared with a position before it.
  for (size_t i = 0; i < moves.size(); ++i)
    if (in.MouseMove(moves[i].x, moves[i].y)) return static_cast<int>(i);
  return -1;
}

TEST(ScrInput, MoveSequences) {
  // Distance is taken from the previous move, not from the start: 2 px steps from (10, 10) to (24,
  // 16) never close, but (14, 6) to (11, 6) is 3 px and does.
  struct Case {
    const char* name;
    std::vector<Move> moves;
    int firstClose;
  } cases[] = {
      {"five wild moves are skipped", {{0, 0}, {500, 9}, {3, 700}, {900, 900}, {1, 1}}, -1},
      {"sixth move only sets the start", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 400}}, -1},
      {"3 px in x closes", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {13, 10}}, 6},
      {"3 px in y closes", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {10, 7}}, 6},
      {"2 px drift never closes",
       {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {12, 12}, {14, 14}, {16, 12}, {18, 10}, {20, 12},
        {22, 14}, {24, 16}},
       -1},
      {"drift then a jump", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {12, 8}, {14, 6}, {11, 6}}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScrInput in(false);
    in.ResetMouse();
    EXPECT_EQ(FirstClose(in, c.moves), c.firstClose);
  }
}

TEST(ScrInput, KeysAndButtons) {
  TScrInput full(false);
  EXPECT_TRUE(full.KeyDown());
  EXPECT_TRUE(full.MouseDown());

  TScrInput windowed(true);  // a program build: only its own close command ends it
  EXPECT_FALSE(windowed.KeyDown());
  EXPECT_FALSE(windowed.MouseDown());
  EXPECT_EQ(FirstClose(windowed, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {500, 500}, {0, 0}}), -1);
}

TEST(ScrInput, NothingCountsOnceClosing) {
  TScrInput in(false);
  // Six moves use up the skip and set the start, so the jump to (300, 300) below would close if
  // SetClosing had not been called.
  EXPECT_EQ(FirstClose(in, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}), -1);
  in.SetClosing();
  EXPECT_FALSE(in.KeyDown());
  EXPECT_FALSE(in.MouseDown());
  EXPECT_FALSE(in.MouseMove(300, 300));
}

TEST(ScrInput, RestartSkipIgnoresFiveMoreMoves) {
  TScrInput in(false);
  EXPECT_EQ(FirstClose(in, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}), -1);
  in.RestartSkip();
  EXPECT_EQ(FirstClose(in, {{100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}}), -1);
  // The last position seen before the skip still counts as the previous one.
  EXPECT_TRUE(in.MouseMove(100, 100));
}

}  // namespace
}  // namespace lumi
