/*
 * Keeps the layer names and two bit matrices, one for contacts and one for triggers. Each row is a
 * 32-bit mask, and the setters write both rows of a pair, so a query gives the same answer in
 * either order.
 */
#include "platform/physics/LayerTable.hpp"

namespace rideout {

LayerTable::LayerTable() {
    names_[kDefault] = "Default";
    names_[kIgnoreRays] = "IgnoreRays";
    names_[kWaypoints] = "Waypoints";
    names_[kWater] = "Water";
    names_[kVehicles] = "Vehicles";
    names_[kRider] = "Rider";
    names_[6] = "Buildings";  // buildings and the maps' boundary walls
    collides_.fill(kAllLayers);
    triggers_.fill(kAllLayers);
    isolate(kWaypoints);
    // Isolating a layer bumps the counter 64 times; a new table still starts at 0.
    revision_ = 0;
}

int LayerTable::index(const std::string& name) const {
    // Free layers have empty names, so searching for one would return a free slot as if it were
    // named.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[i] == name) return i;
    return -1;
}

const std::string& LayerTable::name(int layer) const {
    static const std::string none;
    return valid(layer) ? names_[layer] : none;
}

int LayerTable::add(const std::string& name) {
    if (name.empty()) return -1;
    // Looking first keeps one name from taking two layers.
    if (int i = index(name); i >= 0) return i;
    for (int i = 0; i < kCount; ++i)
        if (names_[i].empty()) {
            names_[i] = name;
            return i;
        }
    return -1;
}

// Layers 0 and 3, "Default" and "Water", give 1 | 8 = 9.
std::uint32_t LayerTable::mask(std::initializer_list<const char*> names) const {
    std::uint32_t m = 0;
    for (const char* n : names)
        if (int i = index(n); i >= 0) m |= bit(i);
    return m;
}

void LayerTable::setCollides(int a, int b, bool on) {
    if (!valid(a) || !valid(b)) return;
    if (on) {
        collides_[a] |= bit(b);
        collides_[b] |= bit(a);
    } else {
        collides_[a] &= ~bit(b);
        collides_[b] &= ~bit(a);
    }
    // Counts each valid call, even one that leaves the bits as they were.
    ++revision_;
}

bool LayerTable::collides(int a, int b) const { return valid(a) && valid(b) && (collides_[a] & bit(b)); }

void LayerTable::setTriggers(int a, int b, bool on) {
    if (!valid(a) || !valid(b)) return;
    if (on) {
        triggers_[a] |= bit(b);
        triggers_[b] |= bit(a);
    } else {
        triggers_[a] &= ~bit(b);
        triggers_[b] &= ~bit(a);
    }
    ++revision_;
}

bool LayerTable::triggers(int a, int b) const { return valid(a) && valid(b) && (triggers_[a] & bit(b)); }

void LayerTable::isolate(int layer) {
    // The loop passes through the layer itself too, so its own members also ignore each other.
    for (int i = 0; i < kCount; ++i) {
        setCollides(layer, i, false);
        setTriggers(layer, i, false);
    }
}

}  // namespace rideout
