/*
 * Hooks add their line to the shared journal through note() first and then run the test's callback
 * where one is set, so whatever a callback causes is journalled after the hook itself.
 * Registration makes the operations callable by name.
 */
#include "Recorder.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout::testing {

void registerRecorderTypes(TypeRegistry& types) {
    types.component<Recorder>("Recorder", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(count));
        t.ops(RIDEOUT_OPS(Ping, TakeInt, TakeFloat, TakeBool, TakeString, Count));
    });
}

std::vector<std::string>& journal() {
    // Built on the first call and kept until the program ends, so entries carry over from one test
    // to the next unless they are cleared.
    static std::vector<std::string> entries;
    return entries;
}

std::vector<std::string> entriesOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : journal())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

void Recorder::note(const char* hook) { journal().push_back(object().name() + "." + hook); }

void Recorder::awake() {
    note("awake");
    if (onAwake) onAwake(*this);
}
void Recorder::onEnable() {
    note("onEnable");
    if (onEnabled) onEnabled(*this);
}
void Recorder::onDisable() { note("onDisable"); }
void Recorder::start() {
    note("start");
    if (onStart) onStart(*this);
}
void Recorder::update() {
    note("update");
    if (onUpdate) onUpdate(*this);
}
void Recorder::lateUpdate() {
    note("lateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
}
void Recorder::fixedUpdate() {
    note("fixedUpdate");
    if (onFixedUpdate) onFixedUpdate(*this);
}
void Recorder::onDestroy() { note("onDestroy"); }
void Recorder::Ping() {
    ++count;
    note("Ping");
}

}  // namespace rideout::testing
