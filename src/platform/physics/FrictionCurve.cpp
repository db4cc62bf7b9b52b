/*
 * Evaluates the grip curve, guarding against odd settings on the way. Both evaluate() and peak()
 * finish in capped() with the cleaned-up stiffness, so they share the same limits.
 */
#include "platform/physics/FrictionCurve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rideout {

void registerFrictionCurveTypes(TypeRegistry& types) {
    types.record<FrictionCurve>("FrictionCurve", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness));
    });
}

float FrictionCurve::effectiveStiffness() const {
    if (std::isnan(stiffness)) return std::numeric_limits<float>::max();
    if (std::isinf(stiffness)) return stiffness > 0 ? std::numeric_limits<float>::max() : 0.0f;
    return std::max(0.0f, stiffness);
}

namespace {
float capped(float value, float stiffness) {
    // Stiffness can be the largest float, so the product is taken in double, where it cannot
    // overflow before the cap.
    const double g = static_cast<double>(std::max(0.0f, value)) * static_cast<double>(stiffness);
    return static_cast<float>(std::min(g, static_cast<double>(FrictionCurve::kMaxGrip)));
}
}  // namespace

float FrictionCurve::evaluate(float slip) const {
    const float s = std::fabs(slip);
    if (!std::isfinite(s)) return capped(asymptoteValue, effectiveStiffness());
    const float exSlip = std::max(extremumSlip, 1e-6f);
    // Keeping the slips in order means equal ones skip the middle piece instead of dividing by
    // zero. With the defaults, slip 0.2 gives t = 0.5 and grip 0.75; slip 0.6 gives u = 0.5 and
    // also 0.75.
    const float asSlip = std::max(asymptoteSlip, exSlip);
    float value;
    if (s < exSlip) {
        const float t = s / exSlip;
        value = extremumValue * t * (2.0f - t);
    } else if (s < asSlip) {
        const float u = (s - exSlip) / (asSlip - exSlip);
        value = extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
    } else {
        value = asymptoteValue;
    }
    return capped(value, effectiveStiffness());
}

float FrictionCurve::peak() const {
    return capped(std::max(extremumValue, asymptoteValue), effectiveStiffness());
}

}  // namespace rideout
