#include "search/searchTables.h"

#include <algorithm>
#include <cmath>

namespace Search {

int32_t Reductions[2][2][64][64];
int32_t FutilityMoveCounts[2][16];

void init() {
    for (int improving = 0; improving < 2; ++improving) {
        for (int d = 1; d < 64; ++d) {
            for (int m = 1; m < 64; ++m) {
                // std::round takes halves away from zero.
                const auto r = static_cast<int32_t>(std::round(std::log(d) * std::log(m) / 1.95));
                Reductions[PrincipalNode][improving][d][m] = std::max(r - 1, 0);
                // A position that is not getting better is reduced one ply more.
                Reductions[NullWindowNode][improving][d][m] = r + (improving == 0 && r > 1);
            }
        }
    }
    for (int d = 0; d < 16; ++d) {
        FutilityMoveCounts[0][d] = static_cast<int32_t>(2.4 + 0.74 * std::pow(d, 1.78));
        FutilityMoveCounts[1][d] = static_cast<int32_t>(5 + std::pow(d, 2.0));
    }
}

} // namespace Search
