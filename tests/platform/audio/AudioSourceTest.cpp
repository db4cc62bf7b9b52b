// Audio sources headless: a clip that does not loop stops after its length over its pitch in
// unscaled time; the voice the mixer gets; the listener volume.
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/render/Camera.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "support/RuntimeFixture.hpp"

namespace rideout::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One second of silence at 1000 samples a second.
std::shared_ptr<const AudioClip> secondLong() { return std::make_shared<AudioClip>("beep", 1000, std::vector<float>(1000, 0.0f)); }

class AudioSources : public RuntimeTest {
protected:
    AudioSources() { source.setClip(secondLong()); }
    // Frames until the source stops, at most `limit`.
    int framesUntilStopped(int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            engine.frame(kFrame);
            if (!source.isPlaying()) return i;
        }
        return -1;
    }
    const Voice* voice() const { return presentation.audio.mixer().find(source.voice()); }

    SceneObject& object = engine.createObject("Horn");
    AudioSource& source = object.add<AudioSource>();
};

TEST_F(AudioSources, AClipThatDoesNotLoopStopsAfterItsLengthOverItsPitch) {
    struct Case {
        float pitch;
        float timeScale;
        int frames;  ///< 60 frames a second
    };
    const Case cases[] = {{1.0f, 1.0f, 60}, {2.0f, 1.0f, 30}, {0.5f, 1.0f, 120}, {1.0f, 0.0f, 60}, {1.0f, 0.25f, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", time scale " << c.timeScale);
        engine.time().setTimeScale(c.timeScale);
        source.setPitch(c.pitch);
        source.play();
        EXPECT_TRUE(source.isPlaying());
        // The clip starts in the frame of the play; its length runs from the next.
        const int took = framesUntilStopped();
        EXPECT_GE(took, c.frames);
        EXPECT_LE(took, c.frames + 1);
    }
}

TEST_F(AudioSources, ALoopPlaysUntilStoppedAndPlayRestarts) {
    source.loop = true;
    source.play();
    EXPECT_EQ(framesUntilStopped(300), -1);
    const std::uint32_t starts = voice()->starts;
    source.play();
    engine.frame(kFrame);
    EXPECT_EQ(voice()->starts, starts + 1) << "playing a playing source starts it again";
    source.stop();
    engine.frame(kFrame);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(voice()->playing);
}

TEST_F(AudioSources, TheVoiceCarriesPositionGainAndPitch) {
    object.transform().setPosition({3, 0, 4});
    source.setVolume(1.7f);
    EXPECT_FLOAT_EQ(source.volume, 1.0f) << "volume is limited to 0..1";
    source.setVolume(0.4f);
    source.setPitch(1.5f);
    source.play();
    engine.frame(kFrame);
    ASSERT_NE(voice(), nullptr);
    EXPECT_EQ(voice()->position, glm::vec3(3, 0, 4));
    EXPECT_FLOAT_EQ(voice()->gain, 0.4f);
    EXPECT_FLOAT_EQ(voice()->pitch, 1.5f);
    EXPECT_TRUE(voice()->playing);
    source.mute = true;
    engine.frame(kFrame);
    EXPECT_FLOAT_EQ(voice()->gain, 0.0f);
    EXPECT_TRUE(source.isPlaying()) << "muted, it plays on silently";

    object.setActive(false);
    engine.frame(kFrame);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(voice(), nullptr) << "an inactive source gives its voice back";
}

TEST_F(AudioSources, EachFrameWritesItsOwnVoiceWhateverOtherVoicesComeAndGo) {
    // A source finds its voice once and writes it every frame after: another source's voice taken
    // away, or the whole mixer cleared, must leave it writing a voice the mixer holds as its own.
    SceneObject& other = engine.createObject("Siren");
    other.add<AudioSource>().setClip(secondLong());
    source.setVolume(0.3f);
    engine.frame(kFrame);
    ASSERT_NE(voice(), nullptr);
    other.setActive(false);  // its voice goes
    source.setVolume(0.6f);
    engine.frame(kFrame);
    ASSERT_NE(voice(), nullptr);
    EXPECT_FLOAT_EQ(voice()->gain, 0.6f);

    presentation.audio.mixer().clear();
    source.setVolume(0.9f);
    engine.frame(kFrame);
    ASSERT_NE(voice(), nullptr) << "a fresh voice after the clear";
    EXPECT_FLOAT_EQ(voice()->gain, 0.9f);
    EXPECT_EQ(presentation.audio.mixer().voices().size(), 1u);
}

TEST_F(AudioSources, WithoutAClipNothingPlays) {
    source.setClip(nullptr);
    source.play();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSources, TheListenerVolumeIsLimitedAndFollowsTheMainCamera) {
    struct Case {
        float set, read;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 0.5f}, Case{3.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
        SCOPED_TRACE(c.set);
        AudioSystem::setListenerVolume(engine, c.set);
        EXPECT_FLOAT_EQ(AudioSystem::listenerVolume(engine), c.read);
        EXPECT_FLOAT_EQ(presentation.audio.mixer().listener().volume, c.read);
    }
    SceneObject& cam = engine.createObject("Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>();
    cam.transform().setPosition({0, 2, -5});
    engine.frame(kFrame);
    EXPECT_EQ(presentation.audio.mixer().listener().position, glm::vec3(0, 2, -5));
}

TEST_F(AudioSources, SourcesAndTheListenersCameraFollowTheSceneAsItChanges) {
    // The system keeps what it gathered from frame to frame: whatever comes, goes, is switched or
    // retagged later must still be heard, or no longer be, from the next frame on.
    auto camera = [&](const char* name, glm::vec3 at) -> SceneObject& {
        SceneObject& o = engine.createObject(name);
        o.setTag("MainCamera");
        o.add<Camera>();
        o.transform().setPosition(at);
        return o;
    };
    SceneObject& first = camera("First", {1, 0, 0});
    SceneObject& second = camera("Second", {2, 0, 0});
    engine.frame(kFrame);
    const Mixer& mixer = presentation.audio.mixer();
    EXPECT_EQ(mixer.listener().position, glm::vec3(1, 0, 0));

    SceneObject& later = engine.createObject("Later");
    AudioSource& added = later.add<AudioSource>();
    added.setClip(secondLong());
    added.setVolume(0.25f);
    engine.frame(kFrame);
    const Voice* v = mixer.find(added.voice());
    ASSERT_NE(v, nullptr) << "a source added after the first frames";
    EXPECT_FLOAT_EQ(v->gain, 0.25f);

    first.get<Camera>()->setEnabled(false);
    engine.frame(kFrame);
    EXPECT_EQ(mixer.listener().position, glm::vec3(2, 0, 0)) << "the first main camera switched off";
    first.get<Camera>()->setEnabled(true);
    first.setTag("Untagged");
    engine.frame(kFrame);
    EXPECT_EQ(mixer.listener().position, glm::vec3(2, 0, 0)) << "the first camera no longer tagged";
    second.setTag("Untagged");
    second.transform().setPosition({3, 0, 0});
    engine.frame(kFrame);
    EXPECT_EQ(mixer.listener().position, glm::vec3(2, 0, 0)) << "no main camera: the listener stays";

    const auto voiceId = added.voice();
    engine.destroy(later);
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_EQ(mixer.find(voiceId), nullptr) << "a destroyed source's voice goes";
}

TEST(AudioSourceAlone, StopsOnTimeWithNoAudioSystem) {
    Engine engine;
    AudioSource& source = engine.createObject("Horn").add<AudioSource>();
    source.setClip(secondLong());
    source.play();
    int frames = 0;
    while (source.isPlaying() && frames < 600) {
        engine.frame(kFrame);
        ++frames;
    }
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
}

}  // namespace
}  // namespace rideout::testing
