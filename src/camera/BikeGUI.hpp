#pragma once
// A complete dashboard drawn with the immediate-mode GUI, anchored to the bottom-right corner of
// the screen: the boost bar, the rev counter with its turning needle, the gear and the speed. It
// sits on the motorcycle and reads that object's `BikeControl`; the layout is fixed in pixels.
// Only the motorcycle that takes the rider's input draws it, so a line-up of motorcycles shows one.
#include <memory>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class GuiSkin;
class Texture;

class BikeGUI : public Component {
public:
    std::shared_ptr<Texture> arrow;             ///< the needle, drawn over the dial
    std::shared_ptr<Texture> tachoMeter;        ///< the dial
    std::shared_ptr<GuiSkin> TachometerSkin;    ///< the gear and speed labels' skin
    int gearst = 0;                             ///< gear shown
    float thisAngle = -150.0f;                  ///< degrees the needle is turned, clockwise on screen
    std::vector<Ref<Transform>> cameraSwitchView;  ///< kept with the motorcycle's set-up; not drawn
    std::shared_ptr<Texture> shiftGUI;          ///< frame of the boost bar
    std::shared_ptr<Texture> barShiftGUI;       ///< fill of the boost bar, one pixel a unit of reserve

    void onGui(Gui& gui) override;
};

}  // namespace rideout
