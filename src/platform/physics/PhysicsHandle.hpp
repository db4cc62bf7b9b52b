#pragma once
// How a physics component finds its record in the world: the world and a slot index with the
// slot's generation. A slot freed and used again moves on a generation, so a handle kept past its
// record's removal is told apart from the slot's new record.
#include <cstdint>

namespace rideout {

class PhysicsWorld;

struct PhysicsHandle {
    static constexpr std::uint32_t kNone = ~0u;
    std::uint32_t index = kNone;
    std::uint32_t generation = 0;

    bool valid() const { return index != kNone; }
    friend bool operator==(const PhysicsHandle&, const PhysicsHandle&) = default;
};

/// Kept in each physics component; only the world writes it.
class PhysicsLink {
public:
    PhysicsWorld* world() const { return world_; }
    PhysicsHandle handle() const { return handle_; }
    bool linked() const { return world_ != nullptr; }

    void bind(PhysicsWorld& world, PhysicsHandle handle) {
        world_ = &world;
        handle_ = handle;
    }
    void clear() {
        world_ = nullptr;
        handle_ = {};
    }

private:
    PhysicsWorld* world_ = nullptr;
    PhysicsHandle handle_;
};

}  // namespace rideout
