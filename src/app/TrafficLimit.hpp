#pragma once
// `--traffic N`: the traffic registry's vehicle limit for a whole run. After every scene load the
// first frame finds the scene's registry and sets its limit before any of its components update.
#include "platform/core/EngineSystem.hpp"

namespace rideout {

class TrafficLimit : public EngineSystem {
public:
    explicit TrafficLimit(int limit) : limit_(limit) {}
    int limit() const { return limit_; }

    void beginFrame(Engine& engine) override;
    void sceneUnloading(Engine&) override { pending_ = true; }

private:
    int limit_;
    bool pending_ = true;  ///< the scene loaded since has not had its registry set yet
};

}  // namespace rideout
