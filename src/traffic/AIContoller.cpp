/*
 * Draws vehicle templates by weight and shows the vehicle count beside the limit; nothing here
 * enforces that limit, so a draw still succeeds when the count has reached it.
 */
#include "traffic/AIContoller.hpp"

#include "platform/core/Engine.hpp"
#include "platform/core/Random.hpp"
#include "platform/gui/Gui.hpp"

namespace rideout {

void registerAIContollerTypes(TypeRegistry& types) {
    types.record<AIContoller::AIVehicleClass>("AIContoller.AIVehicleClass", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(maxVehicles, minSideLength, maxSideLength, AIVehicleTemplates, templateWeights));
    });
    types.component<AIContoller>("AIContoller", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(showGUI, AIVehicle, numVehicles, active));
    });
}


TemplateRef AIContoller::drawTemplate(Random& random) const {
    const auto& list = AIVehicle.AIVehicleTemplates;
    if (list.empty()) return {};
    auto weight = [&](std::size_t i) {
        const auto& w = AIVehicle.templateWeights;
        return i < w.size() && w[i] > 0 ? w[i] : 1;
    };
    int total = 0;
    for (std::size_t i = 0; i < list.size(); ++i) total += weight(i);
    int pick = random.range(0, total);
    // Subtracts weights until the pick drops below zero, so each template owns a span of picks as
    // wide as its weight. Weights {3, 0} count as 3 and 1, total 4: picks 0 to 2 give the first
    // template, 3 the second.
    for (std::size_t i = 0; i < list.size(); ++i) {
        pick -= weight(i);
        if (pick < 0) return list[i];
    }
    return list.back();
}

std::string AIContoller::label() const {
    return "MaxVehicles: " + std::to_string(numVehicles) + "/" + std::to_string(AIVehicle.maxVehicles);
}

void AIContoller::update() { numVehicles = static_cast<int>(engine().countWithTag("Vehicle")); }

void AIContoller::onGui(Gui& gui) {
    if (!showGUI) return;
    gui.setColour({0.0f, 0.0f, 0.0f, 1.0f});
    gui.label(Rect{10.0f, 30.0f, 200.0f, 20.0f}, label());
}

}  // namespace rideout
