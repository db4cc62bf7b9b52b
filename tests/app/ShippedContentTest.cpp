// The scenes and templates the game ships, checked against the game's own types.
#include <gtest/gtest.h>

#include "content/SceneLoader.hpp"

namespace rideout {
namespace {

TEST(ShippedContent, EveryFileChecks) {
    SceneLoader loader(RIDEOUT_CONTENT_ROOT);
    const auto errors = loader.validateAll();
    for (const auto& e : errors) ADD_FAILURE() << e;
    const auto list = loader.buildList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], "Menu");
    EXPECT_EQ(list[1], "Game");
}

}  // namespace
}  // namespace rideout
