/*
 * Redraws one motorcycle's dashboard in every GUI pass, straight from the controller on the same
 * object, and draws nothing while that controller is missing or inactive. Colour, group, matrix
 * and skin are state of the GUI that later calls inherit, so the order of the calls decides how
 * each element looks.
 */
#include "camera/BikeGUI.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "bike/BikeControl.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/gui/Gui.hpp"
#include "platform/gui/GuiSkin.hpp"
#include "platform/render/Texture.hpp"

namespace rideout {

void registerBikeGUITypes(TypeRegistry& types) {
    types.component<BikeGUI>("BikeGUI", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(arrow, tachoMeter, TachometerSkin, gearst, thisAngle, cameraSwitchView, shiftGUI,
                                barShiftGUI));
    });
}

namespace {
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
}  // namespace

void BikeGUI::onGui(Gui& gui) {
    const BikeControl* bike = object().get<BikeControl>();
    if (!bike || !bike->activeControl) return;
    const float w = static_cast<float>(gui.screenWidth()), h = static_cast<float>(gui.screenHeight());
    gearst = bike->currentGear;
    // Twenty rpm turn the needle one degree: 0 rpm gives -175, 3500 rpm gives 0, and from 5300 rpm
    // on it rests at 90.
    thisAngle = std::clamp(bike->motorRPM / 20.0f - 175.0f, -180.0f, 90.0f);

    gui.setColour({1.0f, 1.0f, 1.0f, 0.5f});
    gui.drawTexture({w - 350.0f, h - 70.0f, 148.0f, 50.0f}, shiftGUI);
    gui.setColour(kWhite);
    gui.drawTexture({w - 314.0f, h - 49.0f, bike->powerShift, 25.0f}, barShiftGUI);

    gui.beginGroup({w - 260.0f, h - 260.0f, 800.0f, 600.0f});
    gui.label({16.0f, 16.0f, 250.0f, 250.0f}, tachoMeter);
    const glm::mat3 saved = gui.matrix();
    // The pivot is the centre of the 250-pixel square that dial and needle share: 16 + 250 / 2 =
    // 141.
    gui.rotateAround(thisAngle, {141.0f, 141.0f});
    gui.label({16.0f, 16.0f, 250.0f, 250.0f}, arrow);
    // Without this the gear and speed labels would turn with the needle.
    gui.setMatrix(saved);

    if (TachometerSkin) gui.setSkin(TachometerSkin);
    const float speed = bike->speed;
    // Speed is tested too, so first gear at speed 0.5 still shows N, and gear 0 shows R only above
    // 1.
    if (gearst > 0 && speed > 1.0f) {
        gui.setColour(kGreen);
        gui.label({175.0f, 185.0f, 250.0f, 250.0f}, std::to_string(gearst));
    } else if (speed > 1.0f) {
        gui.setColour(kRed);
        gui.label({175.0f, 185.0f, 250.0f, 250.0f}, "R");
    } else {
        gui.label({175.0f, 185.0f, 250.0f, 250.0f}, "N");
    }

    // The size set here stays on the skin: the next pass draws the gear at the last size set.
    gui.skin().labelFontSize = 25;
    gui.setColour({0.0f, 0.0f, 0.0f, 0.5f});
    gui.label({110.0f, 120.0f, 100.0f, 30.0f}, "000");
    gui.setColour(kYellow);
    // The fraction is cut, so 87.9 reads 87; the clamp keeps the value within long long, since
    // converting a larger float is undefined.
    gui.label({110.0f, 120.0f, 100.0f, 30.0f},
              std::to_string(static_cast<long long>(std::clamp(std::trunc(speed), -1e15f, 1e15f))));
    gui.skin().labelFontSize = 15;
    gui.label({120.0f, 150.0f, 100.0f, 30.0f}, "KM/H");
    gui.endGroup();
}

}  // namespace rideout
