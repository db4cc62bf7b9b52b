// The world's broadphase pairs a moved box against lists of the fixed tree's leaves kept near it.
// Its pairs, their order and the count of leaves met (which sizes Bullet's clean-up of stale pairs)
// must come out exactly as Bullet's own broadphase makes them, or contacts and rides would change.
#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/SteppedBroadphase.hpp"

namespace rideout::testing {
namespace {

// Refuses pairs of two even-numbered proxies: refused pairs still count as leaves met.
struct OddFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return (a->m_uniqueId % 2) != 0 || (b->m_uniqueId % 2) != 0;
    }
};

// The same boxes, moves and passes fed to Bullet's broadphase and to the world's.
class Twin {
public:
    Twin() {
        bullet.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        ours.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }
    // Neither broadphase frees the proxies still in it.
    ~Twin() {
        for (std::size_t i = 0; i < proxies.size(); ++i)
            if (live(i)) remove(i);
    }
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;

    std::size_t add(const btVector3& lo, const btVector3& hi) {
        proxies.push_back({create(bullet, lo, hi), create(ours, lo, hi)});
        return proxies.size() - 1;
    }
    void move(std::size_t i, const btVector3& lo, const btVector3& hi) {
        bullet.setAabb(proxies[i].first, lo, hi, &dispatcher);
        ours.setAabb(proxies[i].second, lo, hi, &dispatcher);
    }
    void remove(std::size_t i) {
        bullet.destroyProxy(proxies[i].first, &dispatcher);
        ours.destroyProxy(proxies[i].second, &dispatcher);
        proxies[i] = {nullptr, nullptr};
    }
    void pass() {
        bullet.calculateOverlappingPairs(&dispatcher);
        ours.calculateOverlappingPairs(&dispatcher);
    }
    void reset() {
        bullet.resetPool(&dispatcher);
        ours.resetPool(&dispatcher);
    }
    bool live(std::size_t i) const { return proxies[i].first != nullptr; }
    std::size_t count() const { return proxies.size(); }

    /// Both broadphases hold the same pairs in the same order and have met as many leaves.
    ::testing::AssertionResult same() {
        const auto a = pairsOf(bullet), b = pairsOf(ours);
        if (a != b) return ::testing::AssertionFailure() << a.size() << " pairs in Bullet's, " << b.size() << " in ours, or another order";
        if (bullet.m_newpairs != ours.m_newpairs)
            return ::testing::AssertionFailure() << "leaves met: " << bullet.m_newpairs << " and " << ours.m_newpairs;
        return ::testing::AssertionSuccess();
    }

    btDbvtBroadphase bullet;
    SteppedBroadphase ours;

private:
    static btBroadphaseProxy* create(btBroadphaseInterface& b, const btVector3& lo, const btVector3& hi) {
        return b.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, nullptr);
    }
    static std::vector<std::pair<int, int>> pairsOf(btDbvtBroadphase& b) {
        std::vector<std::pair<int, int>> out;
        const btBroadphasePairArray& pairs = b.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) out.emplace_back(pairs[i].m_pProxy0->m_uniqueId, pairs[i].m_pProxy1->m_uniqueId);
        return out;
    }

    OddFilter filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> proxies;
};

struct Scene {
    const char* name;
    int statics;
    int movers;
    float field;      // m: boxes lie within ±field on x and z
    float topSpeed;   // m a step
    int churnEvery;   // steps between a static or a mover replaced (0: never)
};

struct Mover {
    std::size_t proxy;
    btVector3 at, velocity, half;
    int pausedFor = 0;  // steps left standing still (two passes unmoved put it in the fixed tree)
};

void ridesAlike(const Scene& scene) {
    SCOPED_TRACE(scene.name);
    std::mt19937 random(7);
    auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    Twin twin;
    auto box = [](const btVector3& at, const btVector3& half) { return std::pair{at - half, at + half}; };
    auto addStatic = [&] {
        const btVector3 at(uniform(-scene.field, scene.field), uniform(0, 3), uniform(-scene.field, scene.field));
        const auto [lo, hi] = box(at, btVector3(uniform(0.3f, 6), uniform(0.3f, 4), uniform(0.3f, 6)));
        return twin.add(lo, hi);
    };
    auto addMover = [&] {
        Mover m;
        m.at = btVector3(uniform(-scene.field, scene.field), uniform(0, 2), uniform(-scene.field, scene.field));
        m.velocity = btVector3(uniform(-1, 1), 0, uniform(-1, 1)) * scene.topSpeed;
        m.half = btVector3(uniform(0.25f, 1.2f), uniform(0.25f, 1.2f), uniform(0.25f, 2.5f));
        const auto [lo, hi] = box(m.at, m.half);
        m.proxy = twin.add(lo, hi);
        return m;
    };

    // A ground under everything, as a road mesh is.
    twin.add(btVector3(-scene.field - 10, -1, -scene.field - 10), btVector3(scene.field + 10, 0.05f, scene.field + 10));
    std::vector<std::size_t> statics;
    for (int i = 0; i < scene.statics; ++i) statics.push_back(addStatic());
    std::vector<Mover> movers;
    for (int i = 0; i < scene.movers; ++i) movers.push_back(addMover());
    twin.pass();
    ASSERT_TRUE(twin.same()) << "after placing";

    for (int step = 1; step <= 400; ++step) {
        for (Mover& m : movers) {
            if (m.pausedFor > 0) {
                if (--m.pausedFor == 0) {  // woken where it stood: the same box first
                    const auto [lo, hi] = box(m.at, m.half);
                    twin.move(m.proxy, lo, hi);
                }
                continue;
            }
            const float roll = uniform(0, 1);
            if (roll < 0.01f) m.pausedFor = 1 + static_cast<int>(uniform(0, 6));   // stops, may go fixed
            else if (roll < 0.015f) m.at = btVector3(uniform(-scene.field, scene.field), 1, uniform(-scene.field, scene.field));  // teleports
            else if (roll < 0.05f) m.velocity = btVector3(uniform(-1, 1), 0, uniform(-1, 1)) * scene.topSpeed;
            m.at += m.velocity;
            for (int axis : {0, 2})
                if (m.at[axis] > scene.field || m.at[axis] < -scene.field) m.velocity[axis] = -m.velocity[axis];
            const auto [lo, hi] = box(m.at, m.half);
            twin.move(m.proxy, lo, hi);
        }
        if (scene.churnEvery > 0 && step % scene.churnEvery == 0) {
            const std::size_t s = static_cast<std::size_t>(uniform(0, 0.999f) * static_cast<float>(statics.size()));
            twin.remove(statics[s]);
            statics[s] = addStatic();  // comes in moving, goes fixed two passes later
            const std::size_t v = static_cast<std::size_t>(uniform(0, 0.999f) * static_cast<float>(movers.size()));
            twin.remove(movers[v].proxy);
            movers[v] = addMover();
        }
        ASSERT_TRUE(twin.same()) << "step " << step << ", before the pass";
        twin.pass();
        ASSERT_TRUE(twin.same()) << "step " << step << ", after the pass";
    }

    // Everything gone, the pools reset, and a few boxes again.
    for (std::size_t i = 0; i < twin.count(); ++i)
        if (twin.live(i)) twin.remove(i);
    twin.reset();
    const std::size_t a = twin.add(btVector3(0, 0, 0), btVector3(1, 1, 1));
    twin.add(btVector3(2, 0, 0), btVector3(3, 1, 1));
    twin.pass();
    twin.pass();
    twin.pass();  // the second box is fixed now
    for (int step = 0; step < 8; ++step) {
        twin.move(a, btVector3(0.3f * step, 0, 0), btVector3(1 + 0.3f * step, 1, 1));
        ASSERT_TRUE(twin.same()) << "after the reset, step " << step;
        twin.pass();
    }
    ASSERT_TRUE(twin.same()) << "after the reset";
    EXPECT_GT(twin.bullet.getOverlappingPairCache()->getNumOverlappingPairs(), 0);
}

TEST(SteppedBroadphase, PairsMovedBoxesInBulletsOrderWithBulletsCount) {
    const Scene scenes[] = {
        {"a town: statics around a few movers", 300, 12, 150, 0.35f, 0},
        {"a jam: many movers close together", 120, 160, 60, 0.3f, 0},
        {"churn: statics and movers come and go", 200, 40, 80, 0.5f, 3},
        {"crawl: movers mostly inside their fattened boxes", 200, 30, 50, 0.02f, 7},
    };
    for (const Scene& scene : scenes) ridesAlike(scene);
}

// A box moving through a fixed one, which then goes, moves off or is set again where it lies: the
// lists of fixed leaves kept near the moving box must not offer the old leaf.
TEST(SteppedBroadphase, AFixedBoxThatGoesOrMovesIsPairedAsBulletPairsIt) {
    enum class Then { Destroyed, MovedOff, SetWhereItLies };
    const std::pair<Then, const char*> cases[] = {
        {Then::Destroyed, "destroyed"}, {Then::MovedOff, "moved off"}, {Then::SetWhereItLies, "set where it lies"}};
    for (const auto& [then, name] : cases) {
        SCOPED_TRACE(name);
        Twin twin;
        const std::size_t fixed = twin.add(btVector3(0, 0, 0), btVector3(1, 1, 1));
        const std::size_t mover = twin.add(btVector3(-0.5f, 0, 0), btVector3(0.5f, 1, 1));
        twin.add(btVector3(50, 0, 50), btVector3(51, 1, 51));  // keeps the fixed tree from emptying
        for (int i = 0; i < 3; ++i) twin.pass();  // both unmoved for two passes: both fixed
        float x = -0.5f;
        auto step = [&](const char* when) {
            x += 0.1f;
            twin.move(mover, btVector3(x, 0, 0), btVector3(x + 1, 1, 1));
            ASSERT_TRUE(twin.same()) << when << ", x " << x << ", before the pass";
            twin.pass();
            ASSERT_TRUE(twin.same()) << when << ", x " << x << ", after the pass";
        };
        for (int i = 0; i < 3; ++i) step("approaching");
        if (then == Then::Destroyed) twin.remove(fixed);
        else if (then == Then::MovedOff) twin.move(fixed, btVector3(0.3f, 0, 0), btVector3(1.3f, 1, 1));
        else twin.move(fixed, btVector3(0, 0, 0), btVector3(1, 1, 1));
        ASSERT_TRUE(twin.same()) << "right after";
        for (int i = 0; i < 3; ++i) step("after");
    }
}

}  // namespace
}  // namespace rideout::testing
