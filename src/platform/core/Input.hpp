#pragma once
// Keys, named axes and buttons, the back key and the accelerometer, fed by input sources (the
// desktop backend, and always a scripted source for tests, the console and the autopilot).
// Key names are lower case: "a", "left", "page up", "escape", "space", "left shift".
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rideout {

/// What the sources report for one frame.
struct InputState {
    std::set<std::string> keysHeld;
    std::optional<glm::vec3> accelerometer;
    /// Analog readings by name ("gamepad left x": -1..1, triggers 0..1).
    std::map<std::string, float> values;
    /// The window lost the keyboard focus since the last poll (the player switched away).
    bool focusLost = false;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    /// Adds this source's keys and readings to `state`.
    virtual void poll(InputState& state) = 0;
};

/// Keys pressed and released by command; a key pressed now is held from the next sampled frame.
/// A key pressed and released again before that frame is still held for that one frame, so a
/// tap between two frames is never lost.
class ScriptedInput : public InputSource {
public:
    void keyDown(const std::string& key) {
        held_.insert(key);
        tapped_.insert(key);
    }
    void keyUp(const std::string& key) { held_.erase(key); }
    void setTilt(const glm::vec3& reading) { tilt_ = reading; }
    /// Reports, at the next poll, that the window lost the focus (as a player switching away does).
    void loseFocus() { focusLost_ = true; }
    void clearTilt() { tilt_.reset(); }
    void releaseAll() {
        held_.clear();
        tapped_.clear();
    }
    void poll(InputState& state) override;

private:
    std::set<std::string> held_;
    std::set<std::string> tapped_;  ///< pressed since the last poll
    std::optional<glm::vec3> tilt_;
    bool focusLost_ = false;
};

class Input {
public:
    Input();

    /// Samples every source: called at the start of each frame with the frame's unscaled delta.
    void sample(float unscaledDelta);
    void addSource(InputSource* source);
    void removeSource(InputSource* source);
    ScriptedInput& scripted() { return scripted_; }

    bool key(const std::string& name) const;      ///< held
    bool keyDown(const std::string& name) const;  ///< pressed this frame
    bool keyUp(const std::string& name) const;    ///< released this frame
    /// Takes a held key's press for whatever answered it (the back key closing an advertisement
    /// over the game): from now on the key reads as up to every reader until it is let go, and its
    /// next press is an ordinary one. Nothing when the key is not held.
    void consume(const std::string& name);
    /// The window lost the keyboard focus since the last frame: the player switched to another
    /// program, as a phone's game is put aside.
    bool focusLost() const { return focusLost_; }
    /// The phone's back key: Escape, or a gamepad's start button.
    bool backPressed() const { return keyDown("escape") || keyDown("gamepad start"); }

    /// "Horizontal" or "Vertical", −1..1, smoothed; 0 for an unknown name.
    float axis(const std::string& name) const;
    /// Unsmoothed −1, 0 or 1 from the axis's keys (an override reads as its value).
    float axisRaw(const std::string& name) const;
    void overrideAxis(const std::string& name, std::optional<float> value);
    /// "Jump" (space).
    bool button(const std::string& name) const;
    bool buttonDown(const std::string& name) const;

    /// An analog reading of this frame by name (docs/desktop.md lists them); 0 when none reports it.
    float value(const std::string& name) const;

    /// Device acceleration in g; a phone lying flat reads (0, 0, −1).
    glm::vec3 accelerometer() const { return tiltOverride_ ? *tiltOverride_ : accelerometer_; }
    /// A reading that stands in for the device's until cleared (the keys tipping the phone).
    void setTiltOverride(std::optional<glm::vec3> reading) { tiltOverride_ = reading; }

    /// Forgets held keys (a lost window focus, a scene reload in tests).
    void reset();

private:
    float axisFromKeys(const std::string& name) const;
    struct AxisDef {
        std::vector<std::string> positive, negative;
        float value = 0.0f;
    };
    std::vector<InputSource*> sources_;
    ScriptedInput scripted_;
    std::set<std::string> held_, previous_;
    std::set<std::string> consumed_;  ///< held keys taken by consume(), read as up until let go
    std::map<std::string, float> values_;
    std::map<std::string, AxisDef> axes_;
    std::map<std::string, float> overrides_;
    std::map<std::string, std::vector<std::string>> buttons_;
    glm::vec3 accelerometer_{0.0f, 0.0f, -1.0f};
    std::optional<glm::vec3> tiltOverride_;
    bool focusLost_ = false;
};

}  // namespace rideout
