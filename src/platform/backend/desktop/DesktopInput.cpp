/*
 * Turns SDL key, mouse and game controller events into named inputs that the engine reads once per
 * poll. handleEvent records what is down in keys_ and in one entry of pads_ per controller, while
 * tapped_ remembers presses since the last poll. poll then adds the held names and axis values to
 * the InputState and empties tapped_. The names come from keyName, buttonName and axisName, which
 * isHeldName also uses to list the names that can be reported as held. Controllers are opened
 * either by openControllers at start or by a device event later, and must be closed before SDL's
 * controller subsystem is shut down.
 */
#include "platform/backend/desktop/DesktopInput.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

// A stick past half travel also reads as a held key, so menus and buttons can bind to it.
constexpr float kStickKeyThreshold = 0.5f;
// Sticks rest a little off centre; readings inside this read as 0.
constexpr float kDeadZone = 0.12f;

float axisReading(int axis, Sint16 raw) {
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // The negative range of a 16-bit reading is one step longer, so each side has its own divisor
    // and both ends reach exactly 1 or -1.
    float v = raw >= 0 ? raw / 32767.0f : raw / 32768.0f;
    if (trigger) return std::clamp(v, 0.0f, 1.0f);
    // SDL's stick y grows downwards; the game's grows upwards like its "Vertical" axis.
    if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
    // What remains past the dead zone is stretched back to the full range, so values grow from 0
    // without a jump: 0.56 gives (0.56 - 0.12) / 0.88 = 0.5, and 1 still gives 1. Triggers
    // returned earlier and have no dead zone.
    if (std::fabs(v) < kDeadZone) return 0.0f;
    return std::clamp((v - std::copysign(kDeadZone, v)) / (1.0f - kDeadZone), -1.0f, 1.0f);
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII key
    // names, hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

DesktopInput::~DesktopInput() { closeControllers(); }

// Emptying the map makes a second call harmless: the backend's close calls this before it quits
// SDL, and the destructor calls it again.
void DesktopInput::closeControllers() {
    for (auto& [id, pad] : pads_)
        if (pad.device) SDL_GameControllerClose(pad.device);
    pads_.clear();
}

// An empty result means the key has no name, and callers then ignore it. The cases listed here
// take precedence over SDL's own wording, which would give "pageup" or "left gui" once
// lower-cased.
std::string DesktopInput::keyName(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('a' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    switch (key) {
        case SDLK_UNKNOWN: return {};
        case SDLK_PAGEUP: return "page up";
        case SDLK_PAGEDOWN: return "page down";
        case SDLK_LSHIFT: return "left shift";
        case SDLK_RSHIFT: return "right shift";
        case SDLK_LCTRL: return "left ctrl";
        case SDLK_RCTRL: return "right ctrl";
        case SDLK_LALT: return "left alt";
        case SDLK_RALT: return "right alt";
        case SDLK_LGUI: return "left super";
        case SDLK_RGUI: return "right super";
        case SDLK_CAPSLOCK: return "caps lock";
        case SDLK_NUMLOCKCLEAR: return "num lock";
        case SDLK_SCROLLLOCK: return "scroll lock";
        case SDLK_PRINTSCREEN: return "print screen";
        case SDLK_RETURN: return "return";
        case SDLK_KP_ENTER: return "keypad enter";
        default: break;
    }
    // The rest ("Escape", "Space", "Left", "F11", "Keypad 4", "Backspace") read well lower-cased.
    const char* name = SDL_GetKeyName(key);
    return name ? lower(name) : std::string{};
}

std::string DesktopInput::buttonName(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "gamepad a";
        case SDL_CONTROLLER_BUTTON_B: return "gamepad b";
        case SDL_CONTROLLER_BUTTON_X: return "gamepad x";
        case SDL_CONTROLLER_BUTTON_Y: return "gamepad y";
        case SDL_CONTROLLER_BUTTON_BACK: return "gamepad back";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "gamepad guide";
        case SDL_CONTROLLER_BUTTON_START: return "gamepad start";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "gamepad left stick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "gamepad right stick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "gamepad left shoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "gamepad right shoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "gamepad dpad up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "gamepad dpad down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "gamepad dpad left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "gamepad dpad right";
        default: return {};
    }
}

std::string DesktopInput::axisName(int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return "gamepad left x";
        case SDL_CONTROLLER_AXIS_LEFTY: return "gamepad left y";
        case SDL_CONTROLLER_AXIS_RIGHTX: return "gamepad right x";
        case SDL_CONTROLLER_AXIS_RIGHTY: return "gamepad right y";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "gamepad left trigger";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "gamepad right trigger";
        default: return {};
    }
}

// The set is built on the first call and kept. It has to follow what poll puts in keysHeld, so a
// new kind of held input needs adding in both places.
bool DesktopInput::isHeldName(const std::string& name) {
    static const std::set<std::string> names = [] {
        std::set<std::string> all{"mouse left", "mouse right", "mouse middle"};
        // Keys that type a character have it as their code; the others are made from their scan
        // code, so the names are known before (and without) a window.
        for (SDL_Keycode key = ' '; key <= '~'; ++key)
            if (auto n = keyName(key); !n.empty()) all.insert(n);
        // This pass also finds Return, Escape, Tab and Backspace, whose character codes lie below
        // the space where the loop above starts.
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
            if (auto n = keyName(SDL_SCANCODE_TO_KEYCODE(sc)); !n.empty()) all.insert(n);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (auto n = buttonName(b); !n.empty()) all.insert(n);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            const std::string n = axisName(a);
            // A trigger travels one way and is held under its plain name. A stick axis is held per
            // direction, so "gamepad left x+" is a held name while "gamepad left x" only names a
            // value.
            if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                all.insert(n);
            } else {
                all.insert(n + "+");
                all.insert(n + "-");
            }
        }
        return all;
    }();
    return names.count(name) != 0;
}

// True means the event is of a kind handled here, even when it had no name and changed nothing.
bool DesktopInput::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const std::string name = keyName(e.key.keysym.sym);
            if (name.empty()) return true;
            // A release takes the name out of keys_ only; tapped_ keeps it, so a press shorter
            // than a frame still reaches the next poll.
            if (e.type == SDL_KEYDOWN) press(name);
            else keys_.erase(name);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const char* name = e.button.button == SDL_BUTTON_LEFT     ? "mouse left"
                               : e.button.button == SDL_BUTTON_RIGHT  ? "mouse right"
                               : e.button.button == SDL_BUTTON_MIDDLE ? "mouse middle"
                                                                      : nullptr;
            if (!name) return true;
            if (e.type == SDL_MOUSEBUTTONDOWN) press(name);
            else keys_.erase(name);
            return true;
        }
        // SDL gives a device index in `which` when a controller is added but an instance id when
        // it is removed, so the two calls take different kinds of number.
        case SDL_CONTROLLERDEVICEADDED: addPad(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: removePad(e.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
            pads_[e.cbutton.which].buttons.insert(e.cbutton.button);
            if (auto name = buttonName(e.cbutton.button); !name.empty()) tapped_.insert(name);
            return true;
        case SDL_CONTROLLERBUTTONUP: pads_[e.cbutton.which].buttons.erase(e.cbutton.button); return true;
        case SDL_CONTROLLERAXISMOTION:
            // The axis number indexes a fixed-size array, so one beyond the known axes is dropped.
            if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
                pads_[e.caxis.which].axes[e.caxis.axis] = axisReading(e.caxis.axis, e.caxis.value);
            return true;
        default: return false;
    }
}

void DesktopInput::press(const std::string& name) {
    keys_.insert(name);
    tapped_.insert(name);
}

// tapped_ has to go too, or the next poll would still report those names as held. A stick that is
// kept pushed reads 0 until its next motion event.
void DesktopInput::releaseAll() {
    keys_.clear();
    tapped_.clear();
    for (auto& [id, pad] : pads_) {
        pad.buttons.clear();
        pad.axes.fill(0.0f);
    }
}

// The flag outlives the cleared keys and is handed over by the next poll.
void DesktopInput::loseFocus() {
    releaseAll();
    focusLost_ = true;
}

void DesktopInput::openControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) addPad(i);
}

void DesktopInput::addPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller present at start can be met twice, by openControllers and by SDL's added event.
    // SDL counts each open, so a second one would need a second close.
    if (pads_.count(id) && pads_[id].device) return;
    SDL_GameController* device = SDL_GameControllerOpen(deviceIndex);
    if (!device) {
        Log::warning(std::string("could not open game controller: ") + SDL_GetError());
        return;
    }
    pads_[id].device = device;
    const char* name = SDL_GameControllerName(device);
    Log::info(std::string("game controller connected: ") + (name ? name : "unnamed"));
}

// Erasing the entry also drops the pad's held buttons and axes, so nothing stays pressed after it
// is unplugged.
void DesktopInput::removePad(SDL_JoystickID id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    if (it->second.device) SDL_GameControllerClose(it->second.device);
    pads_.erase(it);
}

// This adds to `state` and clears nothing in it. It uses up tapped_ and the focus flag, so a
// second poll in the same frame would miss short taps.
void DesktopInput::poll(InputState& state) {
    state.keysHeld.insert(keys_.begin(), keys_.end());
    // Pressed and released again since the last frame: still held for this one.
    state.keysHeld.insert(tapped_.begin(), tapped_.end());
    tapped_.clear();
    // Combined with the old value, so a loss already noted in `state` is kept.
    state.focusLost = state.focusLost || focusLost_;
    focusLost_ = false;
    // Distance from centre decides, whatever the direction: -0.8 on one pad beats 0.3 on another.
    // On a tie the pad visited first keeps the axis.
    std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
    for (const auto& [id, pad] : pads_) {
        for (int b : pad.buttons)
            if (auto name = buttonName(b); !name.empty()) state.keysHeld.insert(name);
        // With several pads the one pushed furthest speaks for each axis.
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            if (std::fabs(pad.axes[a]) > std::fabs(axes[a])) axes[a] = pad.axes[a];
    }
    // With no pads the axis entries in `state.values` are left untouched rather than set to 0.
    if (pads_.empty()) return;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        const std::string name = axisName(a);
        state.values[name] = axes[a];
        const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        if (trigger) {
            // The comparison is strict, so exactly 0.5 is not held. Stick values have already been
            // rescaled, which puts their threshold at 0.56 of the physical travel, while a
            // trigger's is at 0.5.
            if (axes[a] > kStickKeyThreshold) state.keysHeld.insert(name);
        } else if (axes[a] > kStickKeyThreshold) {
            state.keysHeld.insert(name + "+");
        } else if (axes[a] < -kStickKeyThreshold) {
            state.keysHeld.insert(name + "-");
        }
    }
}

}  // namespace rideout
