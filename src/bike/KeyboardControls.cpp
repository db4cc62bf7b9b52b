#include "bike/KeyboardControls.hpp"

#include "bike/CanvasController.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {

void registerKeyboardControlsTypes(TypeRegistry& types) {
    types.component<KeyboardControls>("KeyboardControls", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(tiltAmount, controller));
    });
}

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
    const bool fwd = in.key("w") || in.key("up") || in.key("gamepad right trigger") || in.key("gamepad dpad up");
    const bool back = in.key("s") || in.key("down") || in.key("gamepad left trigger") || in.key("gamepad dpad down");
    const bool left = in.key("a") || in.key("left") || in.key("gamepad left x-") || in.key("gamepad dpad left");
    const bool right = in.key("d") || in.key("right") || in.key("gamepad left x+") || in.key("gamepad dpad right");
    edge(fwd, forward_, [c] { c->MoveForwardOn(); }, [c] { c->MoveForwardOff(); });
    edge(back, back_, [c] { c->MoveBackOn(); }, [c] { c->MoveBackOff(); });
    edge(in.key("space") || in.key("gamepad a"), brake_, [c] { c->HandBrakeOn(); }, [c] { c->HandBrakeOff(); });
    edge(in.key("left shift") || in.key("right shift") || in.key("gamepad b"), nitro_, [c] { c->NitroOn(); },
         [c] { c->NitroOff(); });
    if (c->tilt) {
        // Keys tip the phone all the way; the stick tips it as far as it is pushed.
        const float keys = (right ? tiltAmount : 0.0f) - (left ? tiltAmount : 0.0f);
        const float stick = in.value("gamepad left x") * tiltAmount;
        const float x = keys != 0.0f ? keys : stick;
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
