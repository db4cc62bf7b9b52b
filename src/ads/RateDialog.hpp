#pragma once
// Asks the player to rate the game, on a schedule counted in visits (each load of the scene that
// carries it), and publishes the package and publisher names the ride's store buttons read.
//
// Schedule: the first visit ever shows nothing; undecided, every later visit shows the panel; yes
// never again; no brings it back at the visit that makes the counter 10, remind-later at 4.
#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class RateDialog : public Component {
public:
    std::string packageName;    ///< store package identifier; empty takes the build settings'
    std::string developerName;  ///< publisher's store name; empty takes the build settings'
    Ref<SceneObject> RatePanel;  ///< the panel with the three answers

    void ClickYes();
    void ClickNo();
    void ClickRemindMeLater();
    void RateUs();
    void Share();
    void MoreGames();

    void awake() override;

private:
    void open(const std::string& address);
};

}  // namespace rideout
