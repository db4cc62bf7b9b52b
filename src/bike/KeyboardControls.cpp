#include "bike/KeyboardControls.hpp"

#include "bike/CanvasController.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

RIDEOUT_COMPONENT(KeyboardControls, {
    t.field("tiltAmount", &KeyboardControls::tiltAmount);
    t.field("controller", &KeyboardControls::controller);
})

namespace {

// Calls on or off when the held state changes, as a button's press and release events would.
template <typename On, typename Off>
void edge(bool now, bool& was, On on, Off off) {
    if (now == was) return;
    was = now;
    if (now)
        on();
    else
        off();
}

}  // namespace

void KeyboardControls::update() {
    if (!controller)
        if (SceneObject* canvas = engine().find("CanvasCotroller")) controller.reset(canvas->get<CanvasController>());
    CanvasController* c = controller.get();
    if (!c) return;
    Input& in = engine().input();
    const bool fwd = in.key("w") || in.key("up");
    const bool back = in.key("s") || in.key("down");
    const bool left = in.key("a") || in.key("left");
    const bool right = in.key("d") || in.key("right");
    edge(fwd, forward_, [c] { c->MoveForwardOn(); }, [c] { c->MoveForwardOff(); });
    edge(back, back_, [c] { c->MoveBackOn(); }, [c] { c->MoveBackOff(); });
    edge(in.key("space"), brake_, [c] { c->HandBrakeOn(); }, [c] { c->HandBrakeOff(); });
    edge(in.key("left shift") || in.key("right shift"), nitro_, [c] { c->NitroOn(); }, [c] { c->NitroOff(); });
    if (c->tilt) {
        const float x = (right ? tiltAmount : 0.0f) - (left ? tiltAmount : 0.0f);
        if (x != 0.0f || tilting_) {
            // The reading of a phone held in landscape, tipped sideways by x.
            in.scripted().setTilt(glm::vec3(x, 0.0f, -1.0f));
            tilting_ = x != 0.0f;
        }
    } else {
        edge(left, left_, [c] { c->MoveLeftOn(); }, [c] { c->MoveLeftOff(); });
        edge(right, right_, [c] { c->MoveRightOn(); }, [c] { c->MoveRightOff(); });
    }
}

}  // namespace rideout
