/*
 * Holds a slider's value in range and tells the bindings of a change after it is stored.
 */
#include "platform/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflection.hpp"

namespace rideout {

void registerSliderTypes(TypeRegistry& types) {
    types.component<Slider>("Slider", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(minValue, maxValue, value, wholeNumbers, interactable, onValueChanged));
    });
}

void Slider::setValue(float v, bool notify) {
    // The ends may be given in reverse, while std::clamp needs them in order.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through the clamp, so it and the infinities become the low end.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value) return;
    value = v;
    if (notify) invokeAll(onValueChanged, Value::fromNumber(v));
}

float Slider::fraction() const {
    if (maxValue == minValue) return 0.0f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::deliverDrag(float f) {
    if (!interactable) return;
    // This also works for a reversed range: from 10 to 0, a drag to 0.25 gives 7.5.
    setValue(minValue + std::clamp(f, 0.0f, 1.0f) * (maxValue - minValue), true);
}

}  // namespace rideout
