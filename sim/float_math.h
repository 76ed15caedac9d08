// State is float and formulas are double: these store a double-evaluated
// sum or product back into a float field, rounding once.
#pragma once

// Angles are stored in degrees; the formulas take radians.
constexpr float kDegreesToRadians = 0.017453292f;

namespace floatmath {

inline float addTo(float value, double delta) { return static_cast<float>(value + delta); }

inline float scaled(float value, float factor) {
    return static_cast<float>(static_cast<double>(value) * factor);
}

}  // namespace floatmath
