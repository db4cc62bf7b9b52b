// Scene objects: paths and look-ups, weak references, destroy, activation and tags.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Recorder.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout::testing {
namespace {

using Entries = std::vector<std::string>;
constexpr float kFrame = 1.0f / 60.0f;

// Drops the entries that contain `fragment` anywhere and keeps the rest in order. It lets a test
// compare the order of calls without counting the fixed updates a frame happens to run.
Entries entriesWithout(const Entries& entries, const std::string& fragment) {
    Entries out;
    for (const std::string& e : entries)
        if (e.find(fragment) == std::string::npos) out.push_back(e);
    return out;
}

// Gives each test its own engine, but the journal is shared by all of them. `TearDown` runs before
// the engine member is destroyed, so anything written during that destruction is cleared only by
// the next `SetUp`.
class Objects : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    void TearDown() override { journal().clear(); }
    // Without a parent the object becomes a root of the scene.
    SceneObject& make(const std::string& name, SceneObject* parent = nullptr) {
        return engine.createObject(name, parent ? &parent->transform() : nullptr);
    }
    Engine engine;
};

// The number in brackets counts only siblings of the same name, from 0, and may be left out for
// the first. Under Path-1 the children are 3, 4, 3, 3, so "3[1]" is the third child, because the
// "4" between them is not counted.
TEST_F(Objects, PathsPickTheKthSiblingOfAName) {
    SceneObject& a0 = make("AIContoller");
    SceneObject& a1 = make("AIContoller");
    SceneObject& path = make("Path-1", &a0);
    SceneObject& n0 = make("3", &path);
    SceneObject& other = make("4", &path);
    SceneObject& n1 = make("3", &path);
    SceneObject& n2 = make("3", &path);
    SceneObject& car = make("AICar");
    SceneObject& car1 = make("AICar");
    SceneObject& car2 = make("AICar");

    struct Case {
        std::string path;
        SceneObject* expected;
    };
    // A path starting with "@" looks up an id and takes digits only, so "@12x" finds nothing
    // rather than object 12. Any other path must start with a slash and have no empty part. A
    // malformed path gives null, just like one that names no object.
    const Case cases[] = {
        {"/AIContoller", &a0},
        {"/AIContoller[0]", &a0},
        {"/AIContoller[1]", &a1},
        {"/AIContoller[2]", nullptr},
        {"/AIContoller/Path-1", &path},
        {"/AIContoller/Path-1/3", &n0},
        {"/AIContoller/Path-1/3[1]", &n1},
        {"/AIContoller/Path-1/3[2]", &n2},
        {"/AIContoller/Path-1/4", &other},
        {"/AIContoller[1]/Path-1", nullptr},
        {"/AICar[2]", &car2},
        {"@" + std::to_string(car1.id()), &car1},
        {"@" + std::to_string(n2.id()), &n2},
        {"@999999", nullptr},
        {"@", nullptr},
        {"@12x", nullptr},
        {"", nullptr},
        {"AIContoller", nullptr},
        {"/", nullptr},
        {"/AIContoller/", nullptr},
        {"/AIContoller//Path-1", nullptr},
        {"/AIContoller[x]", nullptr},
        {"/AIContoller[]", nullptr},
        {"/AIContoller[-1]", nullptr},
        {"/Nobody", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.findPath(c.path), c.expected) << c.path;

    struct Printed {
        SceneObject* object;
        std::string path;
    };
    // Printing leaves out the index of a first sibling, so "/AIContoller[0]" can be read but is
    // printed as "/AIContoller".
    const Printed printed[] = {
        {&a0, "/AIContoller"},           {&a1, "/AIContoller[1]"},        {&path, "/AIContoller/Path-1"},
        {&n0, "/AIContoller/Path-1/3"}, {&n1, "/AIContoller/Path-1/3[1]"}, {&n2, "/AIContoller/Path-1/3[2]"},
        {&other, "/AIContoller/Path-1/4"}, {&car, "/AICar"},           {&car2, "/AICar[2]"},
    };
    for (const Printed& p : printed) EXPECT_EQ(pathOf(*p.object), p.path);
}

// Checks the two functions against each other over a whole tree: the path printed for an object
// must lead back to that same object, not to a sibling with the same name.
TEST_F(Objects, PathOfRoundTripsThroughFindPath) {
    SceneObject& root = make("Root");
    for (int i = 0; i < 3; ++i) {
        SceneObject& lane = make("Lane", &root);
        // Each Lane gets the children Node, x, Node, so its last child must print as "Node[1]"
        // although it stands third.
        for (int k = 0; k < 3; ++k) make(k == 1 ? "x" : "Node", &lane);
    }
    // A second root of the same name makes the index necessary at the top level too.
    make("Root");
    SceneObject& moved = make("Node");
    moved.transform().setParent(&root.transform());  // re-parented: last in child order
    for (SceneObject* r : engine.roots()) {
        // Walks the tree with a stack of its own. The order of the visits does not matter, as each
        // object is checked by itself.
        std::vector<Transform*> stack{&r->transform()};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            EXPECT_EQ(engine.findPath(pathOf(t->object())), &t->object()) << pathOf(t->object());
            for (Transform* c : t->children()) stack.push_back(c);
        }
    }
    // No index here: the other children of the first Root are called Lane, and the Nodes below
    // them are not siblings.
    EXPECT_EQ(pathOf(moved), "/Root/Node");
}

// A path names a place among the siblings, not a lasting object: "/AICar" leads to the first car
// before the frame and to the second after it. Code that must follow one object needs a `Ref` or
// its id.
TEST_F(Objects, PathsCloseUpWhenASiblingGoes) {
    SceneObject& first = make("AICar");
    SceneObject& second = make("AICar");
    EXPECT_EQ(pathOf(second), "/AICar[1]");
    engine.destroy(first);
    EXPECT_EQ(pathOf(second), "/AICar[1]") << "the marked sibling still counts until the end of the frame";
    engine.frame(kFrame);
    EXPECT_EQ(pathOf(second), "/AICar");
    EXPECT_EQ(engine.findPath("/AICar"), &second);
}

// `findChild` takes a path of names relative to the transform. For "HUD/Fuel" the first HUD has no
// such child, so the search must go on to the second instead of giving up. `child` past the end
// gives null.
TEST_F(Objects, ChildrenByNameAndInOrder) {
    SceneObject& root = make("Canvas");
    SceneObject& hud = make("HUD", &root);
    SceneObject& speed = make("SpeedText", &hud);
    SceneObject& hud2 = make("HUD", &root);
    SceneObject& fuel = make("Fuel", &hud2);
    EXPECT_EQ(root.transform().findChild("HUD"), &hud.transform());
    EXPECT_EQ(root.transform().findChild("HUD/SpeedText"), &speed.transform());
    EXPECT_EQ(root.transform().findChild("HUD/Fuel"), &fuel.transform()) << "a later sibling of that name may answer";
    EXPECT_EQ(root.transform().findChild("Nothing"), nullptr);
    EXPECT_EQ(root.transform().childCount(), 2u);
    EXPECT_EQ(root.transform().child(1), &hud2.transform());
    EXPECT_EQ(root.transform().child(2), nullptr);
    EXPECT_EQ(hud2.transform().siblingIndex(), 1u);
    EXPECT_EQ(&fuel.transform().root(), &root.transform());
    EXPECT_EQ(fuel.root(), &root);
    EXPECT_EQ(fuel.parent(), &hud2);
    // Any depth counts, not just direct children: fuel is a grandchild of the root object.
    EXPECT_TRUE(fuel.transform().isChildOf(root.transform()));
    EXPECT_FALSE(root.transform().isChildOf(fuel.transform()));
}

// The hidden object is made first, so a search that ignored activity would return it instead of
// the shown one.
TEST_F(Objects, FindByNameSkipsInactiveObjects) {
    SceneObject& hidden = make("GameManager");
    hidden.setActive(false);
    SceneObject& shown = make("GameManager");
    EXPECT_EQ(engine.find("GameManager"), &shown);
    shown.setActive(false);
    EXPECT_EQ(engine.find("GameManager"), nullptr);
    EXPECT_EQ(engine.findPath("/GameManager"), &hidden) << "paths reach inactive objects (the console needs them)";
}

// Several look-ups are compared on one scene while components fall asleep in two ways: `ra` by its
// own switch and `rb` because its object is inactive.
TEST_F(Objects, FindComponentsByType) {
    SceneObject& a = make("A");
    SceneObject& b = make("B", &a);
    Recorder& ra = a.add<Recorder>();
    Recorder& rb = b.add<Recorder>();
    EXPECT_EQ(engine.findComponent<Recorder>(), &ra);
    EXPECT_EQ(engine.findComponents<Recorder>().size(), 2u);
    EXPECT_EQ(engine.findComponentByTypeName("Recorder"), &ra);
    EXPECT_EQ(a.get<Recorder>(), &ra);
    EXPECT_EQ(a.getByTypeName("Recorder"), &ra);
    EXPECT_EQ(a.getAllInChildren<Recorder>().size(), 2u);
    // The search upwards begins at the object itself, so B finds its own recorder before that of
    // its parent A.
    EXPECT_EQ(b.getInParents<Recorder>(), &rb);
    ra.setEnabled(false);
    EXPECT_EQ(engine.findComponent<Recorder>(), &rb) << "look-ups by type find live components";
    b.setActive(false);
    EXPECT_EQ(engine.findComponent<Recorder>(), nullptr);
    EXPECT_EQ(engine.findComponentByTypeName("Recorder"), &ra) << "by name it falls back to sleeping ones";
    // Searches from an object do not ask whether a component is enabled: `ra` is switched off and
    // is still found and counted. What they skip is the inactive object B.
    EXPECT_EQ(a.getInChildren<Recorder>(), &ra);
    EXPECT_EQ(a.getAllInChildren<Recorder>().size(), 1u) << "inactive children are skipped unless asked";
    EXPECT_EQ(a.getAllInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(a.addByName("NoSuchComponent"), nullptr);
    Component* added = b.addByName("Recorder");
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->typeName(), "Recorder");
}

// The first two questions are asked early on purpose: an answer remembered from them must not go
// stale when components are added, marked or freed afterwards.
TEST_F(Objects, LookUpsByTypeFollowComponentsThatComeAndGoAfterTheFirstAsk) {
    SceneObject& a = make("A");
    Recorder& r1 = a.add<Recorder>();
    ASSERT_EQ(engine.findComponents<Recorder>(), std::vector<Recorder*>{&r1});
    ASSERT_EQ(engine.findComponents<Component>().size(), 1u);
    SceneObject& b = make("B");
    Recorder& r2 = b.add<Recorder>();
    // Added to the older object but created last, so it must come after `r2`: the order follows
    // the components and not their objects.
    Recorder& r3 = a.add<Recorder>();
    EXPECT_EQ(engine.findComponents<Recorder>(), (std::vector<Recorder*>{&r1, &r2, &r3})) << "in creation order";
    EXPECT_EQ(engine.findComponents<Component>().size(), 3u) << "a base type sees every kind added";
    engine.destroy(r1);
    EXPECT_EQ(engine.findComponents<Recorder>(), (std::vector<Recorder*>{&r2, &r3})) << "marked, not yet gone";
    engine.destroyNow(b);
    engine.frame(kFrame);
    EXPECT_EQ(engine.findComponents<Recorder>(), std::vector<Recorder*>{&r3});
    EXPECT_EQ(engine.findComponentsAll<Recorder>(), std::vector<Recorder*>{&r3}) << "the dead are dropped";
    Recorder& r4 = make("C").add<Recorder>();
    EXPECT_EQ(engine.findComponents<Recorder>(), (std::vector<Recorder*>{&r3, &r4}));
}

TEST_F(Objects, EveryChangeAWalkCouldSeeMovesTheStructureGeneration) {
    // Caches of what a walk over objects finds are kept until this number moves; those that read
    // no component's switch, until the layout generation moves: with every change but a switch.
    SceneObject& root = make("Root");
    SceneObject& child = make("Child", &root);
    SceneObject& other = make("Other");
    Recorder& recorder = child.add<Recorder>();
    // `layout` tells whether the change must move the layout generation as well. It is false only
    // for the two cases that switch a component.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool layout = true;
    };
    // The order matters, as the cases run on one scene and build on each other. The recorder must
    // be enabled again before it is marked, and Child moves under Other, so it goes when Other is
    // destroyed. Root is then still there for the last case.
    const std::vector<Case> cases = {
        {"an object made under another", [&] { make("Grandchild", &child); }},
        {"a component added", [&] { other.add<Recorder>(); }},
        {"a parent switched off", [&] { root.setActive(false); }},
        {"a parent switched on", [&] { root.setActive(true); }},
        {"a component switched off", [&] { recorder.setEnabled(false); }, false},
        {"a component switched on", [&] { recorder.setEnabled(true); }, false},
        {"a tag changed", [&] { other.setTag("Vehicle"); }},
        {"a new parent", [&] { child.transform().setParent(&other.transform()); }},
        {"a component marked for destruction", [&] { engine.destroy(recorder); }},
        {"an object marked for destruction", [&] { engine.destroy(other); }},
        {"the end of the frame that frees them", [&] { engine.frame(kFrame); }},
        {"an object taken out at once", [&] { engine.destroyNow(root); }},
    };
    for (const Case& c : cases) {
        // Both numbers are taken again before each change. Only a difference is asked for, since
        // one change may move a number by more than one step.
        const std::uint64_t before = engine.structureGeneration(), laidOut = engine.layoutGeneration();
        c.change();
        EXPECT_NE(engine.structureGeneration(), before) << c.name;
        EXPECT_EQ(engine.layoutGeneration() != laidOut, c.layout) << c.name;
    }
    const std::uint64_t settled = engine.structureGeneration(), laidOut = engine.layoutGeneration();
    for (int i = 0; i < 3; ++i) engine.frame(kFrame);
    EXPECT_EQ(engine.structureGeneration(), settled) << "frames that change nothing leave it be";
    EXPECT_EQ(engine.layoutGeneration(), laidOut);
}

// One destroy is followed through five references: the object, its child, its component, the same
// component as its base type, and the transform. All still read alive while the object is only
// marked, and all turn null in the frame that frees it.
TEST_F(Objects, ARefReadsNullOnceADestroyTakesEffect) {
    SceneObject& o = make("Car");
    SceneObject& child = make("Wheel", &o);
    Recorder& r = o.add<Recorder>();
    Ref<SceneObject> object(o);
    Ref<SceneObject> childRef(child);
    Ref<Recorder> component(r);
    // A `Ref` to a derived type can be turned into one to its base, and it must follow the same
    // lifetime.
    Ref<Component> base(component);
    Ref<Transform> transform(o.transform());
    engine.destroy(o);
    EXPECT_TRUE(object) << "a destroy is deferred to the end of the frame";
    EXPECT_TRUE(component);
    EXPECT_TRUE(o.pendingDestroy());
    EXPECT_TRUE(child.pendingDestroy()) << "the subtree goes with it";
    EXPECT_TRUE(r.pendingDestroy());
    engine.frame(kFrame);
    EXPECT_FALSE(object);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(component);
    EXPECT_FALSE(base);
    EXPECT_FALSE(transform);
    EXPECT_EQ(object.get(), nullptr);
    EXPECT_TRUE(engine.roots().empty());
}

TEST_F(Objects, ARefToADestroyedObjectStaysNullWhileOthersComeAndGo) {
    // Copies, moves and assignments each hold the target's lifetime: were one not counted, the
    // lifetime would be handed to a newer object while still held, and these would read it alive.
    std::vector<Ref<SceneObject>> kept;
    {
        SceneObject& o = make("Old");
        Ref<SceneObject> first(o);
        kept.push_back(first);
        Ref<SceneObject> moved(std::move(first));
        EXPECT_FALSE(first) << "a moved-from Ref is empty";
        Ref<SceneObject> assigned;
        assigned = moved;
        const Ref<SceneObject>& same = assigned;
        // An assignment to itself must leave the count as it was. Letting go of the old target
        // first could release the very lifetime that is about to be taken.
        assigned = same;
        kept.push_back(std::move(moved));
        kept.push_back(assigned);
        Ref<SceneObject> replaced(o);
        // The reference gives up Old and takes Other, so Old loses exactly one holder while the
        // other references still count.
        replaced = Ref<SceneObject>(make("Other"));
        kept.push_back(Ref<SceneObject>(o));
        engine.destroyNow(o);
        engine.destroyNow(*replaced);
    }
    // Each round makes and destroys one object, which gives a lifetime let go too early many
    // chances to be handed out again.
    for (int i = 0; i < 10000; ++i) {
        SceneObject& n = make("New");
        const Ref<SceneObject> held(n);
        engine.destroyNow(n);
        EXPECT_FALSE(held);
    }
    // The kept references are read while a new object is alive: if one of them shared its
    // lifetime, it would read as set here.
    SceneObject& now = make("Now");
    for (const Ref<SceneObject>& r : kept) EXPECT_FALSE(r);
    EXPECT_EQ(Ref<SceneObject>(now).get(), &now);
}

TEST_F(Objects, DestroyNowTakesEffectAtOnce) {
    SceneObject& o = make("Car");
    SceneObject& child = make("Wheel", &o);
    child.add<Recorder>();
    Ref<SceneObject> object(o);
    Ref<SceneObject> childRef(child);
    Ref<Recorder> component(*child.get<Recorder>());
    // Drops what adding the recorder wrote, so that only the calls made by the destruction are
    // compared.
    journal().clear();
    // No frame runs before the checks. The child's component is told `onDisable` and then
    // `onDestroy` within this call, and the references and look-ups are already empty when it
    // returns. Car has no recorder and so writes nothing.
    engine.destroyNow(o);
    EXPECT_FALSE(object);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(component);
    EXPECT_EQ(journal(), (Entries{"Wheel.onDisable", "Wheel.onDestroy"}));
    EXPECT_EQ(engine.findPath("/Car"), nullptr);
    EXPECT_EQ(engine.findComponent<Recorder>(), nullptr);
    engine.frame(kFrame);
    EXPECT_EQ(journal(), (Entries{"Wheel.onDisable", "Wheel.onDestroy"})) << "goodbyes are said once";
}

// Only the component is marked. Its object stays alive with an empty component list, and the
// recorder goes from `onDisable` to `onDestroy` without a start or an update.
TEST_F(Objects, DestroyingAComponentLeavesItsObject) {
    SceneObject& o = make("A");
    Recorder& r = o.add<Recorder>();
    Ref<Recorder> ref(r);
    engine.destroy(r);
    EXPECT_EQ(o.get<Recorder>(), nullptr) << "a marked component no longer answers look-ups";
    engine.frame(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(o.alive());
    EXPECT_TRUE(o.components().empty());
    EXPECT_EQ(entriesOf("A."), (Entries{"A.awake", "A.onEnable", "A.onDisable", "A.onDestroy"}))
        << "marked before its first frame: never started";
}

// The list of components changes while the update loop goes through it. The updates run in the
// order A, B, C, D, and all the changes are made during A's turn. B and C must then be passed
// over, D must still get exactly one update, and each of the three destroyed objects must say
// goodbye once.
TEST_F(Objects, DeferredDestroyInsideUpdateIsSafe) {
    SceneObject& a = make("A");
    SceneObject& b = make("B");
    SceneObject& c = make("C");
    SceneObject& d = make("D");
    Recorder& ra = a.add<Recorder>();
    b.add<Recorder>();
    c.add<Recorder>();
    d.add<Recorder>();
    // Gets the first start and update out of the way, so that the journal below holds only the
    // frame in which the objects are destroyed.
    engine.frame(kFrame);
    journal().clear();
    Ref<SceneObject> rb(b), rc(c), rd(d);
    ra.onUpdate = [&](Recorder& self) {
        self.engine().destroy(self.object());  // itself
        self.engine().destroy(b);              // one later in the order
        self.engine().destroy(b);              // twice is once
        self.engine().destroyNow(c);           // one taken out at once
        self.engine().createObject("E").add<Recorder>();  // and one born mid-loop
    };
    engine.frame(kFrame);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(rd);
    EXPECT_TRUE(entriesOf("B.update").empty()) << "marked before its turn";
    EXPECT_TRUE(entriesOf("C.update").empty());
    EXPECT_EQ(entriesOf("D.update").size(), 1u);
    EXPECT_EQ(entriesOf("B.onDestroy").size(), 1u);
    EXPECT_EQ(entriesOf("A.onDestroy").size(), 1u);
    EXPECT_EQ(entriesOf("C.onDestroy").size(), 1u);
    ASSERT_NE(engine.findPath("/E"), nullptr);
    // D and the new E are left; A, B and C are gone.
    EXPECT_EQ(engine.roots().size(), 2u);
}

// When A is freed at the end of the frame, its `onDestroy` marks B. The clearing must therefore go
// on until nothing is marked, and not just through the list it began with, or B would live for
// another frame.
TEST_F(Objects, OnDestroyMayDestroyMore) {
    SceneObject& a = make("A");
    SceneObject& b = make("B");
    struct Chain : Component {
        Ref<SceneObject> next;
        void onDestroy() override {
            // `next` may be empty, or its object may be gone already, so it is tested before it is
            // read.
            if (next) engine().destroy(*next);
        }
    };
    a.add<Chain>().next = Ref<SceneObject>(b);
    Ref<SceneObject> rb(b);
    engine.destroy(a);
    engine.frame(kFrame);
    EXPECT_FALSE(rb) << "destroys made while destroying go in the same frame";
}

// An object has its own switch and an effective state that also depends on its parents. Switching
// P off leaves C's own switch on but makes C inactive, so C wakes again with P. Off has its own
// switch off and does not.
TEST_F(Objects, SetActiveOnAParentSilencesItsChildrenAndWakesThemAgain) {
    SceneObject& parent = make("P");
    SceneObject& child = make("C", &parent);
    SceneObject& off = make("Off", &parent);
    parent.add<Recorder>();
    Recorder& rc = child.add<Recorder>();
    // Switched off before the recorder is added, so its `awake` has not run yet when the parent
    // goes off and on.
    off.setActive(false);
    off.add<Recorder>();
    engine.frame(kFrame);
    journal().clear();

    // The calls come within `setActive` itself, without a frame, and the parent is told before its
    // child.
    parent.setActive(false);
    EXPECT_EQ(journal(), (Entries{"P.onDisable", "C.onDisable"}));
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_FALSE(rc.isLive());
    journal().clear();
    // Five frames with no entry at all: sleeping components get no kind of update, fixed ones
    // included.
    for (int i = 0; i < 5; ++i) engine.frame(kFrame);
    EXPECT_TRUE(journal().empty());

    parent.setActive(true);
    EXPECT_EQ(journal(), (Entries{"P.onEnable", "C.onEnable"})) << "the inactive child stays asleep";
    journal().clear();
    engine.frame(kFrame);
    EXPECT_EQ(entriesWithout(journal(), ".fixedUpdate"), (Entries{"P.update", "C.update", "P.lateUpdate", "C.lateUpdate"}))
        << "no second start";
    journal().clear();

    // The first activation gives `awake` and then `onEnable`, both at once. The recorders that had
    // been awake before got only `onEnable` when they woke again.
    off.setActive(true);
    EXPECT_EQ(journal(), (Entries{"Off.awake", "Off.onEnable"})) << "awake waited for the first activation";
}

// Moving an object can change its effective state without touching its own switch. The components
// are told within `setParent`, and moving it back out to be a root makes the component live again.
TEST_F(Objects, ReparentingUnderAnInactiveParentDisables) {
    SceneObject& hidden = make("Hidden");
    hidden.setActive(false);
    SceneObject& o = make("O");
    Recorder& r = o.add<Recorder>();
    journal().clear();
    o.transform().setParent(&hidden.transform());
    EXPECT_EQ(journal(), (Entries{"O.onDisable"}));
    EXPECT_FALSE(r.isLive());
    o.transform().setParent(nullptr);
    EXPECT_TRUE(r.isLive());
    EXPECT_EQ(engine.findPath("/O"), &o);
}

// The count goes 3, then 2 when car 1 is switched off, 1 when car 2 is marked and 0 when car 3
// loses the tag. A new object carries "Untagged", which is counted like any other tag.
TEST_F(Objects, TagsAreIndexed) {
    std::vector<SceneObject*> cars;
    for (int i = 0; i < 4; ++i) cars.push_back(&make("Car" + std::to_string(i)));
    EXPECT_EQ(engine.countWithTag("Vehicle"), 0u);
    EXPECT_EQ(engine.countWithTag("Untagged"), 4u);
    // Tags are given from car 3 down to car 1, so an index that only appended would answer with
    // car 3 instead of car 1.
    for (int i = 3; i >= 1; --i) cars[static_cast<std::size_t>(i)]->setTag("Vehicle");
    EXPECT_EQ(cars[1]->tag(), "Vehicle");
    EXPECT_EQ(engine.countWithTag("Vehicle"), 3u);
    EXPECT_EQ(engine.findWithTag("Vehicle"), cars[1]) << "the first in creation order, whatever the order of tagging";
    cars[1]->setActive(false);
    EXPECT_EQ(engine.countWithTag("Vehicle"), 2u) << "active ones only";
    EXPECT_EQ(engine.findWithTag("Vehicle"), cars[2]);
    engine.destroy(*cars[2]);
    EXPECT_EQ(engine.countWithTag("Vehicle"), 1u) << "a marked object no longer counts";
    EXPECT_EQ(engine.findAllWithTag("Vehicle"), (std::vector<SceneObject*>{cars[3]}));
    cars[3]->setTag("Untagged");
    EXPECT_EQ(engine.countWithTag("Vehicle"), 0u);
    EXPECT_EQ(engine.findWithTag("Vehicle"), nullptr);
    engine.frame(kFrame);
    // Car 1 kept its tag while it was inactive, so it counts again as soon as it is switched on.
    cars[1]->setActive(true);
    EXPECT_EQ(engine.countWithTag("Vehicle"), 1u);
    EXPECT_EQ(engine.countWithTag("NoSuchTag"), 0u);
    EXPECT_EQ(engine.findWithTag("NoSuchTag"), nullptr);
}

// Values out of range go to the nearer end and do not wrap: 32 becomes 31 and -1 becomes 0,
// whereas keeping the lowest five bits would give 0 and 31.
TEST_F(Objects, LayersStayInZeroTo31) {
    SceneObject& o = make("O");
    const std::pair<int, int> cases[] = {{0, 0}, {8, 8}, {31, 31}, {32, 31}, {-1, 0}};
    for (auto [in, out] : cases) {
        o.setLayer(in);
        EXPECT_EQ(o.layer(), out) << in;
    }
}

}  // namespace
}  // namespace rideout::testing
