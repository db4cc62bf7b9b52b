// The touch and tilt controls.
#include "bike/CanvasController.hpp"

#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// An engine with the preferences set before the controls start, and the controls on
/// "CanvasCotroller" (the name the motorcycle looks up, spelt as it is).
struct Rig {
    // An empty optional leaves its key unwritten, so a case can tell a missing preference from a
    // stored 0. The values go in before the component is created because the controls read them
    // once, when they start in the first frame; a later write would come too late.
    explicit Rig(std::optional<int> control = std::nullopt, std::optional<int> autoGas = std::nullopt) {
        if (control) prefkeys::set(engine.prefs(), prefkeys::kControl, *control);
        if (autoGas) prefkeys::set(engine.prefs(), prefkeys::kAutoGas, *autoGas);
        controls = &engine.createObject("CanvasCotroller").add<CanvasController>();
    }
    // Only the scripted reading changes here. moveLeft and moveRight follow when the next frame()
    // runs, so a test calls tilt() first and frame() after it.
    void tilt(const glm::vec3& reading) { engine.input().scripted().setTilt(reading); }
    void frame() { engine.frame(kFrame); }
    Engine engine;
    CanvasController* controls = nullptr;
};

// The component stands alone, with no engine, preferences or frames, so the values seen are those
// its construction gives.
TEST(CanvasController, EveryFieldStartsFalse) {
    CanvasController c;
    for (bool f : {c.moveLeft, c.moveRight, c.handBrake, c.moveForward, c.moveBack, c.nitro, c.autoGas, c.tilt,
                   c.canRotate})
        EXPECT_FALSE(f);
}

// The operations are looked up by name at run time, so a name that is missing from the type fails
// the ASSERT with its error text instead of failing to compile. The rig stores no preferences,
// which keeps tilt and automatic throttle off; with either on, the frame between press and release
// would rewrite the steer or throttle state and hide what the button did.
TEST(CanvasController, ButtonOperationsSetAndClearTheirState) {
    struct Case {
        const char* on;
        const char* off;
        bool CanvasController::*field;
    };
    const Case cases[] = {
        {"MoveLeftOn", "MoveLeftOff", &CanvasController::moveLeft},
        {"MoveRightOn", "MoveRightOff", &CanvasController::moveRight},
        {"HandBrakeOn", "HandBrakeOff", &CanvasController::handBrake},
        {"MoveForwardOn", "MoveForwardOff", &CanvasController::moveForward},
        {"MoveBackOn", "MoveBackOff", &CanvasController::moveBack},
        {"NitroOn", "NitroOff", &CanvasController::nitro},
        {"CanRotateOn", "CanRotateOff", &CanvasController::canRotate},
    };
    Rig rig;
    CanvasController& c = *rig.controls;
    for (const Case& k : cases) {
        Value result;
        std::string error;
        ASSERT_TRUE(invokeOperation(c, k.on, Value::null(), result, error)) << error;
        EXPECT_TRUE(c.*k.field) << k.on;
        rig.frame();
        EXPECT_TRUE(c.*k.field) << k.on << ": held across frames";
        ASSERT_TRUE(invokeOperation(c, k.off, Value::null(), result, error)) << error;
        EXPECT_FALSE(c.*k.field) << k.off;
    }
}

TEST(CanvasController, EachButtonFieldByNameWritesItsOwnMember) {
    Rig rig;
    CanvasController& c = *rig.controls;
    struct Case {
        const char* name;
        bool CanvasController::*member;
    };
    const Case cases[] = {{"moveLeft", &CanvasController::moveLeft},   {"moveRight", &CanvasController::moveRight},
                          {"handBrake", &CanvasController::handBrake}, {"moveForward", &CanvasController::moveForward},
                          {"moveBack", &CanvasController::moveBack},   {"nitro", &CanvasController::nitro},
                          {"autoGas", &CanvasController::autoGas},     {"tilt", &CanvasController::tilt},
                          {"canRotate", &CanvasController::canRotate}};
    for (const Case& k : cases) {
        // All nine fields go back to false before each write, so a single true afterwards shows
        // that the name reached its own member and no other. Two names bound to one member would
        // show up as one field wrongly true and another wrongly false.
        for (const Case& other : cases) c.*other.member = false;
        std::string error;
        const FieldHandle h = findField(*c.typeInfo(), &c, k.name, error);
        ASSERT_NE(h.field, nullptr) << k.name << ": " << error;
        LoadContext ctx(rig.engine);
        ASSERT_TRUE(h.field->set(h.instance, Value::fromBool(true), ctx, k.name, error)) << error;
        // The addresses can be compared because both loops take references into the same array.
        // Copies of the rows would never match, and the set field would then be expected to be
        // false.
        for (const Case& other : cases)
            EXPECT_EQ(c.*other.member, &other == &k) << "setting " << k.name << " changed " << other.name;
        EXPECT_EQ(h.field->get(h.instance).format(), "true") << k.name;
    }
}

// No frame runs in this test, so what is cleared or kept comes from ResetToDefault alone and not
// from the per-frame update.
TEST(CanvasController, ResetToDefaultReleasesTheButtonsButKeepsNitroAndCanRotate) {
    Rig rig;
    CanvasController& c = *rig.controls;
    c.MoveLeftOn();
    c.MoveRightOn();
    c.HandBrakeOn();
    c.MoveForwardOn();
    c.MoveBackOn();
    c.NitroOn();
    c.CanRotateOn();
    c.ResetToDefault();
    EXPECT_FALSE(c.moveLeft);
    EXPECT_FALSE(c.moveRight);
    EXPECT_FALSE(c.handBrake);
    EXPECT_FALSE(c.moveForward);
    EXPECT_FALSE(c.moveBack);
    EXPECT_TRUE(c.nitro) << "a held power-shift button stays set until its release event";
    EXPECT_TRUE(c.canRotate);
    c.NitroOff();
    EXPECT_FALSE(c.nitro);
}

TEST(CanvasController, ReadsControlAndAutoGasWhenFirstEnabled) {
    struct Case {
        std::optional<int> control, autoGas;
        bool tilt, autoThrottle;
        const char* what;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false, "a fresh install: arrows, no automatic throttle"},
        {1, 0, false, false, "arrows"},
        {2, 0, true, false, "Control 2 turns tilt on"},
        {3, 0, false, false, "only 2 is tilt"},
        {1, 1, false, true, "AutoGas 1 turns automatic throttle on"},
        {2, 1, true, true, "both"},
        {1, 2, false, false, "AutoGas 2 is not exactly 1: no automatic throttle here"},
        {1, -1, false, false, "nor -1"},
    };
    // A new rig is needed for each row because one controller reads its preferences a single time.
    for (const Case& k : cases) {
        Rig rig(k.control, k.autoGas);
        EXPECT_FALSE(rig.controls->tilt) << k.what << ": nothing is read before the start";
        rig.frame();
        EXPECT_EQ(rig.controls->tilt, k.tilt) << k.what;
        EXPECT_EQ(rig.controls->autoGas, k.autoThrottle) << k.what;
    }
}

TEST(CanvasController, ThePreferencesAreReadOnceAChangeWaitsForTheNextRide) {
    Rig rig(1, 0);
    rig.frame();
    // Both new values would switch their flag on, 2 for tilt and 1 for automatic throttle, so a
    // second read could not go unnoticed. Disabling and enabling again shows that the read belongs
    // to the first start and is not repeated with each enable.
    prefkeys::set(rig.engine.prefs(), prefkeys::kControl, 2);
    prefkeys::set(rig.engine.prefs(), prefkeys::kAutoGas, 1);
    rig.controls->setEnabled(false);
    rig.controls->setEnabled(true);
    rig.frame();
    EXPECT_FALSE(rig.controls->tilt);
    EXPECT_FALSE(rig.controls->autoGas);
}

// With AutoGas 1, each frame leaves moveForward as the opposite of moveBack. MoveForwardOff gives
// false only until the next frame writes true again, and while back is held MoveForwardOn is
// likewise undone by the next frame.
TEST(CanvasController, AutomaticThrottleKeepsTheThrottleOnUnlessBackIsHeld) {
    Rig rig(1, 1);
    CanvasController& c = *rig.controls;
    rig.frame();
    EXPECT_TRUE(c.moveForward);
    c.MoveForwardOff();  // the throttle button's own events are overridden every frame
    rig.frame();
    EXPECT_TRUE(c.moveForward);
    c.MoveBackOn();
    rig.frame();
    EXPECT_FALSE(c.moveForward) << "back held: the motorcycle brakes or reverses";
    EXPECT_TRUE(c.moveBack);
    c.MoveForwardOn();
    rig.frame();
    EXPECT_FALSE(c.moveForward);
    c.MoveBackOff();
    rig.frame();
    EXPECT_TRUE(c.moveForward);
}

// Throttle and back may both be true at once here. The controls pass the two states on as pressed
// and leave the choice between them to whoever reads them.
TEST(CanvasController, WithoutAutomaticThrottleTheButtonRules) {
    Rig rig(1, 0);
    CanvasController& c = *rig.controls;
    rig.frame();
    EXPECT_FALSE(c.moveForward);
    c.MoveForwardOn();
    c.MoveBackOn();
    rig.frame();
    EXPECT_TRUE(c.moveForward);
    EXPECT_TRUE(c.moveBack);
}

// The reading is scaled to length 1 before its x is compared with 0.1. For {0.2, 0, -10} the
// length is about 10.002, so x becomes about 0.02 and counts as level, while {0.02, 0, 0} becomes
// x = 1 and steers fully right. {0.1, 0, -0.995} is slightly longer than 1, which puts x a hair
// under 0.1. The zero vector has no direction to scale, and must still end as level.
TEST(CanvasController, TiltSteersOnOffWithADeadZoneOfATenth) {
    struct Case {
        glm::vec3 reading;
        bool left, right;
        const char* what;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f}, false, false, "lying flat"},
        {{0.5f, 0.0f, -0.8f}, false, true, "tilted right"},
        {{-0.5f, 0.0f, -0.8f}, true, false, "tilted left"},
        {{0.1f, 0.0f, -0.995f}, false, false, "just inside the dead zone"},
        {{0.12f, 0.0f, -0.99f}, false, true, "just outside"},
        {{-0.12f, 0.0f, -0.99f}, true, false, "just outside, left"},
        {{0.2f, 0.0f, -10.0f}, false, false, "normalised first: 0.2 of a 10 g reading is level"},
        {{0.02f, 0.0f, 0.0f}, false, true, "normalised first: a small reading all along x is full tilt"},
        {{0.0f, 0.0f, 0.0f}, false, false, "no reading counts as level"},
    };
    for (const Case& k : cases) {
        Rig rig(2, 0);
        rig.tilt(k.reading);
        rig.frame();
        EXPECT_EQ(rig.controls->moveLeft, k.left) << k.what;
        EXPECT_EQ(rig.controls->moveRight, k.right) << k.what;
    }
}

TEST(CanvasController, TiltLevelReleasesBothSteerStatesEvenWithAButtonHeld) {
    Rig rig(2, 0);
    CanvasController& c = *rig.controls;
    // Scaled, this x is about 0.05, inside the dead zone. A level reading writes false to both
    // steer states instead of leaving them as they were, which is why the two presses below do not
    // survive the frame.
    rig.tilt({0.05f, 0.0f, -1.0f});
    rig.frame();
    c.MoveLeftOn();
    c.MoveRightOn();
    rig.frame();
    EXPECT_FALSE(c.moveLeft);
    EXPECT_FALSE(c.moveRight);
    rig.tilt({0.6f, 0.0f, -0.8f});
    c.MoveLeftOn();
    rig.frame();
    EXPECT_FALSE(c.moveLeft) << "tilt overrides the steer buttons every frame";
    EXPECT_TRUE(c.moveRight);
}

TEST(CanvasController, WithoutTiltTheSteerButtonsRule) {
    Rig rig(1, 0);
    CanvasController& c = *rig.controls;
    // This reading would steer hard right if tilt were on. With Control 1 it must neither set
    // moveRight nor clear the pressed moveLeft.
    rig.tilt({0.9f, 0.0f, -0.1f});
    rig.frame();
    c.MoveLeftOn();
    rig.frame();
    EXPECT_TRUE(c.moveLeft);
    EXPECT_FALSE(c.moveRight);
}

TEST(CanvasController, ADisabledControllerLeavesItsStateAlone) {
    Rig rig(2, 1);
    CanvasController& c = *rig.controls;
    rig.frame();
    c.setEnabled(false);
    c.MoveBackOn();
    c.MoveLeftOn();
    // An enabled controller would clear moveLeft for this level reading and moveForward for the
    // held back button. Both staying true shows that no update ran, while the operations
    // themselves still write their fields on a disabled component.
    rig.tilt({0.0f, 0.0f, -1.0f});
    rig.frame();
    EXPECT_TRUE(c.moveLeft);
    EXPECT_TRUE(c.moveForward) << "last set while enabled";
}

}  // namespace
}  // namespace rideout
