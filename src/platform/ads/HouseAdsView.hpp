#pragma once
// Draws the house ads on screen through the immediate-mode GUI: the full-screen advertisement with
// its close button while one shows, and the banners that are up. The back key closes the
// advertisement as its button does. It lives on an object that survives scene loads, which the
// program makes at start-up.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/HouseAds.hpp"
#include "platform/core/Component.hpp"
#include "platform/ui/Rect.hpp"

namespace rideout {

class GuiSkin;
class Texture;

class HouseAdsView : public Component {
public:
    float autoCloseSeconds = 5.0f;  ///< closes a full-screen ad after this many unscaled seconds; 0 never
    /// Keys that close a full-screen ad, as the phone's back key does. The press is the ad's: the
    /// game beneath it does not see it (Input::consume).
    std::vector<std::string> closeKeys{"escape", "gamepad start", "gamepad b"};

    /// The view's GUI depth: drawn over everything else the game draws in the pass.
    static constexpr int kGuiDepth = -1000;

    void update() override;
    void onGui(Gui& gui) override;

    /// Where `banner` is drawn on a `width` × `height` pixel screen: centred at the top or the
    /// bottom, in its own proportions, at most a quarter of the width and so clear of the ride's
    /// corner buttons and cards on screens from 4:3 to 2:1.
    static Rect bannerBox(const HouseBannerView& banner, float width, float height);

private:
    HouseAds* ads() const;
    float shownFor_ = 0.0f;
    // Looked up by name once, not every frame: the skin's table keeps one skin per name for good,
    // and the white texture is a built-in asset.
    std::shared_ptr<GuiSkin> skin_;
    std::shared_ptr<Texture> white_;
    std::vector<HouseBannerView> banners_;  ///< the banners drawn, a list kept from frame to frame
};

}  // namespace rideout
