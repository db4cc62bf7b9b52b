/*
 * Forwards a component's requests to its object and engine, passing itself as owner, and hands out
 * the ids that componentCast keys its memory on.
 */
#include "platform/core/Component.hpp"

#include <atomic>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"

namespace rideout {

// Pre-increment makes the first id 1, leaving 0 for the "not known" case in componentCast.
std::uint32_t newComponentTypeId() {
    static std::atomic<std::uint32_t> last{0};
    return ++last;
}

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

const std::string& Component::typeName() const {
    static const std::string unregistered = "(unregistered)";
    return type_ ? type_->name : unregistered;
}

// The flag is stored before the engine is told, because reactivate reads it to decide whether the
// component goes live.
void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    engine().componentSwitched(*object_);
}

void Component::callLater(const std::string& operation, float seconds) { engine().callLater(*this, operation, seconds); }
void Component::cancelCall(const std::string& operation) { engine().cancelCall(*this, operation); }
bool Component::isCallPending(const std::string& operation) const { return engine().isCallPending(*this, operation); }
void Component::startRoutine(Routine routine) { engine().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { engine().stopRoutines(*this); }

}  // namespace rideout
