#pragma once
// The ground effect a motorcycle keeps for each wheel, "WheelParticle": the dust, spray or skid
// smoke the wheel throws and the sound that goes with it, made the first time the wheel needs it.
#include "platform/core/Ref.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class SceneObject;
class Transform;

/// The effect object in `slot`. When there is none yet: a copy of `effect` made at `wheel` (at the
/// vehicle without one) under `vehicle`, named "WheelParticle", with an audio source for its sound,
/// and kept in `slot`. Null when the template makes nothing.
SceneObject* wheelParticle(Ref<SceneObject>& slot, const TemplateRef& effect, Transform& vehicle,
                           const Transform* wheel);

}  // namespace rideout
