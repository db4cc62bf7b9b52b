#pragma once
// A lane: its children, in order, are its nodes "1" … "N". When first enabled it gives every node
// the first node's lane mode.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class VehiclePath : public Component {
public:
    glm::vec4 pathColor{1.0f, 0.5f, 0.0f, 1.0f};  ///< colour of the lane's debug line
    int x = 0;                     ///< 1 once the first node has been seen
    Ref<SceneObject> fristNode;    ///< the lane's first node

    void start() override;
    void onDebugDraw(DebugDraw& draw) override;
};

}  // namespace rideout
