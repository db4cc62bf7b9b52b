#pragma once
// A value between a minimum and a maximum, drawn as a filled bar (the fuel gauge).
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/ui/EventBinding.hpp"

namespace rideout {

class Slider : public Component {
public:
    float minValue = 0.0f;                     ///< value at the empty end
    float maxValue = 1.0f;                     ///< value at the full end
    float value = 0.0f;                        ///< current value, kept within min..max
    bool wholeNumbers = false;                 ///< values are rounded to whole numbers
    bool interactable = true;                  ///< false: the player cannot drag it
    std::vector<EventBinding> onValueChanged;  ///< called with the new value (float) when the player drags

    /// Clamps (and rounds if wholeNumbers); notifies only if asked and the value changed.
    void setValue(float v, bool notify = false);
    /// 0 at minValue, 1 at maxValue (0 when they are equal).
    float fraction() const;
    /// A player's drag to `fraction` of the bar (WidgetSystem).
    void deliverDrag(float fraction);
};

}  // namespace rideout
