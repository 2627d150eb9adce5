/*
 * Finds a position's moves in a sorted book file and draws one at random, weighted by how often
 * each was played. The key tables must be filled before any key is computed. A probe opens the
 * file only when the name changes, bisects to the first entry of the key, and leaves the stream
 * there for a forward scan that ends at the first different key. Stored moves lack the moved and
 * captured types, which are filled in from the board.
 */
#include "book/book.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <iostream>

#include "board/position.h"
#include "search/common.h"
#include "search/syncCout.h"
#include "usi/commandLine.h"
#include "usi/inputFile.h"
#include "usi/options.h"

uint64_t Book::ZobPiece[PieceCodeCount][SquareCount];
uint64_t Book::ZobHand[HandPieceCount][BookHandCountLimit];
uint64_t Book::ZobTurn;
std::mt19937_64 Book::mt64bit_;

namespace {

// Starts at the last byte, the most significant: bytes 34 12 (hex) give 0x12, then 0x1234.
uint64_t readLE(unsigned char const* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void writeLE(unsigned char* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xff);
}

} // namespace

BookEntry decodeBookEntry(unsigned char const (&bytes)[BookEntrySize]) {
    BookEntry e;
    e.entryKey = readLE(bytes, 8);
    e.packedMove = static_cast<uint16_t>(readLE(bytes + 8, 2));
    e.count = static_cast<uint16_t>(readLE(bytes + 10, 2));
    // Passing through 32 unsigned bits restores the sign: four bytes of ff become -1.
    e.entryScore = static_cast<int32_t>(static_cast<uint32_t>(readLE(bytes + 12, 4)));
    return e;
}

void encodeBookEntry(BookEntry const& e, unsigned char (&bytes)[BookEntrySize]) {
    writeLE(bytes, e.entryKey, 8);
    writeLE(bytes + 8, e.packedMove, 2);
    writeLE(bytes + 10, e.count, 2);
    writeLE(bytes + 12, static_cast<uint32_t>(e.entryScore), 4);
}

// Only the choice of move depends on the clock; the keys come from the separate mt64bit_, so they
// do not vary with this seed.
Book::Book()
    : choiceRng(
          static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())) {}

// The order of the draws fixes every key, and with them the meaning of every book file.
void Book::init() {
    // Rows for codes that no piece has, such as 0, are drawn as well; skipping them would shift
    // every later key.
    for (auto& row : ZobPiece)
        for (auto& k : row) k = mt64bit_();
    for (auto& row : ZobHand)
        for (auto& k : row) k = mt64bit_();
    ZobTurn = mt64bit_();
}

HashKey Book::bookKey(Position const& pos) {
    HashKey key = 0;
    for (Square sq = 0; sq < SquareCount; ++sq)
        if (Piece pc = pos.pieceAt(sq); pc != NoPiece) key ^= ZobPiece[pc][sq];
    Hand hand = pos.handOf(pos.colorToMove());
    for (HandPiece hp = HandPawn; hp < HandPieceCount; ++hp) {
        int n = hand.countOf(hp);
        assert(n < BookHandCountLimit);
        // A count of zero contributes its own key too, so leaving out empty hand kinds would no
        // longer match existing books.
        key ^= ZobHand[hp][n];
    }
    if (pos.colorToMove() == White) key ^= ZobTurn;
    return key;
}

bool Book::open(std::string const& fileName) {
    // Forgotten before anything can fail, so that a failed open is not later mistaken for an open
    // book and the next probe tries again.
    bookPath.clear();
    entryCount = 0;
    if (is_open()) close(); // close() sets the fail state itself when it fails
    std::string const problem = openRegularFile(*this, fileName, std::ios::in | std::ios::binary);
    if (!problem.empty()) {
        report("info string book file not opened: " + problem);
        setstate(std::ios::failbit);
        return false;
    }
    clear();
    seekg(0, std::ios::end);
    std::streamoff size = tellg();
    if (!good() || size < 0) {
        report("info string Failed to open book file " + escapeControlBytes(fileName));
        close();
        setstate(std::ios::failbit);
        return false;
    }
    lastReport.clear();
    // Rounds down, so an incomplete entry at the end is not counted: 40 bytes make 2 entries.
    entryCount = static_cast<uint64_t>(size) / BookEntrySize;
    bookPath = fileName;
    return true;
}

void Book::report(std::string line) {
    if (line == lastReport) return;
    std::cout << OutputLock << line << std::endl << OutputUnlock;
    lastReport = std::move(line);
}

// A short read leaves e unchanged and the stream in a failed state, which lasts until the flags
// are cleared.
bool Book::readEntry(BookEntry& e) {
    unsigned char bytes[BookEntrySize];
    if (!read(reinterpret_cast<char*>(bytes), BookEntrySize)) return false;
    e = decodeBookEntry(bytes);
    return true;
}

// Keeps the first entry not less than key between lo and hi. For keys 10, 20, 20, 30 and key 20,
// mid 1 sets hi to 1, mid 0 sets lo to 1, and the stream goes to byte 16, the first of the equal
// entries.
void Book::binary_search(HashKey key) {
    uint64_t lo = 0;
    if (entryCount > 1 && good()) {
        uint64_t hi = entryCount - 1;
        do {
            uint64_t mid = (lo + hi) / 2;
            seekg(static_cast<std::streamoff>(mid * BookEntrySize));
            BookEntry e;
            if (!readEntry(e)) break;
            if (e.entryKey < key)
                lo = mid + 1;
            else
                hi = mid;
        } while (lo < hi && good());
    }
    // After a failed read the stream stays failed, so this seek does nothing and the caller's scan
    // finds no entry.
    seekg(static_cast<std::streamoff>(lo * BookEntrySize));
}

Move Book::rebuildMove(Position const& pos, uint16_t packedMove) {
    Move packed(packedMove & 0x3fffu);
    // Must come before the board is read, since the field can hold numbers beyond the last square.
    if (packed.toSquare() >= SquareCount) return NoMove;
    // A drop's origin field holds a piece type, not a square, so it has to return before the
    // origin is looked up.
    if (packed.dropsPiece()) return packed.droppedPieceType() <= Gold ? packed : NoMove;
    uint32_t moved = static_cast<uint32_t>(typeOf(pos.pieceAt(packed.fromSquare())));
    uint32_t captured = static_cast<uint32_t>(typeOf(pos.pieceAt(packed.toSquare())));
    return Move(packed.value() | (packedMove & PromotionBit) | moved << 16 | captured << 20);
}

Score Book::usableScore(int32_t stored) {
    return std::clamp<int32_t>(stored, -(MateScore - 1), MateScore - 1);
}

std::pair<Move, Score> Book::probe(Position const& pos, std::string const& fileName, bool pickBest,
                                   Score minScore) {
    HashKey key = bookKey(pos);
    if (fileName != bookPath && !open(fileName)) return {NoMove, NoScore};
    clear(); // a scan that reached the end of the file last time must not end this one
    binary_search(key);

    // The scan is a weighted choice in one pass: each eligible entry replaces the choice with
    // probability count / (sum of the counts so far). The sum is 64 bits wide so that no run
    // of entries can wrap it to zero.
    uint16_t best = 0;
    uint64_t sum = 0;
    std::pair<Move, Score> result{NoMove, 0};
    BookEntry e;
    while (readEntry(e) && e.entryKey == key) {
        if (e.count == 0) continue; // no weight, so no part in the draw
        Move m = rebuildMove(pos, e.packedMove);
        if (m == NoMove) continue;
        best = std::max(best, e.count);
        // Counts 3 and 1 are chosen with chances 3/4 and 1/4 when pickBest is off. The weight is
        // added before the score test, so if the first entry scores too low, the second still has
        // only 1/4 and otherwise no move is returned.
        sum += e.count;
        Score score = usableScore(e.entryScore);
        if (score < minScore) continue;
        uint64_t r = choiceRng();
        if (r % sum < e.count || (pickBest && e.count == best)) result = {m, score};
    }
    return result;
}

std::pair<Move, Score> Book::probe(Position const& pos, std::string const& fileName,
                                   bool pickBest) {
    // Read at every probe, so a changed option applies from the next one.
    return probe(pos, fileName, pickBest, int(Options.at("Min_Book_Score")));
}
