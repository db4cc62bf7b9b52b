#pragma once
// The traffic registry on the traffic root "AIContoller": the settings every vehicle and spawner
// shares, and the count of live vehicles (active objects tagged "Vehicle"), recounted every frame.
// Vehicles never report to it; it simply counts again.
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"
#include "traffic/TaggedOverlap.hpp"

namespace rideout {

class Random;

class AIContoller : public Component {
public:
    struct AIVehicleClass : Record {
        int maxVehicles = 8;          ///< vehicle limit
        float minSideLength = 4.5f;   ///< m, smallest side-lane offset
        float maxSideLength = 5.0f;   ///< m, largest side-lane offset
        std::vector<TemplateRef> AIVehicleTemplates;  ///< the templates the spawners draw from
        /// Draw weight of each template, by index (a missing or non-positive entry counts 1), so
        /// rarer vehicles can stand in the list; the draw stays uniform over the weighted list.
        std::vector<int> templateWeights;
    };

    bool showGUI = true;        ///< show the count label
    AIVehicleClass AIVehicle;   ///< shared traffic settings
    int numVehicles = 0;        ///< live vehicles, recounted every frame
    bool active = true;         ///< designer flag; nothing reads it

    /// A template drawn from AIVehicle.AIVehicleTemplates by their weights; empty when the list is.
    TemplateRef drawTemplate(Random& random) const;
    /// The label the GUI pass shows: "MaxVehicles: 5/8".
    std::string label() const;

    /// Where the objects of the tags the traffic's tests look for stand this frame, shared by all.
    TaggedPlaces& vehiclePlaces() { return vehicles_; }
    TaggedPlaces& obstaclePlaces() { return obstacles_; }
    TaggedPlaces& parkedPlaces() { return parked_; }
    /// The cars' bodies ("car"): what the cars' obstacle rays count besides obstacles.
    TaggedPlaces& bodyPlaces() { return bodies_; }

    void update() override;
    void onGui(Gui& gui) override;

private:
    TaggedPlaces vehicles_{"Vehicle"};
    TaggedPlaces obstacles_{"Collider"};
    TaggedPlaces parked_{"carcollider"};
    TaggedPlaces bodies_{"car"};
};

}  // namespace rideout
