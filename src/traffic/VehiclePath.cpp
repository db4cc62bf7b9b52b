/*
 * Spreads one lane mode over the children of a lane at start and remembers the first child as the
 * lane's first node. The debug drawing joins the same children in the same order.
 */
#include "traffic/VehiclePath.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "traffic/VehicleWay.hpp"

namespace rideout {

void registerVehiclePathTypes(TypeRegistry& types) {
    types.component<VehiclePath>("VehiclePath", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(pathColor, x, fristNode));
    });
}

void VehiclePath::start() {
    int laneMode = 0;
    for (Transform* child : transform().children()) {
        SceneObject& node = child->object();
        VehicleWay* way = node.get<VehicleWay>();
        if (x == 0) {
            fristNode.reset(&node);
            x = 1;
            // Modes 1, 0, 2 become 1, 1, 1; a first child without a VehicleWay gives 0 to the
            // rest.
            laneMode = way ? way->mode : 0;
        }
        if (way) way->mode = laneMode;
    }
}

void VehiclePath::onDebugDraw(DebugDraw& draw) {
    draw.setColour(pathColor);
    const auto& children = transform().children();
    // Starts at the second child, so fewer than two children draw nothing.
    for (std::size_t i = 1; i < children.size(); ++i)
        draw.line(children[i - 1]->position(), children[i]->position());
}

}  // namespace rideout
