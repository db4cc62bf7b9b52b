#pragma once
// Recolours a two-state widget and its icon (the child "IconImage"): one colour while set, another
// while clear. The scene binds a toggle's value-changed event to ChangeColor.
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/Ref.hpp"

namespace rideout {

class Image;

class ColorChanger : public Component {
public:
    glm::vec4 changeColor{1.0f};    ///< RGBA of the set state
    glm::vec4 originalColor{1.0f};  ///< RGBA of the clear state

    void ChangeColor(bool temp);

    void start() override;

private:
    void paint(const glm::vec4& colour);
    Ref<Image> icon;  ///< the image on the child "IconImage"; found at start
};

}  // namespace rideout
