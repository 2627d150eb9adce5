// The opening book: the book's own position keys, the book file of 16-byte entries sorted by
// key, and the weighted random choice of a book move for a position.
// The key tables are drawn once by Book::init at the end of initTable, before any search thread
// exists, and are read-only afterwards, so any thread may compute a book key. A Book object (the
// one held by the main search thread) is used by one thread at a time and needs no lock.
#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include "board/move.h"
#include "board/mt64bit.h"
#include "board/square.h"
#include "evaluate/pieceScore.h"

class Position;

constexpr int BookEntrySize = 16;
constexpr int BookKeyCount = PieceCodeCount * SquareCount + HandPieceCount * 19 + 1; // 2645
constexpr int BookHandCountLimit = 19; // counts 0..18 in the hand of the side to move

// One entry of the book file. On disk: key (8 bytes), packed move (2), count (2), score (4),
// all little-endian, with no padding; read and written by the codec below, never as a struct.
struct BookEntry {
    uint64_t entryKey;   // book key of the position before the move
    uint16_t packedMove; // destination, origin (or 80 + dropped type), promotion; bit 15 clear
    uint16_t count;      // how often the move was played
    int32_t entryScore;  // score of the move for the side to move
    bool operator==(BookEntry const&) const = default;
};

BookEntry decodeBookEntry(unsigned char const (&bytes)[BookEntrySize]);
void encodeBookEntry(BookEntry const& e, unsigned char (&bytes)[BookEntrySize]);

// The open book file (the stream base) and the generator of the weighted choice. Not copyable;
// one thread at a time.
class Book : public std::ifstream {
  public:
    Book();
    Book(Book const&) = delete;
    Book& operator=(Book const&) = delete;

    // Draws the key tables from mt64bit_. Requires: called once, before any book key.
    static void init();
    // Exclusive or of the board's pieces, the side to move's hand counts and, for White, the
    // turn key. The opponent's hand is left out: with all 40 pieces the board implies it.
    static HashKey bookKey(Position const& pos);

    // Makes fileName the open book file. False, with no file open, when it is missing,
    // unreadable or not a regular file (a directory or a pipe would never give entries, and
    // opening a pipe could block the search thread), or when it opens but its size cannot be
    // read. A failure is said in one "info string" line naming the file and the reason, unless
    // it is the one said last: a name that fails the same way at every "go" is said once, and
    // a file that opens makes the next failure worth saying again.
    bool open(std::string const& fileName);
    // Positions the stream at the first entry whose key is not less than key, or at the last
    // entry when every key is smaller (at the file's end when it is empty).
    void binary_search(HashKey key);

    // A book move for pos: (NoMove, NoScore) when fileName differs from the open file and
    // cannot be opened; (NoMove, 0) when no entry of the key is taken; otherwise the move
    // rebuilt for pos, as the generator makes it, with the entry's score. Entries scored below
    // the option "Min_Book_Score" are never taken but still weigh in the choice.
    std::pair<Move, Score> probe(Position const& pos, std::string const& fileName, bool pickBest);
    // The same with the minimum score given instead of read from the options.
    std::pair<Move, Score> probe(Position const& pos, std::string const& fileName, bool pickBest,
                                 Score minScore);

    // The entry's move as pos would generate it, or NoMove when the entry holds no move at all
    // (destination beyond the board, or a drop of a kind no hand holds); such entries are
    // skipped without looking at the board.
    static Move rebuildMove(Position const& pos, uint16_t packedMove);
    // A stored score as it is shown and used: a sentinel at or past InfiniteScore (written for
    // a move that left the opponent nothing to search) reads as a mate in one, never as the
    // out-of-range value that would print as "mate -1".
    static Score usableScore(int32_t stored);

    std::string const& path() const { return bookPath; }
    uint64_t entries() const { return entryCount; }

    static uint64_t ZobPiece[PieceCodeCount][SquareCount];
    static uint64_t ZobHand[HandPieceCount][BookHandCountLimit];
    static uint64_t ZobTurn;

    // Draws the weighted choice; seeded from the clock at construction. Tests reseed it.
    std::mt19937_64 choiceRng;

  private:
    // Reads the entry at the stream position; false at the end of the file or on an error.
    bool readEntry(BookEntry& e);
    // Prints the line under the output lock unless it is lastReport.
    void report(std::string line);

    static std::mt19937_64 mt64bit_; // default seed 5489: the same keys in every build and run

    std::string bookPath;   // empty when no file is open
    std::string lastReport; // the failure said last; empty after a file opens
    uint64_t entryCount = 0;
};
