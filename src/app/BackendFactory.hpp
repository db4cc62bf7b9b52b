#pragma once
// Picks what the program runs on. Headless is the null backend; otherwise the desktop backend
// once it exists (a window with sound and devices), falling back to headless when it cannot open.
#include <memory>

#include "platform/backend/Backend.hpp"

namespace rideout {

class BackendFactory {
public:
    static std::unique_ptr<Backend> make(bool headless);
};

}  // namespace rideout
