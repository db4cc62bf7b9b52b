#pragma once
// Places the motorcycle chosen in the menu (preference "Car") at this object's pose when the scene
// starts: the test track's stand-in for the ride manager's spawn. With `parking` spots it also
// parks the other motorcycles on offer there, out of the rider's control and untagged, so the one
// tagged "Player" stays the chosen one. `switchOn` names components the templates carry switched
// off that this scene wants on every copy (the test track's immediate-mode tachometer).
#include <string>
#include <vector>

#include "platform/core/Component.hpp"

namespace rideout {

class BikeSpawner : public Component {
public:
    std::string templatePrefix = "Motorbike";  ///< template name before the motorcycle's number
    int bikeCount = 4;                         ///< motorcycles on offer; "Car" outside 0..count−1 picks 0
    std::vector<Ref<Transform>> parking;       ///< where the others stand, in template order; may be short
    std::vector<std::string> switchOn;         ///< component types enabled on each copy's root
    Ref<SceneObject> spawned;                  ///< the motorcycle placed, once started
    std::vector<Ref<Transform>> placed;        ///< every motorcycle placed, in template order
    int chosen = -1;                           ///< index of `spawned` in `placed`; −1 while none

    void start() override;

private:
    SceneObject* place(int index, const Transform& at);
};

}  // namespace rideout
