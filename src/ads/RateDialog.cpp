/*
 * Decides at each awake whether the rating panel shows, and turns button presses into stored
 * answers and store addresses. The schedule rests on two preferences, a visit counter and the last
 * answer, where 0 means undecided. The three answer methods hide the panel and store a value that
 * the next awake acts on. RateUs and MoreGames build their links with storelinks and send them
 * through open.
 */
#include "ads/RateDialog.hpp"

#include "ads/StoreLinks.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerRateDialogTypes(TypeRegistry& types) {
    types.component<RateDialog>("RateDialog", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(packageName, developerName, RatePanel));
        t.ops(RIDEOUT_OPS(ClickYes, ClickNo, ClickRemindMeLater, RateUs, Share, MoreGames));
    });
}

namespace {

constexpr int kYes = 1, kNo = 2, kLater = 3;
constexpr int kNoReturns = 10;     // counter value at which a "no" is asked again
constexpr int kLaterReturns = 4;   // the same for "remind me later"

// A missing panel is passed over, so the counter and the answers are still kept without one.
void show(const Ref<SceneObject>& panel, bool on) {
    if (SceneObject* p = panel.get()) p->setActive(on);
}

}  // namespace

void RateDialog::awake() {
    if (packageName.empty()) packageName = BuildSettings::current().packageName;
    if (developerName.empty()) developerName = BuildSettings::current().developerName;
    Preferences& prefs = engine().prefs();
    // Both lambdas read the preferences afresh, because the counter is raised below and the first
    // askAgain may change both values before the second one looks.
    const auto number = [&] { return prefkeys::get(prefs, prefkeys::kRateNumber); };
    const auto answer = [&] { return prefkeys::get(prefs, prefkeys::kRateDialog); };

    const int n = number();
    show(RatePanel, false);
    if (n > 0 && answer() == 0) show(RatePanel, true);
    prefkeys::set(prefs, prefkeys::kRateNumber, n + 1);
    // An empty name is stored as one space, so a reader must not take a non-empty value for a real
    // name.
    prefkeys::set(prefs, prefkeys::kPackageName, packageName.empty() ? " " : packageName);
    prefkeys::set(prefs, prefkeys::kDeveloperName, developerName.empty() ? " " : developerName);
    if (answer() == kYes) show(RatePanel, false);
    // Fires only when the counter is exactly at the given value. A "no" stored at counter 2 stays
    // quiet up to 9; the visit that makes it 10 shows the panel and puts back counter 1 and answer
    // 0, so the next visit asks again if no answer was given.
    const auto askAgain = [&](int counter, int state) {
        if (number() != counter || answer() != state) return;
        show(RatePanel, true);
        prefkeys::set(prefs, prefkeys::kRateNumber, 1);
        prefkeys::set(prefs, prefkeys::kRateDialog, 0);
    };
    askAgain(kNoReturns, kNo);
    askAgain(kLaterReturns, kLater);
}

void RateDialog::ClickYes() {
    // The answer is stored below even when no opener was found, so a yes ends the asking either
    // way.
    RateUs();
    show(RatePanel, false);
    prefkeys::set(engine().prefs(), prefkeys::kRateDialog, kYes);
}

void RateDialog::ClickNo() {
    show(RatePanel, false);
    prefkeys::set(engine().prefs(), prefkeys::kRateDialog, kNo);
}

void RateDialog::ClickRemindMeLater() {
    show(RatePanel, false);
    prefkeys::set(engine().prefs(), prefkeys::kRateDialog, kLater);
}

void RateDialog::open(const std::string& address) {
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (world && world->opener) world->opener->open(address);
    else Log::info("RateDialog: no address opener in this program; " + address + " not opened");
}

void RateDialog::RateUs() { open(storelinks::rateLink(packageName)); }

void RateDialog::MoreGames() { open(storelinks::moreGamesLink(developerName)); }

void RateDialog::Share() {
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (world && world->share) world->share->shareText(storelinks::shareText(packageName));
    else Log::info("RateDialog: no share facility in this program; nothing shared");
}

}  // namespace rideout
