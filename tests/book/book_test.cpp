// Book keys, the book file and the book probe, against files written by the tests.
#include "book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "board/generateMoves.h"
#include "search/common.h"
#include "support/bookFiles.h"
#include "support/evalFiles.h"
#include "support/positionCheck.h"
#include "support/testPositions.h"

namespace {

using book_files::Entry;
using book_files::legalMove;
using book_files::writeBook;
using position_check::fromSFEN;

// The tables are set up per suite, before the first fixture object exists, because derived
// fixtures already parse positions and compute keys in their member initializers. Each test gets
// its own fixture object and so its own dir.
class BookTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { position_check::initTablesOnce(); }
    ScratchDir dir;
    std::string file(char const* name) const { return (dir.path() / name).string(); }
};

// The low 15 bits are what a book entry stores of a move: the destination in the low 7 bits and
// the origin or dropped piece from bit 7 up. Whatever the move value holds above them is lost and
// has to be restored from the position.
uint16_t packed(Move m) { return static_cast<uint16_t>(m.value() & 0x7fff); }

TEST_F(BookTest, CheckValuesOfTheStartPosition) {
    Position pos = fromSFEN(test_positions::Start);
    // The key is written out as a number because book files hold keys: if the key computation
    // changed, entries in existing books would no longer be found.
    EXPECT_EQ(Book::bookKey(pos), 17203344753176706581ull);
    Move m = legalMove(pos, "7g7f");
    // 7g is square 6 * 9 + 6 = 60 and 7f is 59, so the packed move is 60 * 128 + 59 = 7739.
    EXPECT_EQ(packed(m), 7739);
    EXPECT_EQ(Book::rebuildMove(pos, 7739), m);
}

TEST_F(BookTest, KeyTablesAreConsecutiveDrawsOfTheDefaultSeed) {
    // The standard fixes this generator's output for a given seed, so the tables can be drawn
    // again here and compared by position in the sequence.
    std::mt19937_64 rng; // default seed 5489
    std::vector<uint64_t> draws(BookKeyCount);
    for (auto& d : draws) d = rng();
    // 31 * 81 piece keys, 7 * 19 hand keys and one turn key make 2511 + 133 + 1 = 2645. The checks
    // below take the first and last key of each block, so a block drawn in another order or size
    // shows up.
    EXPECT_EQ(BookKeyCount, 2645);
    EXPECT_EQ(Book::ZobPiece[0][0], draws[0]);
    EXPECT_EQ(Book::ZobPiece[1][2], draws[81 + 2]);
    EXPECT_EQ(Book::ZobPiece[30][80], draws[31 * 81 - 1]);
    EXPECT_EQ(Book::ZobHand[0][0], draws[31 * 81]);
    EXPECT_EQ(Book::ZobHand[6][18], draws[31 * 81 + 7 * 19 - 1]);
    EXPECT_EQ(Book::ZobTurn, draws[2644]);
}

// Boards with one black and one white pawn off the board, so the hands can vary.
constexpr char const* TwoPawnsOff = "lnsgkgsnl/1r5b1/pppppppp1/9/9/9/1PPPPPPPP/1B5R1/LNSGKGSNL";

TEST_F(BookTest, KeysCoverOnlyTheHandOfTheSideToMove) {
    struct Case {
        char const* a;
        char const* b;
        bool sameKey;
    };
    std::string board = TwoPawnsOff;
    Case cases[] = {
        // Black to move: White's hand does not count.
        {" b - 1", " b p 1", true},
        {" b - 1", " b 2p 1", true},
        {" w - 1", " w P 1", true},
        // The side to move's hand does.
        {" b - 1", " b P 1", false},
        {" b P 1", " b 2P 1", false},
        {" w - 1", " w p 1", false},
        // The move number is no part of the position.
        {" b P 1", " b P 37", true},
    };
    for (Case const& c : cases) {
        Position a = fromSFEN(board + c.a);
        Position b = fromSFEN(board + c.b);
        // Equality is compared with the expected answer in both directions, so a key that ignores
        // too much fails as surely as one that includes too much.
        EXPECT_EQ(Book::bookKey(a) == Book::bookKey(b), c.sameKey) << c.a << " vs" << c.b;
    }
}

TEST_F(BookTest, ChangingTheSideToMoveXorsTheTurnKey) {
    std::string board = TwoPawnsOff;
    for (char const* hands : {" - 1", " Pp 1", " 2P 1"}) {
        std::string b = board + " b" + hands;
        std::string w = board + " w" + hands;
        // Equal hands only when each side holds the same; "2P" leaves White's hand empty.
        bool equalHands = std::string(hands) != " 2P 1";
        // A key covers the mover's hand alone. With " Pp" each side holds one pawn, so the board
        // and hand parts cancel in the XOR and the turn key remains. With " 2P" Black's two pawns
        // face an empty hand, and their difference stays in the result.
        HashKey diff = Book::bookKey(fromSFEN(b)) ^ Book::bookKey(fromSFEN(w));
        EXPECT_EQ(diff == Book::ZobTurn, equalHands) << hands;
    }
}

TEST_F(BookTest, EntryCodecIsLittleEndianWithoutPadding) {
    // The key's eight bytes all differ, so any swap shows. The count 0xfffe must come back as
    // 65534 and not as a negative number, while the score -2 must keep its sign.
    Entry e{0x0102030405060708ull, 0x1e3b, 0xfffe, -2};
    std::vector<unsigned char> bytes = book_files::bytesOf(e);
    unsigned char raw[BookEntrySize];
    std::copy(bytes.begin(), bytes.end(), raw);
    BookEntry d = decodeBookEntry(raw);
    EXPECT_EQ(d, (BookEntry{e.key, e.move, e.count, e.score}));
    unsigned char back[BookEntrySize];
    encodeBookEntry(d, back);
    // Decoding and encoding are each compared with bytes built by the test helper. A round trip
    // alone would also pass if both shared the same mistake.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back));
}

TEST_F(BookTest, OpeningFiles) {
    writeBook(file("empty.bin"), {});
    // The eight trailing bytes are less than one entry, and the entry count must leave them out.
    writeBook(file("two.bin"), {{1, 2, 3, 4}, {5, 6, 7, 8}}, std::vector<unsigned char>(8, 0xff));
    std::filesystem::create_directory(dir.path() / "adir");
    struct Case {
        std::string name;
        bool opens;
        uint64_t entries;
        std::string said; // after "info string book file not opened: "; empty: nothing
    };
    Case cases[] = {
        {file("missing.bin"), false, 0, file("missing.bin") + " does not exist"},
        {file("empty.bin"), true, 0, ""},
        {file("two.bin"), true, 2, ""},
        {file("adir"), false, 0, file("adir") + " is not a regular file"},
        {"/dev/null", false, 0, "/dev/null is not a regular file"},
        {"", false, 0, " does not exist"},
    };
    for (Case const& c : cases) {
        // A fresh Book per case keeps an earlier failure from affecting what the next open prints.
        Book book;
        testing::internal::CaptureStdout();
        EXPECT_EQ(book.open(c.name.c_str()), c.opens) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  c.said.empty() ? "" : "info string book file not opened: " + c.said + "\n")
            << c.name;
        EXPECT_EQ(book.entries(), c.entries) << c.name;
        EXPECT_EQ(book.path(), c.opens ? c.name : "") << c.name;
        EXPECT_EQ(book.is_open(), c.opens) << c.name;
    }
}

TEST_F(BookTest, OpeningAnotherNameClosesTheFirstFile) {
    writeBook(file("a.bin"), {{1, 2, 3, 4}});
    Book book;
    ASSERT_TRUE(book.open(file("a.bin").c_str()));
    // A failed open must not leave a.bin readable: the book ends up closed with an empty path, so
    // neither name passes for the open file.
    EXPECT_FALSE(book.open(file("missing.bin").c_str()));
    EXPECT_FALSE(book.is_open());
    EXPECT_EQ(book.path(), "");
}

TEST_F(BookTest, APipeIsNoBookAndDoesNotBlock) {
    std::string fifo = file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Book book;
    // Opening a pipe for reading normally waits until a writer appears. The open therefore runs on
    // a second thread, where the test can give up on it after ten seconds instead of hanging.
    auto opened = std::async(std::launch::async, [&] { return book.open(fifo.c_str()); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the blocked open by appearing as a writer, then fail.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The writer's descriptor stays open until the reader has returned. The wait also has to
        // finish before book goes out of scope, because the other thread uses it.
        opened.wait();
        // A non-blocking open for writing fails when no reader is present, so fd may be -1.
        if (fd >= 0) ::close(fd);
        FAIL() << "opening a pipe blocked";
    }
    EXPECT_FALSE(opened.get());
    EXPECT_EQ(book.path(), "");
}

TEST_F(BookTest, AFileThatCannotBeSizedIsReportedOnceAndIsNoBook) {
    // A regular file of the proc file system opens but refuses a seek to its end.
    char const* name = "/proc/version";
    if (std::ifstream probe(name); !probe) GTEST_SKIP() << "no " << name;
    Book book;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(book.open(name));
    // The whole output is compared, so a second line in the wording that OpeningFiles expects
    // would fail as well.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("info string Failed to open book file ") + name + "\n");
    EXPECT_EQ(book.path(), "");
    EXPECT_FALSE(book.is_open());
}

TEST_F(BookTest, LowerBoundOverDuplicateKeys) {
    struct Case {
        std::vector<uint64_t> keys;
        uint64_t key;
        // The first entry whose key is not smaller than the one sought. In 0 4 4 4 6 6 6 6 6 6 8
        // four keys are smaller than 6, so the stream stands at index 4. The key found there may
        // differ: seeking 6 in 5 7 7 stops at a 7, so a reader still has to compare keys.
        std::streamoff index; // entry at which the stream stands
    };
    // The rows put the run of equal keys at the start, middle and end, with one entry and with
    // several, because a search that stops at any match would land inside the run. In the last two
    // rows a signed comparison would place 0x8000000000000000 before 1.
    Case cases[] = {
        {{5, 7, 7}, 7, 1},
        {{5, 7, 7}, 6, 1},
        {{5, 7, 7}, 1, 0},
        {{5, 7, 7}, 8, 2}, // every key smaller: the last entry
        {{3}, 1, 0},
        {{3}, 9, 0},
        {{2, 2, 2, 2, 2, 2, 2}, 2, 0},
        {{1, 2, 2, 2, 2, 2, 2, 2, 9}, 2, 1},
        {{1, 1, 1, 1, 1, 1, 1, 1, 9}, 9, 8},
        {{1, 1, 1, 1, 1, 1, 1, 1, 9}, 5, 8},
        {{0, 4, 4, 4, 6, 6, 6, 6, 6, 6, 8}, 6, 4},
        {{0, 4, 4, 4, 6, 6, 6, 6, 6, 6, 8}, 4, 1},
        // Unsigned order: the largest key sorts last.
        {{1, 0x8000000000000000ull, ~0ull, ~0ull}, ~0ull, 2},
        {{1, 0x8000000000000000ull, ~0ull, ~0ull}, 0x8000000000000001ull, 2},
    };
    for (Case const& c : cases) {
        std::vector<Entry> entries;
        for (uint64_t k : c.keys) entries.push_back({k, 1, 1, 0});
        writeBook(file("keys.bin"), entries);
        Book book;
        ASSERT_TRUE(book.open(file("keys.bin").c_str()));
        book.binary_search(c.key);
        EXPECT_EQ(book.tellg(), c.index * BookEntrySize) << "key " << c.key;
    }
}

TEST_F(BookTest, LowerBoundInAnEmptyFileLeavesNothingToRead) {
    writeBook(file("empty.bin"), {});
    Book book;
    ASSERT_TRUE(book.open(file("empty.bin").c_str()));
    book.binary_search(42);
    char c;
    // There is no last entry to fall back on here, so the read has to fail rather than deliver a
    // byte.
    EXPECT_FALSE(book.read(&c, 1));
}

// The probe's choice written out again: each eligible entry replaces the choice when the next
// draw modulo the running sum of counts is below its count, or with pickBest when its count is
// the largest so far. Entries without weight or without a move are passed over.
struct ModelChoice {
    // -1 means that nothing was taken, which corresponds to NoMove with score 0 from the probe.
    int index = -1; // into the key's entries
    Score score = 0;
};
// Takes the entries in file order, since the running sum depends on it. The generator is passed by
// reference so that it advances by exactly the draws the probe should make.
ModelChoice modelChoice(std::vector<Entry> const& keyEntries, Score minScore, bool pickBest,
                        std::mt19937_64& rng) {
    ModelChoice choice;
    uint64_t sum = 0;
    uint16_t best = 0;
    for (size_t i = 0; i < keyEntries.size(); ++i) {
        Entry const& e = keyEntries[i];
        // Skipping zero counts first also keeps the modulo below defined: sum is at least 1
        // whenever a number is drawn.
        if (e.count == 0) continue;
        // Both best and sum are updated before the score test, so an entry below the minimum still
        // lowers the chances of later ones. After a refused count of 4, an entry of count 1 is
        // taken with chance 1/5, and possibly nothing is taken at all.
        best = std::max(best, e.count);
        sum += e.count;
        if (e.score < minScore) continue;
        uint64_t r = rng();
        // The number is drawn before pickBest is looked at, so both modes use up the same draws.
        // With pickBest a later entry that equals the largest count replaces the earlier one.
        if (r % sum < e.count || (pickBest && e.count == best))
            choice = {static_cast<int>(i), e.score};
    }
    return choice;
}

class ProbeTest : public BookTest {
  protected:
    // The declaration order matters: startKey is computed from start, which has to be initialized
    // before it.
    Position start = fromSFEN(test_positions::Start);
    HashKey startKey = Book::bookKey(start);
    uint16_t move(char const* usi) { return packed(legalMove(start, usi)); }
};

TEST_F(ProbeTest, SeededChoicesFollowTheCountWeights) {
    struct Case {
        char const* what;
        std::vector<Entry> entries; // all of the start position's key
        Score minScore;
        bool pickBest;
    };
    HashKey k = startKey;
    // In the last row the refused entry of count 10 still sets the largest count, so neither entry
    // of count 6 qualifies as best. They can be taken by draw alone, with chances 6/16 and then
    // 6/22.
    Case cases[] = {
        {"one entry", {{k, move("7g7f"), 5, 10}}, -180, false},
        {"counts 3 2 1",
         {{k, move("7g7f"), 3, 0}, {k, move("2g2f"), 2, 0}, {k, move("5g5f"), 1, 0}},
         -180,
         false},
        {"below the minimum still weighs",
         {{k, move("7g7f"), 4, -181}, {k, move("2g2f"), 1, -180}, {k, move("5g5f"), 1, 30}},
         -180,
         false},
        {"pickBest 10 10 1",
         {{k, move("7g7f"), 10, 0}, {k, move("2g2f"), 10, 0}, {k, move("5g5f"), 1, 0}},
         -180,
         true},
        {"pickBest with a raised minimum",
         {{k, move("7g7f"), 10, 0}, {k, move("2g2f"), 6, 50}, {k, move("5g5f"), 6, 80}},
         40,
         true},
    };
    for (Case const& c : cases) {
        writeBook(file("book.bin"), c.entries);
        Book book;
        // Book and model start from the same seed and run side by side for 400 probes of one Book,
        // so a missing or extra draw puts all later choices out of step.
        book.choiceRng.seed(20240607);
        std::mt19937_64 rng(20240607);
        std::map<int, int> taken;
        for (int i = 0; i < 400; ++i) {
            ModelChoice want = modelChoice(c.entries, c.minScore, c.pickBest, rng);
            auto [m, score] = book.probe(start, file("book.bin"), c.pickBest, c.minScore);
            ++taken[want.index];
            if (want.index == -1) {
                ASSERT_EQ(std::make_pair(m, score), std::make_pair(NoMove, Score(0))) << c.what;
                continue;
            }
            ASSERT_EQ(packed(m), c.entries[static_cast<size_t>(want.index)].move) << c.what;
            // Compares the full move value with the generated move, not just the 15 bits that the
            // file stores.
            ASSERT_EQ(m, legalMove(start, m.toUSI())) << c.what;
            ASSERT_EQ(score, want.score) << c.what;
        }
        // Equal generator states also expose a surplus draw that happened to change no choice,
        // such as one after the last entry.
        EXPECT_EQ(book.choiceRng, rng) << c.what;
        if (std::string(c.what) == "one entry") {
            EXPECT_EQ(taken[0], 400);
        }
        // The second entry is taken with chance 2/5 and survives the third with 5/6, which gives
        // 1/3. The margins below are over three standard deviations, which are about 10, 9.4 and
        // 7.5 for 400 probes.
        if (std::string(c.what) == "counts 3 2 1") {
            // Shares of about 1/2, 1/3 and 1/6.
            EXPECT_NEAR(taken[0], 200, 40);
            EXPECT_NEAR(taken[1], 133, 35);
            EXPECT_NEAR(taken[2], 67, 25);
        }
        if (std::string(c.what) == "below the minimum still weighs") {
            EXPECT_EQ(taken.count(0), 0u);
        }
        if (std::string(c.what) == "pickBest 10 10 1") {
            EXPECT_EQ(taken.count(0), 0u); // the second entry of count 10 always replaces it
            // The third entry still replaces it with chance 1/21, about 19 times in 400, so
            // roughly 381 are expected here.
            EXPECT_GT(taken[1], 360);
        }
    }
}

TEST_F(ProbeTest, OnlyEntriesBelowTheMinimumDrawNothing) {
    writeBook(file("book.bin"),
              {{startKey, move("7g7f"), 3, -200}, {startKey, move("2g2f"), 1, -181}});
    Book book;
    // A copy of the generator's state, to show that refused entries leave it untouched even with
    // pickBest set.
    std::mt19937_64 before = book.choiceRng;
    EXPECT_EQ(book.probe(start, file("book.bin"), true, -180), std::make_pair(NoMove, Score(0)));
    EXPECT_EQ(book.choiceRng, before);
}

TEST_F(ProbeTest, NoBookAndUnknownPositions) {
    writeBook(file("empty.bin"), {});
    std::filesystem::create_directory(dir.path() / "adir");
    // The two keys are the direct neighbours of the sought one, so the search stops at startKey +
    // 1 and the probe must reject it by comparing keys.
    writeBook(file("other.bin"),
              {{startKey - 1, move("7g7f"), 1, 0}, {startKey + 1, move("7g7f"), 1, 0}});
    Book book;
    EXPECT_EQ(book.probe(start, "", false, -180), std::make_pair(NoMove, Score(0)));
    // A file that does not open gives NoScore, while an open book without the position gives 0, so
    // a caller can tell the two apart.
    EXPECT_EQ(book.probe(start, file("missing.bin"), false, -180), std::make_pair(NoMove, NoScore));
    EXPECT_EQ(book.probe(start, file("empty.bin"), false, -180), std::make_pair(NoMove, Score(0)));
    EXPECT_EQ(book.probe(start, file("other.bin"), false, -180), std::make_pair(NoMove, Score(0)));
    EXPECT_EQ(book.probe(start, file("adir"), false, -180), std::make_pair(NoMove, NoScore));
}

TEST_F(ProbeTest, DropsAndCapturesAreRebuiltAsTheGeneratorMakesThem) {
    // Black holds a pawn; the bishop exchange on 2b is on.
    Position pos = fromSFEN("lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPP1P/1B5R1/LNSGKGSNL b P 1");
    // Black has no pawn on file 2, so the pawn drops there are legal. The list covers drops, a
    // capture with and without promotion, and quiet moves, and the comparison is of whole moves,
    // including what the stored bits leave out.
    for (char const* usi : {"P*2e", "P*2d", "8h2b+", "8h2b", "7f7e", "5i4h"}) {
        Move want = legalMove(pos, usi);
        writeBook(file("book.bin"), {{Book::bookKey(pos), packed(want), 1, 7}});
        Book book;
        auto [m, score] = book.probe(pos, file("book.bin"), false, -180);
        EXPECT_EQ(m, want) << usi;
        EXPECT_EQ(score, 7) << usi;
    }
}

TEST_F(ProbeTest, EntriesAtTheEndOfTheFileAndAnotherPositionAfterThem) {
    Position after = fromSFEN("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2");
    HashKey afterKey = Book::bookKey(after);
    Move reply = legalMove(after, "3c3d");
    std::vector<Entry> entries = {{startKey, move("7g7f"), 2, 0}, {afterKey, packed(reply), 1, 0}};
    // The file must be sorted by key for the binary search. Whichever entry comes last is followed
    // by three stray bytes, too few for another entry.
    std::sort(entries.begin(), entries.end(), [](Entry a, Entry b) { return a.key < b.key; });
    writeBook(file("book.bin"), entries, {1, 2, 3});
    Book book;
    // Reading past the last entry leaves the stream in a failed state. Alternating the positions
    // on one Book shows that the next probe can still seek and read.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(book.probe(start, file("book.bin"), false, -180).first, legalMove(start, "7g7f"));
        EXPECT_EQ(book.probe(after, file("book.bin"), false, -180).first, reply);
    }
}

TEST_F(ProbeTest, ANewFileNameBetweenProbesReadsTheNewFile) {
    writeBook(file("a.bin"), {{startKey, move("7g7f"), 1, 0}});
    writeBook(file("b.bin"), {{startKey, move("2g2f"), 1, 0}});
    Book book;
    EXPECT_EQ(book.probe(start, file("a.bin"), false, -180).first, legalMove(start, "7g7f"));
    EXPECT_EQ(book.probe(start, file("b.bin"), false, -180).first, legalMove(start, "2g2f"));
    EXPECT_EQ(book.path(), file("b.bin"));
    // Going back to the first name has to reopen it, not answer from b.bin.
    EXPECT_EQ(book.probe(start, file("a.bin"), false, -180).first, legalMove(start, "7g7f"));
}

TEST_F(ProbeTest, BadEntriesAreSkippedAndDrawNothing) {
    // Squares run from 0 to 80, so 81 is the first invalid destination and 127 the largest the 7
    // bits can hold. Values above 80 in the origin field mean a drop of piece type value - 80: a
    // king cannot be held, and 127 would be type 47, which does not exist.
    uint16_t destinationOffBoard = static_cast<uint16_t>(81 | (60 << 7));
    uint16_t destination127 = static_cast<uint16_t>(127 | (60 << 7));
    uint16_t dropOfAKing = static_cast<uint16_t>(40 | ((80 + King) << 7));
    uint16_t dropOfNothing = static_cast<uint16_t>(40 | (127 << 7));
    std::vector<uint16_t> bad = {destinationOffBoard, destination127, dropOfAKing, dropOfNothing};
    for (uint16_t b : bad) EXPECT_EQ(Book::rebuildMove(start, b), NoMove) << b;

    // Only bad or weightless entries: nothing taken, no draw.
    std::vector<Entry> onlyBad;
    for (uint16_t b : bad) onlyBad.push_back({startKey, b, 100, 0});
    // A legal move with count 0, so the weight alone is the reason to pass it over.
    onlyBad.push_back({startKey, move("7g7f"), 0, 0});
    writeBook(file("bad.bin"), onlyBad);
    Book book;
    std::mt19937_64 before = book.choiceRng;
    for (bool pickBest : {false, true})
        EXPECT_EQ(book.probe(start, file("bad.bin"), pickBest, -180),
                  std::make_pair(NoMove, Score(0)));
    EXPECT_EQ(book.choiceRng, before);

    // A good entry behind them is always taken: their counts do not weigh.
    std::vector<Entry> mixed = onlyBad;
    mixed.push_back({startKey, move("2g2f"), 1, 0});
    writeBook(file("mixed.bin"), mixed);
    // Without the bad counts the running sum is 1, and any number modulo 1 is below the count of
    // 1. If the four counts of 100 weighed, the good entry would be taken about once in 401
    // probes.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(book.probe(start, file("mixed.bin"), false, -180).first,
                  legalMove(start, "2g2f"));
}

TEST_F(ProbeTest, SentinelScoresAreClamped) {
    struct Case {
        int32_t stored;
        Score shown;
    };
    Case cases[] = {
        {InfiniteScore, MateScore - 1},     {InfiniteScore + 5, MateScore - 1},
        {-InfiniteScore, -(MateScore - 1)}, {INT32_MIN, -(MateScore - 1)},
        {MateScore - 3, MateScore - 3},     {-180, -180},
    };
    for (Case const& c : cases) {
        writeBook(file("book.bin"), {{startKey, move("7g7f"), 1, c.stored}});
        Book book;
        // INT32_MIN lies below even this minimum, so its row yields a move only if the score is
        // clamped before the comparison.
        auto [m, score] = book.probe(start, file("book.bin"), false, -InfiniteScore);
        EXPECT_EQ(score, c.shown) << c.stored;
        EXPECT_EQ(m, legalMove(start, "7g7f"));
    }
    // The clamped value is the one compared with the minimum.
    writeBook(file("book.bin"), {{startKey, move("7g7f"), 1, InfiniteScore}});
    Book book;
    // Unclamped, the stored score would equal the minimum and pass. Clamped to MateScore - 1 it
    // falls below, and the entry is refused.
    EXPECT_EQ(book.probe(start, file("book.bin"), false, InfiniteScore).first, NoMove);
}

} // namespace
