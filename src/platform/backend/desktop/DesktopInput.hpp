#pragma once
// Keyboard, mouse buttons and game controllers as the engine's input source. Keys and buttons
// become held names ("a", "page up", "left shift", "mouse left", "gamepad a"); sticks and triggers
// become analog values ("gamepad left x") and, past half travel, held names ("gamepad left x+").
// A key or button pressed and released between two frames still counts as held in the next one.
// docs/desktop.md lists every name.
#include <SDL.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "platform/core/Input.hpp"

namespace rideout {

class DesktopInput : public InputSource {
public:
    DesktopInput() = default;
    ~DesktopInput() override;
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    /// The game's name for a key; empty for a key it has no name for.
    static std::string keyName(SDL_Keycode key);
    /// "gamepad a", "gamepad dpad up"...; empty for buttons the game does not name.
    static std::string buttonName(int button);
    /// "gamepad left x", "gamepad right trigger"...; empty for an unknown axis.
    static std::string axisName(int axis);
    /// Whether `name` is one of the held names this source can report.
    static bool isHeldName(const std::string& name);

    /// Takes one SDL event; true when it was keyboard, mouse button or controller input.
    bool handleEvent(const SDL_Event& event);
    /// Lets go of everything held.
    void releaseAll();
    /// The window lost the focus: lets go of everything held, and the next poll says so.
    void loseFocus();
    /// Opens every controller already plugged in (later ones arrive as events).
    void openControllers();
    /// Closes and forgets every controller (before SDL's controller subsystem stops).
    void closeControllers();

    void poll(InputState& state) override;

    std::size_t controllerCount() const { return pads_.size(); }

private:
    struct Pad {
        SDL_GameController* device = nullptr;  ///< null for a pad known only from its events
        std::set<int> buttons;
        std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
    };
    void press(const std::string& name);
    void addPad(int deviceIndex);
    void removePad(SDL_JoystickID id);

    std::set<std::string> keys_;
    std::set<std::string> tapped_;  ///< keys and buttons pressed since the last poll
    std::map<SDL_JoystickID, Pad> pads_;
    bool focusLost_ = false;
};

}  // namespace rideout
