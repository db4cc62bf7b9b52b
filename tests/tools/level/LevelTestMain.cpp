// The level tool's test program: the game's types and assets are registered before any test runs,
// as the tool does at start-up.
#include <gtest/gtest.h>

#include "app/GameTypes.hpp"
#include "platform/core/Reflection.hpp"
#include "platform/runtime/PlatformTypes.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    rideout::TypeRegistry& types = rideout::TypeRegistry::instance();
    rideout::registerPlatformTypes(types);
    rideout::registerGameTypes(types);
    return RUN_ALL_TESTS();
}
