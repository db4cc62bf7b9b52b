/*
 * Opens a set of fixture modules through DesktopLibrary::open and checks which one is taken and
 * how each refusal reads. The taken module is then called through make and isHeldName. A refused
 * one must give no library and an error holding the module's path, then the expected pieces in
 * their order.
 */
#include "platform/backend/DesktopLibrary.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace rideout {
namespace {

// Modules that look like the window's backend to differing degrees (tests/support/DesktopModuleFixture.cpp).
TEST(DesktopLibrary, OpensOnlyAModuleOfThisGameAndThisBuild) {
    const std::string dir = RIDEOUT_FIXTURE_MODULES;
    const std::string rebuild = "; rebuild it with the program (cmake --build " + dir + ")";
    struct Case {
        const char* file;
        std::vector<std::string> error;  ///< what the refusal says after the module's path; none when taken
    };
    const Case cases[] = {
        {"desktop-same.so", {}},
        {"desktop-other.so", {" is from another build of the game" + rebuild}},
        {"desktop-untokened.so", {" is from another build of the game" + rebuild}},
        {"desktop-stale.so", {" (", "undefined symbol: rideout_fixture_gone", rebuild}},
        {"desktop-foreign.so", {" is not this game's: it has no rideout_desktop_make"}},
        {"desktop-missing.so", {" (", "No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        std::string error;
        const auto library = DesktopLibrary::open(path, error);
        if (c.error.empty()) {
            // Stops the test on a null library, since the next two lines call through it.
            ASSERT_TRUE(library) << error;
            EXPECT_EQ(library->make({}), nullptr);
            EXPECT_FALSE(library->isHeldName("a"));
            continue;
        }
        EXPECT_FALSE(library);
        const std::size_t at = error.find(path);
        ASSERT_NE(at, std::string::npos) << error;
        // Searching from the end of the path keeps a piece from matching inside the path itself;
        // each piece is then sought from where the one before it was found.
        std::size_t from = at + path.size();
        for (const std::string& piece : c.error) {
            from = error.find(piece, from);
            ASSERT_NE(from, std::string::npos) << error << "\nlacks, in order: " << piece;
        }
    }
}

}  // namespace
}  // namespace rideout
