#pragma once
// The rectangle of a UI element, placed in its parent widget's rectangle (or the canvas's):
// anchors pick a point or span of the parent (0..1 each way, y up), `position` moves the pivot from
// the anchors, `size` is the extent beyond the anchors' span (the plain size when the anchors meet).
// Rotation and scale are the object's transform: local Z rotation (positive turns anticlockwise on
// screen) and local X/Y scale, both about the pivot, and children inherit them. The looks and the
// controls (Text, Image, Button, Toggle, Slider) are separate components on the same object.
#include <array>
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/ui/Rect.hpp"

namespace rideout {

class Canvas;

class Widget : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};  ///< lower-left anchor, fraction of the parent rectangle
    glm::vec2 anchorMax{0.5f, 0.5f};  ///< upper-right anchor, fraction of the parent rectangle
    glm::vec2 pivot{0.5f, 0.5f};      ///< point of the own rectangle that is placed, rotated and scaled about
    glm::vec2 position{0.0f};         ///< canvas units from the anchors' reference point to the pivot
    glm::vec2 size{100.0f, 100.0f};   ///< canvas units added to the anchors' span
    float alpha = 1.0f;               ///< 0..1 opacity of this widget and its children (fades)
    bool blocksPointer = true;        ///< an image or control here catches presses meant for what lies below

    /// The own rectangle relative to the pivot, unrotated and unscaled, in canvas units.
    Rect rect() const;
    /// Maps the own rectangle's space (the `rect()` coordinates) to canvas units.
    glm::mat3 toCanvas() const;
    /// Corners on screen in pixels (y down): lower-left, upper-left, upper-right, lower-right.
    std::array<glm::vec2, 4> screenCorners() const;
    /// Screen-pixel box around the corners (x, y top-left).
    Rect screenBox() const;
    /// Exact test, rotation included.
    bool containsScreenPoint(const glm::vec2& screenPixels) const;
    /// alpha × every ancestor widget's alpha.
    float effectiveAlpha() const;
    /// Rotation on screen in degrees, anticlockwise, ancestors included.
    float screenRotation() const;

    /// The canvas above (or on) this object; null outside a canvas.
    Canvas* canvas() const;
    /// The nearest ancestor widget; null under the canvas directly.
    Widget* parentWidget() const;
};

}  // namespace rideout
