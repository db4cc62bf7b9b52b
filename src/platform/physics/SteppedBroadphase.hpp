#pragma once
// The physics world's broadphase: Bullet's two-tree broadphase, with a cheaper way to pair a box
// that has moved out of its fattened volume. Bullet pairs such a box at once against both trees,
// walking each from its root. The fixed tree (static colliders, and whatever has not moved for two
// steps) seldom changes, so here each moving proxy keeps the fixed tree's leaves that meet a
// volume `kReach` wider than its own, in the tree's walking order, and pairs against those while
// its volume stays inside that reach and the fixed tree is as it was. The moving tree is walked as
// Bullet walks it, without its stack of node pairs. The pairs are offered to the pair cache
// exactly as Bullet's walk offers them, in the same order, and the count of leaves met (which
// sizes Bullet's clean-up of stale pairs) is the same, so pair order, contacts and rides do not
// change.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rideout {

class SteppedBroadphase final : public btDbvtBroadphase {
public:
    /// How much wider than a proxy's volume (m, each side) its list of fixed leaves is gathered.
    static constexpr float kReach = 2.0f;

    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;

private:
    struct Near {
        std::uint64_t fixedRevision = 0;
        btDbvtVolume reach;
        std::vector<const btDbvtNode*> leaves;  // fixed leaves meeting `reach`, in walking order
    };

    /// Offers the pairs of a proxy whose leaf has just moved, as Bullet's own walk would.
    void pairMoved(btDbvtProxy& proxy);
    /// Walks the tree under `root` as Bullet does, passing by each node `meets` refuses (and all
    /// below it), and hands each leaf met to `leaf`.
    template <typename Meets, typename Leaf>
    void walk(const btDbvtNode* root, Meets meets, Leaf leaf);
    /// The fixed tree's leaves meeting `volume`, in the order Bullet's walk meets them.
    void gatherFixed(const btDbvtVolume& volume, std::vector<const btDbvtNode*>& out);
    void fixedChanged();

    std::unordered_map<const btBroadphaseProxy*, Near> near_;
    std::vector<const btDbvtNode*> stack_;
    /// Moves on whenever the fixed tree may have changed: a leaf came, went or was reordered.
    std::uint64_t fixedRevision_ = 1;
};

}  // namespace rideout
