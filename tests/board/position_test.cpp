#include <gtest/gtest.h>

#include <sstream>

#include "board/position.h"
#include "support/positionCheck.h"
#include "support/testPositions.h"

namespace {

struct Tables : ::testing::Environment {
    void SetUp() override { position_check::initTablesOnce(); }
};
auto* const tables = ::testing::AddGlobalTestEnvironment(new Tables);

// Sets pos from sfen and returns what it printed.
std::string setCapturing(Position& pos, std::string const& sfen, bool* accepted = nullptr) {
    testing::internal::CaptureStdout();
    bool ok = pos.set(sfen, nullptr);
    if (accepted) *accepted = ok;
    return testing::internal::GetCapturedStdout();
}

Position fromSFEN(std::string const& sfen) {
    Position pos;
    bool ok = false;
    std::string out = setCapturing(pos, sfen, &ok);
    EXPECT_TRUE(ok) << sfen << ": " << out;
    return pos;
}

TEST(Position, StartPositionFromTheDefaultText) {
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    EXPECT_EQ(pos.occupied().squareCount(), 40);
    EXPECT_EQ(pos.kingSq(Black), 44);
    EXPECT_EQ(pos.kingSq(White), 36);
    EXPECT_EQ(pos.colorToMove(), Black);
    EXPECT_EQ(pos.ply(), 0);
    EXPECT_FALSE(pos.underCheck());
    EXPECT_EQ(pos.state()->material, 0);
    EXPECT_EQ(pos.state()->prev, nullptr);
    EXPECT_EQ(pos.state()->pliesSinceNull, 0);
    EXPECT_EQ(pos.nodeCount(), 0u);
    EXPECT_EQ(position_check::derivedStateMismatch(pos), "");
}

TEST(Position, KeysDrawnFromTheDefaultSeededGeneratorInTableOrder) {
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    EXPECT_EQ(pos.positionKey(), 16732684942872435170ull);
    StateInfo st;
    pos.doMove(makeBoardMove(60, 59, Pawn, NoPieceType, false), st);
    EXPECT_EQ(pos.positionKey(), 5638302659320595477ull);
    // Every table value is even, so bit 0 is the side to move alone.
    for (auto const& byType : Position::zobrist_)
        for (auto const& bySquare : byType)
            for (HashKey k : bySquare) ASSERT_EQ(k & 1, 0u);
    for (auto const& byKind : Position::zobHand_)
        for (HashKey k : byKind) ASSERT_EQ(k & 1, 0u);
}

TEST(Position, SideToMoveChangesOnlyBitZeroOfTheKey) {
    Position b = fromSFEN(test_positions::MiddleGame);
    std::string text = test_positions::MiddleGame;
    text.replace(text.find(" w "), 3, " b ");
    // Black to move there would capture nothing illegal: both kings are safe in that position.
    Position w = fromSFEN(text);
    EXPECT_EQ(b.positionKey() ^ w.positionKey(), 1u);
}

TEST(Position, PlyFollowsMoveNumberAndSide) {
    std::string board = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL";
    struct Row {
        std::string rest;
        Color side;
        int ply;
    } rows[] = {
        {" w - 5", White, 9},
        {" b - 1", Black, 0},
        {" w - 1", White, 1},
        {"", Black, 0},
        {" b - 0", Black, 0},
        {" b - -3", Black, 0},
        {" w", White, 1},
        {" bwb - 2", Black, 2},
        {" b - 7 trailing words", Black, 12},
        {" b -", Black, 0},
        {" w - 1073741824", White, 2147483647},
    };
    for (auto const& r : rows) {
        Position pos = fromSFEN(board + r.rest);
        EXPECT_EQ(pos.colorToMove(), r.side) << r.rest;
        EXPECT_EQ(pos.ply(), r.ply) << r.rest;
    }
}

TEST(Position, HandFieldCountsAndLetters) {
    std::string board = "4k4/9/9/9/9/9/9/9/4K4 b ";
    struct Row {
        std::string hands;
        uint32_t black, white;
    } rows[] = {
        {"2Pb", 2, Hand::HandPieceOne[HandBishop]},
        {"-", 0, 0},
        {"10p", 0, 10},
        {"18P", 18, 0},
        {"RBGSNLPrbgsnlp", 0x2000000u + 0x400000u + 0x40000u + 0x4000u + 0x400u + 0x40u + 1u,
         0x2000000u + 0x400000u + 0x40000u + 0x4000u + 0x400u + 0x40u + 1u},
        {"2P3P", 3, 0}, // a kind listed twice combines the counts bitwise
        {"4G2r", 4 * Hand::HandPieceOne[HandGold], 2 * Hand::HandPieceOne[HandRook]},
    };
    for (auto const& r : rows) {
        Position pos = fromSFEN(board + r.hands + " 1");
        EXPECT_EQ(pos.handOf(Black).value(), r.black) << r.hands;
        EXPECT_EQ(pos.handOf(White).value(), r.white) << r.hands;
        EXPECT_EQ(position_check::derivedStateMismatch(pos), "") << r.hands;
    }
}

TEST(Position, RejectedTextsLeaveThePreviousPositionUntouched) {
    std::string const start = DefaultStartPositionSFEN;
    std::string const kings = "4k4/9/9/9/9/9/9/9/4K4";
    std::string const rows[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNx b - 1",   // no piece letter
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL B - 1",   // capital side
        "lnsgkgsnl1p/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", // cursor off board
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL/9 b - 1", // a tenth rank
        "4k4/9/9/9/9/9/9/9/3+GK4 b - 1",                                     // promoted gold
        "4+k4/9/9/9/9/9/9/9/4K4 b - 1",                                      // promoted king
        kings + " b K 1",                                                    // king in hand
        kings + " b 19P 1",                                                  // count above a set
        kings + " b 3B 1",
        start.substr(0, start.size() - 4) + " b P 1", // 19 pawns on board and in hand together
        kings + " b 99999999999999999999P 1",         // a count that would overflow
        "9/9/9/9/9/9/9/9/4K4 b - 1",                  // no White king
        "4k4/9/9/9/9/9/9/9/3KK4 b - 1",               // two Black kings
        "9/9/9/9/9/9/9/9/9 b - 1",                    // no king at all
        "4k4/4R4/9/9/9/9/9/9/4K4 b - 1",              // Black to move could take the king
        "P3k4/9/9/9/9/9/9/9/4K4 b - 1",               // Black pawn on its last rank
        "L3k4/9/9/9/9/9/9/9/4K4 b - 1",               // Black lance on its last rank
        "4k4/N8/9/9/9/9/9/9/4K4 b - 1",               // Black knight on its second-last rank
        "4k4/9/9/9/9/9/9/9/p3K4 b - 1",               // White pawn on its last rank
        "4k4/9/9/9/9/9/9/n8/4K4 b - 1",               // White knight on its second-last rank
        kings + " b - 99999999999999999999",          // move number overflows
        kings + " b - 1073741825",                    // ply would overflow
        kings + " b - -99999999999999999999",
        kings + " b x 1", // no hand letter
    };
    for (std::string const& text : rows) {
        Position pos = fromSFEN(test_positions::MiddleGame);
        auto before = position_check::snapshot(pos);
        HashKey key = pos.positionKey();
        bool accepted = true;
        std::string out = setCapturing(pos, text, &accepted);
        EXPECT_FALSE(accepted) << text;
        EXPECT_EQ(out, "incorrect SFEN string : " + text + "\n");
        EXPECT_EQ(position_check::snapshot(pos), before) << text;
        EXPECT_EQ(pos.positionKey(), key);
        EXPECT_EQ(pos.toSFEN(), test_positions::MiddleGame);
    }
}

TEST(Position, AcceptedEdgeTexts) {
    std::string const rows[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL", // board field alone
        "4k4/4R4/9/9/9/9/9/9/4K4 w - 1",                             // White in check
        "4k4/9/9/9/9/9/9/9/4K4 b 17P 1",                             // below the limit
        "+P3k4/9/9/9/9/9/9/9/4K4 b - 1",                             // promoted pawn, last rank
        "4k4/9/9/9/9/9/9/9/P3K4 b - 1",                              // Black pawn on White's last
        "4k4/9/9/9/9/9/9/9/4K4 b 0P 1",                              // count 0 means one
        "4k4/9/9/9/9/9/9/9/4K4 b - x",                               // unreadable move number
        "4k4/9/9/9/9/9/9/9/4K4 b 20",                                // trailing count ignored
    };
    for (std::string const& text : rows) {
        Position pos = fromSFEN(text);
        EXPECT_EQ(position_check::derivedStateMismatch(pos), "") << text;
    }
    EXPECT_EQ(fromSFEN("4k4/9/9/9/9/9/9/9/4K4 b 0P 1").handOf(Black).countOf(HandPawn), 1);
    EXPECT_TRUE(fromSFEN("4k4/4R4/9/9/9/9/9/9/4K4 w - 1").underCheck());
}

TEST(Position, SFENRoundTrip) {
    std::string const rows[] = {
        DefaultStartPositionSFEN,
        test_positions::MiddleGame,
        test_positions::Opening,
        test_positions::MostMoves,
        "+l+n+s+b+r+p2k/9/9/9/9/9/9/9/+L+N+S+B+R+P2K b 2G2g 1",
        "8k/9/9/9/9/9/9/9/K8 w 2R2B4G4S4N4L9P9p 1",
        "8k/9/9/9/9/9/9/9/K8 b 2r2b4g4s4n4l18p 120",
        "ln1g1g1nl/1ks2r3/1pppp1bpp/p3spp2/9/P1P1SP1PP/1P1PP1P2/1BK1GR3/LNSG3NL w - 34",
    };
    for (std::string const& text : rows) {
        Position first = fromSFEN(text);
        std::string written = first.toSFEN();
        EXPECT_EQ(written, text);
        Position second = fromSFEN(written);
        EXPECT_EQ(second.toSFEN(), written);
        EXPECT_EQ(second.positionKey(), first.positionKey());
        auto a = position_check::snapshot(first), b = position_check::snapshot(second);
        // The snapshots differ only in the address of the state record.
        a.words.resize(a.words.size() - 2);
        b.words.resize(b.words.size() - 2);
        EXPECT_EQ(a, b) << text;
        EXPECT_EQ(position_check::derivedStateMismatch(first), "") << text;
    }
}

TEST(Position, PrintOfTheStartPosition) {
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    testing::internal::CaptureStdout();
    pos.print();
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected = "'  9  8  7  6  5  4  3  2  1\n"
                           "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\n"
                           "P2 * -HI *  *  *  *  * -KA * \n"
                           "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
                           "P4 *  *  *  *  *  *  *  *  * \n"
                           "P5 *  *  *  *  *  *  *  *  * \n"
                           "P6 *  *  *  *  *  *  *  *  * \n"
                           "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\n"
                           "P8 * +KA *  *  *  *  * +HI * \n"
                           "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
                           "+\n"
                           "\n"
                           "key = 16732684942872435170\n";
    EXPECT_EQ(out, expected);
}

TEST(Position, PrintWritesOneHandLinePerKind) {
    Position pos = fromSFEN("4k4/9/9/9/9/9/9/9/4K4 w 2PB3n 1");
    testing::internal::CaptureStdout();
    pos.print();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nP+00FU00FU\nP+00KA\nP-00KE00KE00KE\n-\n\nkey = "), std::string::npos)
        << out;
}

TEST(Position, CopyStartsFromTheSourceStateAndKeepsTheHistoryLink) {
    Position pos = fromSFEN(DefaultStartPositionSFEN);
    StateInfo st[2];
    pos.doMove(makeBoardMove(60, 59, Pawn, NoPieceType, false), st[0]);
    pos.doMove(makeBoardMove(20, 21, Pawn, NoPieceType, false), st[1]);
    Position copy;
    copy = pos;
    EXPECT_NE(copy.state(), pos.state()); // its own record
    EXPECT_EQ(copy.state()->prev, &st[0]);
    EXPECT_EQ(copy.nodeCount(), 0u);
    EXPECT_EQ(pos.nodeCount(), 2u);
    EXPECT_EQ(copy.positionKey(), pos.positionKey());
    EXPECT_EQ(copy.ply(), 2);
    EXPECT_EQ(position_check::derivedStateMismatch(copy), "");
    // The copy can undo into the shared history.
    copy.undoMove(makeBoardMove(20, 21, Pawn, NoPieceType, false));
    EXPECT_EQ(copy.state(), &st[0]);
    EXPECT_EQ(position_check::derivedStateMismatch(copy), "");
}

TEST(Position, TranspositionsShareAKey) {
    Position a = fromSFEN(DefaultStartPositionSFEN), b = a;
    StateInfo s[4];
    Move p76 = makeBoardMove(60, 59, Pawn, 0, false), p26 = makeBoardMove(15, 14, Pawn, 0, false);
    Move p34 = makeBoardMove(20, 21, Pawn, 0, false), p84 = makeBoardMove(64, 65, Pawn, 0, false);
    a.doMove(p76, s[0]);
    a.doMove(p34, s[1]);
    a.doMove(p26, s[2]);
    a.doMove(p84, s[3]);
    StateInfo t[4];
    b.doMove(p26, t[0]);
    b.doMove(p84, t[1]);
    b.doMove(p76, t[2]);
    b.doMove(p34, t[3]);
    EXPECT_EQ(a.positionKey(), b.positionKey());
    EXPECT_EQ(a.toSFEN(), b.toSFEN());
}

TEST(Position, MaterialFromScratch) {
    struct Row {
        char const* sfen;
        Score material;
    } rows[] = {
        {DefaultStartPositionSFEN, 0},
        {"lnsgkgsnl/1r5b1/pppppppp1/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b P 1", 180},
        {"4k4/9/9/9/9/9/9/9/4K4 b R 1", 990},
        {"4k4/9/9/9/9/9/9/9/+R3K4 b b 1", 1395 - 855},
        {"4k4/9/9/9/9/9/9/9/4K4 w 2P3p 1", -90},
        {"4k4/+p+l+n+s5/9/9/9/9/9/9/4K4 b - 1", -4 * 540},
    };
    for (auto const& r : rows) EXPECT_EQ(fromSFEN(r.sfen).state()->material, r.material) << r.sfen;
}

} // namespace
