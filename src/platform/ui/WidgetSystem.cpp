/*
 * Turns pointer and key input into presses, releases, clicks and drags on controls. The pointer
 * methods, the key handling and outside callers put actions in one pending queue; beginFrame adds
 * the keys' actions, then delivers the batch to the live buttons, toggles and sliders. The draw
 * list orders the widgets from bottom to top and also decides which one a pointer hits and which
 * navigation scope has the keys. Targets are held as references and looked up again at delivery,
 * since an earlier action may have hidden or removed them.
 */
#include "platform/ui/WidgetSystem.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/KeyBinding.hpp"
#include "platform/ui/KeyNavigation.hpp"
#include "platform/ui/KeyTilt.hpp"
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

// A parent comes before its children, so children draw over it. An inactive object cuts off its
// whole branch, while a widget that is not live leaves out only itself.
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
    // A bar scaled to nothing has no inverse matrix, so it reads as its left end.
    if (!c || std::abs(glm::determinant(m)) < 1e-12f) return 0.0f;
    const glm::vec2 local = glm::vec2(glm::inverse(m) * glm::vec3(c->screenToCanvas(screenPixels), 1.0f));
    const Rect r = w.rect();
    // For a bar from -100 to 100, a point at local x 50 gives (50 + 100) / 200 = 0.75.
    return r.width > 0.0f ? std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
}

// The test passed in decides whether this asks for keys held or keys just gone down; an empty list
// gives false.
bool anyKey(const Input& in, const std::vector<std::string>& keys, bool (Input::*test)(const std::string&) const) {
    for (const std::string& k : keys)
        if ((in.*test)(k)) return true;
    return false;
}

// A control the keys can reach: shown, usable, with a rectangle on screen.
bool focusable(SceneObject& o) {
    if (!o.activeInHierarchy() || !o.get<Widget>()) return false;
    // A live button settles the answer even when it is not interactable, so a toggle on the same
    // object is not asked. Sliders cannot take the focus.
    if (Button* b = o.get<Button>(); b && b->isLive()) return b->interactable;
    if (Toggle* t = o.get<Toggle>(); t && t->isLive()) return t->interactable;
    return false;
}

// The walk has the same parent-first order as the draw list, so the front of the result is the
// first control drawn in the scope.
void gatherControls(Transform& t, std::vector<SceneObject*>& out) {
    SceneObject& o = t.object();
    if (!o.activeInHierarchy()) return;
    if (focusable(o)) out.push_back(&o);
    for (Transform* c : t.children()) gatherControls(*c, out);
}

// The object must carry a widget; focusable checks that before a control enters the list.
glm::vec2 centreOf(const SceneObject& o) {
    const Rect box = o.get<Widget>()->screenBox();
    return {box.x + box.width * 0.5f, box.y + box.height * 0.5f};
}

// The nearest control in a direction (screen pixels, y down): ahead of the focus, and the further
// off the line it lies the less it is wanted.
SceneObject* nearestToward(const std::vector<SceneObject*>& controls, const SceneObject& from, glm::vec2 dir) {
    const glm::vec2 origin = centreOf(from);
    SceneObject* best = nullptr;
    float bestScore = 0.0f;
    for (SceneObject* c : controls) {
        if (c == &from) continue;
        const glm::vec2 d = centreOf(*c) - origin;
        const float along = glm::dot(d, dir);
        // The cross product with a unit direction gives the distance off the line, whichever side
        // it lies on.
        const float across = std::abs(dir.x * d.y - dir.y * d.x);
        // Controls behind or less than a pixel ahead are dropped, as are those more than three
        // times as far aside as ahead.
        if (along < 1.0f || across > along * 3.0f) continue;
        // Going right, a control at (100, 40) scores 100 + 40 × 2.5 = 200 and loses to one
        // straight ahead at 180. On a tie the earlier one drawn stays.
        const float score = along + across * 2.5f;
        if (!best || score < bestScore) best = c, bestScore = score;
    }
    return best;
}

}  // namespace

void WidgetSystem::gatherKeyComponents(Engine& engine) {
    // The component searches are repeated only when the engine or its structure generation has
    // changed. Whether a component is live is not part of that, so users of the lists check it
    // themselves.
    if (keysGatheredFor_ == &engine && keysGatheredAt_ == engine.structureGeneration()) return;
    keyBindings_ = engine.findComponents<KeyBinding>();
    keyTilts_ = engine.findComponents<KeyTilt>();
    anyKeyNavigation_ = !engine.findComponents<KeyNavigation>().empty();
    keysGatheredFor_ = &engine;
    keysGatheredAt_ = engine.structureGeneration();
}

void WidgetSystem::deliverKeys(Engine& engine) {
    const Input& in = engine.input();
    gatherKeyComponents(engine);
    for (KeyBinding* binding : keyBindings_) {
        if (!binding->isLive()) continue;
        SceneObject& o = binding->object();
        // While covered, the keys count as up, so a control held when the cover appears is
        // released below.
        const bool held = !covered_ && anyKey(in, binding->keys, &Input::key);
        // A tap shorter than a frame still reads as held for one frame, so it presses and lets go.
        if (held == binding->down_) continue;
        // Events come from changes of this flag, so a held key presses once and does not repeat.
        // KeyBinding::letGo clears it to make a held key press again.
        binding->down_ = held;
        if (o.get<Toggle>()) {
            if (held) queue(o, Action::Click);
        } else if (held) {
            queue(o, Action::Press);
            if (binding->clickOnPress) queue(o, Action::Click);
        } else {
            queue(o, Action::Release);
            // A release caused by the cover is no lifted key, so it does not click.
            if (!binding->clickOnPress && !covered_) queue(o, Action::Click);
        }
    }
    std::optional<glm::vec3> tilt;
    if (!covered_) {
        // When several live components tip at once, the last non-zero reading in the list wins.
        for (KeyTilt* t : keyTilts_) {
            if (!t->isLive()) continue;
            // The reading of a phone held in landscape, tipped sideways.
            if (const float x = t->tipFor(in); x != 0.0f) tilt = glm::vec3(x, 0.0f, -1.0f);
        }
    }
    // This is set each frame, also when empty, so the override ends as soon as nothing tips.
    engine.input().setTiltOverride(tilt);
    if (!covered_) {
        navigate(engine, true);
    } else if (SceneObject* pressed = submitting_.get()) {
        // A button held by the submit key is let go without a click when the cover appears.
        queue(*pressed, Action::Release);
        submitting_.reset(nullptr);
    }
}

SceneObject* WidgetSystem::focused() const {
    // A control hidden since the last frame's start (its panel closed) has no focus to show.
    SceneObject* f = focused_.get();
    return f && f->activeInHierarchy() ? f : nullptr;
}

// With keys false, only the scope and the focus are brought up to date; no move or submit is read.
void WidgetSystem::navigate(Engine& engine, bool keys) {
    // The scope on top: the last shown in drawing order. With none shown anywhere (a ride with no
    // panel up) there is no screen to walk.
    KeyNavigation* scope = nullptr;
    // Gathered again because events delivered since the last call may have changed the structure.
    // Without a navigation component the draw list need not be built.
    gatherKeyComponents(engine);
    if (anyKeyNavigation_)
        for (Widget* w : drawList(engine))
            if (KeyNavigation* k = w->object().get<KeyNavigation>(); k && k->isLive()) scope = k;
    if (!scope) {
        focused_.reset(nullptr);
        scope_.reset(nullptr);
        return;
    }
    std::vector<SceneObject*> controls;
    gatherControls(scope->transform(), controls);
    const auto inScope = [&](SceneObject* o) { return o && std::find(controls.begin(), controls.end(), o) != controls.end(); };
    // The focus is chosen anew when another scope comes on top, or when the focused control is
    // hidden, made unusable or moved out of the scope.
    if (scope_.get() != &scope->object() || !inScope(focused_.get())) {
        scope_.reset(&scope->object());
        SceneObject* first = scope->first.get();
        focused_.reset(inScope(first) ? first : (controls.empty() ? nullptr : controls.front()));
    }
    SceneObject* focus = focused_.get();
    if (!focus || !keys) return;
    const Input& in = engine.input();
    const std::pair<const std::vector<std::string>*, glm::vec2> moves[] = {
        {&scope->up, {0.0f, -1.0f}}, {&scope->down, {0.0f, 1.0f}}, {&scope->left, {-1.0f, 0.0f}}, {&scope->right, {1.0f, 0.0f}}};
    // The local focus moves along too, so up and right going down in the same frame make two
    // steps, the second from where the first ended.
    for (const auto& [keys, dir] : moves)
        if (anyKey(in, *keys, &Input::keyDown))
            if (SceneObject* next = nearestToward(controls, *focus, dir)) focused_.reset(focus = next);
    if (anyKey(in, scope->submit, &Input::keyDown)) {
        if (focus->get<Toggle>()) {
            queue(*focus, Action::Click);
        } else {
            queue(*focus, Action::Press);
            // The pressed button is remembered apart from the focus, which may move on before the
            // submit key comes up.
            submitting_.reset(focus);
        }
    }
    if (SceneObject* pressed = submitting_.get(); pressed && !anyKey(in, scope->submit, &Input::key)) {
        queue(*pressed, Action::Release);
        // Moving the focus away while the key is held calls off the click, as sliding a finger off
        // a button does.
        if (pressed == focus) queue(*pressed, Action::Click);
        submitting_.reset(nullptr);
    }
}

bool WidgetSystem::queue(Engine& engine, const std::string& path, Action action, std::string& error) {
    LoadContext ctx(engine);
    SceneObject* o = ctx.resolveObject(path, error);
    return o && queue(*o, action, error);
}

bool WidgetSystem::queue(SceneObject& object, Action action, std::string& error) {
    // Climbing from the named object lets a label inside a button stand for the button.
    SceneObject* control = controlAbove(&object);
    if (!control) {
        error = pathOf(object) + " has no button, toggle or slider (nor has any object above it)";
        return false;
    }
    if (!control->activeInHierarchy()) {
        error = pathOf(*control) + " is inactive";
        return false;
    }
    // The fraction matters only to a drag, so a drag queued this way takes the slider to its
    // maxValue end.
    queue(*control, action, 1.0f);
    return true;
}

void WidgetSystem::queue(SceneObject& object, Action action, float fraction) {
    pending_.push_back({Ref<SceneObject>(object), action, fraction});
}

void WidgetSystem::pointerDown(Engine& engine, int pointer, const glm::vec2& p) {
    Widget* w = widgetAt(engine, p);
    SceneObject* control = w ? controlAbove(&w->object()) : nullptr;
    // The entry is made even when no control was hit, which clears what an earlier press by the
    // same pointer left there.
    pointers_[pointer].pressed.reset(control);
    if (!control) return;
    // The keys carry on from what the pointer last chose.
    if (focused_ && focusable(*control)) focused_.reset(control);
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
    // A slider keeps following the pointer after it leaves the bar, with the fraction clamped to
    // the ends; a button ignores moves.
    if (!control || !control->get<Slider>()) return;
    if (Widget* w = control->get<Widget>()) queue(*control, Action::Drag, sliderFraction(*w, p));
}

void WidgetSystem::pointerUp(Engine& engine, int pointer, const glm::vec2& p) {
    auto it = pointers_.find(pointer);
    if (it == pointers_.end()) return;
    SceneObject* control = it->second.pressed.get();
    pointers_.erase(it);
    if (!control || control->get<Slider>()) return;
    // The release is queued before the click, the same order the keys use.
    queue(*control, Action::Release);
    Widget* under = widgetAt(engine, p);
    // The comparison is between controls, not widgets, so pressing a button's label and lifting on
    // its background still clicks.
    if (under && controlAbove(&under->object()) == control) queue(*control, Action::Click);
}

// A pointer that is lost ends its press without a click, wherever it last was.
void WidgetSystem::pointerLost(int pointer) {
    auto it = pointers_.find(pointer);
    if (it == pointers_.end()) return;
    SceneObject* control = it->second.pressed.get();
    pointers_.erase(it);
    if (control && !control->get<Slider>()) queue(*control, Action::Release);
}

Widget* WidgetSystem::widgetAt(const Engine& engine, const glm::vec2& p) {
    const std::vector<Widget*> list = drawList(engine);
    // The list runs bottom to top, so walking it backwards finds the topmost widget first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Widget* w = *it;
        if (!w->blocksPointer) continue;
        const SceneObject& o = w->object();
        // A widget with only text, or with nothing to show, lets the press through. An image
        // without a control stops it, and pointerDown then looks for a control among its parents.
        if (!o.get<Image>() && !hasControl(o)) continue;
        if (w->containsScreenPoint(p)) return w;
    }
    return nullptr;
}

std::vector<Widget*> WidgetSystem::drawList(const Engine& engine) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : engine.findComponents<Canvas>()) {
        bool nested = false;
        // A nested canvas is reached through the walk of the outer one; listing it too would put
        // its widgets in twice. Its own sortOrder therefore has no effect here.
        for (Transform* t = c->transform().parent(); t && !nested; t = t->parent()) nested = t->object().get<Canvas>();
        if (!nested) canvases.push_back(c);
    }
    // The stable sort keeps canvases of equal sortOrder in the order the engine gave them.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<Widget*> out;
    for (Canvas* c : canvases) collect(c->transform(), out);
    return out;
}

// Texts that share a size give one entry, and inactive ones are not filtered out here.
std::set<int> WidgetSystem::fontSizes(const Engine& engine) {
    std::set<int> sizes;
    for (Text* t : engine.findComponents<Text>()) sizes.insert(t->fontSize);
    return sizes;
}

void WidgetSystem::beginFrame(Engine& engine) {
    deliverKeys(engine);
    std::vector<Pending> batch;
    // The swap leaves an empty queue for actions that handlers add during delivery. They wait for
    // the next frame, and the loop's own list does not change under it.
    batch.swap(pending_);
    for (const Pending& p : batch) {
        SceneObject* o = p.target.get();
        // This is checked per action, so one click that closes a panel also drops later actions
        // aimed at its controls.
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
    // The events may have changed the screen: the focus goes with it at once.
    if (!batch.empty()) navigate(engine, false);
}

// References and queued actions from the old scene are dropped without delivering releases, so
// nothing from it reaches the next one.
void WidgetSystem::sceneUnloading(Engine&) {
    pending_.clear();
    pointers_.clear();
    focused_.reset(nullptr);
    scope_.reset(nullptr);
    submitting_.reset(nullptr);
}

}  // namespace rideout
