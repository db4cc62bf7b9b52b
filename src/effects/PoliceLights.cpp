/*
 * Steps a lamp pattern with a countdown and keeps a siren in line with it. start() draws a clip
 * and plays it; each update() then either holds lamps and siren off or advances timer and lightNum
 * and sets the lamps for the step.
 */
#include "effects/PoliceLights.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/math/Smoothing.hpp"
#include "platform/render/Light.hpp"

namespace rideout {

void registerPoliceLightsTypes(TypeRegistry& types) {
    types.component<PoliceLights>("PoliceLights", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(activeLight, time, policeAudioSource, policeAudioClips, RedLights, BlueLights, timer,
                                lightNum));
    });
}

namespace {

constexpr int kSteps = 12;

void enableAll(const std::vector<Ref<Light>>& lights, bool on) {
    for (const Ref<Light>& ref : lights)
        if (Light* light = ref.get()) light->setEnabled(on);
}

}  // namespace

void PoliceLights::drawClip() {
    AudioSource* siren = policeAudioSource.get();
    if (!siren || policeAudioClips.empty()) return;
    const int count = static_cast<int>(policeAudioClips.size());
    siren->clip = policeAudioClips[static_cast<std::size_t>(engine().random().range(0, count))];
}

void PoliceLights::start() {
    if (policeAudioClips.empty()) return;
    drawClip();
    if (AudioSource* siren = policeAudioSource.get()) siren->play();
}

void PoliceLights::update() {
    AudioSource* siren = policeAudioSource.get();
    if (!activeLight) {
        // The mute flag also records that the switch-off was handled, so a clip is drawn once per
        // switch-off and not on every inactive frame.
        if (siren && !siren->mute) {
            drawClip();
            siren->mute = true;
        }
        enableAll(RedLights, false);
        enableAll(BlueLights, false);
        return;
    }
    // At 20 steps a second a step lasts 0.05 s. An update ends one step at most, so a 0.1 s frame
    // still moves the pattern on by one.
    timer = math::moveToward(timer, 0.0f, engine().time().delta() * time);
    if (timer == 0.0f) {
        timer = 1.0f;
        // The initial 0 becomes 1, and 12 wraps to 1.
        lightNum = lightNum % kSteps + 1;
    }
    if (siren) {
        siren->mute = false;
        if (!siren->isPlaying()) siren->play();
    }
    switch (lightNum) {
    case 1:
    case 3:
        enableAll(RedLights, true);
        enableAll(BlueLights, false);
        break;
    case 2:
    case 4:
    case 6:
    case 8:
        enableAll(RedLights, false);
        enableAll(BlueLights, false);
        break;
    case 5:
    case 7:
        enableAll(RedLights, false);
        enableAll(BlueLights, true);
        break;
    default:
        break;  // steps 9–12 stay dark as step 8 left them
    }
}

}  // namespace rideout
