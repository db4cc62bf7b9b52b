/*
 * Makes the probe's four operations callable by name from event bindings, and notes how many calls
 * had arrived when a frame took its first physics step.
 */
#include "UiProbe.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout::testing {

using ::rideout::testing::UiProbe;
void registerUiProbeTypes(TypeRegistry& types) {
    types.component<UiProbe>("UiProbe", [](auto& t) {
        t.ops(RIDEOUT_OPS(Hit, TakeBool, TakeInt, TakeFloat));
    });
}

void UiProbe::TakeFloat(float v) { calls.push_back("TakeFloat(" + formatNumber(v) + ")"); }

void UiProbe::fixedUpdate() {
    // Only the first step since update() counts; later steps of the same frame leave the number
    // alone.
    if (stepped_) return;
    stepped_ = true;
    callsAtFirstStep = static_cast<int>(calls.size());
}

}  // namespace rideout::testing
