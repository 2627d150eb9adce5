#include "search/usiOutput.h"

std::string scoreToUSI(Score v) {
    if (v >= MateBoundScore) return "mate " + std::to_string(MateScore - v);
    if (v <= -MateBoundScore) return "mate " + std::to_string(-MateScore - v);
    return "cp " + std::to_string(v * 100 / OnePawn);
}
