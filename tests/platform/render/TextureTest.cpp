/*
 * Checks when a texture built from a painter function gets its pixels, what it holds when the
 * painter returns the wrong amount of data, and that a colour-filled texture has its pixels from
 * the start. The painter counts its runs through a reference to the test's own counter, which
 * tells painting at construction from painting on first use. Sizes are checked at four bytes per
 * pixel, so the 2 x 1 pair holds 8.
 */
#include "platform/render/Texture.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

// A 2 x 1 texture painted red, green by a maker that counts its calls.
std::shared_ptr<Texture> lazyPair(int& calls, std::size_t bytes = 8) {
    return std::make_shared<Texture>("pair", 2, 1, [&calls, bytes] {
        ++calls;
        std::vector<std::uint8_t> p{255, 0, 0, 255, 0, 255, 0, 255};
        // With 8 this changes nothing; 0 empties the data, 7 cuts off the last alpha byte, and 12
        // appends four bytes of value 7.
        p.resize(bytes, 7);
        return p;
    });
}

TEST(Texture, APaintedTextureIsPaintedOnceWhenFirstUsedAndKeepsItsSizeMeanwhile) {
    // Whatever touches the pixels first (a read, a pixel write, a replacement) paints them first, so
    // the painter never overwrites a later write.
    struct Case {
        const char* first;
        glm::vec4 left;  // pixel (0, 0) afterwards
        int width;
    };
    const Case cases[] = {
        {"pixels", {1, 0, 0, 1}, 2},
        {"pixel", {1, 0, 0, 1}, 2},
        {"setPixel", {0, 0, 1, 1}, 2},
        {"setPixels", {1, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        int calls = 0;
        auto t = lazyPair(calls);
        EXPECT_FALSE(t->made());
        EXPECT_EQ(t->width(), 2);
        EXPECT_EQ(t->height(), 1);
        EXPECT_EQ(calls, 0);
        const std::string first = c.first;
        if (first == "pixels") {
            EXPECT_EQ(t->pixels().size(), 8u);
        } else if (first == "pixel") {
            EXPECT_EQ(t->pixel(1, 0), glm::vec4(0, 1, 0, 1));
        } else if (first == "setPixel") {
            t->setPixel(0, 0, {0, 0, 1, 1});
        } else {
            // The replacement shrinks the texture to 1 x 1, hence the expected width of 1, and the
            // painter must still have run once although its pixels are discarded.
            EXPECT_TRUE(t->setPixels(1, 1, {255, 255, 255, 255}));
        }
        EXPECT_TRUE(t->made());
        EXPECT_EQ(t->pixel(0, 0), c.left);
        EXPECT_EQ(t->width(), c.width);
        EXPECT_EQ(t->pixels().size(), static_cast<std::size_t>(c.width) * 4);
        EXPECT_EQ(calls, 1);
    }
}

TEST(Texture, APainterGivingTheWrongByteCountLeavesTheTextureClear) {
    for (std::size_t bytes : {std::size_t{0}, std::size_t{7}, std::size_t{12}}) {
        SCOPED_TRACE(bytes);
        int calls = 0;
        auto t = lazyPair(calls, bytes);
        ASSERT_EQ(t->pixels().size(), 8u);
        EXPECT_EQ(t->pixel(0, 0), glm::vec4(0.0f));
        EXPECT_EQ(t->pixel(1, 0), glm::vec4(0.0f));
    }
}

TEST(Texture, AFilledTextureIsMadeAtOnce) {
    const Texture t("fill", 3, 2, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(t.made());
    EXPECT_EQ(t.pixels().size(), 24u);
    EXPECT_EQ(t.pixel(2, 1), glm::vec4(1, 0, 0, 1));
}

}  // namespace
}  // namespace rideout
