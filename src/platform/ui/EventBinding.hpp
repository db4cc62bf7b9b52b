#pragma once
// A widget or animation event bound from data to an operation by name:
//   { "target": "/CanvasCotroller", "operation": "CanvasController.MoveLeftOn" }
//   { "target": "/MenuManager", "operation": "MenuManager.QualityToggle", "argument": 2 }
// With no argument given, an event that carries a value (a toggle's new state, a slider's value)
// passes that value instead.
#include <string>
#include <vector>

#include "platform/core/Reflection.hpp"

namespace rideout {

/// A Value field of a record is read and written as it stands.
template <>
struct Codec<Value> {
    static Value get(const Value& v) { return v; }
    static bool set(Value& out, const Value& v, LoadContext&, const std::string&, std::string&) {
        out = v;
        return true;
    }
};

struct EventBinding : Record {
    Ref<SceneObject> target;  ///< the object carrying the component
    std::string operation;    ///< "Component.Operation"
    Value argument;           ///< null: the event's own value, if any

    /// Calls the operation; false (and a logged warning saying where) when the target is gone, the
    /// component or operation is unknown, or the argument does not fit.
    bool invoke(const Value& eventValue = Value::null()) const;
};

/// Calls each binding in order; a failing one is logged and the rest still run.
void invokeAll(const std::vector<EventBinding>& bindings, const Value& eventValue = Value::null());

}  // namespace rideout
