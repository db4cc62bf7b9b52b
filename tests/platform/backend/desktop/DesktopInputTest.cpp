/*
 * Feeds hand-made SDL events to DesktopInput and reads them back by name through the engine's
 * Input, with no window or device. Events change only the source; Input takes them over when it is
 * sampled, and one sample stands for one frame. The tests therefore handle events, sample, then
 * check, and the edge queries keyDown and keyUp hold for a single sample. Letting go without a
 * release event, on lost focus or an unplugged controller, is checked the same way.
 */
#include "platform/backend/desktop/DesktopInput.hpp"

#include <gtest/gtest.h>

#include "platform/core/Input.hpp"

namespace rideout {
namespace {

// SDL_Event is a union, so the type decides which member is read; this helper and those below fill
// the member that fits and leave the rest zero.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

// The pad id travels with the event, which lets the source tell whose buttons to let go when a
// controller is removed.
SDL_Event padButton(Uint32 type, SDL_JoystickID pad, int button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event padAxis(SDL_JoystickID pad, int axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

TEST(DesktopInput, KeysHaveTheGamesLowerCaseNames) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    // Lower-casing SDL's own names is not enough: SDL says "PageUp" where the game says "page up".
    // An unknown key has the empty name.
    const Case cases[] = {
        {SDLK_a, "a"},           {SDLK_z, "z"},
        {SDLK_7, "7"},           {SDLK_LEFT, "left"},
        {SDLK_UP, "up"},         {SDLK_PAGEUP, "page up"},
        {SDLK_PAGEDOWN, "page down"}, {SDLK_ESCAPE, "escape"},
        {SDLK_SPACE, "space"},   {SDLK_LSHIFT, "left shift"},
        {SDLK_RSHIFT, "right shift"}, {SDLK_RETURN, "return"},
        {SDLK_F11, "f11"},       {SDLK_KP_4, "keypad 4"},
        {SDLK_BACKSPACE, "backspace"}, {SDLK_UNKNOWN, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopInput::keyName(c.key), c.name) << c.name;
}

TEST(DesktopInput, HeldKeysReachTheEngineInputUntilReleased) {
    DesktopInput source;
    Input input;
    input.addSource(&source);

    source.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_PAGEUP));
    source.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_d));
    input.sample(1.0f / 60);
    EXPECT_TRUE(input.keyDown("page up"));
    EXPECT_GT(input.axis("Horizontal"), 0.0f);

    source.handleEvent(keyEvent(SDL_KEYUP, SDLK_PAGEUP));
    input.sample(1.0f / 60);
    EXPECT_TRUE(input.keyUp("page up"));
    EXPECT_TRUE(input.key("d"));

    EXPECT_FALSE(input.focusLost());
    // No key-up follows for D, so the source itself has to drop it. The loss shows in the next
    // sample and is gone in the one after.
    source.loseFocus();
    input.sample(1.0f / 60);
    EXPECT_FALSE(input.key("d"));
    EXPECT_TRUE(input.focusLost()) << "said for the frame after";
    input.sample(1.0f / 60);
    EXPECT_FALSE(input.focusLost()) << "and only for that one";
}

SDL_Event mouseButton(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    return e;
}

// A quick tap, pressed and released between two frames, counts in the next frame and only there.
TEST(DesktopInput, ATapBetweenTwoFramesCountsInTheNext) {
    struct Case {
        const char* name;
        SDL_Event down, up;
    };
    // Each kind of source is covered, as keys, mouse buttons and controller buttons arrive as
    // different events. The controller cases send no device-added event first, so button events
    // have to work without one.
    const Case cases[] = {
        {"escape", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), keyEvent(SDL_KEYUP, SDLK_ESCAPE)},
        {"page up", keyEvent(SDL_KEYDOWN, SDLK_PAGEUP), keyEvent(SDL_KEYUP, SDLK_PAGEUP)},
        {"c", keyEvent(SDL_KEYDOWN, SDLK_c), keyEvent(SDL_KEYUP, SDLK_c)},
        {"mouse left", mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)},
        {"gamepad start", padButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_START),
         padButton(SDL_CONTROLLERBUTTONUP, 3, SDL_CONTROLLER_BUTTON_START)},
        {"gamepad a", padButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_A),
         padButton(SDL_CONTROLLERBUTTONUP, 3, SDL_CONTROLLER_BUTTON_A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopInput source;
        Input input;
        input.addSource(&source);
        // An empty sample first, so that the tap really falls between two frames.
        input.sample(1.0f / 60);
        source.handleEvent(c.down);
        source.handleEvent(c.up);
        // By now the key is already up again. A source that kept only the current state would show
        // nothing here, so the press has to be remembered until one sample has seen it.
        input.sample(1.0f / 60);
        EXPECT_TRUE(input.keyDown(c.name));
        EXPECT_TRUE(input.key(c.name));
        input.sample(1.0f / 60);
        EXPECT_FALSE(input.key(c.name)) << "released";
        EXPECT_FALSE(input.keyDown(c.name));

        // Held across frames it stays held, and a tap while lost focus is forgotten.
        source.handleEvent(c.down);
        input.sample(1.0f / 60);
        input.sample(1.0f / 60);
        EXPECT_TRUE(input.key(c.name));
        EXPECT_FALSE(input.keyDown(c.name));
        source.handleEvent(c.up);
        source.handleEvent(c.down);
        // At this point the key is held and a fresh press is waiting; both must go, or the next
        // sample would still report it.
        source.releaseAll();
        input.sample(1.0f / 60);
        EXPECT_FALSE(input.key(c.name));
    }
}

TEST(DesktopInput, ControllerButtonsAndSticksReadAsNamesAndValues) {
    DesktopInput source;
    Input input;
    input.addSource(&source);

    source.handleEvent(padButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_A));
    source.handleEvent(padButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    source.handleEvent(padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    source.handleEvent(padAxis(3, SDL_CONTROLLER_AXIS_LEFTY, -32768));  // pushed away from the player
    source.handleEvent(padAxis(3, SDL_CONTROLLER_AXIS_RIGHTX, 1000));   // inside the dead zone
    source.handleEvent(padAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    input.sample(1.0f / 60);

    EXPECT_TRUE(input.keyDown("gamepad a"));
    EXPECT_TRUE(input.key("gamepad dpad left"));
    // Both ends must read exactly 1, although SDL's range is lopsided: -32768 / 32767 is slightly
    // over 1 in size and has to be limited. The vertical axis also changes sign, since SDL counts
    // a stick pushed away as negative.
    EXPECT_FLOAT_EQ(input.value("gamepad left x"), 1.0f);
    EXPECT_FLOAT_EQ(input.value("gamepad left y"), 1.0f);
    EXPECT_FLOAT_EQ(input.value("gamepad right x"), 0.0f);
    // The trigger is passed on in plain proportion, 30000 / 32767 or about 0.916, not stretched to
    // make up for a dead zone.
    EXPECT_NEAR(input.value("gamepad right trigger"), 30000.0f / 32767, 1e-4);
    // Each stick direction also acts as a key, named by the axis and a sign, so a stick can be
    // asked about like a button.
    EXPECT_TRUE(input.key("gamepad left x+"));
    EXPECT_TRUE(input.key("gamepad left y+"));
    EXPECT_FALSE(input.key("gamepad right x+"));
    EXPECT_TRUE(input.key("gamepad right trigger"));

    source.handleEvent(padButton(SDL_CONTROLLERBUTTONUP, 3, SDL_CONTROLLER_BUTTON_A));
    source.handleEvent(padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, -16000));
    input.sample(1.0f / 60);
    EXPECT_TRUE(input.keyUp("gamepad a"));
    // The raw share is -16000 / 32767, about -0.49. The loose bound leaves room for the dead zone
    // to shrink it, while it stays short of the half that would make it count as a key.
    EXPECT_LT(input.value("gamepad left x"), -0.3f);
    EXPECT_FALSE(input.key("gamepad left x+"));
    EXPECT_FALSE(input.key("gamepad left x-"));  // under half travel
}

TEST(DesktopInput, UnpluggedControllerLetsGoOfItsButtons) {
    DesktopInput source;
    Input input;
    input.addSource(&source);
    source.handleEvent(padButton(SDL_CONTROLLERBUTTONDOWN, 5, SDL_CONTROLLER_BUTTON_START));
    input.sample(1.0f / 60);
    ASSERT_TRUE(input.key("gamepad start"));

    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // The same id as the button press, and no button-up event is sent: the removal alone has to
    // let go of start.
    removed.cdevice.which = 5;
    source.handleEvent(removed);
    input.sample(1.0f / 60);
    EXPECT_FALSE(input.key("gamepad start"));
    EXPECT_EQ(source.controllerCount(), 0u);
}

}  // namespace
}  // namespace rideout
