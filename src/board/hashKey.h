// The type of the position keys, on its own so that every file that holds a key does not pull
// in the generator the keys are drawn from (board/mt64bit.h).
#pragma once

#include <cstdint>

// A position key: board key plus hand key (sum, not exclusive or); bit 0 is the side to move.
using HashKey = uint64_t;
