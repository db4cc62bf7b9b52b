#pragma once
// A tyre's grip against slip: from 0 it rises to the extremum (value·t(2 − t), t = slip / extremum
// slip, flat at the top), then a smoothstep to the asymptote, flat beyond, all times stiffness.
// Grip is a coefficient: the friction force it allows is grip × the wheel's load.
#include "platform/core/Reflection.hpp"

namespace rideout {

struct FrictionCurve : Record {
    float extremumSlip = 0.4f;    ///< unitless slip at which the first piece peaks
    float extremumValue = 1.0f;   ///< grip coefficient at the extremum slip
    float asymptoteSlip = 0.8f;   ///< unitless slip from which grip stays at the asymptote value
    float asymptoteValue = 0.5f;  ///< grip coefficient at and beyond the asymptote slip
    float stiffness = 1.0f;       ///< multiplies the curve; non-finite counts as the largest float

    /// The largest grip any curve gives; keeps products with loads finite.
    static constexpr float kMaxGrip = 1.0e6f;

    FrictionCurve() = default;
    FrictionCurve(float exSlip, float exValue, float asSlip, float asValue, float stiff)
        : extremumSlip(exSlip), extremumValue(exValue), asymptoteSlip(asSlip), asymptoteValue(asValue),
          stiffness(stiff) {}

    /// Grip at a slip (its sign is ignored), stiffness included, capped at kMaxGrip.
    float evaluate(float slip) const;
    /// The highest grip of the curve, stiffness included.
    float peak() const;
    /// Stiffness as used: finite and not negative.
    float effectiveStiffness() const;
};

}  // namespace rideout
