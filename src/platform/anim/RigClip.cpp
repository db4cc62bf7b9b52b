/*
 * Lists the clip types' fields for the type registry and works out a clip's length and its opacity
 * at a given time. Sampling walks the keys from the front and needs them in time order; the length
 * takes a maximum and does not.
 */
#include "platform/anim/RigClip.hpp"

#include <algorithm>

namespace rideout {

void registerRigClipTypes(TypeRegistry& types) {
    types.record<RigKey>("RigKey", [](auto& t) { t.fields(RIDEOUT_FIELDS(time, alpha)); });
    types.record<RigEvent>("RigEvent", [](auto& t) { t.fields(RIDEOUT_FIELDS(time, call)); });
    types.record<RigClip>("RigClip", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(name, startOn, target, keys, events));
    });
}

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
            // Keys (0 s, alpha 0) and (0.5 s, alpha 1) give 0 + 1 * 0.2 / 0.5 = 0.4 at 0.2 s.
            return span > 0.0f ? a.alpha + (b.alpha - a.alpha) * (time - a.time) / span : b.alpha;
        }
    }
    return keys.back().alpha;
}

}  // namespace rideout
