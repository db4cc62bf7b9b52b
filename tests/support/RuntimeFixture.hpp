#pragma once
// The fixture of tests that run on what the program runs on: a Runtime (engine, physics world,
// presentation systems, the platform's types and assets), under the names tests use. Derive a
// fixture from it instead of ::testing::Test; its members are ready before the fixture's own.
#include <gtest/gtest.h>

#include "platform/runtime/Runtime.hpp"

namespace rideout::testing {

class RuntimeTest : public ::testing::Test {
protected:
    Runtime runtime;
    Engine& engine = runtime.engine();
    PresentationSystems& presentation = runtime.presentation();
};

}  // namespace rideout::testing
