#pragma once
// Frame step 5: every live rig evaluates in creation order.
#include "platform/core/EngineSystem.hpp"

namespace rideout {

class RigSystem : public EngineSystem {
public:
    void rigPass(Engine& engine) override;
};

}  // namespace rideout
