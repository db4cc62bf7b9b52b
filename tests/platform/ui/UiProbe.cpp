#include "UiProbe.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout::testing {

using ::rideout::testing::UiProbe;
RIDEOUT_COMPONENT(UiProbe, {
    t.op("Hit", &UiProbe::Hit);
    t.op("TakeBool", &UiProbe::TakeBool);
    t.op("TakeInt", &UiProbe::TakeInt);
    t.op("TakeFloat", &UiProbe::TakeFloat);
})

void UiProbe::TakeFloat(float v) { calls.push_back("TakeFloat(" + formatNumber(v) + ")"); }

void UiProbe::fixedUpdate() {
    if (stepped_) return;
    stepped_ = true;
    callsAtFirstStep = static_cast<int>(calls.size());
}

}  // namespace rideout::testing
