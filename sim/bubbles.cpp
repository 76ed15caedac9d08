/*
 * Moves the bubbles in world.bubbles and creates new ones. The emitters work out a position and
 * velocity and hand them to allocateBubble, which picks the slot; updateBubbles then advances the
 * active slots until they retire. A bubble's life field doubles as its state: 0 means free and
 * rising, anything else counts down the ticks left at the surface. The wake and the bow burst
 * start from world.displayPose, so that pose must be current when they read it. Random draws are
 * made in slot and emission order, which therefore affects the results.
 */
#include "sim/bubbles.h"

#include <cmath>

#include "sim/crmath.h"
#include "sim/float_math.h"
#include "sim/random.h"
#include "sim/tank.h"
#include "sim/display_pose.h"
#include "sim/world.h"

namespace {

using floatmath::addTo;
using floatmath::scaled;

// The overhang's catch box for bubbles, and its underside.
constexpr float kCatchMinX = tank::kSlabMinX;
constexpr float kCatchMaxX = tank::kSlabMaxX;
constexpr float kCatchMinZ = tank::kSlabMinZ;
constexpr float kCatchMaxZ = tank::kSlabMaxZ;
constexpr float kCatchCeiling = 7.9f;
constexpr float kCaughtBounce = 0.2f;
constexpr float kCaughtNudge = 0.0001f;  // toward the open edge at z = -7

constexpr float kSurfaceY = tank::kSurfaceY;
constexpr float kBottomY = 1.0f;
constexpr float kWallX = tank::kBubbleWallX;
constexpr float kWallZ = tank::kBubbleWallZ;

constexpr float kSurfaceLifeScale = 0.0015259255f;  // 50/32767
constexpr float kSurfaceLifeMin = 80.0f;
constexpr float kDriftScale = 0.00000012207404f;    // 0.004/32767
constexpr float kDriftBias = 0.002f;
constexpr float kDriftDamping = 0.99f;
constexpr double kRiseLimit = 0.08;
constexpr float kRiseScale = 0.000000015259255f;    // 0.0005/32767
constexpr float kRiseMin = 0.002f;
constexpr float kRestingDamping = 0.998f;

constexpr float kAngleScale = 0.00019175345f;       // 2*pi/32767
constexpr float kVentRadiusScale = 0.0000091555530f;  // 0.3/32767
constexpr float kVentY = 4.0f;
constexpr float kVentZ = -9.0f;

constexpr float kSternDistance = 1.4f;
constexpr float kWakeSpeed = 0.02f;
constexpr float kWakeGrowth = 0.1f;   // bubbles per unpaused tick
constexpr float kPerDegreeOfSpeed = 0.011111111f;  // 1/90
constexpr float kUnitDraw = 0.000030518509f;       // 1/32767

constexpr float kBowDistance = 2.0f;
constexpr int kBurstSize = 50;
constexpr float kBurstSpeedScale = 0.0000088198494f;
constexpr float kBurstSpeedMin = 0.01f;

bool withinCatchColumn(float x, float z) {
    return x >= kCatchMinX && x <= kCatchMaxX && z >= kCatchMinZ && z <= kCatchMaxZ;
}

// One random change of a horizontal velocity component, -0.002 to 0.002.
float drifted(float v) {
    return addTo(v, randomInt() * static_cast<double>(kDriftScale) - kDriftBias);
}

void updateBubble(Bubble& b) {
    // Taken before the move, so that only a bubble rising through the underside is caught. One
    // that comes in sideways above 7.9 was not below the ceiling and passes freely.
    const bool wasUnderOverhang = withinCatchColumn(b.pos.x, b.pos.z) && b.pos.y <= kCatchCeiling;

    b.pos.x = addTo(b.pos.x, b.vel.x);
    b.pos.y = addTo(b.pos.y, b.vel.y);
    b.pos.z = addTo(b.pos.z, b.vel.z);

    // Caught under the overhang: held at its underside, nudged toward z = -7.
    if (wasUnderOverhang && withinCatchColumn(b.pos.x, b.pos.z) && b.pos.y > kCatchCeiling) {
        b.pos.y = kCatchCeiling;
        // Always ends up pointing down or zero: a rise of 0.05 becomes -0.01. The rise further
        // down then builds up again from there.
        b.vel.y = static_cast<float>(-std::fabs(b.vel.y) * static_cast<double>(kCaughtBounce));
        b.vel.z = addTo(b.vel.z, kCaughtNudge);
    }

    if (b.pos.y >= kSurfaceY) {
        b.pos.y = kSurfaceY;
        // Only the first contact starts the countdown; without this test a resting bubble would
        // draw a new life every tick and never retire. A draw of 16384 gives 105 ticks, and this
        // tick already counts as one of them.
        if (b.life == 0) {
            b.life = static_cast<int>(randomInt() * static_cast<double>(kSurfaceLifeScale) + kSurfaceLifeMin);
            b.vel.y = 0.0f;
        }
    }
    if (b.pos.y < kBottomY) {
        b.pos.y = kBottomY;
        if (b.life == 0) b.vel.y = 0.0f;
    }

    if (b.life != 0) {
        b.life -= 1;
        if (b.life == 0) b.active = 0;
    }

    // A bubble retired this tick (life now 0) drifts like a free one.
    if (b.life == 0) {
        b.vel.x = drifted(b.vel.x);
        b.vel.z = drifted(b.vel.z);
        b.vel.x = scaled(b.vel.x, kDriftDamping);
        b.vel.z = scaled(b.vel.z, kDriftDamping);
        // Tested before the addition, so the speed can end slightly above the limit, by less than
        // 0.0025. From rest it takes roughly 32 to 40 ticks to get there.
        if (b.vel.y < kRiseLimit) {
            b.vel.y = addTo(b.vel.y, randomInt() * static_cast<double>(kRiseScale) + kRiseMin);
        }
    } else {
        b.vel.x = scaled(b.vel.x, kRestingDamping);
        b.vel.z = scaled(b.vel.z, kRestingDamping);
    }

    // Walls negate the velocity rather than turning it inward.
    if (b.pos.x >= kWallX) {
        b.pos.x = kWallX;
        b.vel.x = -b.vel.x;
    }
    if (b.pos.x <= -kWallX) {
        b.pos.x = -kWallX;
        b.vel.x = -b.vel.x;
    }
    if (b.pos.z >= kWallZ) {
        b.pos.z = kWallZ;
        b.vel.z = -b.vel.z;
    }
    if (b.pos.z <= -kWallZ) {
        b.pos.z = -kWallZ;
        b.vel.z = -b.vel.z;
    }
}

struct Direction {
    double x, y, z;
};

// The displayed forward direction (bobbing pitch included).
Direction displayForward() {
    const double p = static_cast<double>(world.displayPose.pitch) * kDegreesToRadians;
    const double h = static_cast<double>(world.displayPose.heading) * kDegreesToRadians;
    const double cosP = crmath::cos(p);
    return {crmath::sin(h) * cosP, -crmath::sin(p), crmath::cos(h) * cosP};
}

Vec3 toVec3(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace

void allocateBubble(Vec3 pos, Vec3 vel) {
    BubblePool& pool = world.bubbles;
    const int last = pool.lastSlot;
    int chosen = -1;
    // Starts at lastSlot itself, which is normally still in use, so slots are handed out in turn
    // around the pool.
    for (int i = last; i < kBubbleSlots && chosen < 0; ++i) {
        if (pool.slots[i].active == 0) chosen = i;
    }
    for (int i = 0; i < last && chosen < 0; ++i) {
        if (pool.slots[i].active == 0) chosen = i;
    }
    if (chosen < 0) {
        chosen = last >= kBubbleSlots - 1 ? 0 : last + 1;
    }
    pool.lastSlot = chosen;
    Bubble& b = pool.slots[chosen];
    b.active = 1;
    b.pos = pos;
    b.vel = vel;
    // An overwritten live slot may be in the middle of its countdown, and clearBubblePool leaves
    // life as it was, so the new bubble must be set free here.
    b.life = 0;
}

void clearBubblePool() {
    for (Bubble& b : world.bubbles.slots) {
        b.pos = Vec3{};
        b.vel = Vec3{};
        b.active = 0;
    }
}

// Runs in slot order, and each bubble draws as it goes, so which slot a bubble holds decides which
// random numbers it gets.
void updateBubbles() {
    for (Bubble& b : world.bubbles.slots) {
        if (b.active != 0) updateBubble(b);
    }
}

void emitVentBubble() {
    // Angle and radius are drawn in separate statements to fix their order, which function
    // arguments would not. The even radius makes bubbles denser near the middle of the vent. They
    // start at rest and gain speed in updateBubble.
    const double theta = randomInt() * static_cast<double>(kAngleScale);
    const double rho = randomInt() * static_cast<double>(kVentRadiusScale);
    allocateBubble(toVec3(rho * crmath::sin(theta), kVentY, rho * crmath::cos(theta) + kVentZ), Vec3{});
}

void emitWakeBubbles() {
    // The whole part of the budget is spent; it grows by 0.1 every tick, so
    // most ticks emit nothing.
    const int n = static_cast<int>(std::trunc(world.wakeBudget));
    // Done before the early return, so idle ticks still save up. A budget of 2.35 emits 2 and
    // leaves 0.35 + 0.1 = 0.45.
    world.wakeBudget = static_cast<float>((static_cast<double>(world.wakeBudget) - n) + kWakeGrowth);
    if (n <= 0) return;

    const Direction d = displayForward();
    const Vec3& pos = world.displayPose.pos;
    const double sternX = pos.x - kSternDistance * d.x;
    const double sternY = pos.y - kSternDistance * d.y;
    const double sternZ = pos.z - kSternDistance * d.z;

    const double back = -static_cast<double>(kWakeSpeed);
    const Vec3 vel = toVec3(back * d.x, back * d.y, back * d.z);
    const double spread = static_cast<double>(world.propeller.speed) * kPerDegreeOfSpeed;
    for (int i = 0; i < n; ++i) {
        const double a = randomInt() * static_cast<double>(kAngleScale);
        const double b = randomInt() * static_cast<double>(kAngleScale);
        const int c = randomInt();
        // The two angles give a unit vector, so this is the distance from the stern point: at
        // propeller speed 90 a draw of 16384 gives about 0.5, and at speed 0 the bubbles all start
        // on the point itself.
        const double radius = (c * spread) * kUnitDraw;
        const double cosB = crmath::cos(b);
        allocateBubble(toVec3(sternX + radius * (crmath::sin(a) * cosB),
                              sternY + radius * (crmath::cos(a) * cosB),
                              sternZ + radius * crmath::sin(b)),
                       vel);
    }
}

void emitBowBurst() {
    // Must precede displayForward and the position below, which both read world.displayPose.
    updateDisplayPose(false);
    const Direction d = displayForward();
    const Vec3& pos = world.displayPose.pos;
    const Vec3 bow = toVec3(pos.x + kBowDistance * d.x, pos.y + kBowDistance * d.y,
                            pos.z + kBowDistance * d.z);
    for (int i = 0; i < kBurstSize; ++i) {
        // The bubbles share one point and direction and differ only in speed, which strings them
        // out in a line ahead of the bow. A draw of 0 gives 0.01 per tick, 32767 about 0.299.
        const double s = randomInt() * static_cast<double>(kBurstSpeedScale) + kBurstSpeedMin;
        allocateBubble(bow, toVec3(s * d.x, s * d.y, s * d.z));
    }
}

int countActiveBubbles() {
    int count = 0;
    for (const Bubble& b : world.bubbles.slots) {
        if (b.active != 0) ++count;
    }
    return count;
}
