// The book on the main search thread's road at the start of a search: the book key of a
// position, and a probe of a book of 2^20 entries (a lower-bound search of about 20 reads, then
// the key's entries), once for a position in the book and once for one that is not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "book/book.h"
#include "setup.h"

namespace {

constexpr char const* Start = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
constexpr char const* Middle =
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1";

void BM_BookKey(benchmark::State& state) {
    Position pos = bench_setup::positionOf(Middle);
    for (auto _ : state) benchmark::DoNotOptimize(Book::bookKey(pos));
}
BENCHMARK(BM_BookKey);

// A book of random keys with the start position's three moves among them.
std::string const& bigBook() {
    static std::string const name = [] {
        Position start = bench_setup::positionOf(Start);
        HashKey const startKey = Book::bookKey(start);
        std::vector<BookEntry> entries;
        std::mt19937_64 rng(7);
        for (int i = 0; i < (1 << 20) - 3; ++i)
            entries.push_back({rng(), static_cast<uint16_t>(rng() & 0x3fff), 1, 0});
        std::vector<Move> moves = bench_setup::legalMoves(start);
        for (int i = 0; i < 3; ++i)
            entries.push_back({startKey,
                               static_cast<uint16_t>(moves[static_cast<size_t>(i)].value()),
                               static_cast<uint16_t>(3 - i), 0});
        std::stable_sort(
            entries.begin(), entries.end(),
            [](BookEntry const& a, BookEntry const& b) { return a.entryKey < b.entryKey; });
        std::string file = "vortaine_bench_book.bin";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (BookEntry const& e : entries) {
            unsigned char bytes[BookEntrySize];
            encodeBookEntry(e, bytes);
            out.write(reinterpret_cast<char const*>(bytes), BookEntrySize);
        }
        std::atexit([] { std::remove("vortaine_bench_book.bin"); });
        return file;
    }();
    return name;
}

void probe(benchmark::State& state, char const* sfen) {
    Position pos = bench_setup::positionOf(sfen);
    std::string const& file = bigBook();
    Book book;
    for (auto _ : state) benchmark::DoNotOptimize(book.probe(pos, file, false, -180));
}
void BM_BookProbeHit(benchmark::State& state) { probe(state, Start); }
void BM_BookProbeMiss(benchmark::State& state) { probe(state, Middle); }
BENCHMARK(BM_BookProbeHit);
BENCHMARK(BM_BookProbeMiss);

} // namespace
