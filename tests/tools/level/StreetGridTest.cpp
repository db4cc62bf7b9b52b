// The street grid: every street ends at a junction, and the blocks fill what the roads leave.
#include "tools/level/StreetGrid.hpp"

#include <gtest/gtest.h>

namespace rideout {
namespace {

using Rect = StreetGrid::Rect;

bool overlaps(const Rect& a, const Rect& b) {
    const float e = 1e-3f;
    return a.minX < b.maxX - e && b.minX < a.maxX - e && a.minZ < b.maxZ - e && b.minZ < a.maxZ - e;
}

// The carriageways: avenues full length, street pieces between the avenues' kerbs.
std::vector<Rect> roadRects(const StreetGrid& g) {
    // Cutting the streets at the avenues' kerbs gives each crossing to its avenue alone, so the
    // areas can be summed without counting a crossing twice. A grid of 5 avenues and 4 streets
    // gives 5 + 4 * 4 = 21 rectangles.
    const auto& s = g.settings();
    const float h = s.roadWidth * 0.5f;
    const Rect all = g.roadExtent();
    std::vector<Rect> out;
    for (int a = 0; a < s.avenues; ++a) out.push_back({g.avenueX(a) - h, g.avenueX(a) + h, all.minZ, all.maxZ});
    for (int st = 0; st < s.streets; ++st)
        for (int a = 0; a + 1 < s.avenues; ++a)
            out.push_back({g.avenueX(a) + h, g.avenueX(a + 1) - h, g.streetZ(st) - h, g.streetZ(st) + h});
    return out;
}

// Grid size, and the sides on which blocks lie beyond the outermost road. The initialisers below
// depend on this field order.
struct GridCase {
    int avenues, streets;
    bool north, south, east, west;
};

class StreetGridCases : public ::testing::TestWithParam<GridCase> {
protected:
    // Pitch and widths keep their defaults, so the tests read them back from settings() rather
    // than repeat numbers.
    StreetGrid grid() const {
        StreetGrid::Settings s;
        s.avenues = GetParam().avenues;
        s.streets = GetParam().streets;
        s.edgeNorth = GetParam().north;
        s.edgeSouth = GetParam().south;
        s.edgeEast = GetParam().east;
        s.edgeWest = GetParam().west;
        return StreetGrid(s);
    }
};

TEST_P(StreetGridCases, EverySegmentRunsBetweenNeighbouringJunctions) {
    const StreetGrid g = grid();
    const auto& s = g.settings();
    const auto segments = g.segments();
    // For 5 by 4 this is 5 * 3 + 4 * 4 = 31. It counts the stretches between neighbours, so a stub
    // running out to the map edge would break it.
    ASSERT_EQ(segments.size(), static_cast<std::size_t>(s.avenues * (s.streets - 1) + s.streets * (s.avenues - 1)));
    int degreeSum = 0;
    for (int a = 0; a < s.avenues; ++a)
        for (int st = 0; st < s.streets; ++st) degreeSum += g.junctionDegree(a, st);
    // Each segment adds one to the degree of both its ends, so 31 segments need a sum of 62.
    EXPECT_EQ(degreeSum, 2 * static_cast<int>(segments.size()));
    for (const auto& seg : segments) {
        EXPECT_EQ(seg.from, g.junction(seg.fromAvenue, seg.fromStreet));
        EXPECT_EQ(seg.to, g.junction(seg.toAvenue, seg.toStreet));
        // A sum of exactly 1 rules out diagonals, skipped junctions and segments that end where
        // they start.
        EXPECT_EQ(std::abs(seg.toAvenue - seg.fromAvenue) + std::abs(seg.toStreet - seg.fromStreet), 1);
        EXPECT_EQ(seg.northSouth, seg.fromAvenue == seg.toAvenue);
        EXPECT_FLOAT_EQ(glm::length(seg.to - seg.from), s.pitch);
    }
}

TEST_P(StreetGridCases, BlocksAndRoadsTileTheMapWithoutOverlap) {
    const StreetGrid g = grid();
    const auto blocks = g.blocks();
    const auto roads = roadRects(g);
    const GridCase c = GetParam();
    // Blocks lie between neighbouring avenues, plus one column for each open side. The 5 by 4 grid
    // with all edges has 6 columns and 5 rows, so 30 blocks; without the south edge it has 24.
    const std::size_t columns = static_cast<std::size_t>(c.avenues - 1 + (c.east ? 1 : 0) + (c.west ? 1 : 0));
    const std::size_t rows = static_cast<std::size_t>(c.streets - 1 + (c.north ? 1 : 0) + (c.south ? 1 : 0));
    EXPECT_EQ(blocks.size(), columns * rows);

    // Overlap checks alone would miss a gap. Once the pieces are known to be disjoint, a total
    // equal to the whole extent shows that nothing is left uncovered; the tolerance of 1.0 takes
    // up float rounding.
    double area = 0;
    for (const auto& r : roads) area += static_cast<double>(r.width()) * r.depth();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& b = blocks[i];
        area += static_cast<double>(b.kerb.width()) * b.kerb.depth();
        for (const auto& r : roads) EXPECT_FALSE(overlaps(b.kerb, r)) << "block " << b.column << "," << b.row;
        // Starting at i + 1 compares each pair once and keeps a block from being compared with
        // itself, which would count as an overlap.
        for (std::size_t j = i + 1; j < blocks.size(); ++j) EXPECT_FALSE(overlaps(b.kerb, blocks[j].kerb));
    }
    const Rect e = g.extent();
    EXPECT_NEAR(area, static_cast<double>(e.width()) * e.depth(), 1.0);
}

// The cases cover a full border, one missing side, the smallest grid with a single block, and an
// uneven grid. They also apply to the parameterised test defined after this point.
INSTANTIATE_TEST_SUITE_P(Grids, StreetGridCases,
                         ::testing::Values(GridCase{5, 4, true, true, true, true},
                                           GridCase{5, 4, true, false, true, true},
                                           GridCase{2, 2, false, false, false, false},
                                           GridCase{3, 6, true, true, false, true}));

// A lot side is set back a pavement's width exactly where its kerb runs along a carriageway.
TEST_P(StreetGridCases, LotsKeepAPavementAlongTheStreetsOnly) {
    const StreetGrid g = grid();
    const float p = g.settings().pavementWidth;
    const auto roads = roadRects(g);
    // A vertical line is a fixed x with lo and hi along z; otherwise it is a fixed z with lo and
    // hi along x.
    auto along = [&](float line, bool vertical, float lo, float hi) {
        for (const auto& r : roads) {
            // Either edge of the road may match, since the block can lie on either side of it.
            const bool touches = vertical ? (std::abs(r.maxX - line) < 1e-3f || std::abs(r.minX - line) < 1e-3f)
                                          : (std::abs(r.maxZ - line) < 1e-3f || std::abs(r.minZ - line) < 1e-3f);
            const float a = vertical ? r.minZ : r.minX, b = vertical ? r.maxZ : r.maxX;
            // Lying on the same line is not enough: the road must share some length with the side.
            // One that ends at 10 where the side begins at 10 meets it only at a corner and does
            // not count.
            if (touches && a < hi - 1e-3f && lo < b - 1e-3f) return true;
        }
        return false;
    };
    for (const auto& b : g.blocks()) {
        SCOPED_TRACE("block " + std::to_string(b.column) + "," + std::to_string(b.row));
        const auto& k = b.kerb;
        // Checks both directions: a side on a road is set back by exactly p, and a side on the
        // map's outer edge by nothing.
        EXPECT_FLOAT_EQ(b.lot.minX - k.minX, along(k.minX, true, k.minZ, k.maxZ) ? p : 0.0f);
        EXPECT_FLOAT_EQ(k.maxX - b.lot.maxX, along(k.maxX, true, k.minZ, k.maxZ) ? p : 0.0f);
        EXPECT_FLOAT_EQ(b.lot.minZ - k.minZ, along(k.minZ, false, k.minX, k.maxX) ? p : 0.0f);
        EXPECT_FLOAT_EQ(k.maxZ - b.lot.maxZ, along(k.maxZ, false, k.minX, k.maxX) ? p : 0.0f);
    }
}

// The outermost lines lie half the total span from zero: (4 - 1) * 100 / 2 = 150 for avenues and
// (3 - 1) * 100 / 2 = 100 for streets. Index 0 is the lowest coordinate.
TEST(StreetGrid, IsCentredOnTheMapRoot) {
    StreetGrid::Settings s;
    s.avenues = 4;
    s.streets = 3;
    s.pitch = 100.0f;
    const StreetGrid g(s);
    EXPECT_FLOAT_EQ(g.avenueX(0), -150.0f);
    EXPECT_FLOAT_EQ(g.avenueX(3), 150.0f);
    EXPECT_FLOAT_EQ(g.streetZ(0), -100.0f);
    EXPECT_FLOAT_EQ(g.streetZ(2), 100.0f);
}

}  // namespace
}  // namespace rideout
