// Program entry. Brings up the global tables in start-up order; until the command loop exists
// the engine then exits.
#include "board/attackTables.h"
#include "board/position.h"
#include "search/searchTables.h"

int main() {
    initTable();
    Position::initZobrist();
    Search::init();
    return 0;
}
