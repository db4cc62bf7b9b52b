// The police light bar: its twelve-step flash pattern, the siren while it is on, and the dark,
// muted bar once it is switched off; on the shipped police motorcycle, the ride's light switch.
#include "effects/PoliceLights.hpp"

#include <gtest/gtest.h>

#include <set>

#include "camera/BikeCamera.hpp"
#include "content/SceneLoader.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/render/Light.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {
namespace {

// The engine owns the bar, its four lights and the siren, so the raw pointers hold only while the
// engine lives. The tests run frames and read the components directly.
class PoliceLightsTest : public ::testing::Test {
protected:
    PoliceLightsTest() {
        engine.prefs().open(data.str());
        SceneObject& bar = engine.createObject("LightBar");
        siren = &bar.add<AudioSource>();
        lights = &bar.add<PoliceLights>();
        // The component gets its siren, its lamps and its clips by hand here, before the first
        // frame runs.
        lights->policeAudioSource.reset(siren);
        for (int i = 0; i < 2; ++i) {
            lights->RedLights.emplace_back(&engine.createObject("Red", &bar.transform()).add<Light>());
            lights->BlueLights.emplace_back(&engine.createObject("Blue", &bar.transform()).add<Light>());
        }
        // Each clip is 44100 zero samples, so playing it makes no sound. Two clips are needed to
        // tell a draw from a fixed choice.
        for (const char* name : {"wail", "yelp"})
            lights->policeAudioClips.push_back(
                std::make_shared<AudioClip>(name, 44100, std::vector<float>(44100, 0.0f)));
    }
    // True when each light in the list is in the wanted state. An empty list also gives true, so
    // the checks mean something only because the constructor fills both lists.
    bool all(const std::vector<Ref<Light>>& ls, bool on) {
        for (const Ref<Light>& l : ls)
            if (l->enabled() != on) return false;
        return true;
    }

    // Declared before the engine: members are destroyed in reverse order, so the engine goes first
    // and the folder with its preferences after it.
    TempDir data;
    Engine engine;
    AudioSource* siren = nullptr;
    PoliceLights* lights = nullptr;
};

TEST_F(PoliceLightsTest, TheBarFlashesRedTwiceBlueTwiceThenRestsDark) {
    // One step every 1/20 s: frames of exactly a step.
    struct Step {
        int lightNum;
        bool red;
        bool blue;
    };
    // The twelve steps and then the first two again, to cover the wrap from 12 back to 1. Red
    // shows on steps 1 and 3, blue on 5 and 7, and the rest are dark.
    const Step pattern[] = {{1, true, false},  {2, false, false}, {3, true, false},   {4, false, false},
                            {5, false, true},  {6, false, false}, {7, false, true},   {8, false, false},
                            {9, false, false}, {10, false, false}, {11, false, false}, {12, false, false},
                            {1, true, false},  {2, false, false}};
    for (const Step& s : pattern) {
        // The very first frame already lands on step 1, so the frame comes before the checks.
        engine.frame(0.05f);
        SCOPED_TRACE(s.lightNum);
        // Fatal, because once the count is out of step the colour checks below would compare
        // against the wrong row.
        ASSERT_EQ(lights->lightNum, s.lightNum);
        EXPECT_TRUE(all(lights->RedLights, s.red));
        EXPECT_TRUE(all(lights->BlueLights, s.blue));
    }
    EXPECT_TRUE(siren->isPlaying());
    EXPECT_FALSE(siren->mute);
    ASSERT_NE(siren->clip, nullptr) << "one of its clips, drawn at creation";
}

TEST_F(PoliceLightsTest, SwitchedOffItGoesDarkAndMutesThenSoundsAgain) {
    for (int i = 0; i < 5; ++i) engine.frame(0.05f);  // blue showing
    ASSERT_TRUE(all(lights->BlueLights, true));
    lights->activeLight = false;
    // The flag alone changes nothing that is checked here; the lights and the mute follow in the
    // next frame.
    engine.frame(0.05f);
    EXPECT_TRUE(all(lights->RedLights, false));
    EXPECT_TRUE(all(lights->BlueLights, false));
    EXPECT_TRUE(siren->mute);
    EXPECT_NE(siren->clip, nullptr) << "a clip drawn for the next switch-on";
    // The half second below is ten steps long. Neither one step nor ten brings a twelve-step count
    // back to the same number, so an equal number shows that it stood still.
    const int held = lights->lightNum;
    engine.frame(0.5f);
    EXPECT_EQ(lights->lightNum, held) << "the pattern waits";

    lights->activeLight = true;
    engine.frame(0.05f);
    EXPECT_FALSE(siren->mute);
    EXPECT_TRUE(siren->isPlaying());
}

TEST_F(PoliceLightsTest, EverySwitchOffDrawsTheNextSirenFromItsOwnClips) {
    std::set<const AudioClip*> drawn;
    // Each round gives one draw. If the draw is even, forty rounds that all give the same clip
    // have a chance of 2 in 2^40.
    for (int i = 0; i < 40; ++i) {
        // The flag set at the end of the previous round takes effect here; without this frame the
        // bar would never be seen on between two switch-offs.
        engine.frame(0.05f);  // on and sounding
        lights->activeLight = false;
        engine.frame(0.05f);
        // The set keeps each address once. The addresses stay valid because policeAudioClips
        // shares ownership of the clips.
        drawn.insert(siren->clip.get());
        lights->activeLight = true;
    }
    for (const AudioClip* clip : drawn)
        EXPECT_TRUE(clip == lights->policeAudioClips[0].get() || clip == lights->policeAudioClips[1].get());
    EXPECT_EQ(drawn.size(), 2u) << "either of the two comes up";
}

// Motorcycle 3 is the police motorcycle: it starts dark and silent, and the chase camera's light
// switch (the E key) turns its bar on, off and on again.
TEST(PoliceMotorcycle, TheLightSwitchTurnsItsBarOnOffAndOn) {
    Log::setQuiet(true);
    TempDir data;
    Engine engine;
    engine.prefs().open(data.str());
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    engine.setObjectBuilder(&loader);
    // glm's quaternion constructor takes w first, so this is no rotation.
    SceneObject* bike = engine.instantiate("Motorbike3", {0.0f, 100.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(bike, nullptr);
    PoliceLights* bar = bike->get<PoliceLights>();
    ASSERT_NE(bar, nullptr) << "the switch looks for the bar on the motorcycle itself";
    ASSERT_FALSE(bar->RedLights.empty());
    ASSERT_FALSE(bar->BlueLights.empty());
    AudioSource* siren = bar->policeAudioSource.get();
    ASSERT_NE(siren, nullptr);
    ASSERT_EQ(bar->policeAudioClips.size(), 2u);
    SceneObject& camera = engine.createObject("Main Camera");
    BikeCamera& chase = camera.add<BikeCamera>();
    // The light switch belongs to the camera and reaches the bar through this target.
    chase.target.reset(&bike->transform());

    constexpr float kFrame = 1.0f / 60;
    // Over 0.6 s, a full turn of the pattern: whether each colour was seen lit, and the siren heard.
    struct Seen {
        bool red = false, blue = false, heard = false;
    };
    // 36 frames of 1/60 s make 0.6 s, which is twelve steps of three frames each. Whatever step
    // the pattern is on when the watch begins, both the red and the blue steps pass within it.
    const auto watch = [&] {
        Seen seen;
        for (int i = 0; i < 36; ++i) {
            engine.frame(kFrame);
            for (const Ref<Light>& l : bar->RedLights) seen.red |= l->enabled();
            for (const Ref<Light>& l : bar->BlueLights) seen.blue |= l->enabled();
            // Playing is not enough: a switched-off bar is muted, so the siren counts as heard
            // only when it is unmuted as well.
            seen.heard |= siren->isPlaying() && !siren->mute;
        }
        return seen;
    };
    Seen seen = watch();
    EXPECT_FALSE(seen.red || seen.blue || seen.heard) << "dark and silent at the start";

    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        // The key is down for one frame and up during the watch that follows, so each round is one
        // new press and flips the bar once.
        engine.input().scripted().keyDown("e");
        engine.frame(kFrame);
        engine.input().scripted().keyUp("e");
        EXPECT_EQ(bar->activeLight, on);
        seen = watch();
        EXPECT_EQ(seen.red, on);
        EXPECT_EQ(seen.blue, on);
        EXPECT_EQ(seen.heard, on);
        EXPECT_EQ(siren->mute, !on);
        ASSERT_NE(siren->clip, nullptr);
        const std::string clip = siren->clip->name();
        EXPECT_TRUE(clip == "siren" || clip == "siren_yelp") << clip;
    }
}

}  // namespace
}  // namespace rideout::testing
