#pragma once
// The game's sound clips, synthesised in code by name so the game needs no recorded assets. Data
// files name them as `clip:<name>`. Every clip is the same on every run: the noise comes from a
// fixed-seed generator of this file's own, never from the game's random numbers.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.hpp"

namespace rideout {

class SoundClips {
public:
    /// Every name make() knows, in a fixed order.
    static const std::vector<std::string>& names();
    /// The clip of that name, made on first request and shared afterwards; null for an unknown name.
    static std::shared_ptr<const AudioClip> make(const std::string& name);
    /// Forgets the made clips (tests); clips already handed out stay valid.
    static void clearCache();
    /// Makes `clip:<name>` in data files answer with these clips (done at start-up; idempotent).
    static void install();
};

}  // namespace rideout
