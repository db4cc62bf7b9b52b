/*
 * Simulates loading, showing and closing advertisements with timers, a random draw and one queue
 * of events. The service object and the advertisement objects share one Core: calls from the game
 * change state and queue events there, and update() advances the timers, then hands the queue to
 * the subscribers. The Core knows the advertisement objects by weak pointer, so the game owns
 * them, while they hold the Core strongly and may outlive the service object. Unit and mediation
 * advertisements share a single full-screen slot, so a second show is refused until close()
 * empties it.
 */
#include "platform/ads/HouseAds.hpp"

#include <algorithm>
#include <optional>
#include <random>

#include "platform/core/Log.hpp"

namespace rideout {
namespace {

// Loads due within this much of zero count as due, so ten updates of 0.1 s finish a 1 s load.
constexpr double dueSlack = 1e-9;

const AdReward houseReward{"house reward", 1.0};

// Idle and Failed accept a new load, while Loading and Loaded ignore one. A full-screen show takes
// Loaded back to Idle, so one load allows one show.
enum class LoadState { Idle, Loading, Loaded, Failed };

class HouseBanner;

// The house side of every advertisement object.
struct HouseUnit {
    virtual ~HouseUnit() = default;
    // HouseUnit does not derive from AdUnit, so update() goes through this to reach the events of
    // the object.
    virtual AdUnit& unit() = 0;
    // Lets visibleBanners() pick the banners out of the mixed unit list; the full-screen types
    // keep the null.
    virtual HouseBanner* asBanner() { return nullptr; }

    std::string id;
    LoadState state = LoadState::Idle;
    // Seconds of update() time left. It has meaning only while state is Loading, and startLoad()
    // sets it afresh.
    double remaining = 0.0;
    bool showing = false;
    // Set by registerUnit(). Code that holds only a reference can queue events for the object
    // through it without keeping the object alive.
    std::weak_ptr<HouseUnit> self;
};

}  // namespace

struct HouseAds::Core {
    struct Pending {
        bool mediation = false;         // to the mediation service's events, else to the unit's
        std::weak_ptr<HouseUnit> unit;  // the advertisement object (not for mediation)
        AdEvent event;
    };
    struct MediationUnit {
        std::string id;
        LoadState state = LoadState::Idle;
        double remaining = 0.0;
    };

    AdSettings settings;  // identifiers and texts; the key is kept apart, in `key`
    std::string key;
    // The constructor and setFillRate() clamp this to the range 0 to 1.
    double fillRate = 1.0;
    double loadDelay = 1.0;
    std::mt19937 rng;

    bool adsInitialized = false;
    // Callbacks waiting for the next update(). A list that is not empty is also the sign that a
    // start is pending.
    std::vector<std::function<void()>> initDone;
    bool mediationInitialized = false;
    bool mediationInitPending = false;

    std::vector<std::weak_ptr<HouseUnit>> units;  // creation order
    std::vector<MediationUnit> mediationUnits;    // first-load order
    std::vector<Pending> pending;                 // events in the order they happened

    std::optional<HouseAdScreen> screen;
    std::weak_ptr<HouseUnit> screenOwner;  // null for mediation screens

    void queue(const std::weak_ptr<HouseUnit>& unit, AdEventKind kind, const std::string& unitId,
               std::string message = {}) {
        pending.push_back({false, unit, AdEvent{kind, unitId, std::move(message), {}}});
    }
    void queueMediation(AdEventKind kind, const std::string& unitId, std::string message = {}) {
        pending.push_back({true, {}, AdEvent{kind, unitId, std::move(message), {}}});
    }

    // The draw lies in [0, 1), so a rate of 0 never fills and a rate of 1 always does. Each call
    // advances the generator, so for a given seed the outcome depends on the order in which loads
    // fall due.
    bool filled() {
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        return draw(rng) < fillRate;
    }

    std::string noFill() const { return str("no fill (house fill rate ", fillRate, ")"); }

    // The delay is copied into the unit here, so a later setLoadDelay() does not alter a load
    // under way. A repeated call neither restarts the countdown nor queues an event.
    void startLoad(HouseUnit& u) {
        if (u.state == LoadState::Loading || u.state == LoadState::Loaded) return;
        u.state = LoadState::Loading;
        u.remaining = loadDelay;
    }

    // Finds the record for this identifier or adds an idle one. Adding may move the vector's
    // storage, so the reference must not be kept across a call that could add another record.
    MediationUnit& mediationUnit(const std::string& id) {
        for (auto& m : mediationUnits) {
            if (m.id == id) return m;
        }
        mediationUnits.push_back({id});
        return mediationUnits.back();
    }

    // Shows the full-screen house advertisement, or says why it cannot.
    std::string openScreen(HouseAdScreen::Source source, const std::string& unitId) {
        // An empty result means success. The slot is checked before it is filled, so a refused
        // call leaves the advertisement on screen untouched.
        if (screen) return "another advertisement is showing";
        screen = HouseAdScreen{source, unitId, settings.houseTitle, settings.houseMessage};
        return {};
    }

    // Both refusals return before the state changes: a unit turned away because another
    // advertisement is showing stays Loaded and can be shown later without a new load.
    void showUnit(HouseUnit& u, HouseAdScreen::Source source) {
        if (u.state != LoadState::Loaded) {
            queue(u.self, AdEventKind::FailedToShow, u.id, "not loaded");
            return;
        }
        const std::string why = openScreen(source, u.id);
        if (!why.empty()) {
            queue(u.self, AdEventKind::FailedToShow, u.id, why);
            return;
        }
        u.state = LoadState::Idle;  // showing uses it up
        u.showing = true;
        screenOwner = u.self;
        queue(u.self, AdEventKind::Opened, u.id);
    }
};

namespace {

using Core = HouseAds::Core;

// Visibility is worked out on demand from three facts: loaded, not hidden, not destroyed. A banner
// starts unhidden, so it appears as soon as its load succeeds, without a call to show().
class HouseBanner final : public BannerAd, public HouseUnit {
public:
    HouseBanner(std::shared_ptr<Core> core, BannerPosition position)
        : core_(std::move(core)), position_(position) {}

    AdUnit& unit() override { return *this; }
    HouseBanner* asBanner() override { return this; }

    const std::string& unitId() const override { return id; }
    void load() override {
        if (!destroyed_) core_->startLoad(*this);
    }
    bool isLoaded() const override { return state == LoadState::Loaded; }
    BannerPosition position() const override { return position_; }
    void show() override { hidden_ = false; }
    void hide() override { hidden_ = true; }
    // Final: load() does nothing afterwards. Going back to Idle also makes update() skip a load
    // under way, so no result follows, though events already queued still reach a living object.
    void destroy() override {
        destroyed_ = true;
        state = LoadState::Idle;
    }
    bool isVisible() const override { return !destroyed_ && !hidden_ && isLoaded(); }
    bool isDestroyed() const override { return destroyed_; }

private:
    std::shared_ptr<Core> core_;
    BannerPosition position_;
    bool hidden_ = false;
    bool destroyed_ = false;
};

// Base supplies the public interface and source the tag stored with the screen. The tag is the one
// difference between the two kinds here, and close() reads it to decide whether a reward is due.
template <typename Base, HouseAdScreen::Source source>
class HouseFullScreen final : public Base, public HouseUnit {
public:
    explicit HouseFullScreen(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    AdUnit& unit() override { return *this; }
    const std::string& unitId() const override { return id; }
    void load() override { core_->startLoad(*this); }
    bool isLoaded() const override { return state == LoadState::Loaded; }
    void show() override { core_->showUnit(*this, source); }
    bool isShowing() const override { return showing; }

private:
    std::shared_ptr<Core> core_;
};

using HouseInterstitial = HouseFullScreen<InterstitialAd, HouseAdScreen::Source::Interstitial>;
using HouseRewarded = HouseFullScreen<RewardedAd, HouseAdScreen::Source::Rewarded>;

// Completes a new object: self can be set only once a shared pointer owns it. The list takes a
// weak pointer, which leaves ownership with the caller.
template <typename Concrete>
std::shared_ptr<Concrete> registerUnit(Core& core, std::shared_ptr<Concrete> unit,
                                       const std::string& unitId) {
    unit->id = unitId;
    unit->self = unit;
    core.units.push_back(unit);
    return unit;
}

}  // namespace

HouseAds::HouseAds(const AdSettings& settings) : core_(std::make_shared<Core>()) {
    core_->settings = settings;
    core_->settings.mediationAppKey.clear();
    core_->key = settings.mediationAppKey;
    core_->fillRate = std::clamp(settings.fillRate, 0.0, 1.0);
    // A delay of 0 still waits for the next update(), where the load is due at once.
    core_->loadDelay = std::max(0.0, settings.loadDelay);
    core_->rng.seed(settings.seed);
}

HouseAds::~HouseAds() = default;

// May be called again, even after the start: each callback is run once by the next update(), and
// the starting message is logged only for the first request.
void HouseAds::initialize(std::function<void()> done) {
    if (!core_->adsInitialized && core_->initDone.empty()) {
        Log::info(str("House ads: starting (fill rate ", core_->fillRate, ", load delay ",
                      core_->loadDelay, " s)"));
    }
    // A null callback is replaced by one that does nothing, because update() recognises a pending
    // start by the list having an entry and calls every entry.
    core_->initDone.push_back(done ? std::move(done) : [] {});
}

bool HouseAds::isInitialized() const { return core_->adsInitialized; }

std::shared_ptr<BannerAd> HouseAds::createBanner(const std::string& unitId,
                                                 BannerPosition position) {
    return registerUnit(*core_, std::make_shared<HouseBanner>(core_, position), unitId);
}

std::shared_ptr<InterstitialAd> HouseAds::createInterstitial(const std::string& unitId) {
    return registerUnit(*core_, std::make_shared<HouseInterstitial>(core_), unitId);
}

std::shared_ptr<RewardedAd> HouseAds::createRewarded(const std::string& unitId) {
    return registerUnit(*core_, std::make_shared<HouseRewarded>(core_), unitId);
}

void HouseAds::setAppKey(const std::string& key) { core_->key = key; }

bool HouseAds::hasAppKey() const { return !core_->key.empty(); }

// A missing key causes a warning but does not stop the start. Repeated calls before the next
// update() set the same flag and lead to a single Initialized event.
void HouseAds::initializeMediation() {
    // The key is a secret: the log says only whether there is one.
    if (core_->key.empty()) {
        Log::warning("House mediation: starting, mediation key missing");
    } else {
        Log::info("House mediation: starting, mediation key set");
    }
    core_->mediationInitPending = true;
}

bool HouseAds::isMediationInitialized() const { return core_->mediationInitialized; }

void HouseAds::loadInterstitial(const std::string& unitId) {
    Core::MediationUnit& m = core_->mediationUnit(unitId);
    if (m.state == LoadState::Loading || m.state == LoadState::Loaded) return;
    m.state = LoadState::Loading;
    m.remaining = core_->loadDelay;
}

// An identifier that was never loaded counts as not ready, and asking about it adds no record.
bool HouseAds::isInterstitialReady(const std::string& unitId) const {
    for (const auto& m : core_->mediationUnits) {
        if (m.id == unitId) return m.state == LoadState::Loaded;
    }
    return false;
}

void HouseAds::showInterstitial(const std::string& unitId) {
    if (!isInterstitialReady(unitId)) {
        core_->queueMediation(AdEventKind::FailedToShow, unitId, "not loaded");
        return;
    }
    const std::string why = core_->openScreen(HouseAdScreen::Source::Mediation, unitId);
    if (!why.empty()) {
        core_->queueMediation(AdEventKind::FailedToShow, unitId, why);
        return;
    }
    // The record is used up only after the screen has opened, so a refused show leaves it loaded.
    core_->mediationUnit(unitId).state = LoadState::Idle;
    core_->screenOwner.reset();
    core_->queueMediation(AdEventKind::Opened, unitId);
}

// State changes come first and game code runs last, so callbacks and handlers see the finished
// state of this step. With a delay of 1.0 and steps of 0.25, remaining goes 0.75, 0.5, 0.25, 0,
// and the fourth update decides the load.
void HouseAds::update(double dt) {
    Core& c = *core_;
    // A negative step would lengthen the loads under way.
    if (dt < 0.0) dt = 0.0;

    std::vector<std::function<void()>> initDone;
    if (!c.initDone.empty()) {
        c.adsInitialized = true;
        // The list is moved out before any callback runs, so a callback that calls initialize()
        // again adds to a fresh list, served by the next update.
        initDone.swap(c.initDone);
    }
    if (c.mediationInitPending) {
        c.mediationInitPending = false;
        c.mediationInitialized = true;
        // Queued before the loops below, so Initialized arrives ahead of any load result decided
        // in this update.
        c.queueMediation(AdEventKind::Initialized, {});
    }

    std::erase_if(c.units, [](const std::weak_ptr<HouseUnit>& w) { return w.expired(); });
    for (const auto& weak : c.units) {
        auto u = weak.lock();
        if (!u || u->state != LoadState::Loading) continue;
        u->remaining -= dt;
        if (u->remaining > dueSlack) continue;
        if (c.filled()) {
            u->state = LoadState::Loaded;
            c.queue(u, AdEventKind::Loaded, u->id);
        } else {
            // Nothing retries by itself; the game may call load() again from this state.
            u->state = LoadState::Failed;
            c.queue(u, AdEventKind::FailedToLoad, u->id, c.noFill());
        }
    }
    for (auto& m : c.mediationUnits) {
        if (m.state != LoadState::Loading) continue;
        m.remaining -= dt;
        if (m.remaining > dueSlack) continue;
        if (c.filled()) {
            m.state = LoadState::Loaded;
            c.queueMediation(AdEventKind::Loaded, m.id);
        } else {
            m.state = LoadState::Failed;
            c.queueMediation(AdEventKind::FailedToLoad, m.id, c.noFill());
        }
    }

    // These run before the queue is taken, so an event caused by a callback, such as a refused
    // show, is still delivered in this update.
    for (auto& done : initDone) done();
    std::vector<Core::Pending> ready;
    ready.swap(c.pending);
    for (const Core::Pending& p : ready) {
        if (p.mediation) {
            mediationEvents().emit(p.event);
        } else if (auto u = p.unit.lock()) {
            u->unit().events().emit(p.event);  // objects the game let go of hear nothing
        }
    }
}

bool HouseAds::isShowing() const { return core_->screen.has_value(); }

// The pointer leads into the shared slot and is no longer valid once close() has emptied it.
const HouseAdScreen* HouseAds::screen() const {
    return core_->screen ? &*core_->screen : nullptr;
}

void HouseAds::close() {
    Core& c = *core_;
    if (!c.screen) return;
    // A copy, because reset() destroys the identifier and source needed below. The slot is free
    // from here on, so another show can succeed before Closed is delivered.
    const HouseAdScreen closed = *c.screen;
    c.screen.reset();
    if (closed.source == HouseAdScreen::Source::Mediation) {
        c.queueMediation(AdEventKind::Closed, closed.unitId);
        return;
    }
    auto owner = c.screenOwner.lock();
    c.screenOwner.reset();
    // If the game dropped the object while its screen was up, the screen still closes, but there
    // is no one to receive a reward or a Closed event.
    if (!owner) return;
    owner->showing = false;
    if (closed.source == HouseAdScreen::Source::Rewarded) {
        // Built by hand because queue() leaves the reward part of the event empty.
        c.pending.push_back(
            {false, owner, AdEvent{AdEventKind::RewardEarned, owner->id, {}, houseReward}});
    }
    c.queue(owner, AdEventKind::Closed, owner->id);
}

// Leaves the screen open, and each press queues its own event.
void HouseAds::click() {
    Core& c = *core_;
    if (!c.screen) return;
    if (c.screen->source == HouseAdScreen::Source::Mediation) {
        c.queueMediation(AdEventKind::Clicked, c.screen->unitId);
    } else if (auto owner = c.screenOwner.lock()) {
        c.queue(owner, AdEventKind::Clicked, owner->id);
    }
}

std::vector<HouseBannerView> HouseAds::visibleBanners() const {
    std::vector<HouseBannerView> out;
    visibleBanners(out);
    return out;
}

// Overwrites entries from the front, adds one when the list is too short and cuts the rest at the
// end. With three old entries and two visible banners, the first two are rewritten and the third
// is removed. The order is that of creation.
void HouseAds::visibleBanners(std::vector<HouseBannerView>& out) const {
    std::size_t n = 0;
    for (const auto& weak : core_->units) {
        auto u = weak.lock();
        if (!u) continue;
        HouseBanner* b = u->asBanner();
        if (!b || !b->isVisible()) continue;
        if (n == out.size()) out.emplace_back();
        // Field by field, so the strings keep their room.
        static const HouseBannerView fresh;
        HouseBannerView& v = out[n++];
        v.unitId = b->unitId();
        v.position = b->position();
        v.text = core_->settings.bannerText;
        v.width = fresh.width;
        v.height = fresh.height;
    }
    out.resize(n);
}

// The chance is drawn when a load falls due, so a new rate also applies to loads already counting
// down.
void HouseAds::setFillRate(double fillRate) { core_->fillRate = std::clamp(fillRate, 0.0, 1.0); }

// Applies to loads started from now on.
void HouseAds::setLoadDelay(double seconds) { core_->loadDelay = std::max(0.0, seconds); }

double HouseAds::fillRate() const { return core_->fillRate; }

double HouseAds::loadDelay() const { return core_->loadDelay; }

}  // namespace rideout
