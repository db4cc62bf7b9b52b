// Transforms: local and world pose through parents, re-parenting, conversions and turning.
#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/math/Euler.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>
#include <vector>

namespace rideout {
namespace {

// Measures the length of the difference, so one tolerance covers all three axes together. Euler
// angles are compared as plain numbers too: yaw 350 and yaw -10 are the same turn but would fail
// here by 360, so expected angles must be written in the range the code returns.
void expectVec(const glm::vec3& actual, const glm::vec3& expected, const std::string& what = "") {
    EXPECT_NEAR(glm::length(actual - expected), 0.0f, 1e-4f)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

class Transforms : public ::testing::Test {
protected:
    // The object belongs to the engine; the reference is good only while that object exists.
    Transform& make(const std::string& name, Transform* parent = nullptr) {
        return engine.createObject(name, parent).transform();
    }
    Engine engine;
};

TEST_F(Transforms, WorldPoseComposesThroughParents) {
    Transform& bike = make("Bike");
    bike.setPosition({10, 0, 5});
    bike.setEulerAngles({0, 90, 0});
    Transform& seat = make("Seat", &bike);
    seat.setLocalPosition({0, 1, 2});  // 2 ahead of the bike, which faces +X
    // The bike's yaw of 90 turns local +Z into world +X, so the offset (0, 1, 2) becomes (2, 1,
    // 0), and added to (10, 0, 5) it gives (12, 1, 5).
    expectVec(seat.position(), {12, 1, 5});
    expectVec(seat.forward(), {1, 0, 0});
    expectVec(seat.right(), {0, 0, -1});
    expectVec(seat.up(), {0, 1, 0});
    expectVec(seat.eulerAngles(), {0, 90, 0}, "world angles");
    expectVec(seat.localEulerAngles(), {0, 0, 0}, "local angles");

    bike.setLocalScale({2, 2, 2});
    // The turned offset (2, 1, 0) doubles to (4, 2, 0) before the bike's position is added: (14,
    // 2, 5). The seat's own local position has not changed.
    expectVec(seat.position(), {14, 2, 5}, "a parent's scale stretches its children's offsets");
    expectVec(seat.lossyScale(), {2, 2, 2});
    expectVec(seat.toWorldVector({0, 0, 1}), {2, 0, 0}, "a vector scales");
    expectVec(seat.toWorldDirection({0, 0, 1}), {1, 0, 0}, "a direction does not");
}

// The parent has an offset, a turn and an uneven scale, so a world write must undo all three to
// find the local value. For (5, 5, 5) the offset from the parent is (4, 3, 2), and its y of 3 is
// stored as 1.5 because the parent doubles y.
TEST_F(Transforms, WorldSettersKeepTheParentAsItIs) {
    Transform& parent = make("P");
    parent.setPosition({1, 2, 3});
    parent.setEulerAngles({0, 45, 0});
    parent.setLocalScale({1, 2, 1});
    Transform& child = make("C", &parent);
    child.setPosition({5, 5, 5});
    child.setEulerAngles({10, 20, 30});
    expectVec(child.position(), {5, 5, 5});
    expectVec(child.eulerAngles(), {10, 20, 30});
    expectVec(parent.position(), {1, 2, 3});
    child.setPositionAndRotation({0, 0, 0}, glm::quat(1, 0, 0, 0));
    expectVec(child.position(), {0, 0, 0});
    EXPECT_LT(math::angleBetween(child.rotation(), glm::quat(1, 0, 0, 0)), 1e-3f);
    // The step is in world units: the parent's y scale of 2 must not turn it into a move of 2.
    child.translateWorld({0, 1, 0});
    expectVec(child.position(), {0, 1, 0});
}

// Uneven scale above a rotated child makes the order of the steps matter, so an inverse that
// undoes them in the wrong order would miss the starting point.
TEST_F(Transforms, PointConversionsAreInverses) {
    Transform& a = make("A");
    a.setPosition({3, -1, 2});
    a.setEulerAngles({15, 60, -20});
    a.setLocalScale({1, 0.5f, 2});
    Transform& b = make("B", &a);
    b.setLocalPosition({1, 2, 3});
    b.setLocalEulerAngles({-5, 10, 80});
    const glm::vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {-3, 4, 7.5f}};
    for (const glm::vec3& p : points) {
        expectVec(b.toLocalPoint(b.toWorldPoint(p)), p, "point");
        // These directions are not of unit length, so the round trip must give back their length
        // as well as their heading.
        expectVec(b.toLocalDirection(b.toWorldDirection(p)), p, "direction");
        // The fourth component is 1 so that the matrix's translation applies, as it should for a
        // point.
        const glm::vec4 viaMatrix = b.localToWorld() * glm::vec4(p, 1.0f);
        expectVec(glm::vec3(viaMatrix), b.toWorldPoint(p), "matrix");
        const glm::vec4 back = b.worldToLocal() * viaMatrix;
        expectVec(glm::vec3(back), p, "inverse matrix");
    }
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    Transform& a = make("A");
    a.setPosition({10, 0, 0});
    a.setEulerAngles({0, 90, 0});
    Transform& b = make("B");
    b.setPosition({1, 2, 3});
    b.setEulerAngles({0, 30, 0});
    // By default the world pose is kept, so the local one is rewritten: the offset (-9, 2, 3) from
    // A, seen through A's yaw of 90, becomes local (-3, 2, -9).
    b.setParent(&a);
    expectVec(b.position(), {1, 2, 3}, "keepWorld");
    expectVec(b.eulerAngles(), {0, 30, 0});
    EXPECT_EQ(b.parent(), &a);
    EXPECT_EQ(a.childCount(), 1u);

    // Passing false keeps the local numbers instead, so B's world pose jumps: with no parent, its
    // local position is its world position.
    b.setParent(nullptr, false);
    EXPECT_EQ(a.childCount(), 0u);
    const glm::vec3 local = b.localPosition();
    b.setParent(&a, false);
    expectVec(b.localPosition(), local, "local kept");
    // Back under A with the same local numbers, B stands wherever A maps them.
    expectVec(b.position(), a.toWorldPoint(local));

    b.setParent(&b);
    EXPECT_EQ(b.parent(), &a) << "no object parents itself";
    Transform& c = make("C", &b);
    // C hangs below B and B below A, so this would close a ring, and a walk up the parents would
    // never reach a root. The request is dropped and A stays a root.
    a.setParent(&c);
    EXPECT_EQ(a.parent(), nullptr) << "no cycles";
}

TEST_F(Transforms, FaceTowardAndRotateLocal) {
    Transform& t = make("Camera");
    t.setPosition({0, 5, 0});
    t.faceToward({10, 5, 0});
    expectVec(t.forward(), {1, 0, 0});
    expectVec(t.eulerAngles(), {0, 90, 0});
    // From (0, 5, 0) the target lies 5 down and 5 ahead, hence a pitch of 45.
    t.faceToward({0, 0, 5});
    expectVec(t.forward(), glm::normalize(glm::vec3(0, -5, 5)));
    EXPECT_NEAR(t.eulerAngles().x, 45.0f, 1e-3f) << "looking down is a positive pitch";
    const glm::quat before = t.rotation();
    // The direction to the object's own position has zero length and cannot be normalised, so the
    // rotation must stay exactly as it was.
    t.faceToward(t.position());
    EXPECT_EQ(t.rotation(), before) << "a point on the object turns nothing";

    Transform& bike = make("Bike");
    bike.setEulerAngles({0, 90, 0});
    // The turn is applied about the bike's own axes, so forward stays on +X and only the third
    // angle changes. About the world's Z the same 30 degrees would swing forward away from +X.
    bike.rotateLocal({0, 0, 30});  // lean about its own forward (+X now)
    expectVec(bike.forward(), {1, 0, 0});
    expectVec(bike.eulerAngles(), {0, 90, 30});
}

TEST_F(Transforms, TheRevisionChangesOnEveryWriteOfTheOwnPose) {
    Transform& t = make("T");
    const auto r0 = t.revision();
    t.setLocalPosition({1, 0, 0});
    EXPECT_GT(t.revision(), r0);
    const auto r1 = t.revision();
    t.setLocalRotation(glm::quat(1, 0, 0, 0));
    t.setLocalScale({1, 1, 1});
    // Each setter adds exactly one, even when the value written is the one already held, as with a
    // scale of 1.
    EXPECT_EQ(t.revision(), r1 + 2);
}

TEST_F(Transforms, RotationsAreKeptNormalised) {
    Transform& t = make("T");
    // A quaternion of length 2 is stored at length 1, keeping the same rotation.
    t.setLocalRotation(glm::quat(2, 0, 0, 0));
    EXPECT_FLOAT_EQ(glm::length(t.localRotation()), 1.0f);
}

TEST_F(Transforms, AMovedParentReachesEveryChildReadSinceItsLastMove) {
    // A wide parent (more children than it keeps track of one by one), some children read between
    // its moves and some not, in position or rotation only, children taken out of the middle (the
    // later ones move down a place), added and given a child of their own: after every move each of
    // them stands where the parent now puts it, and siblingIndex says its place.
    Transform& parent = make("Parent");
    // Holds the kids still under test, including the grandchild, so a place in this list is not
    // the same as a sibling index.
    std::vector<Transform*> kids;
    auto addKid = [&](Transform* under) {
        Transform& k = make("Kid", under);
        // The count so far sets both x and yaw: the first kid gets x 0 and yaw 0, the seventieth x
        // 69 and yaw 69. A kid given its neighbour's pose would therefore show.
        k.setLocalPosition({static_cast<float>(kids.size()), 1, 0});
        k.setLocalEulerAngles({0, static_cast<float>(kids.size()), 0});
        kids.push_back(&k);
    };
    for (int i = 0; i < 70; ++i) addKid(&parent);
    // All indices are places among the parent's children when they are used: the reads come before
    // the removals, and addUnder comes after them. At -1 nothing is added.
    struct Round {
        const char* what;
        std::vector<int> takeOut, readPositions, readRotations;
        int addUnder = -1;  ///< adds a child to this kid (or to the parent when -2)
    };
    // The parent's child count at the end of each round is 70, 70, 69, 68, 69, 69, 68. Read
    // indices must stay below the count at the start of their round, so a change to one round can
    // break those after it.
    const Round rounds[] = {
        {"first reads", {}, {0, 5, 63, 64, 69}, {1, 62, 65}},
        {"read again", {}, {0, 5, 63, 64, 69}, {}},
        {"one out of the middle", {10}, {10, 11, 63, 64, 68}, {9, 62}},
        {"the first out", {0}, {0, 1, 62, 63, 64, 67}, {63}},
        {"a new last child", {}, {65, 66, 67}, {67}, -2},
        {"a grandchild", {}, {3, 68}, {68}, 3},
        {"the grandchild's parent moved down", {2}, {2, 3, 67}, {}},
    };
    glm::vec3 where{0.0f};
    float turn = 0.0f;
    for (const Round& round : rounds) {
        // Read, then change the family, then move: what was read must follow wherever it now sits.
        for (int index : round.readPositions) (void)parent.child(static_cast<std::size_t>(index))->position();
        // The result is thrown away; what counts is that the child has been read since the last
        // move. Some children are read by rotation alone, and they must follow the next move too.
        for (int index : round.readRotations) (void)parent.child(static_cast<std::size_t>(index))->rotation();
        for (int index : round.takeOut) {
            // The pointer is taken before the removal, because afterwards the same index means the
            // next child.
            Transform* out = parent.child(static_cast<std::size_t>(index));
            out->setParent(nullptr);
            // A kid taken out has no parent any more, and the checks below dereference each listed
            // kid's parent.
            kids.erase(std::find(kids.begin(), kids.end(), out));
        }
        if (round.addUnder == -2) addKid(&parent);
        if (round.addUnder >= 0) addKid(parent.child(static_cast<std::size_t>(round.addUnder)));
        where += glm::vec3(1, 0, 2);
        // The parent's pose differs in every round, ending at (7, 0, 14) and yaw 175, so a child
        // still holding an earlier pose cannot pass by chance.
        turn += 25.0f;
        parent.setPositionAndRotation(where, math::fromEuler({0, turn, 10}));
        for (std::size_t i = 0; i < parent.childCount(); ++i) {
            EXPECT_EQ(parent.child(i)->siblingIndex(), i) << round.what;
            for (Transform* grandchild : parent.child(i)->children())
                EXPECT_EQ(grandchild->siblingIndex(), 0u) << round.what;
        }
        for (Transform* k : kids) {
            // The expected pose is built from the kid's local values and its own parent, which for
            // the grandchild is another kid and not the wide parent.
            const Transform& up = *k->parent();
            const glm::vec3 expected = up.toWorldPoint(k->localPosition());
            const glm::quat expectedRotation = up.rotation() * k->localRotation();
            expectVec(k->position(), expected, round.what);
            EXPECT_LT(math::angleBetween(k->rotation(), expectedRotation), 1e-2f) << round.what;
        }
        parent.setLocalScale(glm::vec3(1.0f));  // all stale again: the next round reads afresh
    }
}

TEST_F(Transforms, AChainDeeperThanTheStackResolvesLikeADirectComposition) {
    // Far deeper than a walk that recursed once a level could go (a deep scene overflowed it). Every
    // 10 000th link has a pose of its own and the rest sit at their parents' (exact in floats), so
    // the world poses can be checked against the ten products written out.
    constexpr int kDepth = 100000, kEvery = 10000;
    std::vector<Transform*> chain;
    for (int i = 0; i < kDepth; ++i) {
        Transform& link = make("Link", chain.empty() ? nullptr : chain.back());
        // True for links 0, 10000 and so on up to 90000. The root gets k = 0 and thus position (1,
        // 2, 0), the value given to the first check below.
        if (i % kEvery == 0) {
            const float k = static_cast<float>(i / kEvery);
            link.setLocalPosition({1 + k, 2 - k, 0.5f * k});
            link.setLocalRotation(math::fromEuler({10 * k, 35, -20}));
        }
        chain.push_back(&link);
    }
    // Multiplies only the links that have a pose of their own, parent on the left, up to and
    // including the last index. It reads local values only, and the root's position is passed in
    // because the checks move the root.
    auto direct = [&](const glm::vec3& rootPosition, std::size_t last) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), rootPosition) * glm::mat4_cast(chain[0]->localRotation());
        glm::quat q = chain[0]->localRotation();
        for (std::size_t i = kEvery; i <= last; i += kEvery) {
            m = m * glm::translate(glm::mat4(1.0f), chain[i]->localPosition()) * glm::mat4_cast(chain[i]->localRotation());
            q = q * chain[i]->localRotation();
        }
        // The fourth column of the matrix is the translation. The quaternion is normalised because
        // rounding builds up over the products.
        return std::pair{glm::vec3(m[3]), glm::normalize(q)};
    };
    auto expectPose = [&](std::size_t i, const glm::vec3& rootPosition, const std::string& what) {
        const auto [position, rotation] = direct(rootPosition, i);
        expectVec(chain[i]->position(), position, what);
        EXPECT_LT(math::angleBetween(chain[i]->rotation(), rotation), 1e-2f) << what;
    };
    const std::size_t leaf = kDepth - 1, middle = kDepth / 2;
    expectPose(leaf, {1, 2, 0}, "the leaf, every link stale");
    // The order of the checks matters. Reading the leaf resolved the whole chain, this move makes
    // it stale, and reading the middle then resolves only the links from the root down to 50000.
    chain.front()->setLocalPosition({4, -2, 9});
    expectPose(middle, {4, -2, 9}, "the middle after the root moved");
    chain.front()->setLocalPosition({-1, 0, 3});  // marks the fresh half and the stale half below it
    expectPose(leaf, {-1, 0, 3}, "the leaf after the root moved again");

    Transform& last = *chain[leaf];
    expectVec(last.toLocalPoint(last.position()), {0, 0, 0}, "back through every level");
    // The wanted world position must be carried back through every ancestor's pose to find the
    // local value to store.
    last.setPosition({3, 2, 1});
    expectVec(last.position(), {3, 2, 1}, "a world write through every level");
}

}  // namespace
}  // namespace rideout
