#pragma once
// Draws the house ads on screen through the immediate-mode GUI: the full-screen advertisement with
// its close button while one shows, and the banners that are up. It lives on an object that
// survives scene loads, which the program makes at start-up.
#include "platform/core/Component.hpp"

namespace rideout {

class HouseAds;

class HouseAdsView : public Component {
public:
    float autoCloseSeconds = 5.0f;  ///< closes a full-screen ad after this many unscaled seconds; 0 never

    void update() override;
    void onGui(Gui& gui) override;

private:
    HouseAds* ads() const;
    float shownFor_ = 0.0f;
};

}  // namespace rideout
