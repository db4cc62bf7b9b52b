/*
 * Keeps the quit request in one atomic flag, set until reset() clears it.
 */
#include "platform/os/Application.hpp"

namespace rideout {

void Application::requestQuit() { quit_.store(true); }

bool Application::quitRequested() const { return quit_.load(); }

void Application::reset() { quit_.store(false); }

}  // namespace rideout
