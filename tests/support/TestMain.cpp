// The game's test program (every test outside the engine's own, rideout_engine_tests): registers the
// game's types and assets, and the tests' own probe components, before any test runs.
#include <gtest/gtest.h>

#include "app/GameTypes.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/runtime/PlatformTypes.hpp"

namespace rideout {
void registerConsoleTestTypes(TypeRegistry& types);
namespace testing {
void registerUiProbeTypes(TypeRegistry& types);
}  // namespace testing
}  // namespace rideout

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    rideout::TypeRegistry& types = rideout::TypeRegistry::instance();
    rideout::registerPlatformTypes(types);
    rideout::registerGameTypes(types);
    rideout::registerConsoleTestTypes(types);
    rideout::testing::registerUiProbeTypes(types);
    return RUN_ALL_TESTS();
}
