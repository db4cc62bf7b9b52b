/*
 * Merges what the registered sources report into one frame's keys, analog readings, tilt and
 * smoothed axes. Each sample() turns the held set into the previous one, polls the sources in the
 * order they were added, hides consumed keys and only then moves the axes. Presses and releases
 * are the difference between the two key sets, so they hold until the next sample().
 */
#include "platform/core/Input.hpp"

#include <algorithm>

#include "platform/math/Smoothing.hpp"

namespace rideout {
namespace {
// The usual keyboard axis feel: 3 units a second toward the keys' target and back to rest.
constexpr float kSensitivity = 3.0f;
constexpr float kGravity = 3.0f;
}  // namespace

void ScriptedInput::poll(InputState& state) {
    state.keysHeld.insert(held_.begin(), held_.end());
    state.keysHeld.insert(tapped_.begin(), tapped_.end());
    // A tap already released is gone from held_, so tapped_ alone carries it; clearing it here
    // limits the tap to one poll.
    tapped_.clear();
    if (tilt_) state.accelerometer = tilt_;
    state.focusLost = state.focusLost || focusLost_;
    focusLost_ = false;
}

Input::Input() {
    axes_["Horizontal"] = {{"d", "right"}, {"a", "left"}};
    axes_["Vertical"] = {{"w", "up"}, {"s", "down"}};
    buttons_["Jump"] = {"space"};
    // The list stores the address of this object's own member, so an Input must stay where it was
    // constructed.
    sources_.push_back(&scripted_);
}

void Input::addSource(InputSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Input::removeSource(InputSource* source) {
    if (source == &scripted_) return;
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void Input::sample(float dt) {
    InputState state;
    for (InputSource* s : sources_) s->poll(state);
    previous_ = std::move(held_);
    held_ = std::move(state.keysHeld);
    // A consumed key the sources still report is taken out of held_ again; one they no longer
    // report leaves consumed_, so its next press counts. Doing this before the axes keeps a
    // consumed key from driving them.
    for (auto it = consumed_.begin(); it != consumed_.end();)
        it = held_.erase(*it) ? std::next(it) : consumed_.erase(it);
    values_ = std::move(state.values);
    focusLost_ = state.focusLost;
    if (state.accelerometer) accelerometer_ = *state.accelerometer;
    for (auto& [name, def] : axes_) {
        const float target = axisFromKeys(name);
        if (target != 0.0f) {
            // Reversing snaps through zero instead of gliding back across it.
            if (def.value != 0.0f && (def.value > 0.0f) != (target > 0.0f)) def.value = 0.0f;
            // At 60 frames a second the step is 0.05: a value of 0.6 with only the opposite key
            // held goes to 0 and on to -0.05 in one frame.
            def.value = math::moveToward(def.value, target, kSensitivity * dt);
        } else {
            def.value = math::moveToward(def.value, 0.0f, kGravity * dt);
        }
    }
}

float Input::value(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? 0.0f : it->second;
}

bool Input::key(const std::string& name) const { return held_.count(name) > 0; }
bool Input::keyDown(const std::string& name) const { return held_.count(name) && !previous_.count(name); }
bool Input::keyUp(const std::string& name) const { return !held_.count(name) && previous_.count(name); }

void Input::consume(const std::string& name) {
    // Recording a key that is not held would swallow a press arriving at the next sample.
    if (held_.erase(name)) consumed_.insert(name);
}

float Input::axisRaw(const std::string& name) const {
    if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
    return axisFromKeys(name);
}

float Input::axisFromKeys(const std::string& name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) return 0.0f;
    auto any = [&](const std::vector<std::string>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return key(k); });
    };
    return (any(it->second.positive) ? 1.0f : 0.0f) - (any(it->second.negative) ? 1.0f : 0.0f);
}

float Input::axis(const std::string& name) const {
    // The smoothed value keeps following the keys underneath an override and shows again once that
    // is removed.
    if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.value;
}

void Input::overrideAxis(const std::string& name, std::optional<float> value) {
    if (value) overrides_[name] = std::clamp(*value, -1.0f, 1.0f);
    else overrides_.erase(name);
}

bool Input::button(const std::string& name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& k) { return key(k); });
}

bool Input::buttonDown(const std::string& name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& k) { return keyDown(k); });
}

// Axis overrides and the scripted tilt survive. With both key sets empty no release is reported,
// and a key some source still reports counts as newly pressed at the next sample.
void Input::reset() {
    held_.clear();
    previous_.clear();
    consumed_.clear();
    values_.clear();
    scripted_.releaseAll();
    for (auto& [name, def] : axes_) def.value = 0.0f;
    tiltOverride_.reset();
}

}  // namespace rideout
