// Full-size loads of table files written by the test (sparse, zero except for chosen
// elements): the byte layout and index order of all three tables, the working-directory rule
// of the empty directory name, and the retirement of evaluation-hash entries by a load.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "evaluate/evalHash.h"
#include "evaluate/evalTables.h"
#include "evaluate/evaluate.h"
#include "support/evalFiles.h"
#include "support/positionCheck.h"

namespace fs = std::filesystem;

namespace {

std::uintmax_t kppOffset(int k, int i, int j) {
    return ((std::uintmax_t(k) * 1548 + i) * 1548 + j) * 4;
}
std::uintmax_t kkpOffset(int b, int w, int i) {
    return ((std::uintmax_t(b) * 81 + w) * 1548 + i) * 8;
}
std::uintmax_t kkOffset(int b, int w) { return (std::uintmax_t(b) * 81 + w) * 8; }

struct KppCase {
    int k, i, j;
    int16_t board, turn;
};
struct PairCase {
    int a, b, i;
    int32_t board, turn;
};

const KppCase KppCases[] = {
    {0, 0, 1, 0x1234, -1},       {1, 2, 3, -32768, 5},        {44, 700, 90, 32767, -32768},
    {80, 1547, 1547, -2, 32767}, {80, 1546, 1545, 321, -123}, {79, 1547, 0, 1, 2},
};
const PairCase KkpCases[] = {
    {0, 0, 0, 1, -1},
    {3, 5, 700, -7, 8},
    {80, 80, 1547, std::numeric_limits<int32_t>::min(), 123456789},
    {80, 0, 1, std::numeric_limits<int32_t>::max(), -2},
};
const PairCase KkCases[] = {
    {0, 0, 0, 100, -4}, // the first element of the file
    {2, 7, 0, -65536, 65535},
    {80, 80, 0, 0x01020304, -0x01020304},
};

void writePatchedFiles(fs::path const& dir) {
    std::vector<BytePatch> kpp, kkp, kk;
    for (KppCase const& c : KppCases)
        kpp.push_back({kppOffset(c.k, c.i, c.j), termBytes(c.board, c.turn, 2)});
    for (PairCase const& c : KkpCases)
        kkp.push_back({kkpOffset(c.a, c.b, c.i), termBytes(c.board, c.turn, 4)});
    for (PairCase const& c : KkCases)
        kk.push_back({kkOffset(c.a, c.b), termBytes(c.board, c.turn, 4)});
    writeEvalFiles(dir, kpp, kkp, kk);
}

template <typename T>
TermPair pairOf(T const* p) {
    return {p[BoardTerm], p[TurnTerm]};
}

void expectPatchedTables() {
    for (KppCase const& c : KppCases)
        EXPECT_EQ(pairOf(Evaluater::KPP[c.k][c.i][c.j]), (TermPair{c.board, c.turn}))
            << c.k << " " << c.i << " " << c.j;
    for (PairCase const& c : KkpCases)
        EXPECT_EQ(pairOf(Evaluater::KKP[c.a][c.b][c.i]), (TermPair{c.board, c.turn}))
            << c.a << " " << c.b << " " << c.i;
    for (PairCase const& c : KkCases)
        EXPECT_EQ(pairOf(Evaluater::KK[c.a][c.b]), (TermPair{c.board, c.turn}))
            << c.a << " " << c.b;
    // Neighbours stay zero: the elements landed exactly where the index order puts them.
    TermPair const zero{0, 0};
    EXPECT_EQ(pairOf(Evaluater::KPP[1][2][2]), zero);
    EXPECT_EQ(pairOf(Evaluater::KPP[1][2][4]), zero);
    EXPECT_EQ(pairOf(Evaluater::KPP[1][3][2]), zero);
    EXPECT_EQ(pairOf(Evaluater::KPP[80][1547][1546]), zero);
    EXPECT_EQ(pairOf(Evaluater::KKP[3][5][699]), zero);
    EXPECT_EQ(pairOf(Evaluater::KKP[5][3][700]), zero);
    EXPECT_EQ(pairOf(Evaluater::KK[7][2]), zero);
}

// Values a load of the files replaces.
void setStaleValues() {
    Evaluater::KPP[5][5][6][TurnTerm] = 9;
    Evaluater::KKP[6][6][6][BoardTerm] = 9;
    Evaluater::KK[1][1][TurnTerm] = 9;
}
void expectStaleValuesGone() {
    EXPECT_EQ(Evaluater::KPP[5][5][6][TurnTerm], 0);
    EXPECT_EQ(Evaluater::KKP[6][6][6][BoardTerm], 0);
    EXPECT_EQ(Evaluater::KK[1][1][TurnTerm], 0);
}

TEST(EvalFullLoad, ElementsLandAtTheirIndexes) {
    ScratchDir dir;
    writePatchedFiles(dir.path());
    setStaleValues();
    std::string problem;
    ASSERT_TRUE(Evaluater::readSynthesized(dir.str(), &problem)) << problem;
    EXPECT_TRUE(problem.empty());
    expectPatchedTables();
    expectStaleValuesGone();
}

TEST(EvalFullLoad, EmptyDirectoryNameReadsTheWorkingDirectory) {
    ScratchDir dir;
    writePatchedFiles(dir.path());
    fs::path const cwd = fs::current_path();
    fs::current_path(dir.path());
    std::string problem;
    bool const loaded = Evaluater::readSynthesized("", &problem);
    fs::current_path(cwd);
    ASSERT_TRUE(loaded) << problem;
    expectPatchedTables();
}

// An entry stored before a successful load is never served after it; a refused load changes
// no table, so the entry stays good.
TEST(EvalFullLoad, SuccessfulLoadRetiresHashEntries) {
    ScratchDir dir;
    writeEvalFiles(dir.path());
    uint64_t const key = 0x123456789abcdefull;
    EvalTerms terms{{1, 2}, {3, 4}, {5, 6}, 0};
    g_evalTable.store(key, terms);
    EvalTerms got{};
    ASSERT_TRUE(g_evalTable.probe(key, got));
    EXPECT_EQ(got, terms);

    ScratchDir empty;
    EXPECT_FALSE(Evaluater::readSynthesized(empty.str()));
    EXPECT_TRUE(g_evalTable.probe(key, got));

    ASSERT_TRUE(Evaluater::readSynthesized(dir.str()));
    EXPECT_FALSE(g_evalTable.probe(key, got));
    // The slot works again for sums stored after the load.
    g_evalTable.store(key, terms);
    EXPECT_TRUE(g_evalTable.probe(key, got));
}

// Elements at the far end of the files, read by evaluating a position that needs them: Black's
// king on 9i (square 80), White's on 1a (square 0), White dragons on 9g and 9h (black views
// 1545 and 1546, white views 1388 and 1387), 36 entries that stand for no piece (index 0).
// Every other element is zero. By hand:
//   board: KPP 3200 - (-640) + KK -3200 + KKP 100000 - 36000 + 36 x 32 + material -2790 x 32
//        = 3840 - 3200 + 65152 - 89280 = -23488
//   turn:  KPP 64 + 32 + KK 3200 + KKP -320 + 0 + 36 x 32 = 4128
//   Black to move: (-23488 + 4128) / 32 = -605.
TEST(EvalFullLoad, FarElementsAreUsedByTheEvaluation) {
    position_check::initTablesOnce();
    ScratchDir dir;
    writeEvalFiles(dir.path(),
                   {{kppOffset(80, 1546, 1545), termBytes(3200, 64, 2)},
                    {kppOffset(80, 1387, 1388), termBytes(-640, 32, 2)}},
                   {{kkpOffset(80, 0, 1545), termBytes(100000, -320, 4)},
                    {kkpOffset(80, 0, 1546), termBytes(-36000, 0, 4)},
                    {kkpOffset(80, 0, 0), termBytes(32, 32, 4)}},
                   {{kkOffset(80, 0), termBytes(-3200, 3200, 4)}});
    Position pos;
    ASSERT_TRUE(pos.set("8k/9/9/9/9/9/+r8/+r8/K8 b - 1", nullptr));
    auto evaluate = [&] {
        Search::Stack frames[2] = {};
        frames[0].evalTerms.blackKpp.boardTerm = UnevaluatedMark;
        frames[1].evalTerms.blackKpp.boardTerm = UnevaluatedMark;
        return Search::evaluate(pos, &frames[1]);
    };
    Score const before = evaluate(); // from whatever the tables held: now in the hash
    std::string problem;
    ASSERT_TRUE(Evaluater::readSynthesized(dir.str(), &problem)) << problem;
    EXPECT_EQ(evaluate(), -605);
    EXPECT_NE(before, -605);
}

} // namespace
