#include "board/attackTables.h"
#include "book/book.h"

void initTable() { Book::init(); }
