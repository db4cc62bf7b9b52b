/*
 * Runs mediation interstitials as a chain of service events. start subscribes to Initialized,
 * hands over the key and starts the service; the event leads to InitializeInterstitialAds, which
 * attaches the handlers for loading and showing. After that, LoadInterstitial begins a cycle in
 * which a loaded ad is shown and a failure schedules another load. The front entry of
 * subscriptions_ is kept for the Initialized subscription, and the ad handlers follow it.
 */
#include "ads/Interstitial.hpp"

#include <algorithm>

#include "platform/ads/AdSettings.hpp"
#include "platform/ads/MediationService.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/os/OutsideWorld.hpp"

namespace rideout {

void registerInterstitialTypes(TypeRegistry& types) {
    types.component<Interstitial>("Interstitial", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(adUnitId, retryAttempt));
        t.ops(RIDEOUT_OPS(LoadInterstitial, InitializeInterstitialAds));
    });
}

namespace {
// Must stay equal to the operation name registered above, since callLater is given the method as
// text.
constexpr char kLoad[] = "LoadInterstitial";
}

MediationService* Interstitial::service() const {
    const OutsideWorld* world = OutsideWorld::of(engine());
    return world ? world->mediation : nullptr;
}

// Doubles per failure: attempt 1 gives 1 << 1 = 2 s, attempt 3 gives 8 s, and attempt 9 is clamped
// to 6 and gives 64 s. The clamp also keeps the shift count from being negative or too large,
// which C++ leaves undefined.
float Interstitial::retryDelay(int attempt) {
    return static_cast<float>(1 << std::clamp(attempt, 0, kMaxBackOffPower));
}

void Interstitial::start() {
    MediationService* mediation = service();
    if (!mediation) {
        Log::info("Interstitial: no mediation service in this program; no mediation interstitials");
        return;
    }
    // Not null here, since service() has just found the mediation service through it.
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (adUnitId.empty() && world->adSettings) adUnitId = world->adSettings->mediationUnitId;
    Ref<Interstitial> self(this);
    // Subscribed before initializeMediation, so the event is not missed even if it is raised
    // during that call. The Ref lets a late event find the component gone and do nothing.
    subscriptions_.push_back(mediation->mediationEvents().subscribe(AdEventKind::Initialized, [self](const AdEvent&) {
        if (Interstitial* i = self.get()) i->InitializeInterstitialAds();
    }));
    // The key goes to the service and nowhere else: never into a log line.
    mediation->setAppKey(world->adSettings ? world->adSettings->mediationAppKey : std::string());
    mediation->initializeMediation();
}

void Interstitial::InitializeInterstitialAds() {
    MediationService* mediation = service();
    if (!mediation) return;
    AdEvents& events = mediation->mediationEvents();
    // The service may report itself started more than once; one set of handlers is enough, or each
    // failure would schedule several retries and each load show several times.
    const AdEvents::Id initialized = subscriptions_.empty() ? 0 : subscriptions_.front();
    // Starts at 1 to spare the Initialized subscription, whose handler may be the very caller of
    // this method.
    for (std::size_t i = 1; i < subscriptions_.size(); ++i) events.unsubscribe(subscriptions_[i]);
    subscriptions_.assign(1, initialized);
    Ref<Interstitial> self(this);
    const auto on = [&](AdEventKind kind, void (Interstitial::*handler)(const AdEvent&)) {
        subscriptions_.push_back(events.subscribe(kind, [self, handler](const AdEvent& e) {
            if (Interstitial* i = self.get()) (i->*handler)(e);
        }));
    };
    on(AdEventKind::Loaded, &Interstitial::OnInterstitialLoadedEvent);
    on(AdEventKind::FailedToLoad, &Interstitial::OnInterstitialLoadFailedEvent);
    on(AdEventKind::Opened, &Interstitial::OnInterstitialDisplayedEvent);
    on(AdEventKind::Clicked, &Interstitial::OnInterstitialClickedEvent);
    on(AdEventKind::Closed, &Interstitial::OnInterstitialHiddenEvent);
    on(AdEventKind::FailedToShow, &Interstitial::OnInterstitialAdFailedToDisplayEvent);
}

void Interstitial::LoadInterstitial() {
    if (MediationService* mediation = service()) mediation->loadInterstitial(adUnitId);
}

void Interstitial::OnInterstitialLoadedEvent(const AdEvent& adInfo) {
    if (MediationService* mediation = service()) mediation->showInterstitial(adInfo.unitId);
    retryAttempt = 0;
}

void Interstitial::OnInterstitialLoadFailedEvent(const AdEvent&) {
    // Raised before the delay is computed, so the first failure waits 2 s, not 1 s.
    ++retryAttempt;
    callLater(kLoad, retryDelay(retryAttempt));
}

void Interstitial::unsubscribeAll() {
    if (MediationService* mediation = service())
        for (AdEvents::Id id : subscriptions_) mediation->mediationEvents().unsubscribe(id);
    subscriptions_.clear();
}

void Interstitial::onDestroy() { unsubscribeAll(); }

}  // namespace rideout
