// The frame order of docs/engine.md, as a recording component and a recording system see it.
#include <gtest/gtest.h>

#include "Recorder.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout::testing {
namespace {

using Entries = std::vector<std::string>;
// Shorter than the 0.02 s physics step, so a first frame of this length runs no fixedUpdate and
// the expected lists can leave it out.
constexpr float kFrame = 1.0f / 60.0f;

/// The entries without the physics-step hooks (which depend on how much time has built up).
Entries withoutSteps(const Entries& entries) {
    Entries out;
    for (const std::string& e : entries)
        if (e.find(".fixedUpdate") == std::string::npos) out.push_back(e);
    return out;
}

class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    void TearDown() override { journal().clear(); }

    // The object's name becomes the prefix of its journal entries, so each test can pick its own
    // short names and compare text.
    Recorder& recorded(const std::string& name, Transform* parent = nullptr) {
        return engine.createObject(name, parent).add<Recorder>();
    }

    Engine engine;
};

// Hooks declared in the ways a game type may: public, private, protected in a base, or not at all.
class NoHooks : public Component {};
class PublicUpdate : public Component {
public:
    void update() override { journal().push_back(object().name() + ".update"); }
};
class PrivateLate : public Component {
    void lateUpdate() override { journal().push_back(object().name() + ".lateUpdate"); }
};
class ProtectedFixed : public Component {
protected:
    void fixedUpdate() override { journal().push_back(object().name() + ".fixedUpdate"); }
};
class InheritsFixed : public ProtectedFixed {};
// Has the same hook as PrivateLate but is created through its registered name, to show that hooks
// are also found on that route.
class PrivateLateByName : public Component {
    void lateUpdate() override { journal().push_back(object().name() + ".lateUpdate"); }
};
}  // namespace

// Stands outside the unnamed namespace so that other source files can call it. It must run before
// addByName can find the type.
void registerFrameOrderTestTypes(TypeRegistry& types) {
    types.component<PrivateLateByName>("PrivateLateByName", [](auto&) {});
}

namespace {

// The label is taken by value, so the coroutine frame owns a copy that is still there when the
// routine resumes a frame later.
Routine resumeAndNote(std::string label) {
    co_await NextFrame{};
    journal().push_back(label + ".routine");
}

TEST_F(FrameOrder, OneFrameRunsTheEightStepsInTheirOrder) {
    RecordingSystem system;
    engine.addSystem(&system);
    Recorder& a = recorded("A");
    EXPECT_EQ(journal(), (Entries{"A.awake", "A.onEnable"})) << "a component added to a live object wakes at once";
    journal().clear();

    // A delay of 0 is already due in the next frame, so the call and the routine both land in step
    // 4 of the single frame under test.
    a.callLater("Ping", 0.0f);
    a.startRoutine(resumeAndNote("A"));
    engine.frame(Time::kPhysicsStep);  // exactly one physics step
    EXPECT_EQ(journal(), (Entries{
                             "system.beginFrame",        // 1. input, widget events, time
                             "A.start",                  // 2.
                             "A.fixedUpdate",            // 3. every fixedUpdate, then the step,
                             "system.physicsStep",       //    then its events
                             "system.afterPhysicsStep",  //
                             "system.beforeUpdate",      // 4. interpolation,
                             "A.update",                 //    every update,
                             "A.Ping",                   //    due delayed calls,
                             "A.routine",                //    routines
                             "system.rigPass",           // 5.
                             "A.lateUpdate",             // 6. every lateUpdate, then visibility
                             "system.afterLateUpdate",   //
                             "system.guiPass",           // 7.
                             "system.endFrame",          // 8. then destroys, prefs, scene load
                         }));

    journal().clear();
    engine.destroy(a.object());
    // The previous frame used up exactly one step, so this shorter one has too little time for
    // another and no physics entries appear.
    engine.frame(kFrame);
    EXPECT_EQ(journal(), (Entries{"system.beginFrame", "system.beforeUpdate", "system.rigPass",
                                  "system.afterLateUpdate", "system.guiPass", "system.endFrame", "A.onDisable",
                                  "A.onDestroy"}))
        << "a component marked for destroy gets no more hooks; the destroy takes effect at the end of the frame";
    // The engine belongs to the fixture and outlives the local system, so the pointer has to be
    // taken back before this body ends.
    engine.removeSystem(&system);
}

TEST_F(FrameOrder, ComponentsOfOnePhaseRunInCreationOrder) {
    // B is created before A so that sorting by name would fail, and C is a child of B so that
    // walking the hierarchy would fail too, since C would then come before A.
    recorded("B");
    recorded("A");
    Recorder& c = recorded("C", &engine.findPath("/B")->transform());
    (void)c;
    journal().clear();
    engine.frame(kFrame);
    EXPECT_EQ(journal(), (Entries{"B.start", "A.start", "C.start", "B.update", "A.update", "C.update",
                                  "B.lateUpdate", "A.lateUpdate", "C.lateUpdate"}));
}

TEST_F(FrameOrder, ALoadedBatchWakesCompletelyBeforeAnyStart) {
    engine.beginBatch();
    SceneObject& a = engine.createObject("A");
    a.add<Recorder>();
    SceneObject& b = engine.createObject("B", &a.transform());
    b.add<Recorder>();
    SceneObject& hidden = engine.createObject("Hidden");
    // Switched off before its Recorder is added, so that component has never been live when the
    // batch ends.
    hidden.setActive(false);
    hidden.add<Recorder>();
    engine.createObject("C").add<Recorder>();
    EXPECT_TRUE(journal().empty()) << "nothing in a batch runs before the batch is complete";
    engine.endBatch();
    EXPECT_EQ(journal(), (Entries{"A.awake", "A.onEnable", "B.awake", "B.onEnable", "C.awake", "C.onEnable"}))
        << "in file order; the inactive object's awake waits for its activation";
    journal().clear();
    engine.frame(kFrame);
    EXPECT_EQ(entriesOf("A."), (Entries{"A.start", "A.update", "A.lateUpdate"}));
    EXPECT_EQ(journal().front(), "A.start");
    // A, B and C are the three live components, so their starts fill entries 0 to 2 and the first
    // update can come no earlier than entry 3.
    EXPECT_EQ(journal()[2], "C.start") << "every start before any update";
    EXPECT_TRUE(entriesOf("Hidden.").empty());
}

TEST_F(FrameOrder, NestedBatchesWakeWhenTheOutermostEnds) {
    engine.beginBatch();
    engine.createObject("A").add<Recorder>();
    engine.beginBatch();
    engine.createObject("B").add<Recorder>();
    // Closes only the inner batch; B stays asleep along with A because the outer one is still
    // open.
    engine.endBatch();
    EXPECT_TRUE(journal().empty());
    engine.endBatch();
    EXPECT_EQ(journal(), (Entries{"A.awake", "A.onEnable", "B.awake", "B.onEnable"}));
}

TEST_F(FrameOrder, AnObjectFromBeforeTheBatchChangedInsideItIsRefreshedAtItsEnd) {
    Recorder& old = recorded("Old");
    journal().clear();
    engine.beginBatch();
    // Old was live before the batch began, so the end of the batch has to deal with changed
    // objects as well as new ones.
    old.object().setActive(false);
    engine.endBatch();
    EXPECT_EQ(journal(), (Entries{"Old.onDisable"}));
    EXPECT_FALSE(old.isLive());
}

TEST_F(FrameOrder, StartComesBeforeTheFirstUpdateOfAComponentAddedMidFrame) {
    Recorder& spawner = recorded("Spawner");
    int spawned = 0;
    spawner.onUpdate = [&](Recorder&) {
        // The counter lets only the first update spawn; otherwise the second frame would add
        // another object named Late and its entries would mix with the first one's.
        if (spawned++ == 0) recorded("Late");
    };
    // Needs no counter, because start runs once per component.
    spawner.onStart = [&](Recorder&) { recorded("Early"); };
    engine.frame(kFrame);
    EXPECT_EQ(entriesOf("Early."), (Entries{"Early.awake", "Early.onEnable", "Early.start", "Early.update",
                                            "Early.lateUpdate"}))
        << "added during step 2: started in that same step, updated in that frame";
    EXPECT_EQ(entriesOf("Late."), (Entries{"Late.awake", "Late.onEnable"}))
        << "added during update: no start, update or lateUpdate in that frame";
    engine.frame(kFrame);
    // Two frames add up to 0.033 s, so a physics step falls into the second one and its
    // fixedUpdate has to be filtered out.
    EXPECT_EQ(withoutSteps(entriesOf("Late.")),
              (Entries{"Late.awake", "Late.onEnable", "Late.start", "Late.update", "Late.lateUpdate"}));
}

TEST_F(FrameOrder, ADisabledComponentGetsNoPerFrameHooks) {
    Recorder& r = recorded("A");
    r.setEnabled(false);
    EXPECT_EQ(journal(), (Entries{"A.awake", "A.onEnable", "A.onDisable"}));
    journal().clear();
    // Ten frames hold 0.167 s, enough for eight physics steps, so the empty journal covers
    // fixedUpdate as well.
    for (int i = 0; i < 10; ++i) engine.frame(kFrame);
    EXPECT_TRUE(journal().empty()) << "no start, fixedUpdate, update or lateUpdate while disabled";
    EXPECT_FALSE(r.hasStarted());
    EXPECT_FALSE(r.receivesHooks());

    r.setEnabled(true);
    EXPECT_EQ(journal(), (Entries{"A.onEnable"}));
    engine.frame(kFrame);
    EXPECT_EQ(withoutSteps(journal()), (Entries{"A.onEnable", "A.start", "A.update", "A.lateUpdate"}));
    EXPECT_TRUE(r.receivesHooks());

    journal().clear();
    // Both changes happen between frames and each is recorded at once, yet the component keeps its
    // started state, so no second start follows.
    r.setEnabled(false);
    r.setEnabled(true);
    engine.frame(kFrame);
    EXPECT_EQ(withoutSteps(journal()), (Entries{"A.onDisable", "A.onEnable", "A.update", "A.lateUpdate"}))
        << "start runs once";
}

TEST_F(FrameOrder, HooksRunHoweverTheTypeDeclaresThem) {
    struct Case {
        const char* name;
        // Each case adds a different component type, so the adding is wrapped in a function that
        // takes the object.
        std::function<void(SceneObject&)> add;
        Entries expected;
    };
    const std::vector<Case> cases = {
        {"None", [](SceneObject& o) { o.add<NoHooks>(); }, {}},
        {"Public", [](SceneObject& o) { o.add<PublicUpdate>(); }, {"Public.update"}},
        {"Private", [](SceneObject& o) { o.add<PrivateLate>(); }, {"Private.lateUpdate"}},
        {"Protected", [](SceneObject& o) { o.add<ProtectedFixed>(); }, {"Protected.fixedUpdate"}},
        {"Inherited", [](SceneObject& o) { o.add<InheritsFixed>(); }, {"Inherited.fixedUpdate"}},
        {"ByName", [](SceneObject& o) { ASSERT_NE(o.addByName("PrivateLateByName"), nullptr); }, {"ByName.lateUpdate"}},
    };
    // All the objects share one engine and one frame; their distinct names keep the entries apart.
    for (const Case& c : cases) c.add(engine.createObject(c.name));
    engine.frame(Time::kPhysicsStep);  // start, then one step, one update, one lateUpdate
    // The trailing dot makes the prefix match a whole object name. NoHooks expects an empty list.
    for (const Case& c : cases) EXPECT_EQ(entriesOf(std::string(c.name) + "."), c.expected) << c.name;
}

TEST_F(FrameOrder, AComponentOnAnInactiveObjectSleepsUntilActivated) {
    SceneObject& o = engine.createObject("A");
    o.setActive(false);
    Recorder& r = o.add<Recorder>();
    engine.frame(kFrame);
    EXPECT_TRUE(journal().empty()) << "awake is deferred for an inactive object";
    o.setActive(true);
    // Activation itself runs the deferred awake and onEnable, with no frame in between; start
    // still waits for the next frame.
    EXPECT_EQ(journal(), (Entries{"A.awake", "A.onEnable"}));
    engine.frame(kFrame);
    EXPECT_TRUE(r.hasStarted());
}

TEST_F(FrameOrder, NoFixedUpdateWhileTheTimeScaleIsZero) {
    Recorder& r = recorded("A");
    engine.time().setTimeScale(0.0f);
    for (int i = 0; i < 60; ++i) engine.frame(kFrame);
    EXPECT_TRUE(entriesOf("A.fixedUpdate").empty());
    EXPECT_EQ(engine.physicsStepCount(), 0u);
    EXPECT_EQ(entriesOf("A.update").size(), 60u) << "frames still run";

    engine.time().setTimeScale(1.0f);
    engine.frame(kFrame);
    // Two frames give 0.033 s, room for one step of 0.02 s. Had the 60 frozen frames been saved
    // up, about 50 more would run here.
    engine.frame(kFrame);
    EXPECT_EQ(engine.physicsStepCount(), 1u) << "no burst of steps saved up while frozen";
    (void)r;
}

TEST_F(FrameOrder, ATimeScaleOfZeroSetInStartGivesAZeroDeltaInThatFramesUpdate) {
    Recorder& r = recorded("A");
    float updateDelta = -1.0f;
    // Start runs in step 2, ahead of physics and update, so the engine may not fix the frame's
    // scaled time before the starts are done.
    r.onStart = [&](Recorder& self) { self.engine().time().setTimeScale(0.0f); };
    r.onUpdate = [&](Recorder& self) { updateDelta = self.engine().time().delta(); };
    engine.frame(0.05f);  // enough for two steps at time scale 1
    // The initial -1 tells a real delta of 0 from an update that never ran.
    EXPECT_EQ(updateDelta, 0.0f);
    EXPECT_TRUE(entriesOf("A.fixedUpdate").empty());
    EXPECT_FLOAT_EQ(engine.time().unscaledDelta(), 0.05f);
    EXPECT_EQ(engine.time().sinceLoad(), 0.0) << "scaled time stood still";
}

TEST_F(FrameOrder, TheScaledDeltaFollowsTheTimeScaleAtTheMomentOfReading) {
    Recorder& r = recorded("A");
    std::vector<float> seen;
    r.onUpdate = [&](Recorder& self) {
        Time& t = self.engine().time();
        seen.push_back(t.delta());
        t.setTimeScale(0.0f);
        seen.push_back(t.delta());
        // Puts the scale back so that the hook leaves the engine running as it found it.
        t.setTimeScale(1.0f);
    };
    engine.frame(kFrame);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], kFrame);
    EXPECT_EQ(seen[1], 0.0f);
}

TEST_F(FrameOrder, FixedUpdateSeesTheStepAsItsDelta) {
    Recorder& r = recorded("A");
    std::vector<float> deltas;
    r.onFixedUpdate = [&](Recorder& self) {
        // Inside a step, delta() gives the step length and not the frame's 0.1 s; the flag is down
        // again once the frame is over.
        EXPECT_TRUE(self.engine().time().inPhysicsStep());
        deltas.push_back(self.engine().time().delta());
    };
    engine.frame(0.1f);
    // 0.1 s divided into steps of 0.02 s gives five.
    EXPECT_EQ(deltas, std::vector<float>(5, Time::kPhysicsStep));
    EXPECT_FALSE(engine.time().inPhysicsStep());
}

TEST_F(FrameOrder, ATimeScaleOfZeroSetInFixedUpdateEndsTheFramesSteps) {
    Recorder& r = recorded("A");
    r.onFixedUpdate = [&](Recorder& self) { self.engine().time().setTimeScale(0.0f); };
    // Five steps are due in this frame. The first one sets the scale to 0, and the other four must
    // not run.
    engine.frame(0.1f);
    EXPECT_EQ(engine.physicsStepCount(), 1u);
}

struct StepCase {
    int frames;
    float delta;
    float timeScale;
    std::uint64_t steps;
};

// Neither 1/60 nor 0.02 is exact in binary, so the exact counts also show that rounding while time
// builds up costs no step at these frame lengths.
TEST_F(FrameOrder, PhysicsStepsFollowScaledTime) {
    // Steps are frames * delta * scale / 0.02: 60 frames of 1/60 s at scale 0.5 make 0.5 s and so
    // 25 steps. Three frames of 1 s count as 1/3 s each, which makes 1 s and 50 steps.
    const StepCase cases[] = {
        {60, 1.0f / 60.0f, 1.0f, 50},   // the headless frame: exactly 50 steps a second
        {120, 1.0f / 120.0f, 1.0f, 50},
        {30, 1.0f / 30.0f, 1.0f, 50},
        {50, 0.02f, 1.0f, 50},
        {3, 1.0f, 1.0f, 50},            // each real second is clamped to 1/3 s
        {60, 1.0f / 60.0f, 0.5f, 25},
        {60, 1.0f / 60.0f, 0.0f, 0},
    };
    for (const StepCase& c : cases) {
        // A new engine for each case, so that leftover time and the step count do not run on into
        // the next one.
        Engine e;
        e.time().setTimeScale(c.timeScale);
        for (int i = 0; i < c.frames; ++i) e.frame(c.delta);
        EXPECT_EQ(e.physicsStepCount(), c.steps) << c.frames << " frames of " << c.delta << " s at scale " << c.timeScale;
    }
}

TEST_F(FrameOrder, FixedUpdateRunsOncePerStep) {
    recorded("A");
    for (int i = 0; i < 60; ++i) engine.frame(kFrame);
    // A frame is shorter than a step and can hold at most one, so ten of the 60 frames run no
    // fixedUpdate.
    EXPECT_EQ(entriesOf("A.fixedUpdate").size(), 50u);
    EXPECT_EQ(entriesOf("A.update").size(), 60u);
}

TEST_F(FrameOrder, TimeCountsFramesAndSeconds) {
    for (int i = 0; i < 60; ++i) engine.frame(kFrame);
    EXPECT_EQ(engine.time().frameCount(), 60u);
    EXPECT_NEAR(engine.time().sinceStart(), 1.0, 1e-5);
    EXPECT_NEAR(engine.time().sinceLoad(), 1.0, 1e-5);
    engine.time().setTimeScale(0.0f);
    // One frame at scale 0 separates the two clocks: sinceStart moves on by 1/60 s while sinceLoad
    // keeps its value.
    engine.frame(kFrame);
    EXPECT_NEAR(engine.time().sinceStart(), 1.0 + kFrame, 1e-5) << "unscaled time runs on";
    EXPECT_NEAR(engine.time().sinceLoad(), 1.0, 1e-5) << "scaled time stands still";
    // Only the delta of this frame is checked; treating it as 0 keeps the clocks from running
    // backwards.
    engine.frame(-1.0f);
    EXPECT_EQ(engine.time().unscaledDelta(), 0.0f) << "a negative delta counts as none";
    // A very long frame, as after a stall, is cut to the maximum, which also limits how many
    // physics steps it can bring.
    engine.frame(10.0f);
    EXPECT_FLOAT_EQ(engine.time().unscaledDelta(), Time::kMaxFrameDelta);
}

}  // namespace
}  // namespace rideout::testing
