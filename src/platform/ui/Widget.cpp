/*
 * Works out where a widget lies by climbing to its parent widget, or to the canvas when there is
 * none. rect gives the extent around the pivot, toCanvas the matrix that places it, and the screen
 * methods combine the two with the canvas's scaling. Nothing is cached, so a change to an ancestor
 * shows at the next call, at the cost of a fresh climb.
 */
#include "platform/ui/Widget.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Reflection.hpp"
#include "platform/ui/Canvas.hpp"

namespace rideout {

void registerWidgetTypes(TypeRegistry& types) {
    types.component<Widget>("Widget", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(anchorMin, anchorMax, pivot, position, size, alpha, blocksPointer));
    });
}

namespace {

// Rotation about the view axis from a transform's local rotation: the angle that carries local X.
float zAngleRadians(const glm::quat& q) {
    const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(x.y, x.x);
}

glm::mat3 translation(const glm::vec2& t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
}

// The columns are the images of local X and Y, so the scale acts along the widget's own axes
// before the turn.
glm::mat3 rotationScale(float radians, const glm::vec2& s) {
    const float c = std::cos(radians), n = std::sin(radians);
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c * s.x, n * s.x, 0.0f);
    m[1] = glm::vec3(-n * s.y, c * s.y, 0.0f);
    return m;
}

}  // namespace

// Objects with neither a widget nor a canvas are passed over. The widget is tested first, so an
// object carrying both still counts as a parent.
Widget* Widget::parentWidget() const {
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        if (Widget* w = t->object().get<Widget>()) return w;
        if (t->object().get<Canvas>()) return nullptr;
    }
    return nullptr;
}

// The climb starts at this object, unlike parentWidget, which starts one above.
Canvas* Widget::canvas() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->object().get<Canvas>()) return c;
    return nullptr;
}

Rect Widget::rect() const {
    // The parent's rectangle, in the parent's own space (relative to its pivot).
    Rect parent;
    if (Widget* p = parentWidget()) {
        parent = p->rect();
    } else if (Canvas* c = canvas()) {
        const glm::vec2 s = c->size();
        parent = {0.0f, 0.0f, s.x, s.y};
    }
    // With anchors 0 to 1 in a 1920-wide parent and size.x of -100, the width is 1820; a pivot of
    // 0.5 then puts the left edge at -910.
    const float w = (anchorMax.x - anchorMin.x) * parent.width + size.x;
    const float h = (anchorMax.y - anchorMin.y) * parent.height + size.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

glm::mat3 Widget::toCanvas() const {
    Rect parent;
    glm::mat3 parentToCanvas(1.0f);
    if (Widget* p = parentWidget()) {
        parent = p->rect();
        parentToCanvas = p->toCanvas();
    } else if (Canvas* c = canvas()) {
        const glm::vec2 s = c->size();
        parent = {0.0f, 0.0f, s.x, s.y};
    }
    const glm::vec2 anchorLow(parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height);
    const glm::vec2 anchorSpan((anchorMax.x - anchorMin.x) * parent.width, (anchorMax.y - anchorMin.y) * parent.height);
    // The pivot picks its point within the anchors' span: a parent from -200 to 200, anchors 0 to
    // 1 and pivot 0.5 give 0, to which position is added.
    const glm::vec2 pivotPoint = anchorLow + pivot * anchorSpan + position;
    const Transform& t = transform();
    const glm::vec2 scale(t.localScale().x, t.localScale().y);
    // Read from the right: turn and scale about the pivot, move the pivot into the parent's space,
    // then apply the parent's own mapping. Another order would swing the widget about the wrong
    // point.
    return parentToCanvas * translation(pivotPoint) * rotationScale(zAngleRadians(t.localRotation()), scale);
}

std::array<glm::vec2, 4> Widget::screenCorners() const {
    const Rect r = rect();
    const glm::mat3 m = toCanvas();
    const Canvas* c = canvas();
    const glm::vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    std::array<glm::vec2, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 p = glm::vec2(m * glm::vec3(local[i], 1.0f));
        out[static_cast<std::size_t>(i)] = c ? c->canvasToScreen(p) : p;
    }
    return out;
}

// The minimum and maximum are taken over all four corners because the y flip and a rotation change
// which corner is the lowest or leftmost. A turned widget's box is larger than the widget.
Rect Widget::screenBox() const {
    const auto corners = screenCorners();
    glm::vec2 lo = corners[0], hi = corners[0];
    for (const glm::vec2& p : corners) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Widget::containsScreenPoint(const glm::vec2& screenPixels) const {
    const Canvas* c = canvas();
    if (!c) return false;
    const glm::mat3 m = toCanvas();
    if (std::abs(glm::determinant(m)) < 1e-12f) return false;  // scaled to nothing
    // The point is carried back into the widget's unrotated space, where a plain rectangle test is
    // exact.
    const glm::vec2 local = glm::vec2(glm::inverse(m) * glm::vec3(c->screenToCanvas(screenPixels), 1.0f));
    const Rect r = rect();
    return r.contains(local);
}

float Widget::effectiveAlpha() const {
    float a = std::clamp(alpha, 0.0f, 1.0f);
    // Clamping each factor keeps an ancestor's alpha above 1 from making up for a faded child.
    for (Widget* p = parentWidget(); p; p = p->parentWidget()) a *= std::clamp(p->alpha, 0.0f, 1.0f);
    return a;
}

float Widget::screenRotation() const {
    const glm::mat3 m = toCanvas();
    // The first column is where local X ends up, so its angle includes the ancestors' turns.
    return glm::degrees(std::atan2(m[0][1], m[0][0]));
}

}  // namespace rideout
