// Book files written by tests: entries laid out byte by byte in the file format (written out
// here again, not through the engine's codec, so that a wrong codec cannot hide itself), and
// the legal move of a position named by its USI text. Test-only; single-threaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/move.h"
#include "board/position.h"

namespace book_files {

struct Entry {
    uint64_t key;
    uint16_t move;
    uint16_t count;
    int32_t score;
};

// The 16 little-endian bytes of one entry.
std::vector<unsigned char> bytesOf(Entry const& e);

// Writes the entries in the given order, then `tail` extra bytes (a partial entry).
void writeBook(std::filesystem::path const& file, std::vector<Entry> const& entries,
               std::vector<unsigned char> const& tail = {});

// Reads a whole book file back as entries (a partial tail is dropped).
std::vector<Entry> readBook(std::filesystem::path const& file);

// The legal move of pos whose USI text is `usi`; a failed test and NoMove when there is none.
Move legalMove(Position const& pos, std::string const& usi);

// The entry that stores the legal move `usi` for pos (its key from the engine's Book::bookKey).
Entry entryOf(Position const& pos, std::string const& usi, uint16_t count, int32_t score);

} // namespace book_files
