#pragma once
// Picks what the program runs on. Headless is the null backend; otherwise the desktop backend (a
// window with sound and devices), which carries on headless when no window can be opened.
#include <memory>

#include "platform/backend/Backend.hpp"

namespace rideout {

class BackendFactory {
public:
    static std::unique_ptr<Backend> make(bool headless);
};

}  // namespace rideout
