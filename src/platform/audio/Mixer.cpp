/*
 * Keeps voices in a map whose entries stay put when others are added, so a found pointer lasts
 * until its voice is removed. Removing and clearing take a new epoch to tell holders of such
 * pointers.
 */
#include "platform/audio/Mixer.hpp"

#include <atomic>

namespace rideout {

Mixer::VoiceId Mixer::add() {
    const VoiceId id = nextId_++;
    voices_.emplace(id, Voice{});
    return id;
}

std::uint64_t Mixer::nextEpoch() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void Mixer::remove(VoiceId id) {
    voices_.erase(id);
    epoch_ = nextEpoch();
}

Voice* Mixer::find(VoiceId id) {
    const auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

const Voice* Mixer::find(VoiceId id) const {
    const auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

void Mixer::play(VoiceId id) {
    if (Voice* voice = find(id)) {
        voice->playing = true;
        ++voice->starts;
    }
}

void Mixer::stop(VoiceId id) {
    if (Voice* voice = find(id)) voice->playing = false;
}

void Mixer::clear() {
    // nextId_ is not reset, so an id from before the clear finds nothing.
    voices_.clear();
    epoch_ = nextEpoch();
    listener_ = Listener{};
}

}  // namespace rideout
