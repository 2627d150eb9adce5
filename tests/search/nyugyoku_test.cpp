// The entering-king declaration on hand-counted positions: the point thresholds of each colour,
// the piece count in the camp, check, and a king outside its camp.
#include <gtest/gtest.h>

#include "search/nyugyoku.h"
#include "support/positionCheck.h"

namespace {

struct Case {
    const char* name;
    const char* sfen;
    bool declares;
};

// Black's camp is ranks a-c, White's ranks g-i. Points: +R and +B 5 each, every other piece 1.
const Case Cases[] = {
    // King 5b; in camp +R +B and 8 tokins (18 points, 11 pieces with the king).
    {"Black 27 points", "+R+B+P+P+P+P+P+P1/+P+P2K4/9/9/9/9/9/9/4k4 b 9P 1", false},
    {"Black 28 points", "+R+B+P+P+P+P+P+P1/+P+P2K4/9/9/9/9/9/9/4k4 b 10P 1", true},
    // The mirror for White: king 5h, 27 points are enough.
    {"White 26 points", "4K4/9/9/9/9/9/9/4k2+p+p/1+p+p+p+p+p+p+b+r w 8p 1", false},
    {"White 27 points", "4K4/9/9/9/9/9/9/4k2+p+p/1+p+p+p+p+p+p+b+r w 9p 1", true},
    // 28 points, but only 7 tokins: 10 pieces in camp with the king.
    {"Black 10 pieces in camp", "+R+B+P+P+P+P+P+P1/+P3K4/9/9/9/9/9/9/4k4 b 11P 1", false},
    // 10 pieces in camp, the points made up by a rook and a bishop in hand.
    {"big pieces in hand, 10 in camp", "+P+P+P+P+P+P+P+P1/+P3K4/9/9/9/9/9/9/4k4 b RB9P 1", false},
    {"big pieces in hand, 11 in camp", "+P+P+P+P+P+P+P+P1/+P+P2K4/9/9/9/9/9/9/4k4 b RB8P 1", true},
    // The declaring position with a White rook on 5e giving check.
    {"Black in check", "+R+B+P+P+P+P+P+P1/+P+P2K4/9/9/4r4/9/9/9/4k4 b 10P 1", false},
    // King on 5d with 11 other pieces in camp and 28 points.
    {"king outside the camp", "+R+B+P+P+P+P+P+P1/+P+P+P6/9/4K4/9/9/9/9/4k4 b 9P 1", false},
    {"king on the camp's last rank", "+R+B+P+P+P+P+P+PK/+P+P7/9/9/9/9/9/9/4k4 b 10P 1", true},
    // The declaring Black position with White to move: White's own count is what matters.
    {"side not to move", "+R+B+P+P+P+P+P+P1/+P+P2K4/9/9/9/9/9/9/4k4 w 10P 1", false},
    {"start position", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", false},
};

TEST(Nyugyoku, DeclarationTable) {
    position_check::initTablesOnce();
    for (Case const& c : Cases) {
        Position pos = position_check::fromSFEN(c.sfen);
        EXPECT_EQ(nyugyoku(pos), c.declares) << c.name << ": " << c.sfen;
    }
}

} // namespace
