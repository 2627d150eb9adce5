// The benchmarks' legal-move helper under its first name; everything shared now lives in
// setup.h, whose start-up every benchmark program must use instead of calling initTable or
// Position::initZobrist itself.
#pragma once

#include "setup.h"

using bench_setup::legalMoves;
