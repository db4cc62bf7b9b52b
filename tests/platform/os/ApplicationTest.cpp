/*
 * Checks that a quit request latches: asking twice changes nothing, and reset() clears it.
 */
#include "platform/os/Application.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

TEST(Application, QuitRequestStaysUntilReset) {
    Application app;
    EXPECT_FALSE(app.quitRequested());
    app.requestQuit();
    EXPECT_TRUE(app.quitRequested());
    app.requestQuit();
    EXPECT_TRUE(app.quitRequested());
    app.reset();
    EXPECT_FALSE(app.quitRequested());
}

}  // namespace
}  // namespace rideout
