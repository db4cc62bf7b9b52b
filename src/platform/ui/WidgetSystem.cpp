#include "platform/ui/WidgetSystem.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/gui/GuiSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widget.hpp"

namespace rideout {

namespace {

bool hasControl(const SceneObject& o) { return o.get<Button>() || o.get<Toggle>() || o.get<Slider>(); }

// The object itself or its nearest ancestor carrying a button, toggle or slider.
SceneObject* controlAbove(SceneObject* o) {
    for (; o; o = o->parent())
        if (hasControl(*o)) return o;
    return nullptr;
}

void collect(Transform& t, std::vector<Widget*>& out) {
    SceneObject& o = t.object();
    if (!o.activeInHierarchy()) return;
    if (Widget* w = o.get<Widget>(); w && w->isLive()) out.push_back(w);
    for (Transform* c : t.children()) collect(*c, out);
}

// Where along a slider's bar (0 left, 1 right) a screen point falls.
float sliderFraction(const Widget& w, const glm::vec2& screenPixels) {
    const Canvas* c = w.canvas();
    const glm::mat3 m = w.toCanvas();
    if (!c || std::abs(glm::determinant(m)) < 1e-12f) return 0.0f;
    const glm::vec2 local = glm::vec2(glm::inverse(m) * glm::vec3(c->screenToCanvas(screenPixels), 1.0f));
    const Rect r = w.rect();
    return r.width > 0.0f ? std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

bool WidgetSystem::queue(Engine& engine, const std::string& path, Action action, std::string& error) {
    LoadContext ctx(engine);
    SceneObject* o = ctx.resolveObject(path, error);
    return o && queue(*o, action, error);
}

bool WidgetSystem::queue(SceneObject& object, Action action, std::string& error) {
    SceneObject* control = controlAbove(&object);
    if (!control) {
        error = pathOf(object) + " has no button, toggle or slider (nor has any object above it)";
        return false;
    }
    if (!control->activeInHierarchy()) {
        error = pathOf(*control) + " is inactive";
        return false;
    }
    queue(*control, action, 1.0f);
    return true;
}

void WidgetSystem::queue(SceneObject& object, Action action, float fraction) {
    pending_.push_back({Ref<SceneObject>(object), action, fraction});
}

void WidgetSystem::pointerDown(Engine& engine, int pointer, const glm::vec2& p) {
    Widget* w = widgetAt(engine, p);
    SceneObject* control = w ? controlAbove(&w->object()) : nullptr;
    pointers_[pointer].pressed.reset(control);
    if (!control) return;
    if (control->get<Slider>()) {
        if (Widget* sw = control->get<Widget>()) queue(*control, Action::Drag, sliderFraction(*sw, p));
    } else {
        queue(*control, Action::Press);
    }
}

void WidgetSystem::pointerMove(Engine&, int pointer, const glm::vec2& p) {
    auto it = pointers_.find(pointer);
    if (it == pointers_.end()) return;
    SceneObject* control = it->second.pressed.get();
    if (!control || !control->get<Slider>()) return;
    if (Widget* w = control->get<Widget>()) queue(*control, Action::Drag, sliderFraction(*w, p));
}

void WidgetSystem::pointerUp(Engine& engine, int pointer, const glm::vec2& p) {
    auto it = pointers_.find(pointer);
    if (it == pointers_.end()) return;
    SceneObject* control = it->second.pressed.get();
    pointers_.erase(it);
    if (!control || control->get<Slider>()) return;
    queue(*control, Action::Release);
    Widget* under = widgetAt(engine, p);
    if (under && controlAbove(&under->object()) == control) queue(*control, Action::Click);
}

Widget* WidgetSystem::widgetAt(const Engine& engine, const glm::vec2& p) {
    const std::vector<Widget*> list = drawList(engine);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Widget* w = *it;
        if (!w->blocksPointer) continue;
        const SceneObject& o = w->object();
        if (!o.get<Image>() && !hasControl(o)) continue;
        if (w->containsScreenPoint(p)) return w;
    }
    return nullptr;
}

std::vector<Widget*> WidgetSystem::drawList(const Engine& engine) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : engine.findComponents<Canvas>()) {
        bool nested = false;
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent()) nested = t->object().get<Canvas>();
        if (!nested) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<Widget*> out;
    for (Canvas* c : canvases) collect(c->transform(), out);
    return out;
}

std::set<int> WidgetSystem::fontSizes(const Engine& engine) {
    std::set<int> sizes;
    for (Text* t : engine.findComponents<Text>()) sizes.insert(t->fontSize);
    if (const GuiSystem* gui = engine.system<GuiSystem>()) sizes.insert(gui->fontSizesUsed().begin(), gui->fontSizesUsed().end());
    return sizes;
}

void WidgetSystem::beginFrame(Engine&) {
    std::vector<Pending> batch;
    batch.swap(pending_);
    for (const Pending& p : batch) {
        SceneObject* o = p.target.get();
        if (!o || !o->activeInHierarchy()) continue;
        switch (p.action) {
            case Action::Press:
                if (Button* b = o->get<Button>(); b && b->isLive()) b->deliverPress();
                break;
            case Action::Release:
                if (Button* b = o->get<Button>(); b && b->isLive()) b->deliverRelease();
                break;
            case Action::Click:
                if (Button* b = o->get<Button>(); b && b->isLive()) b->deliverClick();
                else if (Toggle* t = o->get<Toggle>(); t && t->isLive()) t->deliverClick();
                break;
            case Action::Drag:
                if (Slider* s = o->get<Slider>(); s && s->isLive()) s->deliverDrag(p.fraction);
                break;
        }
    }
}

void WidgetSystem::sceneUnloading(Engine&) {
    pending_.clear();
    pointers_.clear();
}

}  // namespace rideout
