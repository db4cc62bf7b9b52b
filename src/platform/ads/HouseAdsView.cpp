/*
 * Handles the keys and timed closing of house advertisements in update() and draws them in
 * onGui(). Both look up the service again on each call and do nothing when it is absent or is not
 * a HouseAds. Key, timer and button all end in HouseAds::close(), which queues the events.
 */
#include "platform/ads/HouseAdsView.hpp"

#include "platform/ads/HouseAds.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/gui/GuiSkin.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/render/Texture.hpp"

namespace rideout {

void registerHouseAdsViewTypes(TypeRegistry& types) {
    types.component<HouseAdsView>("HouseAdsView", [](auto& t) { t.fields(RIDEOUT_FIELDS(autoCloseSeconds, closeKeys)); });
}

HouseAds* HouseAdsView::ads() const {
    const OutsideWorld* world = OutsideWorld::of(engine());
    return world ? dynamic_cast<HouseAds*>(world->ads) : nullptr;
}

void HouseAdsView::update() {
    HouseAds* house = ads();
    if (!house || !house->isShowing()) {
        // The count goes back to zero whenever an update finds nothing showing.
        shownFor_ = 0.0f;
        return;
    }
    Input& input = engine().input();
    bool back = false;
    // The loop goes on after a match, so when several close keys go down together each one is
    // consumed.
    for (const std::string& key : closeKeys)
        if (input.keyDown(key)) {
            input.consume(key);
            back = true;
        }
    if (back) {
        house->close();
        return;
    }
    // Unscaled: the ride may be frozen behind a panel while the advertisement shows.
    shownFor_ += engine().time().unscaledDelta();
    // With the default of 5 and steps of 0.5 s, the tenth update closes the advertisement.
    if (autoCloseSeconds > 0.0f && shownFor_ >= autoCloseSeconds) house->close();
}

// At 1920 × 1080 a 320 × 50 banner becomes 480 × 75 at x 720, and y is 1005 at the bottom. At 1024
// × 768 the quarter limit applies: 256 wide, 40 high. Sizes below 1 are raised to 1, which keeps
// the division by the width valid.
Rect HouseAdsView::bannerBox(const HouseBannerView& banner, float width, float height) {
    // A phone's banner in landscape: its standard size at 720 pixels high (scaled with the
    // height), but never wider than a quarter of the screen, where the corner buttons begin.
    const float bannerWidth = static_cast<float>(std::max(banner.width, 1));
    const float bw = std::min(width * 0.25f, bannerWidth * height / 720.0f);
    const float bh = bw * static_cast<float>(std::max(banner.height, 1)) / bannerWidth;
    const float y = banner.position == BannerPosition::Top ? 0.0f : height - bh;
    return {(width - bw) * 0.5f, y, bw, bh};
}

void HouseAdsView::onGui(Gui& gui) {
    HouseAds* house = ads();
    if (!house) return;
    gui.setDepth(kGuiDepth);
    if (!skin_) skin_ = GuiSkin::named("house ads");
    gui.setSkin(skin_);
    // The lookup repeats on later frames while it yields null. Without the texture the backgrounds
    // are left out, but the texts are still drawn.
    if (!white_) white_ = std::static_pointer_cast<Texture>(AssetLibrary::get(Texture::kAssetKind, "white"));
    const std::shared_ptr<Texture>& white = white_;
    const float w = static_cast<float>(gui.screenWidth());
    const float h = static_cast<float>(gui.screenHeight());

    house->visibleBanners(banners_);
    for (const HouseBannerView& banner : banners_) {
        const Rect strip = bannerBox(banner, w, h);
        // Ratio of drawn to standard width, which also scales text and margins: at 480 for 320 it
        // is 1.5, giving font size 27 and a margin of 18.
        const float scale = strip.width / static_cast<float>(std::max(banner.width, 1));
        gui.setColour({0.12f, 0.14f, 0.2f, 0.92f});
        if (white) gui.drawTexture(strip, white);
        gui.setColour({1.0f, 0.85f, 0.35f, 1.0f});
        gui.skin().labelFontSize = static_cast<int>(18.0f * scale);
        gui.label({strip.x + 12.0f * scale, strip.y + strip.height * 0.25f, strip.width - 24.0f * scale,
                   strip.height * 0.5f},
                  banner.text);
    }

    // Comes after the banners so that the full-screen fill covers them.
    const HouseAdScreen* screen = house->isShowing() ? house->screen() : nullptr;
    if (!screen) return;
    gui.setColour({0.05f, 0.06f, 0.1f, 1.0f});
    if (white) gui.drawTexture({0.0f, 0.0f, w, h}, white);
    gui.setColour({1.0f, 1.0f, 1.0f, 1.0f});
    gui.skin().labelFontSize = 48;
    gui.label({w * 0.1f, h * 0.3f, w * 0.8f, h * 0.12f}, screen->title);
    gui.skin().labelFontSize = 24;
    gui.label({w * 0.1f, h * 0.45f, w * 0.8f, h * 0.1f}, screen->message);
    gui.skin().buttonFontSize = 24;
    // Stays last: close() empties the slot that `screen` points into, so the pointer must not be
    // used afterwards.
    if (gui.button({w - 180.0f, 24.0f, 156.0f, 56.0f}, "Close")) house->close();
}

}  // namespace rideout
