/*
 * Once a frame, runs each source's clock and voice write, then moves the listener to the camera.
 * The source and camera pointers are kept between frames, so the check of engine and structure
 * generation must come before their use.
 */
#include "platform/audio/AudioSystem.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/render/Camera.hpp"

namespace rideout {

AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() = default;

// NaN and infinity give silence; 1.5 becomes 1.
void AudioSystem::setVolume(float v) { mixer_.listener().volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

AudioSystem* AudioSystem::of(const Engine& engine) { return engine.system<AudioSystem>(); }

float AudioSystem::listenerVolume(const Engine& engine) {
    const AudioSystem* s = of(engine);
    return s ? s->volume() : 1.0f;
}

void AudioSystem::setListenerVolume(Engine& engine, float v) {
    if (AudioSystem* s = of(engine)) s->setVolume(v);
}

void AudioSystem::afterLateUpdate(Engine& engine) {
    const float dt = engine.time().unscaledDelta();
    if (gatheredFor_ != &engine || gatheredAt_ != engine.structureGeneration()) {
        sources_ = engine.findComponents<AudioSource>();
        camera_ = Camera::main(engine);
        gatheredFor_ = &engine;
        gatheredAt_ = engine.structureGeneration();
    }
    for (AudioSource* source : sources_) {
        // Advancing first lets a clip that ends this frame be written as stopped in the same
        // frame.
        source->advance(dt);
        source->writeVoice(mixer_);
    }
    if (const Camera* camera = camera_) {
        Listener& l = mixer_.listener();
        l.position = camera->transform().position();
        l.forward = camera->transform().forward();
        l.up = camera->transform().up();
    }
}

}  // namespace rideout
