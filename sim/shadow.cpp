#include "sim/shadow.h"

#include <cmath>

#include "sim/sea_floor_cell.h"
#include "sim/world.h"

namespace {
constexpr int kShadowReach = 3;            // cells each way around the vessel's cell
constexpr float kInvShadowHeight = 0.083333336f;  // 1/12: gone 12 units above y = 1
constexpr float kLiftWeight = 0.4f;
constexpr float kFadePerUnit = 0.1f;
constexpr float kDarkest = 0.4f;
}  // namespace

void updateSeaFloorShadow() {
    SeaFloor& floor = world.seaFloor;
    const int n = floor.size;
    for (int i = 0; i < n * n; ++i) {
        floor.shadow[i] = 0.0f;
    }

    const double x = world.vessel.pos.x;
    const double y = world.vessel.pos.y;
    const double z = world.vessel.pos.z;
    const double sizeAsFloat = static_cast<float>(n);
    const int c0 = seafloor::lookupColumn(x, sizeAsFloat);
    const int r0 = seafloor::lookupRow(z, sizeAsFloat);
    const double lift = ((y - 1.0) * kInvShadowHeight) * kLiftWeight;

    for (int a = -kShadowReach; a <= kShadowReach; ++a) {
        for (int b = -kShadowReach; b <= kShadowReach; ++b) {
            const int r = r0 + a;
            const int c = c0 + b;
            if (c < 0 || c >= n || r < 0 || r >= n) {
                continue;  // no wrap-around and no clamping to the edge
            }
            // Distances to the cell's low-x, low-z corner, not its centre.
            const double dz = std::fabs(z - ((r / sizeAsFloat) * 24.0 - 12.0));
            const double dx = std::fabs(x - ((c / sizeAsFloat) * 36.0 - 18.0));
            const double v = ((std::sqrt(dx * dx + dz * dz) * kFadePerUnit) + lift) - kDarkest;
            floor.shadow[r * n + c] = v < 0.0 ? static_cast<float>(v) : 0.0f;
        }
    }
}
