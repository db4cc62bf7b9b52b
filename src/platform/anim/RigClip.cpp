#include "platform/anim/RigClip.hpp"

#include <algorithm>

namespace rideout {

RIDEOUT_RECORD(RigKey, "RigKey", {
    t.field("time", &RigKey::time);
    t.field("alpha", &RigKey::alpha);
})

RIDEOUT_RECORD(RigEvent, "RigEvent", {
    t.field("time", &RigEvent::time);
    t.field("call", &RigEvent::call);
})

RIDEOUT_RECORD(RigClip, "RigClip", {
    t.field("name", &RigClip::name);
    t.field("startOn", &RigClip::startOn);
    t.field("target", &RigClip::target);
    t.field("keys", &RigClip::keys);
    t.field("events", &RigClip::events);
})

float RigClip::length() const {
    float end = 0.0f;
    for (const RigKey& k : keys) end = std::max(end, k.time);
    for (const RigEvent& e : events) end = std::max(end, e.time);
    return end;
}

float RigClip::alphaAt(float time) const {
    if (keys.empty()) return 1.0f;
    if (time <= keys.front().time) return keys.front().alpha;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const RigKey& a = keys[i - 1];
        const RigKey& b = keys[i];
        if (time <= b.time) {
            const float span = b.time - a.time;
            return span > 0.0f ? a.alpha + (b.alpha - a.alpha) * (time - a.time) / span : b.alpha;
        }
    }
    return keys.back().alpha;
}

}  // namespace rideout
