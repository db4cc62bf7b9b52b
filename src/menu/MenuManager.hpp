#pragma once
// The scene "Menu": one of five screens at a time (main, settings, motorcycle selection, map
// selection, loading), the exit panel behind the back key on the main screen, the settings and
// their stored preferences, and the start of a ride behind an interstitial. Every operation is an
// entry point for the buttons and toggles the scene binds to it by name.
//
// Screens by number (ChangeStatus): 0 main, 1 settings, 2 motorcycles, 3 maps, 4 loading.
// The usual way through: 0 -> 2 -> SelectCar -> 3 -> SelectMap -> 4 -> scene "Game".
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class Text;
class Toggle;
class Slider;

class MenuManager : public Component {
public:
    struct MainPanel : Record {
        Ref<SceneObject> mainPanelRoot;  ///< root of the main screen
    };
    struct SettingsPanel : Record {
        Ref<SceneObject> settingPanelRoot;   ///< root of the settings screen
        Ref<Toggle> soundToggle;             ///< sound on/off; set by the warm-up
        Ref<Toggle> musicToggle;             ///< not driven by any operation
        Ref<Text> qualityText;               ///< not driven by any operation
        Ref<Slider> qualitySlider;           ///< not driven by any operation
        std::vector<Ref<Toggle>> qualityToggles;  ///< the four quality positions 0..3
        Ref<Text> diffText;                  ///< not driven by any operation
        Ref<Slider> diffSlider;              ///< not driven by any operation
        std::vector<Ref<Toggle>> diffToggles;  ///< not driven by any operation
        Ref<Toggle> control1;                ///< control scheme 1, arrow buttons
        Ref<Toggle> control2;                ///< control scheme 2, tilt
        Ref<Toggle> autoGas;                 ///< automatic throttle; set by the warm-up
    };
    struct ResultsPanel : Record {
        Ref<SceneObject> resultsPanelRoot;  ///< no operation shows it
    };
    struct SelectCarPanel : Record {
        Ref<SceneObject> selectCarPanelRoot;  ///< root of the motorcycle screen
        Ref<SceneObject> car1;                ///< motorcycle 1's button object
        Ref<SceneObject> car1Lock;            ///< its lock overlay
        Ref<Text> car1LockText;               ///< its progress text
        Ref<SceneObject> car2;
        Ref<SceneObject> car2Lock;
        Ref<Text> car2LockText;
        Ref<SceneObject> car3;
        Ref<SceneObject> car3Lock;
        Ref<Text> car3LockText;
    };
    struct SelectMapPanel : Record {
        Ref<SceneObject> selectMapPanelRoot;  ///< root of the map screen
        Ref<SceneObject> map1;                ///< the second map's button object
        Ref<SceneObject> map1Lock;            ///< its lock overlay
        Ref<Text> map1LockText;               ///< its progress text
    };

    static constexpr int kDebugDistance = 140000;  ///< metres written at start with debugBool

    bool debugBool = false;            ///< entering the menu first writes "Distance" = 140000
    MainPanel mainPanel;               ///< main screen
    Ref<SceneObject> exitPanel;        ///< quit confirmation, shown by the back key on the main screen
    SettingsPanel settingsPanel;       ///< settings screen
    ResultsPanel resultsPanel;         ///< a results screen no operation shows
    SelectCarPanel selectCarPanel;     ///< motorcycle selection screen
    SelectMapPanel selectMapPanel;     ///< map selection screen
    Ref<SceneObject> loadingPanel;     ///< shown while the ride's scene loads
    int prevStatus = 0;                ///< last screen 0, 1 or 2 shown; nothing reads it
    int distance = 0;                  ///< metres ridden over all rides, read at start
    int lock1Car = 25000;              ///< metres that unlock motorcycle 1
    int lock2Car = 50000;              ///< metres that unlock motorcycle 2
    int lock3Car = 75000;              ///< metres that unlock motorcycle 3
    int lock1Map = 100000;             ///< metres that unlock the second map

    // What the main screen tells a player about their progress.
    Ref<Text> distanceText;            ///< "RIDDEN 12,345 M"; empty: not shown
    Ref<Text> nextUnlockText;          ///< what the next threshold opens and how far it is
    std::vector<std::string> carNames;  ///< motorcycles 0..3 by name, for the progress line
    std::vector<std::string> mapNames;  ///< maps 0..1 by name
    std::vector<std::string> backKeys{"escape", "gamepad start", "gamepad b"};  ///< the back key
    Ref<SceneObject> resetConfirmPanel;  ///< "reset everything?" asked before ResetGame
    Ref<SceneObject> privacyButton;      ///< the settings' privacy button; hidden while the build has no address

    void ChangeStatus(int num);
    void ToSelectCar();
    void ToMapSelect();
    void SelectCar(int num);
    void SelectMap(int num);
    void ExitGame();

    void SettingWarmUp();
    void QualityToggle(int num);
    void SelectControl1();
    void SelectControl2();
    void AutoGas(bool toggle);
    void Sound(bool toggle);
    void OpenPrivacyPolicy();
    void ResetGame();

    /// The exit panel's own buttons: the main screen's quit button shows it, its "no" hides it.
    void ShowExitPanel();
    void CloseExitPanel();
    /// The settings' reset button asks first; the confirmation's "no" takes the question away.
    void AskReset();
    void CancelReset();

    /// A lock text: the distance, the separator and the threshold while short of it, else "Open".
    static std::string lockText(int distance, int threshold, const std::string& separator);
    /// The main screen's progress line for a distance (uses the thresholds and names above).
    std::string nextUnlock() const;

    void start() override;
    void update() override;

private:
    void showScreens(bool main, bool settings, bool cars, bool maps, bool loading);
    bool backPressed() const;
};

}  // namespace rideout
