// Renderer visibility after lateUpdate from the cameras' frusta, headless, and material instances
// made on first write.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "platform/core/Engine.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/runtime/PresentationSystems.hpp"
#include "support/RuntimeFixture.hpp"
#include "platform/render/RenderSystem.hpp"

namespace rideout::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Two opposite corners are enough here, because visibility is judged from the mesh's bounds: one
// unit along each axis, centred on the origin.
std::shared_ptr<Mesh> unitCube() {
    auto mesh = std::make_shared<Mesh>("cube");
    mesh->setVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    return mesh;
}

class Visibility : public RuntimeTest {
protected:
    // The member initialisers below have already run when this body starts, so camera and cam are
    // usable. The far plane at 200 is what puts the box at z = 250 out of view.
    Visibility() {
        camera.transform().setPosition({0, 1, 0});  // looking along +Z
        cam.farClip = 200.0f;
    }
    // Adds a box without running a frame, so the renderer returned has not been through a view
    // yet; callers run engine.frame before expecting it to be visible.
    MeshRenderer& place(const glm::vec3& at) {
        SceneObject& o = engine.createObject("Box");
        o.transform().setPosition(at);
        MeshRenderer& r = o.add<MeshRenderer>();
        r.mesh = unitCube();
        return r;
    }
    // Must stay declared before cam, whose initialiser adds the component to this object.
    SceneObject& camera = engine.createObject("Camera");
    Camera& cam = camera.add<Camera>();
};

TEST_F(Visibility, EachRendererIsSeenOnlyInsideACamerasView) {
    struct Case {
        const char* name;
        glm::vec3 at;
        bool visible;
    };
    // The straddling box spans x from 19.8 to 20.8, so a test of its centre alone would not prove
    // the rule: any part inside the view has to count.
    const Case cases[] = {
        {"ahead", {0, 1, 20}, true},
        {"ahead, off to the side", {8, 1, 20}, true},
        {"far to the right", {60, 1, 20}, false},
        {"behind", {0, 1, -20}, false},
        {"beyond the far plane", {0, 1, 250}, false},
        {"straddling the edge of the view", {20.3f, 1, 20}, true},
    };
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases) renderers.push_back(&place(c.at));
    engine.frame(kFrame);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(renderers[i]->visible(), cases[i].visible);
    }
}

// Visibility is recomputed by each frame, so every change of camera or renderer here is followed
// by engine.frame before the flag is read.
TEST_F(Visibility, ItFollowsTheFrameAndTheSecondCamera) {
    MeshRenderer& r = place({0, 1, -20});
    engine.frame(kFrame);
    EXPECT_FALSE(r.visible());
    camera.transform().setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    engine.frame(kFrame);
    EXPECT_TRUE(r.visible()) << "turned around";

    // The quaternion takes w first, so this is the identity rotation: the first camera faces +Z
    // again and the box at z = -20 can be seen only by the rear camera.
    camera.transform().setRotation(glm::quat(1, 0, 0, 0));
    SceneObject& rear = engine.createObject("Mirror");
    rear.transform().setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    rear.add<Camera>();
    engine.frame(kFrame);
    EXPECT_TRUE(r.visible()) << "any camera counts";

    rear.setActive(false);
    engine.frame(kFrame);
    EXPECT_FALSE(r.visible());

    MeshRenderer& ahead = place({0, 1, 10});
    engine.frame(kFrame);
    ASSERT_TRUE(ahead.visible());
    ahead.setEnabled(false);
    engine.frame(kFrame);
    EXPECT_FALSE(ahead.visible()) << "a disabled renderer is not seen";
}

// A renderer that missed the last view reads as not visible until the next frame, even when it
// stands in front of the camera. Disabling works the other way: the flag drops at once, without
// waiting for a frame.
TEST_F(Visibility, ARendererCountsFromTheFirstViewTakenWhileItIsLive) {
    MeshRenderer& early = place({0, 1, 20});
    engine.frame(kFrame);
    struct Case {
        const char* name;
        // Deferred so that each renderer is made inside the loop, after the previous case's frame;
        // building them all in the table would put them before the same view.
        std::function<MeshRenderer&()> make;
        bool beforeNextFrame, afterIt;
    };
    // The lambdas spell out their reference return type because a deduced one would drop the
    // reference and return a renderer by value instead of the one in the scene.
    const Case cases[] = {
        {"live before the view", [&]() -> MeshRenderer& { return early; }, true, true},
        {"made after it", [&]() -> MeshRenderer& { return place({1, 1, 20}); }, false, true},
        {"enabled after it",
         [&]() -> MeshRenderer& {
             MeshRenderer& r = place({-1, 1, 20});
             r.setEnabled(false);
             // This view is taken while the renderer is disabled, so enabling it afterwards must
             // not make it visible yet.
             engine.frame(kFrame);
             r.setEnabled(true);
             return r;
         },
         false, true},
        {"disabled after it",
         [&]() -> MeshRenderer& {
             MeshRenderer& r = place({2, 1, 20});
             engine.frame(kFrame);
             r.setEnabled(false);
             return r;
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& r = c.make();
        EXPECT_EQ(r.visible(), c.beforeNextFrame);
        engine.frame(kFrame);
        EXPECT_EQ(r.visible(), c.afterIt);
    }
}

// Uses a bare Engine rather than the fixture and never runs a frame, so the flags can come only
// from the direct computeVisibility call, which has to read the transforms as they were just set.
TEST(VisibilityWithoutSystems, ComputeVisibilityAnswersForEveryRendererAtOnce) {
    Engine engine;  // no presentation systems: a tool placing objects and asking once
    SceneObject& camera = engine.createObject("Camera");
    camera.add<Camera>();
    SceneObject& ahead = engine.createObject("Ahead");
    ahead.transform().setPosition({0, 0, 10});
    MeshRenderer& seen = ahead.add<MeshRenderer>();
    seen.mesh = unitCube();
    SceneObject& behind = engine.createObject("Behind");
    behind.transform().setPosition({0, 0, -10});
    MeshRenderer& unseen = behind.add<MeshRenderer>();
    unseen.mesh = unitCube();
    RenderSystem::computeVisibility(engine);
    EXPECT_TRUE(seen.visible());
    EXPECT_FALSE(unseen.visible());
}

TEST_F(Visibility, TheBoundsFollowTheTransformsScale) {
    MeshRenderer& r = place({30, 1, 20});
    engine.frame(kFrame);
    EXPECT_FALSE(r.visible());
    // The cube's half width grows from 0.5 to 20, so the box now spans x from 10 to 50 instead of
    // 29.5 to 30.5.
    r.transform().setLocalScale({40, 1, 1});  // now reaches back into view
    engine.frame(kFrame);
    EXPECT_TRUE(r.visible());
}

// The expected centre of (960, 540) is that of a 1920 x 1080 screen. The camera sits at y = 1, so
// points at y = 0.5 fall in the lower half, and the returned z is the distance ahead of the
// camera, negative behind it.
TEST_F(Visibility, ThePlayersRightIsTheScreensRight) {
    struct Case {
        const char* name;
        glm::vec3 at;
        bool rightHalf, upperHalf;
    };
    const Case cases[] = {
        {"right (+X)", {5, 0.5f, 20}, true, false},
        {"left", {-5, 0.5f, 20}, false, false},
        {"above", {0.1f, 6, 20}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 p = cam.worldToScreen(c.at);
        EXPECT_EQ(p.x > 960.0f, c.rightHalf);
        EXPECT_EQ(p.y < 540.0f, c.upperHalf) << "screen y runs down";
        EXPECT_NEAR(p.z, 20.0f, 1e-3f);
    }
    EXPECT_LT(cam.worldToScreen({0, 1, -20}).z, 0.0f) << "behind";
}

// Compares the flags left by the frame with a direct frustum test of each box, so a result kept
// from an earlier frame shows up as soon as it goes stale. The 120 steps of 3 degrees take the
// camera through one full turn.
TEST_F(Visibility, ManyRenderersAgreeWithTheirOwnTestFrameAfterFrame) {
    // Most of a grid stands still while the camera turns; some boxes move, go dark or change mesh.
    std::vector<MeshRenderer*> grid;
    // Gives 13 x 13 = 169 boxes, 12 units apart, from -72 to 72 on both axes.
    for (int x = -6; x <= 6; ++x)
        for (int z = -6; z <= 6; ++z) grid.push_back(&place({x * 12.0f, 1.0f, z * 12.0f}));
    auto small = std::make_shared<Mesh>("small");
    small->setVertices({{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}});
    for (int frame = 0; frame < 120; ++frame) {
        camera.transform().setRotation(glm::angleAxis(glm::radians(3.0f * frame), glm::vec3(0, 1, 0)));
        // The three changes fall on different frames and are made before engine.frame, so that
        // same frame must already reflect them. For example, frame 3 moves box 3, frame 7 disables
        // box 49 (7 * 7) and frame 11 gives box 33 (11 * 3) the small mesh.
        if (frame % 10 == 3) grid[static_cast<std::size_t>(frame) % grid.size()]->transform().translateWorld({30, 0, 0});
        if (frame % 15 == 7) grid[static_cast<std::size_t>(frame * 7) % grid.size()]->setEnabled(frame % 30 != 7);
        if (frame % 25 == 11) grid[static_cast<std::size_t>(frame * 3) % grid.size()]->mesh = small;
        engine.frame(kFrame);
        const Frustum view = cam.frustum();
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // Computed after the frame from the live state and current world bounds, independently
            // of the stored flag.
            const bool expected = grid[i]->isLive() && view.intersects(grid[i]->worldBounds());
            ASSERT_EQ(grid[i]->visible(), expected) << "frame " << frame << ", box " << i;
        }
    }
}

TEST(Bounds, ABoxCarriedThroughAMatrixHoldsItsEightCorners) {
    struct Case {
        const char* name;
        glm::mat4 m;
    };
    // The mirrored case shows why minimum and maximum cannot be carried over separately: scaling x
    // by -2 turns the range -1 to 2 into -4 to 2, with the old maximum becoming the new minimum.
    const Case cases[] = {
        {"identity", glm::mat4(1.0f)},
        {"moved", glm::translate(glm::mat4(1.0f), {3, -2, 7})},
        {"turned", glm::rotate(glm::mat4(1.0f), glm::radians(37.0f), glm::normalize(glm::vec3(1, 2, 3)))},
        {"mirrored and stretched", glm::scale(glm::mat4(1.0f), {-2, 0.5f, 3})},
        {"all of it", glm::translate(glm::mat4(1.0f), {-5, 1, 2}) *
                          glm::rotate(glm::mat4(1.0f), glm::radians(-120.0f), glm::vec3(0, 1, 0)) *
                          glm::scale(glm::mat4(1.0f), {1, -4, 2})},
    };
    const Bounds box{{-1.0f, 0.5f, -3.0f}, {2.0f, 1.5f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bounds corners;
        // The bits of k pick minimum or maximum per axis; k = 5 sets bits 0 and 2, giving the
        // corner (2, 0.5, 4).
        for (int k = 0; k < 8; ++k)
            corners.add(glm::vec3(c.m * glm::vec4(k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                                                  k & 4 ? box.max.z : box.min.z, 1.0f)));
        const Bounds out = box.transformed(c.m);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(out.min[axis], corners.min[axis], 1e-4f);
            EXPECT_NEAR(out.max[axis], corners.max[axis], 1e-4f);
        }
    }
    // A box with no points has to stay empty, not turn into a real box through the arithmetic on
    // its limits.
    EXPECT_TRUE(Bounds{}.transformed(glm::mat4(2.0f)).empty());
}

// The rule is conservative: a box near a corner of the view may lie outside the frustum yet not
// wholly behind any single plane, and it then counts as seen. intersects must agree with that, not
// with exact geometry.
TEST(Frustum, ABoxIsOutOnlyWhenWhollyBehindOnePlane) {
    // The rule plane by plane, as the planes read: the box corner furthest along the normal.
    auto outside = [](const Frustum& f, const Bounds& box) {
        for (const glm::vec4& p : f.planes()) {
            // Taking the maximum where the normal's component is positive or zero, and the minimum
            // otherwise, gives the corner with the largest signed distance; if even that is
            // negative, the whole box is behind the plane.
            const glm::vec3 far(p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y,
                                p.z >= 0 ? box.max.z : box.min.z);
            if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return true;
        }
        return false;
    };
    // A fixed seed repeats the same draws on each run of a build, so a reported view and box
    // number can be found again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-150.0f, 150.0f), turn(0.0f, 6.2831853f), size(0.0f, 20.0f);
    int seen = 0, hidden = 0;
    for (int view = 0; view < 50; ++view) {
        const glm::vec3 eye(spread(rng), 0.02f * spread(rng), spread(rng));
        const float a = turn(rng);
        // The horizontal part has length 1 and the tilt stays within 0.45, so the direction never
        // lines up with the up vector, which would leave lookAt without a sideways axis.
        const glm::vec3 ahead(std::cos(a), 0.003f * spread(rng), std::sin(a));
        const Frustum f(glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f) *
                        glm::lookAt(eye, eye + ahead, glm::vec3(0, 1, 0)));
        for (int b = 0; b < 400; ++b) {
            const glm::vec3 centre(spread(rng), 0.1f * spread(rng), spread(rng));
            // Every fifth box has no size: a single point, which can still be seen, unlike the
            // empty Bounds checked below.
            const glm::vec3 half = b % 5 == 0 ? glm::vec3(0.0f) : glm::vec3(size(rng), size(rng), size(rng));
            const Bounds box = Bounds::fromCentre(centre, half);
            const bool in = !outside(f, box);
            ASSERT_EQ(f.intersects(box), in) << "view " << view << ", box " << b;
            (in ? seen : hidden)++;
        }
        EXPECT_FALSE(f.intersects(Bounds{})) << "an empty box is never seen";
    }
    // Of 20,000 boxes, both outcomes must occur often, or the agreement above could hold while
    // exercising just one answer.
    EXPECT_GT(seen, 1000);
    EXPECT_GT(hidden, 1000);
}

// The tag alone is not enough: an untagged camera is never returned, and disabling the tagged one
// gives null rather than falling back to the other.
TEST(MainCamera, IsTheLiveOneTaggedSo) {
    Engine engine;
    engine.createObject("Other").add<Camera>();
    EXPECT_EQ(Camera::main(engine), nullptr);
    SceneObject& main = engine.createObject("Main");
    main.setTag("MainCamera");
    Camera& c = main.add<Camera>();
    EXPECT_EQ(Camera::main(engine), &c);
    c.setEnabled(false);
    EXPECT_EQ(Camera::main(engine), nullptr);
}

// Two renderers share one material; writing through the first must give it an instance of its own,
// while the shared material and the second renderer keep their blue.
TEST(MaterialInstance, TheFirstWriteLeavesTheSharedMaterialUntouched) {
    Engine engine;
    auto shared = std::make_shared<Material>("paint", glm::vec4(0, 0, 1, 1));
    auto texture = std::make_shared<Texture>("lamp", 2, 2);
    MeshRenderer& a = engine.createObject("A").add<MeshRenderer>();
    MeshRenderer& b = engine.createObject("B").add<MeshRenderer>();
    a.materials = {shared};
    b.materials = {shared};

    EXPECT_EQ(a.material(), shared.get()) << "reading makes no instance";
    EXPECT_FALSE(a.hasInstance());

    a.setColour({1, 0, 0, 1});
    a.setMainTexture(texture);
    EXPECT_TRUE(a.hasInstance());
    EXPECT_NE(a.material(), shared.get());
    EXPECT_EQ(a.colour(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(a.mainTexture(), texture);
    EXPECT_EQ(shared->colour, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(shared->mainTexture, nullptr);
    EXPECT_EQ(b.colour(), glm::vec4(0, 0, 1, 1)) << "the other renderer keeps the shared look";

    // The address is kept to show that a later write reuses the instance; a fresh copy per write
    // would change it.
    Material* instance = &a.editMaterial();
    a.setColour({0, 1, 0, 1});
    EXPECT_EQ(&a.editMaterial(), instance) << "one instance, made once";
}

}  // namespace
}  // namespace rideout::testing
