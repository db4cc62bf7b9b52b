// Delayed calls by name and routines: scaled time, cancelling, and ending with their component.
#include <gtest/gtest.h>

#include "Recorder.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"

namespace rideout::testing {
namespace {

// At this length a delay of 0.1 s falls due on frame 6, 0.5 s on frame 30 and 0.9 s on frame 54.
constexpr float kFrame = 1.0f / 60.0f;

class DelayedCalls : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so this also drops the awake and onEnable entries that
    // r wrote when it was added.
    void SetUp() override { journal().clear(); }
    void TearDown() override { journal().clear(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    Engine engine;
    // Must stay below engine: members are initialized in order of declaration, and this one
    // creates its object in the engine.
    Recorder& r = engine.createObject("A").add<Recorder>();
};

TEST_F(DelayedCalls, ACallByNameRunsAfterItsScaledTime) {
    r.callLater("Ping", 0.9f);
    EXPECT_TRUE(r.isCallPending("Ping"));
    frames(53);  // 0.883 s
    EXPECT_EQ(r.count, 0);
    frames(1);  // 0.9 s
    EXPECT_EQ(r.count, 1);
    EXPECT_FALSE(r.isCallPending("Ping"));
    frames(120);
    EXPECT_EQ(r.count, 1) << "once";
}

TEST_F(DelayedCalls, NothingRunsWhileTheTimeScaleIsZero) {
    r.callLater("Ping", 0.5f);
    engine.time().setTimeScale(0.0f);
    // Ten seconds of real time, far beyond the 0.5 s delay. The whole delay is still left
    // afterwards, so the call needs 30 more frames at scale 1.
    frames(600);
    EXPECT_EQ(r.count, 0);
    engine.time().setTimeScale(1.0f);
    frames(29);
    EXPECT_EQ(r.count, 0);
    frames(1);
    EXPECT_EQ(r.count, 1);
}

TEST_F(DelayedCalls, CancelDropsEveryPendingCallOfThatName) {
    r.callLater("Ping", 0.1f);
    r.callLater("Ping", 0.2f);
    r.callLater("TakeInt", 0.1f);  // another name survives
    r.cancelCall("Ping");
    EXPECT_FALSE(r.isCallPending("Ping"));
    EXPECT_TRUE(r.isCallPending("TakeInt"));
    // Half a second, past both dropped due times and that of the surviving call.
    frames(30);
    EXPECT_EQ(r.count, 0);
    EXPECT_FALSE(r.isCallPending("TakeInt"));
}

TEST_F(DelayedCalls, CallsRunInOrderOfDueTimeThenOfScheduling) {
    Recorder& b = engine.createObject("B").add<Recorder>();
    r.callLater("Ping", 0.05f);
    b.callLater("Ping", 0.01f);
    // Ties with b's call and was scheduled after it. As r was created before b, an order by
    // creation would put A first and fail.
    r.callLater("Ping", 0.01f);
    journal().clear();
    frames(6);
    EXPECT_EQ(entriesOf("A.Ping").size() + entriesOf("B.Ping").size(), 3u);
    std::vector<std::string> pings;
    // Filters the whole journal, since entriesOf picks out one object's entries and cannot show
    // the order between objects.
    for (const std::string& e : journal())
        if (e.find(".Ping") != std::string::npos) pings.push_back(e);
    EXPECT_EQ(pings, (std::vector<std::string>{"B.Ping", "A.Ping", "A.Ping"}));
}

TEST_F(DelayedCalls, CallsEndWithTheirComponent) {
    r.callLater("Ping", 0.1f);
    // Destroys the component alone; the second half of the test destroys the whole object, on a
    // fresh Recorder because r is gone by then.
    engine.destroy(r);
    frames(30);
    SUCCEED() << "no call on a dead component";
    Recorder& again = engine.createObject("B").add<Recorder>();
    again.callLater("Ping", 0.1f);
    engine.destroy(again.object());
    frames(30);
    EXPECT_TRUE(entriesOf("B.Ping").empty());
}

TEST_F(DelayedCalls, AnUnknownOperationIsLoggedWhenDue) {
    LogCapture log;
    // The name is not checked when the call is scheduled. A delay of 0 makes it due in the next
    // frame, where the lookup fails.
    r.callLater("NoSuchOperation", 0.0f);
    frames(1);
    EXPECT_TRUE(log.contains("Recorder has no operation \"NoSuchOperation\"")) << "says what and where";
    EXPECT_TRUE(log.contains("/A"));
}

// A coroutine keeps reference parameters as references, so the engine and marks must live as long
// as the routine can still be resumed.
Routine waitOneSecond(Engine& engine, std::vector<double>& marks) {
    marks.push_back(engine.time().sinceLoad());
    co_await WaitSeconds{1.0f};
    marks.push_back(engine.time().sinceLoad());
    co_await NextFrame{};
    marks.push_back(engine.time().sinceLoad());
}

TEST_F(DelayedCalls, ARoutineWaitsScaledSecondsAndFrames) {
    std::vector<double> marks;
    r.startRoutine(waitOneSecond(engine, marks));
    EXPECT_EQ(marks.size(), 1u) << "runs at once up to its first wait";
    // 59 frames come to 0.983 s; the 60th completes the second.
    frames(59);
    EXPECT_EQ(marks.size(), 1u);
    frames(1);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NEAR(marks[1], 1.0, 1e-4);
    frames(1);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_NEAR(marks[2], 1.0 + kFrame, 1e-4);
}

TEST_F(DelayedCalls, ARoutineStandsStillWhileTheTimeScaleIsZero) {
    std::vector<double> marks;
    engine.time().setTimeScale(0.0f);
    // The first run happens even at time scale 0, which is why one mark exists before time moves.
    r.startRoutine(waitOneSecond(engine, marks));
    frames(300);
    EXPECT_EQ(marks.size(), 1u);
    engine.time().setTimeScale(1.0f);
    frames(60);
    EXPECT_EQ(marks.size(), 2u);
}

Routine realSecond(Engine& engine, int& done) {
    co_await WaitRealSeconds{0.5f};
    ++done;
    (void)engine;
}

TEST_F(DelayedCalls, ARealTimeWaitIgnoresTheTimeScale) {
    int done = 0;
    engine.time().setTimeScale(0.0f);
    r.startRoutine(realSecond(engine, done));
    // 29 frames are 0.483 s of real time and the 30th reaches 0.5 s, although scaled time has not
    // moved at all.
    frames(29);
    EXPECT_EQ(done, 0);
    frames(1);
    EXPECT_EQ(done, 1);
}

Routine untilFlag(const bool& flag, int& done) {
    // The lambda captures the caller's flag by reference, so it sees the change the test makes
    // between frames.
    co_await WaitUntil{[&flag] { return flag; }};
    ++done;
}

TEST_F(DelayedCalls, WaitUntilResumesInTheFirstResumePassAfterItHolds) {
    bool flag = false;
    int done = 0;
    r.startRoutine(untilFlag(flag, done));
    frames(10);
    EXPECT_EQ(done, 0);
    flag = true;
    frames(1);
    EXPECT_EQ(done, 1);
}

// Ticks once in its first run and once per resume, so after n frames the count is n + 1; the tests
// below rely on this.
Routine forever(int& ticks) {
    while (true) {
        ++ticks;
        co_await NextFrame{};
    }
}

TEST_F(DelayedCalls, RoutinesEndWithTheirComponent) {
    int ticks = 0;
    r.startRoutine(forever(ticks));
    frames(3);
    // One tick from the first run and three from the frames.
    EXPECT_EQ(ticks, 4);
    engine.destroy(r);
    frames(3);
    EXPECT_EQ(ticks, 4) << "a component marked for destroy resumes no routine";
}

TEST_F(DelayedCalls, RoutinesStopWhenTheObjectIsDeactivatedButNotWhenTheComponentIsDisabled) {
    int ticks = 0;
    r.startRoutine(forever(ticks));
    r.setEnabled(false);
    frames(2);
    EXPECT_EQ(ticks, 3) << "disabling the component alone leaves its routines running";
    r.setEnabled(true);
    r.object().setActive(false);
    frames(2);
    EXPECT_EQ(ticks, 3);
    r.object().setActive(true);
    frames(2);
    EXPECT_EQ(ticks, 3) << "stopped for good, not paused";
}

TEST_F(DelayedCalls, AParentsDeactivationStopsItsChildrensRoutines) {
    SceneObject& child = engine.createObject("Child", &r.transform());
    Recorder& rc = child.add<Recorder>();
    int ticks = 0;
    rc.startRoutine(forever(ticks));
    r.object().setActive(false);
    frames(2);
    // Only the tick from the first run; switching off the parent ended the child's routine before
    // any frame.
    EXPECT_EQ(ticks, 1);
}

TEST_F(DelayedCalls, StopAllRoutinesStopsOnlyThatComponents) {
    Recorder& other = engine.createObject("B").add<Recorder>();
    int mine = 0, theirs = 0;
    r.startRoutine(forever(mine));
    other.startRoutine(forever(theirs));
    r.stopAllRoutines();
    frames(2);
    EXPECT_EQ(mine, 1);
    // One first run plus two frames, untouched by the stop on the other component.
    EXPECT_EQ(theirs, 3);
}

// Switches its object off inside startRoutine, before reaching its first wait, so the stop has to
// catch a routine that has not suspended yet.
Routine deactivateSelf(Component& owner, int& after) {
    owner.object().setActive(false);
    co_await NextFrame{};
    ++after;
}

TEST_F(DelayedCalls, ARoutineThatDeactivatesItsObjectInItsFirstRunStops) {
    int after = 0;
    r.startRoutine(deactivateSelf(r, after));
    // Active again before the next frame, so checking activity only when resuming would let the
    // routine go on; the deactivation itself has to end it.
    r.object().setActive(true);
    frames(3);
    EXPECT_EQ(after, 0);
}

TEST_F(DelayedCalls, ARoutineCannotStartOnAnInactiveObject) {
    LogCapture log;
    int ticks = 0;
    r.object().setActive(false);
    r.startRoutine(forever(ticks));
    // Zero, not one: the body is not entered even as far as its first wait.
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(log.contains("routine not started"));
}

Routine spawnsAnother(Component& owner, int& inner) {
    co_await NextFrame{};
    owner.startRoutine(forever(inner));
}

TEST_F(DelayedCalls, ARoutineMayStartAnother) {
    int inner = 0;
    r.startRoutine(spawnsAnother(r, inner));
    frames(1);
    // Leaves open whether a routine started during a resume pass is resumed again in that same
    // pass. From the next frame on, exactly one tick per frame is required.
    EXPECT_GE(inner, 1);
    const int then = inner;
    frames(3);
    EXPECT_EQ(inner, then + 3);
}

TEST_F(DelayedCalls, ADestroyedComponentsRoutineFrameIsFreedWithTheEngine) {
    int ticks = 0;
    r.startRoutine(forever(ticks));
    // Takes effect at once, not at the end of a frame, so the frame that follows finds no routine
    // to resume and the count stays at the first run's tick.
    engine.destroyNow(r.object());
    frames(1);
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace rideout::testing
