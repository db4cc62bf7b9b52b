#pragma once
// A component whose operations widget and animation events call in tests; it remembers what it got.
#include <string>
#include <vector>

#include "platform/core/Component.hpp"

namespace rideout::testing {

class UiProbe : public Component {
public:
    std::vector<std::string> calls;  ///< "Hit", "TakeBool(true)", "TakeInt(2)", "TakeFloat(0.5)"
    int callsAtFirstStep = -1;       ///< calls seen by the first physics step of the latest frame

    void Hit() { calls.push_back("Hit"); }
    void TakeBool(bool v) { calls.push_back(std::string("TakeBool(") + (v ? "true" : "false") + ")"); }
    void TakeInt(int v) { calls.push_back("TakeInt(" + std::to_string(v) + ")"); }
    void TakeFloat(float v);

    void fixedUpdate() override;
    void update() override { stepped_ = false; }

private:
    bool stepped_ = false;
};

}  // namespace rideout::testing
