// Scene and template files: the reader, then the builder in a scratch engine, as the start-up check does.
#include "app/GameTypes.hpp"
#include "content/ObjectTreeBuilder.hpp"
#include "content/ObjectTreeReader.hpp"
#include "fuzz/FuzzText.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/runtime/PlatformTypes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rideout;
    // A static initializer runs once, so the types are registered for the first input and kept for
    // later ones.
    static const bool registered = [] {
        registerPlatformTypes(TypeRegistry::instance());
        registerGameTypes(TypeRegistry::instance());
        return true;
    }();
    (void)registered;
    // Shared by all inputs and cleared for each, so captured messages do not pile up.
    static LogCapture quiet;
    quiet.clear();
    std::string error;
    const auto roots = ObjectTreeReader::parse(fuzz::text(data, size), "fuzz.json", error);
    if (!roots) return 0;
    // Each parsed input gets a fresh engine, so objects built from one cannot affect the next.
    Engine scratch;
    scratch.beginBatch();
    ObjectTreeBuilder builder(scratch, "fuzz.json", ObjectTreeBuilder::Scope::Scene);
    builder.build(*roots, nullptr, error);
    return 0;
}
