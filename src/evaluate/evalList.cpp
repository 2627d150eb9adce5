#include "evaluate/evalList.h"

#include "board/position.h"

void EvalList::set(Position const& pos) { (void)pos; }
