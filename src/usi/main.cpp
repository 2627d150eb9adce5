// Program entry. Until the command loop exists the engine fills its tables and exits.
#include "board/attackTables.h"

int main() {
    initTable();
    return 0;
}
