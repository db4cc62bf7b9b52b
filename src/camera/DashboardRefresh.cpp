/*
 * Forwards each late update to the chase camera's dashboard refresh, and does nothing while no
 * camera is set.
 */
#include "camera/DashboardRefresh.hpp"

#include "camera/BikeCamera.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerDashboardRefreshTypes(TypeRegistry& types) {
    types.component<DashboardRefresh>("DashboardRefresh", [](auto& t) { t.fields(RIDEOUT_FIELDS(chase)); });
}

void DashboardRefresh::lateUpdate() {
    if (BikeCamera* camera = chase.get()) camera->ShowBikeUI();
}

}  // namespace rideout
