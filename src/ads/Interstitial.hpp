#pragma once
// The second interstitial source, through the mediation service: starts the service, listens once it
// has started, shows an interstitial the moment one loads and retries a failed load after 2, 4, 8,
// 16, 32 and then 64 seconds. Nothing loads until something calls LoadInterstitial.
#include <string>
#include <vector>

#include "platform/ads/AdEvents.hpp"
#include "platform/core/Component.hpp"

namespace rideout {

class MediationService;

class Interstitial : public Component {
public:
    static constexpr int kMaxBackOffPower = 6;  ///< the longest wait is 2^6 = 64 s

    std::string adUnitId;  ///< mediation ad unit; empty takes the advertising settings'
    int retryAttempt = 0;  ///< failed loads in a row since the last success

    void LoadInterstitial();
    void InitializeInterstitialAds();

    void OnInterstitialLoadedEvent(const AdEvent& adInfo);
    void OnInterstitialLoadFailedEvent(const AdEvent& errorInfo);
    void OnInterstitialDisplayedEvent(const AdEvent&) {}
    void OnInterstitialClickedEvent(const AdEvent&) {}
    void OnInterstitialHiddenEvent(const AdEvent&) {}
    void OnInterstitialAdFailedToDisplayEvent(const AdEvent&) {}

    /// Seconds before the retry that follows `attempt` failures in a row.
    static float retryDelay(int attempt);

    void start() override;
    void onDestroy() override;

private:
    MediationService* service() const;
    void unsubscribeAll();
    std::vector<AdEvents::Id> subscriptions_;
};

}  // namespace rideout
