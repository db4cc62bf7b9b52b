#pragma once
// The advertising service as the ad manager uses it: start it up, create banners,
// interstitials and rewarded advertisements by ad unit identifier, load them, show them, and hear
// their events. Ad unit identifiers come from AdSettings, never from literals in game code.
//
// Ad objects are shared: the service keeps only weak references, so an object lives while the
// game holds it. Events are delivered on the main thread from the service's update().
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdEvents.hpp"

namespace rideout {

enum class BannerPosition { Top, Bottom };

const char* toString(BannerPosition position);

/// What every advertisement object has: its unit, loading, and its events.
class AdUnit {
public:
    virtual ~AdUnit() = default;
    virtual const std::string& unitId() const = 0;
    /// Starts loading (an empty request: no targeting). Loaded or FailedToLoad follows.
    virtual void load() = 0;
    virtual bool isLoaded() const = 0;
    AdEvents& events() { return events_; }

private:
    AdEvents events_;
};

/// A strip of the standard banner size (320 × 50) at the top or bottom of the screen. It appears
/// once loaded, unless hidden.
class BannerAd : public AdUnit {
public:
    virtual BannerPosition position() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    /// Removes it for good; later calls do nothing.
    virtual void destroy() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isDestroyed() const = 0;
};

/// A full-screen advertisement shown between screens. Showing uses it up.
class InterstitialAd : public AdUnit {
public:
    /// Shows it when loaded (Opened follows, Closed when the player closes it); otherwise
    /// FailedToShow follows.
    virtual void show() = 0;
    virtual bool isShowing() const = 0;
};

/// A full-screen advertisement that grants a reward (RewardEarned) when watched.
class RewardedAd : public AdUnit {
public:
    virtual void show() = 0;
    virtual bool isShowing() const = 0;
};

class AdService {
public:
    virtual ~AdService() = default;
    /// Starts the service; `done` runs (on the main thread, from update) once it is ready.
    virtual void initialize(std::function<void()> done) = 0;
    virtual bool isInitialized() const = 0;
    virtual std::shared_ptr<BannerAd> createBanner(const std::string& unitId,
                                                   BannerPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
    /// True while one of its advertisements covers the whole screen.
    virtual bool coversScreen() const = 0;
};

}  // namespace rideout
