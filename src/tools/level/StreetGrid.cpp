/*
 * Computes the plan of a street grid from its settings: centrelines, junctions, street pieces and
 * the blocks between them. All positions derive from avenueX and streetZ, which centre the grid on
 * the local origin; half a road width added to them gives the kerbs, and the edge depth gives the
 * outer limit. The constructor fixes the settings, and the other methods only read them, so they
 * can be called in any order. Blocks and pieces are worked out anew on each call.
 */
#include "tools/level/StreetGrid.hpp"

#include <algorithm>

namespace rideout {

// Fewer than two lines either way would leave no block inside the grid and no street piece along
// the other axis, so both counts are raised to 2. The other settings are taken as given.
StreetGrid::StreetGrid(const Settings& settings) : settings_(settings) {
    settings_.avenues = std::max(settings_.avenues, 2);
    settings_.streets = std::max(settings_.streets, 2);
}

// Index 0 is the westernmost. With 5 avenues at a pitch of 90 the centrelines lie at -180, -90, 0,
// 90 and 180; an even count leaves the origin midway between two of them.
float StreetGrid::avenueX(int avenue) const {
    return (static_cast<float>(avenue) - static_cast<float>(settings_.avenues - 1) * 0.5f) * settings_.pitch;
}

float StreetGrid::streetZ(int street) const {
    return (static_cast<float>(street) - static_cast<float>(settings_.streets - 1) * 0.5f) * settings_.pitch;
}

glm::vec3 StreetGrid::junction(int avenue, int street) const { return {avenueX(avenue), 0.0f, streetZ(street)}; }

StreetGrid::Rect StreetGrid::roadExtent() const {
    const float h = settings_.roadWidth * 0.5f;
    return {avenueX(0) - h, avenueX(settings_.avenues - 1) + h, streetZ(0) - h, streetZ(settings_.streets - 1) + h};
}

// Only sides that have edge blocks grow. With the default settings the roads span x from -187 to
// 187 and the extent -227 to 227.
StreetGrid::Rect StreetGrid::extent() const {
    Rect r = roadExtent();
    if (settings_.edgeWest) r.minX -= settings_.edgeDepth;
    if (settings_.edgeEast) r.maxX += settings_.edgeDepth;
    if (settings_.edgeSouth) r.minZ -= settings_.edgeDepth;
    if (settings_.edgeNorth) r.maxZ += settings_.edgeDepth;
    return r;
}

std::vector<StreetGrid::Segment> StreetGrid::segments() const {
    std::vector<Segment> out;
    // The inner loop stops one short of the last street, as each piece needs a junction at both
    // ends. A 5 by 4 grid gives 15 avenue pieces, then 16 street pieces.
    for (int a = 0; a < settings_.avenues; ++a)
        for (int s = 0; s + 1 < settings_.streets; ++s)
            out.push_back({a, s, a, s + 1, true, junction(a, s), junction(a, s + 1)});
    for (int s = 0; s < settings_.streets; ++s)
        for (int a = 0; a + 1 < settings_.avenues; ++a)
            out.push_back({a, s, a + 1, s, false, junction(a, s), junction(a + 1, s)});
    return out;
}

std::vector<StreetGrid::Block> StreetGrid::blocks() const {
    const float h = settings_.roadWidth * 0.5f;
    const float p = settings_.pavementWidth;
    const int lastColumn = settings_.avenues - 1;
    const int lastRow = settings_.streets - 1;
    const Rect outer = extent();
    std::vector<Block> out;
    // Row -1 lies south of the first street and lastRow north of the last one; the rows between
    // them are enclosed by streets. Columns follow the same scheme from west to east.
    for (int row = -1; row <= lastRow; ++row) {
        if ((row == -1 && !settings_.edgeSouth) || (row == lastRow && !settings_.edgeNorth)) continue;
        for (int column = -1; column <= lastColumn; ++column) {
            if ((column == -1 && !settings_.edgeWest) || (column == lastColumn && !settings_.edgeEast)) continue;
            const bool edgeColumn = column == -1 || column == lastColumn;
            const bool edgeRow = row == -1 || row == lastRow;
            Block b{column, row, {}, {}, edgeColumn || edgeRow};
            // Edge blocks close the ends of the streets they face: they meet at the centreline of
            // an inner street, and the block next to an outer street takes that street's end.
            if (column == -1) b.kerb.minX = outer.minX;
            else if (column == lastColumn) b.kerb.minX = avenueX(lastColumn) + h;
            else if (edgeRow) b.kerb.minX = column == 0 ? avenueX(0) - h : avenueX(column);
            else b.kerb.minX = avenueX(column) + h;
            // With the default settings the blocks of an edge row run from x = -187 to -90, -90 to
            // 0, 0 to 90 and 90 to 187, so they touch without a gap. An inner block in column 0
            // runs from kerb to kerb, -173 to -97.
            if (column == lastColumn) b.kerb.maxX = outer.maxX;
            else if (column == -1) b.kerb.maxX = avenueX(0) - h;
            else if (edgeRow) b.kerb.maxX = column + 1 == lastColumn ? avenueX(lastColumn) + h : avenueX(column + 1);
            else b.kerb.maxX = avenueX(column + 1) - h;
            if (row == -1) b.kerb.minZ = outer.minZ;
            else if (row == lastRow) b.kerb.minZ = streetZ(lastRow) + h;
            else if (edgeColumn) b.kerb.minZ = row == 0 ? streetZ(0) - h : streetZ(row);
            else b.kerb.minZ = streetZ(row) + h;
            if (row == lastRow) b.kerb.maxZ = outer.maxZ;
            else if (row == -1) b.kerb.maxZ = streetZ(0) - h;
            else if (edgeColumn) b.kerb.maxZ = row + 1 == lastRow ? streetZ(lastRow) + h : streetZ(row + 1);
            else b.kerb.maxZ = streetZ(row + 1) - h;

            // A side along a street keeps a pavement's width free of buildings.
            b.lot = b.kerb;
            // Sides where edge blocks meet each other are not trimmed, so a corner block's lot
            // equals its kerb outline. An inner block loses the pavement on all four sides: 76 m
            // square becomes 68 m by default.
            if (column >= 0 && !edgeRow) b.lot.minX += p;
            if (column < lastColumn && !edgeRow) b.lot.maxX -= p;
            if (row >= 0 && !edgeColumn) b.lot.minZ += p;
            if (row < lastRow && !edgeColumn) b.lot.maxZ -= p;
            out.push_back(b);
        }
    }
    return out;
}

// Counts the neighbouring junctions on the four sides. The indices must lie inside the grid, as
// they are not checked.
int StreetGrid::junctionDegree(int avenue, int street) const {
    int n = 0;
    if (avenue > 0) ++n;
    if (avenue + 1 < settings_.avenues) ++n;
    if (street > 0) ++n;
    if (street + 1 < settings_.streets) ++n;
    return n;
}

}  // namespace rideout
