#include "ride/GameManager.hpp"

#include "platform/ui/KeyBinding.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ads/AdManager1.hpp"
#include "ads/StoreLinks.hpp"
#include "bike/BikeControl.hpp"
#include "bike/CanvasController.hpp"
#include "camera/BikeAnimation.hpp"
#include "camera/BikeCamera.hpp"
#include "platform/ads/AdService.hpp"
#include "platform/anim/Rig.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/math/Euler.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/os/Share.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/KeyBinding.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerGameManagerTypes(TypeRegistry& types) {
    types.record<GameManager::ControlPanel>("GameManager.ControlPanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(controlPanelRoot, arrowControl, arrowControlAG, tiltControl, tiltControlAG,
                                distanceText, speedText, gearText, fuelSlider, countDownText, movePanel,
                                fadePanel));
    });
    types.record<GameManager::PausePanel>("GameManager.PausePanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(pausePanelRoot, refuelButton, menuButton, resumeButton, titleText));
    });
    types.record<GameManager::OutOfFuelPanel>("GameManager.OutOfFuelPanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(outOfFuelPanelRoot, refuelButton, menuButton, titleText));
    });
    types.record<GameManager::SuccessedTankPanel>("GameManager.SuccessedTankPanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(tankPanelRoot, titleText));
    });
    types.record<GameManager::FirstMap>("GameManager.FirstMap", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(firstMapRoot, spawnPoints));
    });
    types.record<GameManager::SecondMap>("GameManager.SecondMap", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(secondMapRoot, spawnPoints));
    });
    types.component<GameManager>("GameManager", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(packageName, developerName, controlPanel, pausePanel, outOfFuelPanel,
                                tankPanel, firstMap, secondMap, loadingPanel, maps, carTemplates,
                                tapToStartPanel, pauseButton, canvasController, popUpOpen, player, bikeScript,
                                rb, bikeCamera, lastVector, distance, timeToReFuel, mapNumber));
        t.ops(RIDEOUT_OPS(SelectControl, ShowSpeedGear, PauseGame, Resume, BackToMenu, Refuel, DoubleFuel,
                          Share, MoreGames, RateUs, ChangeCamera, FadeAnim, FadeAnimOff, Respawn, Repair));
    });
}

namespace {

constexpr char kFadeOff[] = "FadeAnimOff";
constexpr float kFadeOffDelay = 0.9f;  // s of scaled game time from a respawn to the fade-off
constexpr int kSpawnDraws = 4;         // spawn points 0..3 are drawn
constexpr float kRepairLift = 1.6f;    // m a repaired motorcycle is lifted

// Numbers as the player sees them: rounded half away from zero, "," between thousands, "." before
// the decimals, whatever the machine's locale.
double scaleFor(int decimals) {
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i) scale *= 10.0;
    return scale;
}

std::string formatNumber(double value, int decimals) {
    const double scale = scaleFor(decimals);
    const double rounded = std::round(std::fabs(value) * scale);
    const bool negative = value < 0.0 && rounded > 0.0;
    const auto whole = static_cast<std::uint64_t>(rounded / scale);
    const auto fraction = static_cast<std::uint64_t>(rounded - static_cast<double>(whole) * scale);
    std::string digits = std::to_string(whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    if (decimals > 0) {
        std::string f = std::to_string(fraction);
        out += '.' + std::string(static_cast<std::size_t>(decimals) - f.size(), '0') + f;
    }
    return negative ? "-" + out : out;
}

void setActive(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* p = o.get()) p->setActive(on);
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* p = t.get()) p->text = s;
}

// The text of a read-out whose shown form follows from `key` alone (the same key, the same text),
// made by `make` only when the key changes. The text is written each time all the same, so a
// read-out changed from elsewhere shows the ride's figure again on the next frame.
template <typename Make>
void setShownText(const Ref<Text>& t, double key, std::string& lastText, double& lastKey, Make make) {
    Text* p = t.get();
    if (!p) return;
    if (key != lastKey || lastText.empty()) {
        lastText = make();
        lastKey = key;
    }
    if (p->text != lastText) p->text = lastText;
}

// The key of formatNumber(value, decimals): the rounded magnitude, negative when the sign shows.
double shownNumberKey(double value, int decimals) {
    const double rounded = std::round(std::fabs(value) * scaleFor(decimals));
    return value < 0.0 && rounded > 0.0 ? -rounded - 1.0 : rounded;
}

}  // namespace

// ---- creation, start, frame ---------------------------------------------------------------------------

void GameManager::SelectControl() {
    const Preferences& prefs = engine().prefs();
    const int control = prefkeys::get(prefs, prefkeys::kControl);
    const bool autoGas = prefkeys::get(prefs, prefkeys::kAutoGas) != 0;
    if (control == 1) {
        setActive(controlPanel.arrowControl, !autoGas);
        setActive(controlPanel.arrowControlAG, autoGas);
        setActive(controlPanel.tiltControl, false);
        setActive(controlPanel.tiltControlAG, false);
    } else if (control == 2) {
        setActive(controlPanel.arrowControl, false);
        setActive(controlPanel.arrowControlAG, false);
        setActive(controlPanel.tiltControl, !autoGas);
        setActive(controlPanel.tiltControlAG, autoGas);
    }
}

void GameManager::awake() {
    setActive(loadingPanel, false);
    setActive(pausePanel.pausePanelRoot, false);
    setActive(controlPanel.controlPanelRoot, true);
    setActive(outOfFuelPanel.outOfFuelPanelRoot, false);
    setActive(tankPanel.tankPanelRoot, false);
    SelectControl();

    Preferences& prefs = engine().prefs();
    mapNumber = prefkeys::get(prefs, prefkeys::kMap);
    const int spawnIndex = engine().random().range(0, kSpawnDraws);
    setActive(firstMap.firstMapRoot, mapNumber == 0);
    setActive(secondMap.secondMapRoot, mapNumber != 0);

    int car = prefkeys::get(prefs, prefkeys::kCar);
    if (car < 0 || car >= static_cast<int>(carTemplates.size())) {
        // A damaged preferences file must not end the ride: ride the first motorcycle instead.
        Log::warning(str("GameManager: stored \"Car\" ", car, " is not one of the ", carTemplates.size(),
                         " motorcycle templates; riding motorcycle 0"));
        car = 0;
    }
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    const auto& spawns = currentSpawnPoints();
    if (!spawns.empty()) {
        const Transform* point = spawns[static_cast<std::size_t>(spawnIndex) % spawns.size()].get();
        if (point) {
            position = point->position();
            rotation = point->rotation();
        }
    } else {
        Log::warning("GameManager: the chosen map has no spawn points; the motorcycle starts at the origin");
    }
    SceneObject* copy = nullptr;
    if (!carTemplates.empty()) copy = engine().instantiate(carTemplates[static_cast<std::size_t>(car)].name, position, rotation);
    else Log::error("GameManager: no motorcycle templates are set; there is nothing to ride");

    // The main camera may wake after this object in the scene's order, so it need not be live yet.
    BikeCamera* chase = nullptr;
    if (Camera* main = Camera::main(engine())) chase = main->object().get<BikeCamera>();
    for (SceneObject* o : engine().findAllWithTag("MainCamera"))
        if (!chase && o->get<Camera>()) chase = o->get<BikeCamera>();
    if (chase && copy) {
        chase->target.reset(&copy->transform());
        bikeCamera.reset(chase);
    }
    if (!bikeCamera) Log::warning("GameManager: the main camera carries no chase camera");

    packageName = prefkeys::get(prefs, prefkeys::kPackageName);
    developerName = prefkeys::get(prefs, prefkeys::kDeveloperName);

    player.reset(copy && copy->tag() == "Player" ? copy : engine().findWithTag("Player"));
    if (SceneObject* p = player.get()) {
        rb.reset(p->get<RigidBody>());
        bikeScript.reset(p->get<BikeControl>());
    }
}

void GameManager::start() {
    setActive(tapToStartPanel, true);
    engine().time().setTimeScale(0.0f);
    state_ = RideState::WaitingForTap;
    distance = prefkeys::get(engine().prefs(), prefkeys::kDistance);
    if (SceneObject* p = player.get()) lastVector = p->transform().position();
}

void GameManager::update() {
    // The ride waits beneath a full-screen advertisement, as it would with the game put aside.
    const OutsideWorld* world = OutsideWorld::of(engine());
    const bool covered = world && world->ads && world->ads->coversScreen();
    if (covered && !waitingForAd_ && state_ == RideState::Riding) {
        waitingForAd_ = true;
        engine().time().setTimeScale(0.0f);
    } else if (!covered && waitingForAd_) {
        waitingForAd_ = false;
        if (state_ == RideState::Riding) engine().time().setTimeScale(1.0f);
    }
    if (SceneObject* p = player.get()) {
        if (relocating_ && engine().physicsStepCount() > relocatedUntilStep_) relocating_ = false;
        if (relocating_) lastVector = p->transform().position();
        else CalculateDistance(p->transform().position());
    }
    setShownText(controlPanel.distanceText, shownNumberKey(distance, 0), distanceShown_.text, distanceShown_.key,
                 [&] { return formatNumber(distance, 0) + " M"; });
    ShowSpeedGear();
    timeToReFuel -= engine().time().delta();
    if (timeToReFuel <= 0.0f && !popUpOpen) {
        setActive(controlPanel.controlPanelRoot, false);
        setActive(outOfFuelPanel.outOfFuelPanelRoot, true);
        popUpOpen = true;
        storeDistance();
        setListenerVolume(0.0f);
        engine().time().setTimeScale(0.0f);
        state_ = RideState::OutOfFuel;
        return;
    }
    if (Slider* fuel = controlPanel.fuelSlider.get()) fuel->setValue(std::trunc(timeToReFuel));
    if (timeToReFuel <= 3.0f) setText(controlPanel.countDownText, formatNumber(timeToReFuel, 1));

    // The back key pauses a ride in progress and resumes a paused one, as the pause panel's first
    // button does. Beneath an advertisement the key is the advertisement's (it closes it). On the
    // tap-to-start, fuel and tank panels it does nothing.
    // A player who switches to another window finds the ride paused on coming back, as a phone
    // game put aside does, rather than riding on and burning fuel.
    if (engine().input().focusLost() && state_ == RideState::Riding) {
        PauseGame();
        return;
    }
    if (engine().input().backPressed() && !covered) {
        if (state_ == RideState::Riding) PauseGame();
        else if (state_ == RideState::Paused) Resume();
    }
}

void GameManager::ShowSpeedGear() {
    BikeControl* bike = bikeScript.get();
    if (!bike) return;
    const float speed = bike->speed;
    setShownText(controlPanel.speedText, shownNumberKey(speed, 0), speedShown_.text, speedShown_.key,
                 [&] { return formatNumber(speed, 0) + " km/h"; });
    // The gearbox's position in words: gear 0 (reverse, or the manual box's neutral) reads R. The
    // dashboard's dial beside it shows the letters of its own rule (N at a standstill).
    const int gear = bike->currentGear;
    setShownText(controlPanel.gearText, gear, gearShown_.text, gearShown_.key, [&] {
        return gear == 0 ? std::string("Gear No: R") : "Gear No: " + std::to_string(gear);
    });
}

void GameManager::CalculateDistance(const glm::vec3& current) {
    distance += glm::length(current - lastVector);
    lastVector = current;
}

// ---- panels ---------------------------------------------------------------------------------------

void GameManager::PauseGame() {
    setActive(controlPanel.controlPanelRoot, false);
    setActive(pausePanel.pausePanelRoot, true);
    setListenerVolume(0.0f);
    engine().time().setTimeScale(0.0f);
    storeDistance();
    state_ = RideState::Paused;
}

void GameManager::Resume() {
    setActive(tapToStartPanel, false);
    setActive(pausePanel.pausePanelRoot, false);
    setActive(controlPanel.controlPanelRoot, true);
    setActive(tankPanel.tankPanelRoot, false);
    if (CanvasController* touch = canvasController.get()) touch->ResetToDefault();
    // Keys held through the tap or the pause (the throttle held on the tap-to-start screen) press
    // their controls again on the next frame instead of staying dead until pressed anew.
    if (SceneObject* hud = controlPanel.controlPanelRoot.get())
        for (KeyBinding* key : engine().findComponents<KeyBinding>())
            if (key->object().transform().isChildOf(hud->transform())) key->letGo();
    restoreVolume();
    engine().time().setTimeScale(1.0f);
    state_ = RideState::Riding;
}

void GameManager::BackToMenu() {
    setActive(loadingPanel, true);
    engine().loadScene("Menu");
    state_ = RideState::Leaving;
}

void GameManager::Refuel() {
    popUpOpen = false;
    timeToReFuel += kRefuel;
    setActive(outOfFuelPanel.outOfFuelPanelRoot, false);
    setActive(tankPanel.tankPanelRoot, true);
    setText(controlPanel.countDownText, "");
    state_ = RideState::Refuelled;
}

void GameManager::DoubleFuel() {
    popUpOpen = false;
    timeToReFuel += kDoubleExtra;
    setActive(outOfFuelPanel.outOfFuelPanelRoot, false);
    setActive(tankPanel.tankPanelRoot, true);
    setText(controlPanel.countDownText, "");
    Refuel();
}

std::string GameManager::shareText() const {
    return storelinks::shareText(packageName);
}
std::string GameManager::rateLink() const { return storelinks::rateLink(packageName); }
std::string GameManager::moreGamesLink() const { return storelinks::moreGamesLink(developerName); }

void GameManager::Share() {
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (!world || !world->share) {
        Log::info("GameManager: no share facility in this program; nothing shared");
        return;
    }
    world->share->shareText(shareText());
}

void GameManager::MoreGames() {
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (world && world->opener) world->opener->open(moreGamesLink());
    else Log::info("GameManager: no address opener in this program; " + moreGamesLink() + " not opened");
}

void GameManager::RateUs() {
    const OutsideWorld* world = OutsideWorld::of(engine());
    if (world && world->opener) world->opener->open(rateLink());
    else Log::info("GameManager: no address opener in this program; " + rateLink() + " not opened");
}

void GameManager::ChangeCamera() {
    if (BikeCamera* chase = bikeCamera.get()) chase->CameraSwitch();
}

void GameManager::FadeAnim() {
    setListenerVolume(0.0f);
    setActive(controlPanel.fadePanel, true);
}

void GameManager::FadeAnimOff() {
    setActive(controlPanel.fadePanel, false);
    restoreVolume();
}

// ---- recovery -------------------------------------------------------------------------------------

void GameManager::Respawn() {
    // A respawn ends a crash too (a rider thrown into the harbour): back in the saddle, the chase
    // view behind the motorcycle, not left looking at the rider where he fell.
    if (SceneObject* p = player.get())
        if (BikeAnimation* rider = p->get<BikeAnimation>()) rider->endCrash();
    if (AdManager1* ads = AdManager1::shared()) ads->showInterstitial();
    else Log::info("GameManager: no ad manager alive; the respawn interstitial is skipped");
    if (SceneObject* fade = controlPanel.fadePanel.get())
        if (Rig* rig = fade->get<Rig>()) rig->setTrigger("respawnEnabled");
    // One fade-off per fade: a second respawn before it restarts the wait instead of adding one.
    cancelCall(kFadeOff);
    callLater(kFadeOff, kFadeOffDelay);
    const int spawnIndex = engine().random().range(0, kSpawnDraws);
    RigidBody* body = rb.get();
    if (!body) return;
    body->setVelocity(glm::vec3(0.0f));
    body->setAngularVelocity(glm::vec3(0.0f));
    const auto& spawns = currentSpawnPoints();
    if (spawns.empty()) return;
    relocating_ = true;
    relocatedUntilStep_ = engine().physicsStepCount() + 2;
    if (const Transform* point = spawns[static_cast<std::size_t>(spawnIndex) % spawns.size()].get()) {
        body->movePosition(point->position());
        body->moveRotation(point->rotation());
    }
}

void GameManager::Repair() {
    SceneObject* p = player.get();
    RigidBody* body = rb.get();
    if (!p || !body) return;
    const float yaw = p->transform().localEulerAngles().y;
    const glm::vec3 where = p->transform().position();
    body->moveRotation(math::fromEuler(glm::vec3(0.0f, yaw, 0.0f)));
    body->movePosition(where + glm::vec3(0.0f, kRepairLift, 0.0f));
    body->setVelocity(glm::vec3(0.0f));
    body->setAngularVelocity(glm::vec3(0.0f));
}

// ---- helpers --------------------------------------------------------------------------------------

std::vector<Ref<Transform>>& GameManager::currentSpawnPoints() {
    return mapNumber == 0 ? firstMap.spawnPoints : secondMap.spawnPoints;
}

void GameManager::restoreVolume() {
    setListenerVolume(prefkeys::get(engine().prefs(), prefkeys::kSound) == 1 ? 1.0f : 0.0f);
}

void GameManager::setListenerVolume(float volume) { AudioSystem::setListenerVolume(engine(), volume); }

void GameManager::storeDistance() {
    // Whole metres: the stored total never goes down, and stops at the largest number it can hold.
    const int stored = prefkeys::get(engine().prefs(), prefkeys::kDistance);
    const double whole = std::floor(distance);
    const int total = whole >= static_cast<double>(INT32_MAX) ? INT32_MAX
                                                               : std::max(stored, static_cast<int>(std::max(whole, 0.0)));
    prefkeys::set(engine().prefs(), prefkeys::kDistance, total);
}

}  // namespace rideout
