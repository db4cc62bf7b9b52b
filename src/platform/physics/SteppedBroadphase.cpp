#include "platform/physics/SteppedBroadphase.hpp"

namespace rideout {

namespace {

/// Offers a pair to the cache as Bullet's own walk does: the tree's leaf first, the moved one
/// second, every leaf met counted (Bullet sizes its clean-up of stale pairs by that count).
void offer(btDbvtBroadphase& broadphase, const btDbvtNode* treeLeaf, const btDbvtNode* moved) {
    broadphase.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(treeLeaf->data),
                                               static_cast<btDbvtProxy*>(moved->data));
    ++broadphase.m_newpairs;
}

}  // namespace

void SteppedBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
    // Bullet keeps the books (trees, stages, fattened volume); the pairing is done here.
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    const bool wasFixed = proxy->stage == STAGECOUNT;
    const btDbvtVolume before = proxy->leaf->volume;
    const bool deferred = m_deferedcollide;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = deferred;
    if (wasFixed) fixedChanged();  // its leaf has left the fixed tree
    // Bullet pairs at once a proxy that came out of the fixed tree or whose leaf had to move (its
    // box left the fattened volume); a box still inside keeps its leaf, and its pairs, as they are.
    if (!deferred && (wasFixed || NotEqual(before, proxy->leaf->volume))) pairMoved(*proxy);
}

void SteppedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (static_cast<btDbvtProxy*>(proxy)->stage == STAGECOUNT) fixedChanged();
    near_.erase(proxy);
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void SteppedBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Bullet's pass moves into the fixed tree what has not moved for two steps and, for a while
    // after (some 180 steps on a map), reorders that tree a little each step.
    const bool changes = m_fixedleft > 0 || m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT] != nullptr;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    if (changes) fixedChanged();
}

void SteppedBroadphase::resetPool(btDispatcher* dispatcher) {
    btDbvtBroadphase::resetPool(dispatcher);
    near_.clear();
    fixedChanged();
}

void SteppedBroadphase::fixedChanged() { ++fixedRevision_; }

template <typename Meets, typename Leaf>
void SteppedBroadphase::walk(const btDbvtNode* root, Meets meets, Leaf leaf) {
    // Bullet's walk: depth first, the second child before the first.
    if (!root) return;
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        const btDbvtNode* n = stack_.back();
        stack_.pop_back();
        if (!meets(n)) continue;
        if (n->isinternal()) {
            stack_.push_back(n->childs[0]);
            stack_.push_back(n->childs[1]);
        } else {
            leaf(n);
        }
    }
}

void SteppedBroadphase::gatherFixed(const btDbvtVolume& volume, std::vector<const btDbvtNode*>& out) {
    out.clear();
    walk(
        m_sets[FIXED_SET].m_root, [&volume](const btDbvtNode* n) { return Intersect(n->volume, volume); },
        [&out](const btDbvtNode* n) { out.push_back(n); });
}

void SteppedBroadphase::pairMoved(btDbvtProxy& proxy) {
    // Bullet pairs the fixed tree first, then the moving one. A leaf meeting the proxy's volume
    // meets the reach around it, and so do all the nodes above it (each holds its children), so
    // the reach's leaves that meet the volume are exactly the ones the walk would meet, in its order.
    const btDbvtNode* leaf = proxy.leaf;
    if (m_sets[FIXED_SET].m_root) {
        Near& near = near_[&proxy];
        if (near.fixedRevision != fixedRevision_ || !near.reach.Contain(leaf->volume)) {
            near.reach = leaf->volume;
            near.reach.Expand(btVector3(kReach, kReach, kReach));
            gatherFixed(near.reach, near.leaves);
            near.fixedRevision = fixedRevision_;
        }
        for (const btDbvtNode* f : near.leaves)
            if (Intersect(f->volume, leaf->volume)) offer(*this, f, leaf);
    }
    // The moving tree in the same walk, without Bullet's stack of node pairs; the proxy's own leaf
    // is met and passed over.
    walk(
        m_sets[DYNAMIC_SET].m_root, [leaf](const btDbvtNode* n) { return n != leaf && Intersect(n->volume, leaf->volume); },
        [this, leaf](const btDbvtNode* n) { offer(*this, n, leaf); });
}

}  // namespace rideout
