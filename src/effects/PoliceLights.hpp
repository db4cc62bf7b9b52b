#pragma once
// A police light bar and its siren: while `activeLight` is set the red and blue lamps flash in a
// twelve-step pattern (red, off, red, off, blue, off, blue, off, four dark steps) at `time` steps a
// second and the siren sounds; switched off, the lamps go dark and the siren is muted, a new siren
// clip drawn for the next switch-on.
#include <memory>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class AudioClip;
class AudioSource;
class Light;

class PoliceLights : public Component {
public:
    bool activeLight = true;  ///< the bar flashes and the siren sounds
    float time = 20.0f;       ///< flash steps a second
    Ref<AudioSource> policeAudioSource;
    std::vector<std::shared_ptr<const AudioClip>> policeAudioClips;  ///< one is drawn at random
    std::vector<Ref<Light>> RedLights;
    std::vector<Ref<Light>> BlueLights;
    float timer = 0.0f;  ///< what is left of the current step, 1 → 0
    int lightNum = 0;    ///< step of the pattern, 1…12 once running

    void start() override;
    void update() override;

private:
    void drawClip();
};

}  // namespace rideout
