#include "book/makeBook.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "board/generateMoves.h"
#include "book/book.h"
#include "search/common.h"
#include "search/nyugyoku.h"
#include "search/thread.h"
#include "usi/commandLine.h"
#include "usi/goCommand.h"
#include "usi/inputFile.h"
#include "usi/moveParse.h"
#include "usi/options.h"

namespace {

constexpr int CsaMoveLength = 6;
constexpr Color NoSide = -1;

// The recorded side from the fifth word of a game's header.
Color recordedSide(std::string const& header) {
    std::istringstream words(header);
    std::string word;
    for (int i = 0; i < 5; ++i)
        if (!(words >> word)) return NoSide;
    return word == "1" ? Black : word == "2" ? White : NoSide;
}

// Sets an option for the life of the object and then gives it back its text.
class OptionOverride {
  public:
    OptionOverride(char const* name, char const* value)
        : name_(name), saved_(std::string(Options.at(name))) {
        Options.at(name_) = std::string(value);
    }
    ~OptionOverride() { Options.at(name_) = saved_; }
    OptionOverride(OptionOverride const&) = delete;
    OptionOverride& operator=(OptionOverride const&) = delete;

  private:
    std::string name_;
    std::string saved_;
};

using BookUnderConstruction = std::map<HashKey, std::vector<BookEntry>>;

// Replays one game on pos, counting and scoring the recorded side's moves.
void replayGame(Position& pos, std::string moves, Color side, BookUnderConstruction& book) {
    // Each made move keeps its record here; a deque never moves the earlier ones.
    std::deque<StateInfo> states;
    pos.set(DefaultStartPositionSFEN, Threads.main());
    while (!moves.empty()) {
        std::string const chunk = moves.substr(0, CsaMoveLength);
        Move const m = csaToMove(pos, chunk);
        if (m == NoMove) {
            pos.print();
            std::cout << "!!! Illegal move = " << escapeControlBytes(chunk) << " !!!" << std::endl;
            return;
        }
        moves.erase(0, chunk.size());
        if (pos.colorToMove() == side) {
            HashKey const key = Book::bookKey(pos);
            uint16_t const packed = static_cast<uint16_t>(m.value() & 0x7fff);
            std::vector<BookEntry>& entries = book[key];
            bool known = false;
            for (BookEntry& e : entries)
                if (e.packedMove == packed) {
                    known = true;
                    if (e.count != UINT16_MAX) ++e.count;
                }
            if (!known) {
                states.emplace_back();
                pos.doMove(m, states.back());
                Score const score = scoreOfMadeMove(pos);
                pos.undoMove(m);
                states.pop_back();
                entries.push_back({key, packed, 1, score});
            }
        }
        states.emplace_back();
        pos.doMove(m, states.back());
    }
}

// Writes every entry to a temporary file beside the book and renames it into place: an
// existing book is replaced only by a complete one. The temporary file is one this command
// creates itself under a name no other file has, so no file of anyone else's is overwritten or
// removed.
bool writeBook(BookUnderConstruction& book) {
    std::string temp = std::string(BookMakerFileName) + ".XXXXXX";
    int const fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp grants the owner alone; the book gets the mode any new file gets, as before
    // (where the file system keeps no modes, the book is written all the same).
    mode_t const mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    bool ok = true;
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        std::remove(temp.c_str());
        return false;
    }
    for (auto& [key, entries] : book) {
        // Stable: moves of equal count keep the order in which they first appeared, so the
        // same input always writes the same bytes.
        std::stable_sort(entries.begin(), entries.end(),
                         [](BookEntry const& a, BookEntry const& b) { return a.count > b.count; });
        for (BookEntry const& e : entries) {
            unsigned char bytes[BookEntrySize];
            encodeBookEntry(e, bytes);
            ok = ok && std::fwrite(bytes, 1, BookEntrySize, out) == BookEntrySize;
        }
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), BookMakerFileName) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

Score scoreOfMadeMove(Position const& after) {
    ExtMove list[MoveListCapacity];
    if (generateMoves<AllLegal>(list, after) == list) return MateScore - 1;
    if (nyugyoku(after)) return -(MateScore - 1);

    // The book would answer without searching and leave the sentinel score in place.
    OptionOverride noBook("OwnBook", "false");
    std::istringstream limits("byoyomi 1000");
    go(after, limits);
    MainThread* main = Threads.main();
    main->wait_for_search_finished();
    return bookScoreOfSearch(main->rootMoveList[0].score);
}

Score bookScoreOfSearch(Score searched) {
    if (searched == -InfiniteScore) return 0;
    Score const s = -searched;
    // The search counted from the position after the move; the book counts the move too.
    if (!isMateScore(s)) return s;
    return s > 0 ? s - 1 : s + 1;
}

void makeBook(std::istringstream& words) {
    std::string fileName;
    words >> fileName;
    std::ifstream in;
    if (!openRegularFile(in, fileName, std::ios::in | std::ios::binary).empty()) {
        std::cout << "I cannot open " << escapeControlBytes(fileName) << std::endl;
        return;
    }

    Position pos;
    BookUnderConstruction book;
    std::string header;
    std::string moves;
    while (std::getline(in, header)) {
        Color const side = recordedSide(header);
        if (!std::getline(in, moves)) {
            // What the games before it collected is still written.
            std::cout << "!!! header only !!!" << std::endl;
            break;
        }
        replayGame(pos, moves, side, book);
    }

    if (!writeBook(book)) {
        std::cout << "I cannot write " << BookMakerFileName << std::endl;
        return;
    }
    std::cout << "book making was done" << std::endl;
}
