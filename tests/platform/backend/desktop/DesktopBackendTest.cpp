#include "platform/backend/desktop/DesktopBackend.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Engine.hpp"

namespace rideout {
namespace {

TEST(DesktopBackend, WritesAScreenshotOffscreen) {
    Engine engine;
    DesktopSettings settings;
    settings.width = 320;
    settings.height = 180;
    settings.sound = false;
    DesktopBackend backend(settings);
    std::string error;
    if (!backend.open(engine, error)) GTEST_SKIP() << "no GL context: " << error;
    EXPECT_TRUE(backend.pumpEvents(engine));
    backend.present(engine);
    const auto path = std::filesystem::temp_directory_path() / "rideout_desktop_shot.png";
    ASSERT_TRUE(backend.screenshot(engine, path.string(), error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    backend.close(engine);
}

}  // namespace
}  // namespace rideout
