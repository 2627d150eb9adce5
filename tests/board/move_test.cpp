#include <gtest/gtest.h>

#include "board/move.h"
#include "board/position.h"

TEST(Move, NoMoveIsWrittenNone) {
    EXPECT_EQ(NoMove.toUSI(), "None");
    EXPECT_EQ(NoMove.toCSA(), "None");
}
