/*
 * Runs the main menu by switching whole panels on and off and writing the player's choices to the
 * preferences. start() shows the main screen and reads the ridden distance, which the goal line
 * and the selection screens compare with their thresholds. The registered operations are the entry
 * points for the scene's widgets, while update() deals with the back key alone. A ride begins with
 * SelectCar(), which leads to the map screen, and SelectMap(), which loads the scene "Game".
 */
#include "menu/MenuManager.hpp"

#include "ads/AdManager1.hpp"
#include "ads/RateDialog.hpp"
#include "menu/ColorChanger.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/os/AddressOpener.hpp"
#include "platform/os/OutsideWorld.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/KeyNavigation.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "settings/BuildSettings.hpp"
#include "settings/PreferenceKeys.hpp"

namespace rideout {

void registerMenuManagerTypes(TypeRegistry& types) {
    types.record<MenuManager::MainPanel>("MenuManager.MainPanel", [](auto& t) { t.fields(RIDEOUT_FIELDS(mainPanelRoot)); });
    types.record<MenuManager::SettingsPanel>("MenuManager.SettingsPanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(settingPanelRoot, soundToggle, musicToggle, qualityText, qualitySlider, qualityToggles,
                                diffText, diffSlider, diffToggles, control1, control2, autoGas));
    });
    types.record<MenuManager::ResultsPanel>("MenuManager.ResultsPanel", [](auto& t) { t.fields(RIDEOUT_FIELDS(resultsPanelRoot)); });
    types.record<MenuManager::SelectCarPanel>("MenuManager.SelectCarPanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(selectCarPanelRoot, car1, car1Lock, car1LockText, car2, car2Lock, car2LockText, car3,
                                car3Lock, car3LockText));
    });
    types.record<MenuManager::SelectMapPanel>("MenuManager.SelectMapPanel", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(selectMapPanelRoot, map1, map1Lock, map1LockText));
    });
    types.component<MenuManager>("MenuManager", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(debugBool, mainPanel, exitPanel, settingsPanel, resultsPanel, selectCarPanel,
                                selectMapPanel, loadingPanel, prevStatus, distance, lock1Car, lock2Car, lock3Car,
                                lock1Map, distanceText, nextUnlockText, carNames, mapNames, backKeys,
                                resetConfirmPanel, privacyButton));
        t.ops(RIDEOUT_OPS(ChangeStatus, ToSelectCar, ToMapSelect, SelectCar, SelectMap, ExitGame, SettingWarmUp,
                          QualityToggle, SelectControl1, SelectControl2, AutoGas, Sound, OpenPrivacyPolicy, ResetGame,
                          ShowExitPanel, CloseExitPanel, AskReset, CancelReset));
    });
}

namespace {

// An empty reference is skipped, so callers need not check whether the scene names a given panel.
void setActive(const Ref<SceneObject>& o, bool on) {
    if (SceneObject* obj = o.get()) obj->setActive(on);
}

// Sets a toggle from code, which tells its listeners nothing; its colours follow all the same.
void setOn(const Ref<Toggle>& t, bool on) {
    Toggle* toggle = t.get();
    if (!toggle) return;
    toggle->setOn(on);
    if (ColorChanger* colours = toggle->object().get<ColorChanger>()) colours->ChangeColor(on);
}

// Whole metres as the player reads them: "," between thousands.
std::string grouped(int value) {
    // Widened before the sign is turned, because the lowest int has no positive counterpart of its
    // own type.
    const std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: in 12345 that is at i = 2, giving
        // "12,345".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

// One motorcycle's (or the map's) entry of its selection screen.
void refreshLock(const Ref<SceneObject>& button, const Ref<SceneObject>& lock, const Ref<Text>& text, int distance,
                 int threshold, const std::string& separator) {
    // The lock is hidden and the button enabled at any distance; the threshold affects only the
    // wording of the label.
    setActive(lock, false);
    if (Text* t = text.get()) t->text = MenuManager::lockText(distance, threshold, separator);
    if (SceneObject* b = button.get())
        if (Button* button = b->get<Button>()) button->interactable = true;
}

}  // namespace

// With the separator " / ", a distance of 300 against 1000 gives "300 / 1000"; reaching the
// threshold exactly already gives "Open".
std::string MenuManager::lockText(int distance, int threshold, const std::string& separator) {
    return distance < threshold ? std::to_string(distance) + separator + std::to_string(threshold) : "Open";
}

// Builds the goal line from the lowest threshold still above the distance, wherever it stands in
// the list.
std::string MenuManager::nextUnlock() const {
    struct Step {
        int threshold;
        std::string what;
    };
    // A name missing from the list falls back to a number counted from 1: index 2 in a list of two
    // gives "MOTORCYCLE 3".
    const auto name = [](const std::vector<std::string>& names, std::size_t i, const char* fallback) {
        return i < names.size() ? names[i] : std::string(fallback) + std::to_string(i + 1);
    };
    // The names start at index 1, because the first motorcycle and the first map have no
    // threshold.
    const Step steps[] = {{lock1Car, name(carNames, 1, "MOTORCYCLE ")},
                          {lock2Car, name(carNames, 2, "MOTORCYCLE ")},
                          {lock3Car, name(carNames, 3, "MOTORCYCLE ")},
                          {lock1Map, name(mapNames, 1, "MAP ")}};
    const Step* next = nullptr;
    // The strict comparison lets the earlier entry win a tie, so a motorcycle is announced before
    // a map with the same threshold.
    for (const Step& s : steps)
        if (distance < s.threshold && (!next || s.threshold < next->threshold)) next = &s;
    if (!next) return "EVERY GOAL REACHED";
    // At a distance of 1200 with the next threshold at 5000, the line ends "AT 5,000 M  (3,800 M
    // TO GO)".
    return "NEXT GOAL: " + next->what + " AT " + grouped(next->threshold) + " M  (" + grouped(next->threshold - distance) +
           " M TO GO)";
}

void MenuManager::start() {
    // A ride leaves the sound and the clock at 0 when it comes back here.
    AudioSystem::setListenerVolume(engine(), 1.0f);
    engine().time().setTimeScale(1.0f);
    ChangeStatus(0);
    // Must come before the read below. It overwrites the stored distance itself, so the debug
    // value remains in the preferences after the flag is cleared.
    if (debugBool) prefkeys::set(engine().prefs(), prefkeys::kDistance, kDebugDistance);
    // The selection screens and the goal line work from this copy, not from the preference.
    distance = prefkeys::get(engine().prefs(), prefkeys::kDistance);
    if (Text* t = distanceText.get()) t->text = "RIDDEN " + grouped(distance) + " M";
    if (Text* t = nextUnlockText.get()) t->text = nextUnlock();
}

bool MenuManager::backPressed() const {
    const Input& in = engine().input();
    for (const std::string& key : backKeys)
        if (in.keyDown(key)) return true;
    return false;
}

// The order of the checks decides what a press does: an open question comes first, then the rate
// prompt, then the screens. Each branch returns, so one press never closes two layers.
void MenuManager::update() {
    if (!backPressed()) return;
    const auto shown = [](const Ref<SceneObject>& o) { return o.get() && o->activeInHierarchy(); };
    // A question open takes the back key as its "no".
    if (shown(exitPanel)) {
        CloseExitPanel();
        return;
    }
    if (shown(resetConfirmPanel)) {
        CancelReset();
        return;
    }
    // The rate prompt over the main screen: the back key puts it off, as "later" does.
    if (RateDialog* rate = object().get<RateDialog>(); rate && shown(rate->RatePanel)) {
        rate->ClickRemindMeLater();
        return;
    }
    // On the main screen the back key asks whether to leave rather than leaving.
    if (shown(mainPanel.mainPanelRoot)) {
        setActive(exitPanel, true);
        return;
    }
    // Every other screen goes straight back to the main one, so the map screen does not stop at
    // the motorcycles. prevStatus keeps its value.
    setActive(settingsPanel.settingPanelRoot, false);
    setActive(selectCarPanel.selectCarPanelRoot, false);
    setActive(selectMapPanel.selectMapPanelRoot, false);
    setActive(loadingPanel, false);
    setActive(exitPanel, false);
    setActive(mainPanel.mainPanelRoot, true);
}

// Sets all five screens in one go, so that no earlier one stays up behind the new one. The exit
// and reset questions are not among them and stay as they are.
void MenuManager::showScreens(bool main, bool settings, bool cars, bool maps, bool loading) {
    setActive(mainPanel.mainPanelRoot, main);
    setActive(settingsPanel.settingPanelRoot, settings);
    setActive(selectCarPanel.selectCarPanelRoot, cars);
    setActive(selectMapPanel.selectMapPanelRoot, maps);
    setActive(loadingPanel, loading);
}

// Maps a status number to a screen: 0 main, 1 settings, 2 motorcycles, 3 maps, 4 loading. Any
// other number changes nothing. Statuses 3 and 4 leave prevStatus alone, so it still holds the
// last of 0 to 2 that was asked for.
void MenuManager::ChangeStatus(int num) {
    switch (num) {
        case 0:
            showScreens(true, false, false, false, false);
            prevStatus = 0;
            break;
        case 1:
            // Before the panel is shown, so that its toggles already carry the stored settings
            // when it appears.
            SettingWarmUp();
            showScreens(false, true, false, false, false);
            prevStatus = 1;
            break;
        case 2:
            showScreens(false, false, true, false, false);
            prevStatus = 2;
            ToSelectCar();
            break;
        case 3:
            showScreens(false, false, false, true, false);
            ToMapSelect();
            break;
        case 4: showScreens(false, false, false, false, true); break;
        default: break;
    }
}

// Rewrites the three labels from the current distance; ChangeStatus(2) calls it on each visit to
// the screen.
void MenuManager::ToSelectCar() {
    const std::string separator = " /  ";
    const SelectCarPanel& p = selectCarPanel;
    refreshLock(p.car1, p.car1Lock, p.car1LockText, distance, lock1Car, separator);
    refreshLock(p.car2, p.car2Lock, p.car2LockText, distance, lock2Car, separator);
    refreshLock(p.car3, p.car3Lock, p.car3LockText, distance, lock3Car, separator);
}

void MenuManager::ToMapSelect() {
    const SelectMapPanel& p = selectMapPanel;
    refreshLock(p.map1, p.map1Lock, p.map1LockText, distance, lock1Map, " / ");
}

// Accepts 0 to 3, one more than the entries with a threshold. Another number stores nothing but
// still leads on to the map screen, with the earlier choice in force.
void MenuManager::SelectCar(int num) {
    if (num >= 0 && num <= 3) {
        prefkeys::set(engine().prefs(), prefkeys::kCar, num);
        Log::info("Car : " + std::to_string(num) + " Selected");
    }
    ChangeStatus(3);
}

// Stores map 0 or 1 and starts the ride; another number starts it too, on the map stored before.
void MenuManager::SelectMap(int num) {
    if (num == 0 || num == 1) {
        prefkeys::set(engine().prefs(), prefkeys::kMap, num);
        Log::info("Map : " + std::to_string(num) + " Selected");
    }
    ChangeStatus(4);
    // Silenced before the interstitial is asked for. Within this class the volume comes back
    // through start() or Sound(true).
    AudioSystem::setListenerVolume(engine(), 0.0f);
    // The advertisement is optional: without a manager the ride still loads.
    if (AdManager1* ads = AdManager1::shared()) ads->showInterstitial();
    else Log::info("MenuManager: no ad manager alive; the interstitial before the ride is skipped");
    engine().loadScene("Game");
}

void MenuManager::ExitGame() { engine().requestQuit(); }

void MenuManager::ShowExitPanel() { setActive(exitPanel, true); }
void MenuManager::CloseExitPanel() { setActive(exitPanel, false); }
void MenuManager::AskReset() { setActive(resetConfirmPanel, true); }
void MenuManager::CancelReset() { setActive(resetConfirmPanel, false); }

// Brings the settings screen in line with the preferences. setOn() moves the toggles without
// telling their listeners, so showing a stored value does not set off the operations bound to
// them.
void MenuManager::SettingWarmUp() {
    Preferences& prefs = engine().prefs();
    setOn(settingsPanel.soundToggle, prefkeys::get(prefs, prefkeys::kSound) != 0);
    const int quality = prefkeys::get(prefs, prefkeys::kQuality);
    // Quality is stored as 1 to 4, while tiles and levels count from 0: a stored 3 selects tile 2,
    // and QualityToggle() writes the same 3 back. A value outside the range leaves tiles, level
    // and key focus alone.
    if (quality >= 1 && quality <= 4) {
        QualityToggle(quality - 1);
        // The keys start on the quality in force, not on the first tile beside it.
        SceneObject* root = settingsPanel.settingPanelRoot.get();
        KeyNavigation* keys = root ? root->get<KeyNavigation>() : nullptr;
        const std::size_t chosen = static_cast<std::size_t>(quality - 1);
        if (keys && chosen < settingsPanel.qualityToggles.size())
            if (Toggle* tile = settingsPanel.qualityToggles[chosen].get()) keys->first.reset(&tile->object());
    }
    // Any stored value other than 1 shows as the second control, so exactly one of the two tiles
    // is on.
    const bool arrows = prefkeys::get(prefs, prefkeys::kControl) == 1;
    setOn(settingsPanel.control1, arrows);
    setOn(settingsPanel.control2, !arrows);
    // The ride reads "AutoGas" too, so the tile must not show the scene's default over a stored choice.
    setOn(settingsPanel.autoGas, prefkeys::get(prefs, prefkeys::kAutoGas) != 0);
    // A button that would open nothing is not offered.
    setActive(privacyButton, !BuildSettings::current().privacyPolicy.empty());
}

// Works as a radio group: the chosen tile goes on and the others off, then the choice is stored
// and applied at once. A list with fewer than four tiles is allowed; the level is still set.
void MenuManager::QualityToggle(int num) {
    if (num < 0 || num > 3) return;
    for (int i = 0; i < 4 && i < static_cast<int>(settingsPanel.qualityToggles.size()); ++i)
        setOn(settingsPanel.qualityToggles[static_cast<std::size_t>(i)], i == num);
    prefkeys::set(engine().prefs(), prefkeys::kQuality, num + 1);
    engine().quality().setLevel(num);
    Log::info("Quality : " + std::to_string(num));
}

// Sets both tiles itself, so the pair stays exclusive even when the chosen one is pressed again.
void MenuManager::SelectControl1() {
    setOn(settingsPanel.control1, true);
    setOn(settingsPanel.control2, false);
    prefkeys::set(engine().prefs(), prefkeys::kControl, 1);
    Log::info("Control : 1");
}

void MenuManager::SelectControl2() {
    setOn(settingsPanel.control1, false);
    setOn(settingsPanel.control2, true);
    prefkeys::set(engine().prefs(), prefkeys::kControl, 2);
    Log::info("Control : 2");
}

// Stores the state it is handed and leaves the tile as it is.
void MenuManager::AutoGas(bool toggle) {
    prefkeys::set(engine().prefs(), prefkeys::kAutoGas, toggle ? 1 : 0);
    Log::info(toggle ? "AutoGas : On" : "AutoGas : Off");
}

// Stores the choice and applies it to the listener at once, so the change is heard while still in
// the menu.
void MenuManager::Sound(bool toggle) {
    prefkeys::set(engine().prefs(), prefkeys::kSound, toggle ? 1 : 0);
    AudioSystem::setListenerVolume(engine(), toggle ? 1.0f : 0.0f);
}

void MenuManager::OpenPrivacyPolicy() {
    const std::string& address = BuildSettings::current().privacyPolicy;
    // An empty address opens nothing, quietly; anything else goes to the opener, which refuses and
    // logs what it cannot open.
    if (address.empty()) return;
    OutsideWorld* world = OutsideWorld::of(engine());
    // Both the outside world and its opener may be absent; the request then ends in a log line.
    if (world && world->opener) world->opener->open(address);
    else Log::info("MenuManager: no address opener in this program; " + address + " not opened");
}

// Resets without asking; the question is a separate panel, opened by AskReset() and closed by
// CancelReset().
void MenuManager::ResetGame() { prefkeys::resetGame(engine()); }

}  // namespace rideout
