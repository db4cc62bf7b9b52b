#pragma once
// A short keyframed animation a rig plays on a widget: its opacity over time, with events that call
// operations by name at given times (the fade panel's fade-in ends by calling GameManager.Respawn).
//   { "name": "FadeIn", "startOn": "", "target": "/Canvas/HUD/FadePanel",
//     "keys": [ {"time": 0, "alpha": 0}, {"time": 0.5, "alpha": 1} ],
//     "events": [ {"time": 0.5, "call": {"target": "/GameManager", "operation": "GameManager.Respawn"}} ] }
#include <string>
#include <vector>

#include "platform/core/Reflection.hpp"
#include "platform/ui/EventBinding.hpp"

namespace rideout {

struct RigKey : Record {
    float time = 0.0f;   ///< seconds from the clip's start
    float alpha = 1.0f;  ///< opacity 0..1 at that time; linear in between
};

struct RigEvent : Record {
    float time = 0.0f;   ///< seconds from the clip's start; at or past the end fires as it ends
    EventBinding call;   ///< what it calls
};

struct RigClip : Record {
    std::string name;             ///< for logs
    std::string startOn;          ///< parameter (trigger or bool) that starts it; empty: when the rig is enabled
    Ref<SceneObject> target;      ///< the widget animated; none: the rig's own object
    std::vector<RigKey> keys;     ///< in time order
    std::vector<RigEvent> events; ///< fired once each per play

    /// Seconds to the last key or event.
    float length() const;
    /// Opacity at `time` (the first key's before it, the last key's after it; 1 without keys).
    float alphaAt(float time) const;
};

}  // namespace rideout
