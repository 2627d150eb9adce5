#include "search/tt.h"

TranspositionTable TT;
