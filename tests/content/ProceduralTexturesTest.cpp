/*
 * Checks textures that are made by name: their size, their alpha, a few telling pixels, and when
 * they are painted. ProceduralTextures::make hands out a shared texture from a cache, and
 * clearCache empties that cache, so a test that needs a fresh painting clears it first. The cache
 * outlives a single test. Pixels are read in two ways: as raw RGBA bytes through pixels(), or as
 * colours on a 0 to 1 scale through pixel(x, y).
 */
#include "content/ProceduralTextures.hpp"

#include <gtest/gtest.h>

#include "content/MenuPictures.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

TEST(ProceduralTextures, EveryNameGivesAFullOpaqueTextureTheSameEachTime) {
    for (const std::string& name : ProceduralTextures::names()) {
        SCOPED_TRACE(name);
        // Without this, a texture cached by an earlier test or an earlier pass could be returned,
        // and the first painting would not be a fresh one.
        ProceduralTextures::clearCache();
        const auto first = ProceduralTextures::make(name);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->name(), name);
        ASSERT_GT(first->width(), 0);
        ASSERT_EQ(first->pixels().size(), static_cast<std::size_t>(first->width()) * first->height() * 4);
        EXPECT_EQ(first, ProceduralTextures::make(name));  // shared
        // The local pointer keeps the first texture alive after the cache lets go of it, so the
        // old and the new painting can be compared byte for byte.
        ProceduralTextures::clearCache();
        EXPECT_EQ(first->pixels(), ProceduralTextures::make(name)->pixels());  // and repeatable
        if (name.rfind("ui_", 0) == 0) continue;  // widget shapes: below
        // Alpha is the fourth byte of each texel, so the walk visits bytes 3, 7, 11 and so on.
        for (std::size_t i = 3; i < first->pixels().size(); i += 4) ASSERT_EQ(first->pixels()[i], 255);
    }
    EXPECT_FALSE(ProceduralTextures::make("lamp_blue"));
}

TEST(ProceduralTextures, MenuPicturesArePaintedOnlyWhenTheirPixelsAreRead) {
    // A headless start asks for the menu's pictures but never draws them.
    for (const std::string& name : MenuPictures::names()) {
        SCOPED_TRACE(name);
        ProceduralTextures::clearCache();
        const auto picture = ProceduralTextures::make(name);
        ASSERT_TRUE(picture);
        // This has to come before pixels() is called, because that call does the painting. Width
        // and height are known without it.
        EXPECT_FALSE(picture->made());
        EXPECT_GE(picture->width(), 256);
        EXPECT_GE(picture->height(), 144);
        ASSERT_EQ(picture->pixels().size(), static_cast<std::size_t>(picture->width()) * picture->height() * 4);
        EXPECT_TRUE(picture->made());
        // Something was painted: not every texel is clear.
        bool covered = false;
        for (std::size_t i = 3; i < picture->pixels().size() && !covered; i += 4) covered = picture->pixels()[i] > 0;
        EXPECT_TRUE(covered);
    }
}

TEST(ProceduralTextures, LampsShowTheirColourAndRoadItsMarkings) {
    struct Case {
        const char* name;
        int channel;  // the one that dominates at the lens centre
    };
    for (const Case& c : {Case{"lamp_red", 0}, Case{"lamp_green", 1}}) {
        const auto lamp = ProceduralTextures::make(c.name);
        // Three quarters of the way across at half height: for a lamp 64 texels wide, that is
        // column 48. The sample sits off the exact centre.
        const glm::vec4 centreRing = lamp->pixel(lamp->width() / 2 + lamp->width() / 4, lamp->height() / 2);
        for (int k = 0; k < 3; ++k) {
            if (k == c.channel) continue;
            EXPECT_GT(centreRing[c.channel], centreRing[k] + 0.2f) << c.name;
        }
        EXPECT_LT(lamp->pixel(0, 0).r, 0.2f) << c.name;  // dark housing in the corner
    }
    const auto road = ProceduralTextures::make("road");
    // The centre dash and the gap below share this column and differ only in row, 10 against 100,
    // so the pair shows that the line is broken.
    const int mid = road->width() / 2;
    EXPECT_GT(road->pixel(mid, 10).r, 0.8f);  // centre dash
    EXPECT_LT(road->pixel(mid, 100).r, 0.35f);  // gap between dashes
    EXPECT_GT(road->pixel(12, 100).g, 0.8f);  // edge line
    EXPECT_LT(road->pixel(mid / 2, 100).r, 0.35f);  // lane
}

TEST(ProceduralTextures, BuildingRoofsFindPlainWallInTheCorner) {
    const auto windows = ProceduralTextures::make("windows");
    const glm::vec4 corner = windows->pixel(0, 0);
    EXPECT_NEAR(corner.r, 0.55f, 0.06f);
    // Some windows lit, some dark: the facade is not one colour.
    int lit = 0, dark = 0;
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx) {
            // Takes one sample from each cell of a 4 by 4 grid, 64 texels apart and 20 in from the
            // cell's corner, so x and y take the values 20, 84, 148 and 212.
            const glm::vec4 p = windows->pixel(cx * 64 + 20, cy * 64 + 20);
            (p.r > 0.8f ? lit : dark) += 1;
        }
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
}

TEST(ProceduralTextures, WidgetShapesAreWhiteAndCoverOnlyTheirShape) {
    struct Case {
        const char* name;
        float u, v;    // a point of the shape (0..1, y down)
        bool covered;  // solid there, else clear
    };
    const std::vector<Case> cases = {
        {"ui_disc", 0.5f, 0.5f, true},   {"ui_disc", 0.02f, 0.02f, false}, {"ui_disc", 0.5f, 0.05f, true},
        {"ui_ring", 0.5f, 0.5f, false},  {"ui_ring", 0.5f, 0.04f, true},   {"ui_ring", 0.02f, 0.02f, false},
        {"ui_arrow", 0.4f, 0.5f, true},  {"ui_arrow", 0.8f, 0.5f, true},   {"ui_arrow", 0.1f, 0.5f, false},
        {"ui_arrow", 0.8f, 0.15f, false}, {"ui_arrow", 0.8f, 0.85f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.u) + ", " + std::to_string(c.v));
        const auto t = ProceduralTextures::make(c.name);
        ASSERT_TRUE(t);
        const int x = static_cast<int>(c.u * static_cast<float>(t->width()));
        const int y = static_cast<int>(c.v * static_cast<float>(t->height()));
        // Rows are stored one after another at four bytes a texel. In a texture 64 wide, x = 2 and
        // y = 1 would start at byte (64 + 2) * 4 = 264.
        const std::uint8_t* p = &t->pixels()[(static_cast<std::size_t>(y) * t->width() + x) * 4];
        // Colour must be white at clear points too, so the shape is carried by alpha alone.
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 255);
        EXPECT_EQ(p[3], c.covered ? 255 : 0);
    }
}

TEST(ProceduralTextures, DataFilesReachThemThroughTheAssetLibrary) {
    ProceduralTextures::install();
    // The library returns an untyped pointer, hence the cast. Comparing pointers, not pixels,
    // shows that both routes reach the same cached texture.
    EXPECT_EQ(std::static_pointer_cast<Texture>(AssetLibrary::get("texture", "road")), ProceduralTextures::make("road"));
    EXPECT_FALSE(AssetLibrary::get("texture", "nothing"));
}

}  // namespace
}  // namespace rideout
