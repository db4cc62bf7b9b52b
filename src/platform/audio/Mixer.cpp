#include "platform/audio/Mixer.hpp"

namespace rideout {

Mixer::VoiceId Mixer::add() {
    const VoiceId id = nextId_++;
    voices_.emplace(id, Voice{});
    return id;
}

void Mixer::remove(VoiceId id) { voices_.erase(id); }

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
    voices_.clear();
    listener_ = Listener{};
}

}  // namespace rideout
