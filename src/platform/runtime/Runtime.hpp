#pragma once
// One run's engine layer: the engine, its physics world, the presentation systems and the types
// and assets data files name. The program builds one, and so do the tests that run what the
// program runs (tests/support/RuntimeFixture.hpp):
//   Runtime runtime;
//   runtime.engine().loadSceneNow("Game", error);
// Nothing of it is process-wide: two runtimes are two separate games.
#include <memory>

#include "platform/core/Engine.hpp"
#include "platform/runtime/PresentationSystems.hpp"

namespace rideout {

class PhysicsWorld;

class Runtime {
public:
    /// Registers the platform's component types and assets (again is harmless), then makes the
    /// engine and adds the presentation systems to it.
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Engine& engine() { return engine_; }
    const Engine& engine() const { return engine_; }
    /// The engine's physics world; made on first use, after the systems added before it, and kept
    /// by the engine for as long as it lives (the last goodbyes of its bodies still reach it).
    PhysicsWorld& physics();
    PresentationSystems& presentation() { return *presentation_; }

private:
    Engine engine_;
    // After the engine, so it goes first: its systems leave the engine before the engine ends.
    std::unique_ptr<PresentationSystems> presentation_;
};

}  // namespace rideout
