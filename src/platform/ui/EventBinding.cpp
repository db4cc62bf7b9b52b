/*
 * Turns text such as "Component.Operation" into a call on a scene object: the target reference
 * gives the object, the part before the dot picks the component, and reflection runs the rest.
 * Each step that fails logs a warning and returns false.
 */
#include "platform/ui/EventBinding.hpp"

#include "platform/core/Log.hpp"

namespace rideout {

void registerEventBindingTypes(TypeRegistry& types) {
    types.record<EventBinding>("EventBinding", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(target, operation, argument));
    });
}

bool EventBinding::invoke(const Value& eventValue) const {
    SceneObject* object = target.get();
    if (!object) {
        Log::warning("event binding \"" + operation + "\": its target object is gone; nothing called");
        return false;
    }
    // The first dot splits the name, so "MenuManager.QualityToggle" gives component "MenuManager"
    // and operation "QualityToggle"; a second dot would stay in the operation's name.
    const auto dot = operation.find('.');
    if (dot == std::string::npos) {
        Log::warning("event binding on " + pathOf(*object) + ": \"" + operation +
                     "\" is not of the form Component.Operation; nothing called");
        return false;
    }
    Component* component = object->getByTypeName(operation.substr(0, dot));
    if (!component) {
        Log::warning("event binding \"" + operation + "\": " + pathOf(*object) + " has no " +
                     operation.substr(0, dot) + "; nothing called");
        return false;
    }
    // An argument from the data hides the event's own value: with "argument" 2, a toggle going on
    // still passes 2, not true.
    const Value& arg = argument.kind == Value::Kind::Null ? eventValue : argument;
    Value result;
    std::string error;
    if (!invokeOperation(*component, operation.substr(dot + 1), arg, result, error)) {
        Log::warning("event binding \"" + operation + "\" on " + pathOf(*object) + ": " + error);
        return false;
    }
    return true;
}

void invokeAll(const std::vector<EventBinding>& bindings, const Value& eventValue) {
    // Copied first: an operation may change the widget that owns the list.
    const std::vector<EventBinding> calls = bindings;
    for (const EventBinding& b : calls) b.invoke(eventValue);
}

}  // namespace rideout
