#include "platform/physics/Joint.hpp"

#include <btBulletDynamicsCommon.h>

namespace rideout {
Joint::Joint() = default;
Joint::~Joint() = default;
void Joint::onEnable() {}
void Joint::onDisable() {}
void Joint::onDestroy() {}
}  // namespace rideout
