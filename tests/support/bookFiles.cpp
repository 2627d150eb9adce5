/*
 * Lays out book entries as 16 bytes each and parses them back, with the byte order spelled out by
 * shifts so that it does not depend on the host. The key takes bytes 0 to 7, the move 8 and 9, the
 * count 10 and 11, and the score 12 to 15. entryOf makes such an entry for a real position,
 * finding the move through legalMove.
 */
#include "support/bookFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "board/generateMoves.h"
#include "book/book.h"

namespace book_files {

std::vector<unsigned char> bytesOf(Entry const& e) {
    std::vector<unsigned char> out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(e.key >> (8 * i)));
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<unsigned char>(e.move >> (8 * i)));
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<unsigned char>(e.count >> (8 * i)));
    // Converted to unsigned so that the shifts work on the plain bits: -2 gives the bytes fe ff ff
    // ff.
    uint32_t s = static_cast<uint32_t>(e.score);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(s >> (8 * i)));
    return out;
}

void writeBook(std::filesystem::path const& file, std::vector<Entry> const& entries,
               std::vector<unsigned char> const& tail) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (Entry const& e : entries) {
        std::vector<unsigned char> b = bytesOf(e);
        out.write(reinterpret_cast<char const*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    out.write(reinterpret_cast<char const*>(tail.data()),
              static_cast<std::streamsize>(tail.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<Entry> readBook(std::filesystem::path const& file) {
    // A file that cannot be opened gives no bytes and so an empty list.
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::vector<Entry> out;
    for (size_t at = 0; at + 16 <= b.size(); at += 16) {
        auto le = [&](size_t off, int n) {
            uint64_t v = 0;
            // Runs from the highest byte down: the bytes 34 12 give 0x12, then 0x1234.
            for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + off + static_cast<size_t>(i)];
            return v;
        };
        out.push_back({le(0, 8), static_cast<uint16_t>(le(8, 2)), static_cast<uint16_t>(le(10, 2)),
                       static_cast<int32_t>(static_cast<uint32_t>(le(12, 4)))});
    }
    return out;
}

Move legalMove(Position const& pos, std::string const& usi) {
    ExtMove list[MoveListCapacity];
    ExtMove* end = generateMoves<AllLegal>(list, pos);
    for (ExtMove* p = list; p != end; ++p)
        if (p->move.toUSI() == usi) return p->move;
    ADD_FAILURE() << usi << " is not legal in " << pos.toSFEN();
    return NoMove;
}

Entry entryOf(Position const& pos, std::string const& usi, uint16_t count, int32_t score) {
    // The mask keeps the low 15 bits of the move word, which fit the 16-bit field.
    return {Book::bookKey(pos), static_cast<uint16_t>(legalMove(pos, usi).value() & 0x7fff), count,
            score};
}

} // namespace book_files
