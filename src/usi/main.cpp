// Program entry, the same in all three builds. The global tables that need no order are built
// before main; main brings up the rest in order (each step reads what the one before built)
// and hands over to the command loop. Start-up reads no file: the evaluation tables stay zero
// until the first "isready", "bench" or Eval_Dir setting.
#include "board/attackTables.h"
#include "board/position.h"
#include "search/searchTables.h"
#include "search/thread.h"
#include "search/tt.h"
#include "usi/options.h"
#include "usi/usi.h"

int main(int argc, char** argv) {
    initTable(); // ends by drawing the book's key tables
    Position::initZobrist();
    Search::init();
    USI::init(Options);
    Threads.init(); // reads "Threads"
    TT.resize(static_cast<unsigned long long>(int(Options.at("USI_Hash"))));
    USI::loop(argc, argv);
    // The loop has waited for the last search, so no thread touches the table from here on.
    Threads.exit();
    return 0;
}
