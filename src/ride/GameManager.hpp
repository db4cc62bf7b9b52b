#pragma once
// Runs one ride in the scene "Game" on the scene object "GameManager": picks the map and the
// motorcycle from the preferences, spawns the motorcycle at a random spawn point of that map, points
// the chase camera at it, freezes the game behind the tap-to-start panel, and every frame counts the
// distance and the fuel. Its operations are bound to the ride's panels, animations and triggers.
//
// Ride states, and the operations that move between them:
//   waiting for tap (time scale 0) --Resume--> riding (1) --PauseGame--> paused (0) --Resume--> riding
//   riding --fuel reaches 0--> out of fuel (0) --Refuel/DoubleFuel--> refuelled (0) --Resume--> riding
//   any --BackToMenu--> leaving
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

class Text;
class Slider;
class RigidBody;
class CanvasController;
class BikeControl;
class BikeCamera;

class GameManager : public Component {
public:
    struct ControlPanel : Record {
        Ref<SceneObject> controlPanelRoot;  ///< root of the riding heads-up display
        Ref<SceneObject> arrowControl;      ///< arrow-button layout
        Ref<SceneObject> arrowControlAG;    ///< arrow-button layout for automatic throttle
        Ref<SceneObject> tiltControl;       ///< tilt layout
        Ref<SceneObject> tiltControlAG;     ///< tilt layout for automatic throttle
        Ref<Text> distanceText;             ///< distance over all rides, "N0 M"
        Ref<Text> speedText;                ///< speed, "N0 km/h"
        Ref<Text> gearText;                 ///< "Gear No: R" in gear 0, else "Gear No: " and the gear
        Ref<Slider> fuelSlider;             ///< fuel left, whole seconds
        Ref<Text> countDownText;            ///< last three seconds of fuel, one decimal
        Ref<SceneObject> movePanel;         ///< scene reference; no operation reads it
        Ref<SceneObject> fadePanel;         ///< water fade panel carrying a rig
    };
    struct PausePanel : Record {
        Ref<SceneObject> pausePanelRoot;  ///< root of the pause panel; the only part switched by code
        Ref<SceneObject> refuelButton;    ///< bound in the scene
        Ref<SceneObject> menuButton;      ///< bound in the scene
        Ref<SceneObject> resumeButton;    ///< bound in the scene
        Ref<Text> titleText;              ///< panel title
    };
    struct OutOfFuelPanel : Record {
        Ref<SceneObject> outOfFuelPanelRoot;  ///< root of the out-of-fuel panel
        Ref<SceneObject> refuelButton;        ///< bound in the scene
        Ref<SceneObject> menuButton;          ///< bound in the scene
        Ref<Text> titleText;                  ///< panel title
    };
    struct SuccessedTankPanel : Record {
        Ref<SceneObject> tankPanelRoot;  ///< root of the tank-refilled panel
        Ref<Text> titleText;             ///< panel title
    };
    struct FirstMap : Record {
        Ref<SceneObject> firstMapRoot;           ///< scenery of the first map
        std::vector<Ref<Transform>> spawnPoints;  ///< spawn poses; indices 0..3 are drawn
    };
    struct SecondMap : Record {
        Ref<SceneObject> secondMapRoot;          ///< scenery of the second map
        std::vector<Ref<Transform>> spawnPoints;  ///< spawn poses; indices 0..3 are drawn
    };

    static constexpr float kStartFuel = 150.0f;   ///< s of scaled game time a ride starts with
    static constexpr float kRefuel = 150.0f;      ///< s added by Refuel
    static constexpr float kDoubleExtra = 250.0f;  ///< s DoubleFuel adds before its own Refuel

    std::string packageName;              ///< store package identifier, from "packagename"
    std::string developerName;            ///< publisher's store name, from "developername"
    ControlPanel controlPanel;            ///< the riding heads-up display
    PausePanel pausePanel;                ///< the pause panel
    OutOfFuelPanel outOfFuelPanel;        ///< the out-of-fuel panel
    SuccessedTankPanel tankPanel;         ///< the tank-refilled panel shown after a refuel
    FirstMap firstMap;                    ///< first map: root and spawn points
    SecondMap secondMap;                  ///< second map: root and spawn points
    Ref<SceneObject> loadingPanel;        ///< loading screen shown while the menu loads
    std::vector<Ref<SceneObject>> maps;   ///< scene reference; no operation reads it
    std::vector<TemplateRef> carTemplates;  ///< motorcycle templates indexed by "Car"
    Ref<SceneObject> tapToStartPanel;     ///< full-screen panel whose tap starts the ride
    Ref<SceneObject> pauseButton;         ///< scene reference; no operation reads it
    Ref<CanvasController> canvasController;  ///< touch-control state, released on resume

    // Running state.
    bool popUpOpen = false;         ///< true while the out-of-fuel panel is open
    Ref<SceneObject> player;        ///< the spawned motorcycle (tag "Player")
    Ref<BikeControl> bikeScript;    ///< its controller
    Ref<RigidBody> rb;              ///< its rigid body
    Ref<BikeCamera> bikeCamera;     ///< chase camera on the main camera
    glm::vec3 lastVector{0.0f};     ///< m, player position at the last distance update
    double distance = 0.0;          ///< m over all rides; starts at the stored "Distance" (a double: exact to the metre far past it)
    float timeToReFuel = kStartFuel;  ///< s of scaled game time left in the tank
    int mapNumber = 0;              ///< "Map" as read at creation; 0 first map, else second

    void SelectControl();
    void ShowSpeedGear();
    void CalculateDistance(const glm::vec3& current);

    void PauseGame();
    void Resume();
    void BackToMenu();
    void Refuel();
    void DoubleFuel();
    void Share();
    void MoreGames();
    void RateUs();
    void ChangeCamera();
    void FadeAnim();
    void FadeAnimOff();
    void Respawn();
    void Repair();

    /// The text shared by Share(): the invitation and the store page of `packageName`.
    std::string shareText() const;
    std::string rateLink() const;
    std::string moreGamesLink() const;

    enum class RideState { WaitingForTap, Riding, Paused, OutOfFuel, Refuelled, Leaving };
    RideState rideState() const { return state_; }

    void awake() override;
    void start() override;
    void update() override;

private:
    std::vector<Ref<Transform>>& currentSpawnPoints();
    void restoreVolume();
    void setListenerVolume(float volume);
    void storeDistance();

    RideState state_ = RideState::WaitingForTap;
    /// A respawn's jump is not ridden: while relocating, the distance stands still until the physics
    /// step count has passed relocatedUntilStep_ (the move lands one step later, the shown pose one more).
    bool relocating_ = false;
    std::uint64_t relocatedUntilStep_ = 0;
    /// The ride stands still while a full-screen advertisement covers it, and goes on once it closes.
    bool waitingForAd_ = false;
    /// What the control panel's read-outs were last given, and from what: a read-out's text is made
    /// again only when what it shows changes (its number rounded as shown, or the gear).
    struct Shown {
        double key = -1.0;
        std::string text;
    };
    Shown distanceShown_, speedShown_, gearShown_;
};

}  // namespace rideout
