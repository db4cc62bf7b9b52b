#pragma once
// Named object layers (0..31) and the two matrices between them: which layers touch (push each
// other and report collisions) and which fire trigger events. Both matrices are symmetric.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace rideout {

class LayerTable {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRays = 1;
    static constexpr int kWaypoints = 2;
    static constexpr int kWater = 3;
    static constexpr int kVehicles = 4;
    static constexpr int kRider = 5;

    static constexpr std::uint32_t bit(int layer) { return 1u << static_cast<unsigned>(layer); }
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;
    /// What ray casts see unless told otherwise.
    static constexpr std::uint32_t kDefaultRayMask = ~((1u << kIgnoreRays) | (1u << kWaypoints));

    /// The built-in names; every layer touches and triggers every other, except "Waypoints", which
    /// does neither (sphere overlaps still find it).
    LayerTable();

    /// Index of a named layer, or -1.
    int index(const std::string& name) const;
    /// Name of a layer ("" when unnamed or out of range).
    const std::string& name(int layer) const;
    /// Names the first unnamed layer and returns it; an existing name returns its layer; -1 when full.
    int add(const std::string& name);
    /// Mask of the named layers; unknown names add nothing.
    std::uint32_t mask(std::initializer_list<const char*> names) const;

    void setCollides(int a, int b, bool on);
    bool collides(int a, int b) const;
    void setTriggers(int a, int b, bool on);
    bool triggers(int a, int b) const;
    /// Mask of the layers that `layer` touches / fires triggers with.
    std::uint32_t collidesWith(int layer) const { return valid(layer) ? collides_[layer] : 0u; }
    std::uint32_t triggersWith(int layer) const { return valid(layer) ? triggers_[layer] : 0u; }
    /// A layer that touches nothing and triggers nothing.
    void isolate(int layer);

    /// Changes on every edit of the matrices, so filters can be refreshed.
    std::uint64_t revision() const { return revision_; }

private:
    static bool valid(int layer) { return layer >= 0 && layer < kCount; }
    std::array<std::string, kCount> names_;
    std::array<std::uint32_t, kCount> collides_{};
    std::array<std::uint32_t, kCount> triggers_{};
    std::uint64_t revision_ = 0;
};

}  // namespace rideout
