#pragma once
// Recolours a two-state widget and its icon (the child "IconImage"): one colour while set, another
// while clear; given texts, it also words the child "Label" for each state ("ON" / "OFF"). The scene
// binds a toggle's value-changed event to ChangeColor.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class Image;
class Text;

class ColorChanger : public Component {
public:
    glm::vec4 changeColor{1.0f};    ///< RGBA of the set state
    glm::vec4 originalColor{1.0f};  ///< RGBA of the clear state
    std::string changeText;         ///< the label while set; empty: the label is left alone
    std::string originalText;       ///< the label while clear; empty: the label is left alone

    void ChangeColor(bool temp);

    void start() override;

private:
    void paint(bool set);
    Ref<Image> icon;   ///< the image on the child "IconImage"; found at start
    Ref<Text> label;   ///< the text on the child "Label"; found at start
};

}  // namespace rideout
