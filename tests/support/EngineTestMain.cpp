// The engine's test program (core, physics and content tests): registers the engine's own types and
// the tests' probe components, and nothing of the game, before any test runs.
#include <gtest/gtest.h>

#include "platform/audio/AudioTypes.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/render/RenderTypes.hpp"

namespace rideout {
void registerSceneLoaderTestTypes(TypeRegistry& types);
namespace testing {
void registerFrameOrderTestTypes(TypeRegistry& types);
void registerRecorderTypes(TypeRegistry& types);
void registerReflectionTestTypes(TypeRegistry& types);
}  // namespace testing
}  // namespace rideout

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    rideout::TypeRegistry& types = rideout::TypeRegistry::instance();
    rideout::registerPhysicsTypes(types);
    rideout::registerRenderTypes(types);
    rideout::registerAudioTypes(types);
    rideout::registerSceneLoaderTestTypes(types);
    rideout::testing::registerFrameOrderTestTypes(types);
    rideout::testing::registerRecorderTypes(types);
    rideout::testing::registerReflectionTestTypes(types);
    return RUN_ALL_TESTS();
}
