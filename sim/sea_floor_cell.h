// Cell lookup from a tank position to the sea-floor grid, used by the floor
// limit and the shadow. It is not the drawn placement: a lookup cell is
// 36/size by 24/size units from the tank's low corner.
#pragma once

#include <cmath>

namespace seafloor {

constexpr float kInvTankWidth = 0.027777778f;  // 1/36
constexpr float kInvTankDepth = 0.041666668f;  // 1/24

// Truncated toward zero; positions less than one cell outside the tank map
// to 0, not -1. Out-of-range values (never reached inside the walls) are
// clamped to a safe sentinel before the integer conversion.
inline int truncToCell(double v) {
    if (!(v > -1.0e6 && v < 1.0e6)) {
        return -1000000;
    }
    return static_cast<int>(std::trunc(v));
}

inline int lookupColumn(double x, double sizeAsFloat) {
    return truncToCell(((x + 18.0) * sizeAsFloat) * static_cast<double>(kInvTankWidth));
}

inline int lookupRow(double z, double sizeAsFloat) {
    return truncToCell(((z + 12.0) * sizeAsFloat) * static_cast<double>(kInvTankDepth));
}

}  // namespace seafloor
