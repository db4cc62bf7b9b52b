#pragma once
// Keeps the widget dashboard current: after every frame's updates it has the chase camera refresh
// the rev counter, boost bar, speed and gear (`BikeCamera::ShowBikeUI`). It sits on the dashboard's
// card, so the dashboard is refreshed exactly while it is shown.
#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class BikeCamera;

class DashboardRefresh : public Component {
public:
    Ref<BikeCamera> chase;  ///< the chase camera whose `BikeUI` widgets these are

    void lateUpdate() override;
};

}  // namespace rideout
