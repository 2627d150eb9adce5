// libFuzzer target: arbitrary lines fed to the parsers of the command loop's input, as a front
// end or a person could type them: "position" with SFEN text and moves, "setoption", the words
// of "go", and move text in both notations. Each line goes to every parser. A position that
// a "position" line leaves behind must read back from its own SFEN text with the same key.
// Built and run by run-fuzz.sh (clang, -fsanitize=fuzzer,address,undefined).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "board/attackTables.h"
#include "board/position.h"
#include "search/searchTables.h"
#include "usi/goCommand.h"
#include "usi/moveParse.h"
#include "usi/options.h"
#include "usi/positionCommand.h"

namespace {

// Swallows the parsers' messages ("incorrect SFEN string : ", "No such option: ").
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

void setUp() {
    static NullBuffer sink;
    std::cout.rdbuf(&sink);
    initTable();
    Position::initZobrist();
    Search::init();
    USI::init(Options);
    // The same options without their handlers: resizing the table to a terabyte, starting 512
    // threads or reading files is not what the parsing is about.
    Options["USI_Hash"] = USI::Option(64, 1, 1048576);
    Options["Clear_Hash"] = USI::Option();
    Options["Eval_Dir"] = USI::Option("20161007");
    Options["Threads"] = USI::Option(1, 1, 512);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    static Position pos;
    if (!pos.set(DefaultStartPositionSFEN, nullptr)) std::abort();

    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        {
            std::istringstream words(line);
            setPosition(pos, words, nullptr);
            Position again;
            if (!again.set(pos.toSFEN(), nullptr) || again.positionKey() != pos.positionKey())
                std::abort();
        }
        {
            std::istringstream words(line);
            const GoCommand cmd = parseGo(
                pos, words, {int(Options.at("Byoyomi_Margin")), int(Options.at("Inc_Margin"))});
            // A move time the margin ate below zero must still be a positive budget.
            if (cmd.limits.moveTime.load() < 0) std::abort();
        }
        {
            std::istringstream words(line);
            setOption(words);
        }
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const Move usi = usiToMoveBody(pos, word);
            const Move csa = csaToMove(pos, word);
            // A move that one notation accepts reads back from its own text.
            if (usi != NoMove && usiToMoveBody(pos, usi.toUSI()) != usi) std::abort();
            if (csa != NoMove && csaToMove(pos, csa.toCSA()) != csa) std::abort();
        }
    }
    return 0;
}
