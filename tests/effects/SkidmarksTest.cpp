// The scene's tyre-mark mesh: sections joining into strips, the ring buffer, the mesh rebuilt from it,
// and the wheel emitter's slip threshold.
#include <gtest/gtest.h>

#include <map>

#include "effects/Skidmarks.hpp"
#include "effects/WheelSkidmarks.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/WheelCollider.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Sections are added straight to the marks component and a frame then turns them into the mesh.
// Nothing is built in a frame unless the screen counts as drawn.
class SkidmarksTest : public ::testing::Test {
protected:
    SkidmarksTest() {
        engine.prefs().open(data.str());
        engine.screen().drawn = true;  // as a window would
    }

    // Gives back marks that have not had a frame yet. Sections can be added at once; the mesh
    // follows in the next frame. The engine owns the component.
    Skidmarks& makeMarks(int maxMarks = 1024, glm::vec3 at = glm::vec3(0.0f)) {
        SceneObject& o = engine.createObject("Skidmarks");
        o.transform().setPosition(at);
        o.add<MeshRenderer>();
        engine.beginBatch();  // so the data-set capacity is in place before awake, as when loaded
        Skidmarks& m = o.add<Skidmarks>();
        m.maxMarks = maxMarks;
        engine.endBatch();
        return m;
    }
    const Mesh& mesh(const Skidmarks& m) { return *m.mesh(); }

    TempDir data;
    Engine engine;
};

/// A section laid along a straight line on flat ground; strip -1 ends that strip as the emitter does.
struct Lay {
    // Also the x position of the section, so strips 0 and 1 run side by side one unit apart.
    int strip;
    float z;
    float intensity;
};

TEST_F(SkidmarksTest, StripsJoinAndTheMeshHasOneQuadPerLiveSegment) {
    struct Case {
        const char* name;
        int maxMarks;
        std::vector<Lay> lays;
        int numMarks;
        std::size_t quads;
    };
    // A straight run of count sections on one strip, 0.3 apart along z and starting at 0.
    auto slide = [](int strip, int count, float intensity = 0.5f) {
        std::vector<Lay> out;
        for (int i = 0; i < count; ++i) out.push_back({strip, 0.3f * static_cast<float>(i), intensity});
        return out;
    };
    auto concat = [](std::vector<Lay> a, const std::vector<Lay>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A quad needs a section and its predecessor, so each strip has one quad fewer than it has
    // sections. In a full ring the oldest kept section has lost its predecessor, and the one after
    // it is not drawn either: 1030 sections in 1024 slots give 1024 - 2 = 1022 quads, and 20 in 8
    // slots give 6.
    const std::vector<Case> cases = {
        {"a single isolated section draws nothing", 1024, slide(0, 1), 1, 0},
        {"three steps of slide: three sections, two quads", 1024, slide(0, 3), 3, 2},
        {"a negative intensity adds nothing and ends the strip", 1024,
         concat(concat(slide(0, 2), {{0, 9.0f, -0.5f}}), slide(0, 2)), 4, 2},
        {"two wheels sliding side by side keep two strips", 1024,
         {{0, 0.0f, 0.5f}, {1, 0.0f, 0.5f}, {0, 0.3f, 0.5f}, {1, 0.3f, 0.5f}, {0, 0.6f, 0.5f}}, 5, 3},
        {"after 1030 of 1024 the oldest kept section starts no quad", 1024, slide(0, 1030), 1030, 1022},
        {"a small ring overwritten twice over", 8, slide(0, 20), 20, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has an engine of its own, so no marks from an earlier case count toward it.
        Engine fresh;
        fresh.screen().drawn = true;
        SceneObject& o = fresh.createObject("Skidmarks");
        o.add<MeshRenderer>();
        fresh.beginBatch();
        Skidmarks& marks = o.add<Skidmarks>();
        marks.maxMarks = c.maxMarks;
        fresh.endBatch();
        std::map<int, int> last;
        for (const Lay& l : c.lays) {
            // Inserts -1, meaning no previous section, only the first time a strip appears; later
            // it finds the index stored last. The result of AddSkidMark is written back, so a
            // refused section leaves -1 and the next one opens a new strip.
            auto it = last.try_emplace(l.strip, -1).first;
            it->second = marks.AddSkidMark({static_cast<float>(l.strip), 0.0f, l.z}, kUp, l.intensity, it->second);
        }
        // Counts sections laid since the start, not slots in use, which is why it may exceed
        // maxMarks.
        EXPECT_EQ(marks.numMarks, c.numMarks);
        fresh.frame(kFrame);
        const Mesh& m = *marks.mesh();
        // Quads share no vertices: each has four of its own and six indices, so 1022 quads need
        // 4088 vertices and 6132 indices.
        EXPECT_EQ(m.vertices().size(), c.quads * 4);
        EXPECT_EQ(m.triangles().size(), c.quads * 6);
        EXPECT_TRUE(m.consistent());
    }
}

TEST_F(SkidmarksTest, AStripsFirstQuadHasNoAreaAndTheNextSpansTheMarkWidth) {
    Skidmarks& marks = makeMarks();
    int last = -1;
    // Sections 0, 1 and 2 lie at z 0, 1 and 2 with intensities 0.2, 0.3 and 0.4. Each call gets
    // the index returned by the one before, which is what joins them.
    for (int i = 0; i < 3; ++i) last = marks.AddSkidMark({0.0f, 0.0f, static_cast<float>(i)}, kUp, 0.2f + 0.1f * i, last);
    engine.frame(kFrame);
    const Mesh& m = mesh(marks);
    // Two quads of four vertices: the first is in the mesh although it covers no area.
    ASSERT_EQ(m.vertices().size(), 8u);
    // Within a quad the first two vertices belong to the earlier section and the last two to the
    // later one, left edge before right. So 4 and 5 are section 1, and 6 and 7 are section 2.
    const auto& v = m.vertices();
    // Quad 0 joins the opening section to the second: both edges are the second section's.
    EXPECT_EQ(v[0], v[2]);
    EXPECT_EQ(v[1], v[3]);
    // Quad 1: travelling +z with y up, the left edge lies toward -x; lifted by groundOffset.
    EXPECT_NEAR(v[6].x, -0.1375f, 1e-6f);
    EXPECT_NEAR(v[7].x, 0.1375f, 1e-6f);
    EXPECT_NEAR(v[6].y, 0.02f, 1e-6f);
    EXPECT_NEAR(v[6].z, 2.0f, 1e-6f);
    // The full width, twice the 0.1375 that each edge lies from the centre line.
    EXPECT_NEAR(glm::distance(v[4], v[5]), 0.275f, 1e-6f);
    EXPECT_EQ(m.tangents()[6], glm::vec4(-1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m.normals()[6], kUp);
    // Colour alpha carries each end's intensity; texture across is u, along is v.
    EXPECT_FLOAT_EQ(m.colours()[4].a, 0.3f);
    // Vertex 4 has the 0.3 of section 1 and vertex 6 the 0.4 of section 2, so a strip fades along
    // its length.
    EXPECT_FLOAT_EQ(m.colours()[6].a, 0.4f);
    EXPECT_EQ(m.colours()[6], glm::vec4(0.0f, 0.0f, 0.0f, 0.4f));
    EXPECT_EQ(m.uvs()[4], glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(m.uvs()[5], glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(m.uvs()[6], glm::vec2(0.0f, 1.0f));
    EXPECT_EQ(m.uvs()[7], glm::vec2(1.0f, 1.0f));
    // Skips the six indices of quad 0. Both triangles share the diagonal from 5 to 6 and wind the
    // same way: from vertex 4, +z crossed with +x gives +y, so the face points up.
    EXPECT_EQ(std::vector<std::uint32_t>(m.triangles().begin() + 6, m.triangles().end()),
              (std::vector<std::uint32_t>{4, 6, 5, 6, 7, 5}));
}

TEST_F(SkidmarksTest, IntensityIsCappedAtOneAndANegativeOneEndsTheStrip) {
    Skidmarks& marks = makeMarks();
    const int first = marks.AddSkidMark({0, 0, 0}, kUp, 3.0f, -1);
    EXPECT_EQ(first, 0);
    EXPECT_FLOAT_EQ(marks.skidmarks[0].intensity, 1.0f);
    // The refused section returns -1 in place of an index. Passed on as the previous section, that
    // makes the next one start a strip.
    EXPECT_EQ(marks.AddSkidMark({0, 0, 1}, kUp, -0.01f, first), -1);
    EXPECT_EQ(marks.numMarks, 1);
}

TEST_F(SkidmarksTest, AfterTheRingWrapsTheSlotsHoldTheNewestSections) {
    Skidmarks& marks = makeMarks();
    int last = -1;
    for (int i = 0; i < 1030; ++i) last = marks.AddSkidMark({0.0f, 0.0f, 0.1f * i}, kUp, 0.5f, last);
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        // lastIndex is a running section number, not a slot. Slot 0 was written first by section 0
        // and then by section 1024, whose predecessor is 1023; slot 5 now holds section 1029,
        // whose predecessor is 1028.
        EXPECT_EQ(marks.skidmarks[static_cast<std::size_t>(slot)].lastIndex, 1023 + slot);
    }
    EXPECT_EQ(marks.skidmarks[7].lastIndex, 6) << "section 7 names section 6, the oldest kept: not drawn";
}

TEST_F(SkidmarksTest, TheMeshChangesOnlyAfterAFrameThatAddedSections) {
    Skidmarks& marks = makeMarks();
    int last = marks.AddSkidMark({0, 0, 0}, kUp, 0.5f, -1);
    last = marks.AddSkidMark({0, 0, 1}, kUp, 0.5f, last);
    engine.frame(kFrame);
    // The revision stands for one build of the mesh: it must stay the same over an idle frame and
    // differ after a frame that had a new section.
    const std::uint64_t built = mesh(marks).revision();
    EXPECT_FALSE(marks.updated);
    engine.frame(kFrame);
    EXPECT_EQ(mesh(marks).revision(), built);
    // Adding raises the flag at once; the mesh itself waits for the frame.
    marks.AddSkidMark({0, 0, 2}, kUp, 0.5f, last);
    EXPECT_TRUE(marks.updated);
    engine.frame(kFrame);
    EXPECT_NE(mesh(marks).revision(), built);
    EXPECT_EQ(mesh(marks).vertices().size(), 8u);
}

TEST_F(SkidmarksTest, NothingDrawingBuildsNoMeshUntilSomethingDraws) {
    // Set before the marks exist, so no frame of theirs has ever been drawn.
    engine.screen().drawn = false;
    Skidmarks& marks = makeMarks();
    int last = marks.AddSkidMark({0, 0, 0}, kUp, 0.5f, -1);
    last = marks.AddSkidMark({0, 0, 1}, kUp, 0.5f, last);
    engine.frame(kFrame);
    const std::uint64_t before = mesh(marks).revision();
    marks.AddSkidMark({0, 0, 2}, kUp, 0.5f, last);
    engine.frame(kFrame);
    EXPECT_EQ(mesh(marks).revision(), before);
    EXPECT_TRUE(mesh(marks).vertices().empty());
    EXPECT_EQ(marks.numMarks, 3) << "the marks are still laid";

    engine.screen().drawn = true;
    // No section is added here. The frame builds because the change was still pending from the
    // undrawn frames: three sections on one strip make two quads, eight vertices.
    engine.frame(kFrame);
    EXPECT_EQ(mesh(marks).vertices().size(), 8u) << "both segments laid while nothing drew";
}

TEST_F(SkidmarksTest, AMarksObjectAwayFromTheOriginMovesThereWhenItStarts) {
    Skidmarks& marks = makeMarks(1024, {5.0f, 1.0f, -3.0f});
    engine.frame(kFrame);
    // Mesh vertices are the positions passed to AddSkidMark, so an object standing elsewhere would
    // shift all the marks by its own offset.
    EXPECT_EQ(marks.transform().position(), glm::vec3(0.0f));
}

// ---- the emitter ----

class WheelSkidmarksTest : public SkidmarksTest {
protected:
    // The marks are made first and the wheel second, and only then do frames run, because the
    // emitter under test is not added here but by the marks.
    void SetUp() override {
        marks = &makeMarks();
        SceneObject& car = engine.createObject("Car");
        body = &car.add<RigidBody>();
        SceneObject& wheelObject = engine.createObject("WheelWheelCollider", &car.transform());
        wheel = &wheelObject.add<WheelCollider>();
        ground = &engine.createObject("Ground").add<BoxCollider>();
        engine.frame(kFrame);  // the marks attach an emitter to every wheel on their first pass
        engine.frame(kFrame);  // and the emitter finds the marks when it starts
        emitter = wheelObject.get<WheelSkidmarks>();
    }
    // Gives the wheel a made-up ground contact, so slip and contact point are exact and no driving
    // is needed. The fields not set here keep their defaults.
    void contact(float sidewaysSlip, glm::vec3 point = glm::vec3(0.0f)) {
        WheelHit hit;
        hit.point = point;
        hit.normal = kUp;
        hit.sidewaysSlip = sidewaysSlip;
        hit.collider = ground;
        wheel->setGroundHitForTesting(&hit);
    }

    Skidmarks* marks = nullptr;
    RigidBody* body = nullptr;
    WheelCollider* wheel = nullptr;
    WheelSkidmarks* emitter = nullptr;
    Collider* ground = nullptr;
};

TEST_F(WheelSkidmarksTest, MarksOnlyAboveTheSlipThresholdWithHalfTheSlipAsIntensity) {
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(marks->skidmake);
    EXPECT_EQ(emitter->skidCaller.get(), &body->object());
    struct Case {
        float slip;
        bool marks;
        float intensity;
    };
    // The sign of the slip does not matter and 0.4 itself is not enough. 0.41 gives 0.41 / 2 =
    // 0.205; 3.0 would give 1.5 and is capped at 1.
    const Case cases[] = {{0.4f, false, 0.0f}, {-0.41f, true, 0.205f}, {0.41f, true, 0.205f}, {3.0f, true, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slip);
        // The count before the step is also the index the next section gets. Slot and index agree
        // here because the ring is far from full.
        const int before = marks->numMarks;
        contact(c.slip);
        // Called directly, so each case is exactly one step and no engine frame runs in between.
        emitter->fixedUpdate();
        EXPECT_EQ(marks->numMarks - before, c.marks ? 1 : 0);
        if (c.marks) {
            EXPECT_NEAR(marks->skidmarks[static_cast<std::size_t>(before)].intensity, c.intensity, 1e-6f);
            EXPECT_EQ(emitter->lastSkidmark, before);
        } else {
            EXPECT_EQ(emitter->lastSkidmark, -1);
        }
    }
}

TEST_F(WheelSkidmarksTest, ASectionIsLaidTwoStepsAheadAndJoinsTheWheelsPreviousOne) {
    body->setVelocity({0.0f, 0.0f, 10.0f});
    contact(1.0f, {0.0f, 0.0f, 4.0f});
    emitter->fixedUpdate();
    const Skidmarks::markSection& first = marks->skidmarks[0];
    // Two physics steps of 0.02 s at 10 units a second put the section 0.4 past the contact: 4.0 +
    // 0.4 = 4.4.
    EXPECT_NEAR(first.pos.z, 4.0f + 2.0f * 10.0f * 0.02f, 1e-5f);
    EXPECT_NEAR(first.pos.y, 0.02f, 1e-6f);
    EXPECT_EQ(first.lastIndex, -1);
    emitter->fixedUpdate();
    // The emitter kept the index of its first section and passed it on, without any help from the
    // marks.
    EXPECT_EQ(marks->skidmarks[1].lastIndex, 0);
    wheel->setGroundHitForTesting(nullptr);  // in the air every reading is zero: the strip ends
    emitter->fixedUpdate();
    EXPECT_EQ(emitter->lastSkidmark, -1);
    EXPECT_EQ(marks->numMarks, 2);
}

TEST(WheelSkidmarksAlone, WithoutAMarksObjectTheEmitterSaysSoOnceAndAddsNothing) {
    TempDir data;
    Engine engine;
    engine.prefs().open(data.str());
    // Captures from before the emitter exists, so a message from its very first step would be
    // counted too.
    LogCapture log;
    SceneObject& car = engine.createObject("Car");
    car.add<RigidBody>();
    SceneObject& w = engine.createObject("Wheel", &car.transform());
    w.add<WheelCollider>();
    WheelSkidmarks& emitter = w.add<WheelSkidmarks>();
    WheelHit hit;
    // Well above the 0.4 threshold, so the slip is not the reason that no section is laid.
    hit.sidewaysSlip = 2.0f;
    hit.collider = &engine.createObject("Ground").add<BoxCollider>();
    w.get<WheelCollider>()->setGroundHitForTesting(&hit);
    // Each frame lasts one physics step, so the emitter has several chances to repeat its message.
    for (int i = 0; i < 5; ++i) engine.frame(Time::kPhysicsStep);
    EXPECT_EQ(emitter.skidmarks.get(), nullptr);
    EXPECT_EQ(emitter.lastSkidmark, -1);
    std::size_t said = 0;
    for (const auto& line : log.lines())
        if (line.text == "No skidmarks object found. Skidmarks will not be drawn") ++said;
    // More than one would mean the message is repeated from step to step.
    EXPECT_EQ(said, 1u);
}

}  // namespace
}  // namespace rideout::testing
