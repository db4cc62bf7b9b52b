#pragma once
// Headless backend: no window, no sound device; input comes from the engine's scripted source only.
#include "platform/backend/Backend.hpp"

namespace rideout {

class NullBackend : public Backend {
public:
    bool open(Engine&, std::string&) override { return true; }
    bool pumpEvents(Engine&) override { return true; }
    void present(Engine&) override {}
    bool screenshot(Engine&, const std::string&, std::string& error) override;
    bool resize(Engine& engine, int width, int height, std::string& error) override;
    bool hasWindow() const override { return false; }
};

}  // namespace rideout
