// The entering-king declaration: may the side to move declare a win now? The main thread asks
// once at the root before searching; the search asks at every node once a game is longer than
// 200 plies. Reads the position only; any thread, on its own position.
#pragma once

#include "board/position.h"

// True when the side to move's king stands in its camp (the three farthest ranks), its camp
// pieces and hand make at least 28 points for Black or 27 for White (a bishop or rook, promoted
// or not, 5 points, every other piece 1), at least 11 of its pieces (king included) stand in the
// camp, and it is not in check.
bool nyugyoku(Position const& pos);
