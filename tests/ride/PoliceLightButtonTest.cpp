// The heads-up display's light-bar button shows only while the followed motorcycle has a light bar.
#include "ride/PoliceLightButton.hpp"

#include <gtest/gtest.h>

#include "camera/BikeCamera.hpp"
#include "effects/PoliceLights.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "support/TempDir.hpp"

namespace rideout {
namespace {

// Walks one chase camera through a table of targets and checks, after a single engine frame for
// each, that the button object is active just when the target carries a PoliceLights component.
// All the objects live in one Engine, so each step starts from the button state the step before
// left.
TEST(PoliceLightButton, ShownWhileTheFollowedMotorcycleHasALightBar) {
    Log::setQuiet(true);
    testing::TempDir data;
    Engine engine;
    engine.prefs().open(data.str());
    SceneObject& police = engine.createObject("Police");
    PoliceLights& bar = police.add<PoliceLights>();
    bar.activeLight = false;
    SceneObject& plain = engine.createObject("Plain");
    SceneObject& camera = engine.createObject("Main Camera");
    BikeCamera& chase = camera.add<BikeCamera>();
    SceneObject& hud = engine.createObject("HUD");
    SceneObject& button = engine.createObject("LightsButton", &hud.transform());
    button.setActive(false);
    PoliceLightButton& shows = hud.add<PoliceLightButton>();
    shows.chaseCamera.reset(&chase);
    shows.button.reset(&button);

    struct Step {
        SceneObject* followed;
        bool shown;
    };
    // The order matters: going from police to plain proves the button hides again, and the last
    // step that it comes back. The bar's activeLight stays false, so carrying the component is
    // enough.
    const Step steps[] = {{nullptr, false}, {&plain, false}, {&police, true}, {&plain, false}, {&police, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.followed ? s.followed->name() : "nothing followed");
        chase.target.reset(s.followed ? &s.followed->transform() : nullptr);
        engine.frame(1.0f / 60);
        EXPECT_EQ(button.activeSelf(), s.shown);
    }
}

}  // namespace
}  // namespace rideout
