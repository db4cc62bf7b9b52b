/*
 * Paints two images and a text for one boolean state. start() finds the children and paints from
 * the object's Toggle; ChangeColor() repaints on demand. Called before start(), it reaches only
 * the object's own image, as icon and label are not yet set.
 */
#include "menu/ColorChanger.hpp"

#include "platform/core/Reflection.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Transform.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"

namespace rideout {

void registerColorChangerTypes(TypeRegistry& types) {
    types.component<ColorChanger>("ColorChanger", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(changeColor, originalColor, changeText, originalText));
        t.ops(RIDEOUT_OPS(ChangeColor));
    });
}

void ColorChanger::start() {
    if (Transform* child = transform().findChild("IconImage")) icon.reset(child->object().get<Image>());
    if (Transform* child = transform().findChild("Label")) label.reset(child->object().get<Text>());
    // A toggle set before its screen was first shown (the settings' warm-up) keeps the set colour.
    const Toggle* toggle = object().get<Toggle>();
    paint(toggle && toggle->on());
}

void ColorChanger::ChangeColor(bool temp) { paint(temp); }

void ColorChanger::paint(bool set) {
    const glm::vec4& colour = set ? changeColor : originalColor;
    if (Image* i = icon.get()) i->colour = colour;
    if (Image* own = object().get<Image>()) own->colour = colour;
    const std::string& words = set ? changeText : originalText;
    // With changeText "ON" and an empty originalText, the label would go on reading "ON" after the
    // widget is cleared.
    if (Text* t = label.get(); t && !words.empty()) t->text = words;
}

}  // namespace rideout
