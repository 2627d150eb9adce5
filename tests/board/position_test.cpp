#include <gtest/gtest.h>

#include <sstream>

#include "board/position.h"
#include "support/engineSetup.h"
#include "support/positionCheck.h"
#include "support/testPositions.h"

namespace {

[[maybe_unused]] auto* const engine = test_support::addEngineEnvironment();

// Sets pos from sfen and returns what it printed.
std::string setCapturing(Position& pos, std::string const& sfen, bool* accepted = nullptr) {
    testing::internal::CaptureStdout();
    bool ok = pos.set(sfen, nullptr);
    if (accepted) *accepted = ok;
    return testing::internal::GetCapturedStdout();
}

using position_check::fromSFEN;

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
        {" b - 7 trailing words", Black, 12},
        {" b -", Black, 0},
        {" w - 536870912", White, 1073741823}, // the largest move number accepted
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
        {"2P3p", 2, 3}, // upper and lower case of one letter are different pieces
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
        kings + " b - 536870913",                     // no headroom left for the ply counter
        kings + " b - -99999999999999999999",
        kings + " b x 1",                                                    // no hand letter
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGS10 b - 1",   // a rank of 8 squares
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGS b - 1",     // a rank of 7 squares
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN2 b - 1",   // a rank of 10 squares
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R/LNSGKGSNL b - 1",    // short inner rank
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1 b - 1",             // eight ranks
        "4k4/9/9/9/9/9/9/4K4 b - 1",                                         // eight, two kings
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/ b - 1",            // an empty last rank
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN++L b - 1", // a doubled "+"
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL+ b - 1",  // "+" at the end
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPP+1/1B5R1/LNSGKGSNL b - 1",  // "+" before a digit
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP+/1B5R1/LNSGKGSNL b - 1",  // "+" before a "/"
        kings + " b 2 1",               // a hand count with no piece
        kings + " b 20",                // the same, the move number missing
        kings + " b P2 1",              // a count after the last piece
        kings + " b 2- 1",              // a count before "-"
        kings + " b 0 1",               // a count of 0 with no piece
        "4k4/9/9/9/90/9/9/9/4K4 b - 1", // a digit 0
        "4k4/9/9/9/54/9/9/9/4K4 b - 1", // two digits in a row
        "4k4/9/9/9/9/9/9/9/4K4 bw - 1", // two side letters
        "4k4/9/9/9/9/9/9/9/4K4 bb - 1",
        "4k4/9/9/9/9/9/9/9/4K4 x - 1", // no side letter
        kings + " b PP 1",             // a hand letter given twice
        kings + " b 2P3P 1",
        kings + " b Pp2P 1",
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
        "4k4/9/9/9/9/9/9/9/4K4 b 2P1p 1",                            // counts, each with a piece
        "4k4/9/9/9/9/9/9/9/4K4 b 1P 1",                              // an explicit count of 1
        "lnsgk4/9/9/9/9/9/9/9/4K4 b - 1",                            // pieces, then a digit
        "+l+n+s+b+r+p2k/9/9/9/9/9/9/9/+L+N+S+B+R+P2K b 2G2g 1",      // promotions fill a rank
        "4k4/9/9/9/9/9/9/9/4K4 b RB2G18p 1",                         // both sides in one hand field
        "4k4/9/9/9/9/9/9/9/4K4 w",                                   // White to move, nothing after
        "4k4/9/9/9/9/9/9/9/4K4 w 2P3p",                              // hands, no move number
        "4k4/9/9/9/9/9/9/9/4K4 ", // board alone and a blank, as "position" sends it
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
    Move p34 = makeBoardMove(20, 21, Pawn, 0, false), p84 = makeBoardMove(65, 66, Pawn, 0, false);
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

namespace {

Move raw(uint32_t w) { return Move(w); }

TEST(Legality, MoveIsPseudoLegalTable) {
    struct Row {
        char const* sfen;
        Move move;
        bool checkPawnDrop;
        bool expected;
        char const* why;
    } rows[] = {
        // Pieces that could never move again.
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", makeDropMove(Pawn, 27), true, false, "pawn drop on 4a"},
        {"4k4/9/9/9/9/9/9/9/4K4 b L 1", makeDropMove(Lance, 27), true, false, "lance drop 4a"},
        {"4k4/9/9/9/9/9/9/9/4K4 b N 1", makeDropMove(Knight, 28), true, false, "knight on 4b"},
        {"4k4/9/9/9/9/9/9/9/4K4 b N 1", makeDropMove(Knight, 29), true, true, "knight on 4c"},
        {"4k4/9/9/9/9/9/9/9/4K4 w p 1", makeDropMove(Pawn, 35), true, false, "White pawn 4i"},
        {"4k4/9/9/9/9/9/9/9/4K4 w n 1", makeDropMove(Knight, 34), true, false, "White N 4h"},
        {"4k4/9/9/3N5/9/9/9/9/4K4 b - 1", makeBoardMove(48, 37, Knight, 0, false), true, false,
         "knight to 5b unpromoted"},
        {"4k4/9/9/3N5/9/9/9/9/4K4 b - 1", makeBoardMove(48, 37, Knight, 0, true), true, true,
         "knight to 5b promoting"},
        {"8k/9/3P5/9/9/9/9/9/4K4 b - 1", makeBoardMove(47, 46, Pawn, 0, false), true, true,
         "pawn to 6b unpromoted"},
        {"8k/3P5/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(46, 45, Pawn, 0, false), true, false,
         "pawn to 6a unpromoted"},
        {"8k/3P5/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(46, 45, Pawn, 0, true), true, true,
         "pawn to 6a promoting"},
        // Promotion rules.
        {"8k/9/9/9/9/9/9/4G4/4K4 b - 1", makeBoardMove(43, 42, Gold, 0, true), true, false,
         "promoting gold"},
        {"8k/9/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(44, 43, King, 0, true), true, false,
         "promoting king"},
        {"8k/9/9/9/9/4+P4/9/9/4K4 b - 1", makeBoardMove(41, 40, PromotedPawn, 0, true), true, false,
         "promoting a promoted pawn"},
        {"8k/9/9/9/4S4/9/9/9/4K4 b - 1", makeBoardMove(40, 39, Silver, 0, true), true, false,
         "promotion outside both zones"},
        {"8k/9/9/4S4/9/9/9/9/4K4 b - 1", makeBoardMove(39, 38, Silver, 0, true), true, true,
         "promotion into the zone"},
        {"8k/9/4S4/9/9/9/9/9/4K4 b - 1", makeBoardMove(38, 48, Silver, 0, true), true, true,
         "promotion out of the zone"},
        // Second pawn on a file.
        {"8k/9/9/9/9/4P4/9/9/4K4 b P 1", makeDropMove(Pawn, 40), true, false, "second pawn"},
        {"8k/9/9/9/9/4P4/9/9/4K4 b P 1", makeDropMove(Pawn, 40), false, true, "unchecked"},
        {"8k/9/9/9/9/4+P4/9/9/4K4 b P 1", makeDropMove(Pawn, 40), true, true,
         "a promoted pawn does not count"},
        // Pawn-drop mate: king 1a boxed in by its own lance on 2a, 1b covered by a gold on 2c.
        {"7lk/9/7G1/9/9/9/9/9/4K4 b P 1", makeDropMove(Pawn, 1), true, false, "drop mate"},
        {"7lk/9/7G1/9/9/9/9/9/4K4 b P 1", makeDropMove(Pawn, 1), false, true, "unchecked"},
        // The only defender is pinned along the drop's file: it takes along the pin line.
        {"7sl/7pk/9/7Gg/9/9/9/9/K7L b P 1", makeDropMove(Pawn, 2), true, true,
         "every flight covered, but the gold pinned on the file takes along it: no mate"},
        {"7sl/7pk/9/7Gg/9/9/9/9/K8 b P 1", makeDropMove(Pawn, 2), true, true,
         "the gold is free to take"},
        {"7sl/7pk/9/7G1/9/9/9/9/K8 b P 1", makeDropMove(Pawn, 2), true, false,
         "nobody takes and no flight: mate"},
        // In check from a rook on the file.
        {"4k4/9/9/9/4r4/9/9/9/4K4 b G 1", makeBoardMove(44, 43, King, 0, false), true, false,
         "king steps back along the checking file"},
        {"4k4/9/9/9/4r4/9/9/9/4K4 b G 1", makeBoardMove(44, 53, King, 0, false), true, true,
         "king steps aside"},
        {"4k4/9/9/9/4r4/9/9/9/4K4 b G 1", makeDropMove(Gold, 42), true, true,
         "drop between rook and king"},
        {"4k4/9/9/9/4r4/9/9/9/4K4 b G 1", makeDropMove(Gold, 72), true, false,
         "drop elsewhere in check"},
        {"4k4/9/9/9/4r4/9/9/9/3GK4 b - 1", makeBoardMove(53, 43, Gold, 0, false), true, true,
         "gold interposes"},
        // Double check from rook 5e and bishop 2f.
        {"4k4/9/9/9/4r4/7b1/9/9/4K4 b G 1", makeDropMove(Gold, 42), true, false,
         "drop in double check"},
        {"4k4/9/9/9/4r4/7b1/9/9/4KG3 b - 1", makeBoardMove(35, 34, Gold, 0, false), true, false,
         "interposing in double check"},
        {"4k4/9/9/9/4r4/7b1/9/9/4KG3 b - 1", makeBoardMove(44, 53, King, 0, false), true, true,
         "king leaves both lines"},
        // Fields that no move holds.
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", raw(40 | 89 << 7), true, false, "promoted-pawn drop"},
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", raw(40 | 88 << 7), true, false, "king drop"},
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", raw(makeDropMove(Pawn, 40).value() | PromotionBit), true,
         false, "promoting drop"},
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", raw(100 | 81 << 7), true, false, "destination 100"},
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", raw(127 | 44 << 7 | 8 << 16), true, false,
         "destination 127"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1", raw(43 | 44 << 7), true, false, "moving type 0"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(60, 59, Pawn, 0, false), true, false,
         "empty origin"},
        {"4k4/9/9/9/9/9/4p4/9/4K4 b - 1", makeBoardMove(42, 43, Pawn, 0, false), true, false,
         "enemy piece on the origin"},
        {"4k4/9/9/9/9/9/9/4G4/4K4 b - 1", makeBoardMove(44, 43, King, Gold, false), true, false,
         "onto an own piece"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1", makeBoardMove(44, 42, King, 0, false), true, false,
         "out of reach"},
    };
    for (auto const& r : rows) {
        Position pos = fromSFEN(r.sfen);
        EXPECT_EQ(pos.moveIsPseudoLegal(r.move, r.checkPawnDrop), r.expected) << r.why;
    }
}

TEST(Legality, PinnedPiecesStayOnTheirLine) {
    // Black rook 5e pinned to the king 5i by the White rook 5a.
    Position pos = fromSFEN("4r3k/9/9/9/4R4/9/9/9/4K4 b - 1");
    Bitboard pinned = pos.hiddenCheckers<true, true>();
    EXPECT_EQ(pinned, SetMaskBB[40]);
    struct Row {
        Move move;
        bool legal;
    } rows[] = {
        {makeBoardMove(40, 39, Rook, 0, false), true},   // towards the pinner
        {makeBoardMove(40, 36, Rook, Rook, true), true}, // taking it
        {makeBoardMove(40, 42, Rook, 0, false), true},   // away from it
        {makeBoardMove(40, 49, Rook, 0, false), false},  // off the line
        {makeBoardMove(44, 53, King, 0, false), true},   // the king itself
        {makeDropMove(Pawn, 0), true},                   // a drop
    };
    auto legal = [](Position const& p, Move m) {
        Bitboard own = p.hiddenCheckers<true, true>();
        return p.pseudoLegalMoveIsLegal<false, false>(m, own);
    };
    for (auto const& r : rows) EXPECT_EQ(legal(pos, r.move), r.legal) << r.move.toUSI();
    // A king step onto an attacked square is illegal.
    Position q = fromSFEN("4k4/9/9/9/9/9/9/3r5/4K4 b - 1");
    EXPECT_FALSE(legal(q, makeBoardMove(44, 43, King, 0, false)));
    EXPECT_TRUE(legal(q, makeBoardMove(44, 35, King, 0, false)));
}

TEST(Legality, AttackQueries) {
    Position pos = fromSFEN("4k4/9/9/9/9/9/9/4R4/4K4 w - 1");
    // The rook's own square removed from the occupancy: it still attacks 5a along the file.
    Bitboard occ = pos.occupied().andNot(SetMaskBB[43]);
    EXPECT_EQ(pos.attackersTo(Black, 36, occ), SetMaskBB[43]);
    // Candidates come from the board: a piece removed from occ alone still counts.
    EXPECT_EQ(pos.attackersTo(36, occ), SetMaskBB[43]);
    EXPECT_EQ(pos.attackersTo(Black, 43, pos.occupied()), SetMaskBB[44]); // the king counts
    EXPECT_EQ(pos.attackersToExceptKing(Black, 43), Bitboard());
    // Both colours at once equals the union of each colour.
    Position mid = fromSFEN(test_positions::MiddleGame);
    for (Square s = 0; s < 81; ++s)
        EXPECT_EQ(mid.attackersTo(s, mid.occupied()), mid.attackersTo(Black, s, mid.occupied()) |
                                                          mid.attackersTo(White, s, mid.occupied()))
            << s;
    // Hidden checkers: White's gold 5b pinned by Black's lance 5i; then Black's silver 5d
    // standing alone between that lance and the king.
    Position h = fromSFEN("4k4/4g4/9/9/9/9/9/9/K3L4 b - 1");
    Bitboard theirPinned = h.hiddenCheckers<false, false>();
    Bitboard ourDiscoverers = h.hiddenCheckers<false, true>();
    EXPECT_EQ(theirPinned, SetMaskBB[37]);
    EXPECT_EQ(ourDiscoverers, Bitboard());
    Position d = fromSFEN("4k4/9/9/4S4/9/9/9/9/K3L4 b - 1");
    ourDiscoverers = d.hiddenCheckers<false, true>();
    theirPinned = d.hiddenCheckers<false, false>();
    EXPECT_EQ(ourDiscoverers, SetMaskBB[39]);
    EXPECT_EQ(theirPinned, Bitboard());
    EXPECT_EQ(CheckInfo(d).discoverers, SetMaskBB[39]);
}

} // namespace
