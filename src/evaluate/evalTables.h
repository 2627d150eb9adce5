// The three piece-relation tables of the evaluation (king and two pieces, both kings and one
// piece, the two kings) and their loader. The tables are zero static storage: nothing touches
// them before the first load, so until then they cost no resident memory and the evaluation is
// the material balance alone. Only readSynthesized writes them, on the command-loop thread and
// never while a search runs; every search thread reads them without synchronisation.
#pragma once

#include <cstdint>
#include <string>

#include "board/square.h"
#include "evaluate/evalTerms.h"

// Every element is a pair of terms, stored as the file stores it: [BoardTerm] then [TurnTerm].
// (Plain integer arrays rather than arrays of pair structs: some compilers expand the zero
// initialiser of a multi-dimensional array of structs element by element and run out of
// memory on tables this size.)
constexpr int BoardTerm = 0;
constexpr int TurnTerm = 1;
using KppPair = int16_t[2];
using KkpPair = int32_t[2];

// No instance data: the tables are static members that live for the whole run.
class Evaluater {
  public:
    static constexpr int IndexCount = 1548; // KppIndex values, hand part then board part

    // [king square][index i][index j]; read with Black's king and black views, and with the
    // mirrored White king (80 - square) and white views.
    static int16_t KPP[SquareCount][IndexCount][IndexCount][2];
    // [Black king][White king][black-view index]; also read mirrored from White's side.
    static int32_t KKP[SquareCount][SquareCount][IndexCount][2];
    // [Black king][White king].
    static int32_t KK[SquareCount][SquareCount][2];

    static constexpr const char* KppFileName = "KPP_synthesized.bin";
    static constexpr const char* KkpFileName = "KKP_synthesized.bin";
    static constexpr const char* KkFileName = "KK_synthesized.bin";
    static constexpr std::uintmax_t KppFileSize = sizeof(KPP); // 776,402,496
    static constexpr std::uintmax_t KkpFileSize = sizeof(KKP); // 81,251,424
    static constexpr std::uintmax_t KkFileSize = sizeof(KK);   // 52,488

    // Loads all three tables from directory `dir` (the files are the tables' raw little-endian
    // images, no header). All or nothing: `dir` must be a directory and the three files regular
    // files of exactly the tables' sizes that open for reading, before any byte is read; if one
    // is not, no table changes and the result is false. A read that fails midway leaves all
    // three tables zero. A successful load retires every evaluation-hash entry computed from
    // the old tables. On false, `problem` (when not null) receives one line naming the
    // directory or file as given and what was wrong, for an "info string" line (its printer
    // escapes control bytes).
    // Requires: no search is running.
    static bool readSynthesized(const std::string& dir, std::string* problem = nullptr);

    // The directory prefix the file names are appended to: "." when dir is empty, then a "/"
    // unless dir already ends in one (only "/" counts as a separator).
    static std::string directoryPrefix(const std::string& dir);
};
