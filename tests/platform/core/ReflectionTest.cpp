// Reflection: fields by name and dotted path, operations by name, and what wrong values get.
#include <gtest/gtest.h>

#include "Recorder.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout::testing {
namespace {

// The numbers start at 1, so 0 is not a valid mode.
enum class ProbeMode { simple = 1, touch = 2 };

// Used in two places: nested inside ProbeSetting, which gives a dotted path of three names, and as
// the element type of a list of records.
struct ProbeLimits : Record {
    float depth = 0.5f;
};

struct ProbeSetting : Record {
    float maxWheelie = 40.0f;
    int gears = 5;
    bool on = true;
    std::string label = "bike";
    glm::vec3 offset{0.0f, -0.6f, 0.0f};
    ProbeLimits limits;
};

// Has a field for each kind of value that the tests read and write. The C++ type of a member
// decides what is accepted: `small` takes 0 to 255 because it is a std::uint8_t, while `count`
// takes the full int range.
class ReflectProbe : public Component {
public:
    ProbeSetting bikeSetting;
    float speed = 0.0f;
    int count = 0;
    std::uint8_t small = 0;
    std::string text;
    ProbeMode mode = ProbeMode::simple;
    // With glm's default constructor, w comes first, so this is the identity. The text form puts w
    // last and writes it as (0, 0, 0, 1).
    glm::quat turn{1, 0, 0, 0};
    glm::vec4 colour{1, 1, 1, 1};
    std::vector<float> gearRatios;
    std::vector<ProbeLimits> stops;
    // The three single references differ only in what they point to. The same path can therefore
    // give the object, its Transform or its Recorder, and fails if the object lacks that
    // component.
    Ref<SceneObject> target;
    Ref<Transform> body;
    Ref<Recorder> recorder;
    std::vector<Ref<Transform>> views;

    // Not registered as a field. It is where Horn and Say leave a trace that a test can check.
    std::string said;
    void Horn() { said = "horn"; }
    void Gear(int g) { count = g; }
    void Throttle(float f) { speed = f; }
    void Lights(bool on) { bikeSetting.on = on; }
    void Say(std::string s) { said = s; }
    float Speed() const { return speed; }
    // Deliberately not const, unlike Speed, so that queries of both forms are registered and
    // called.
    std::string Said() { return said; }

    // A setting behind a setter, which counts its calls.
    const glm::vec3& reach() const { return reach_; }
    void setReach(const glm::vec3& r) {
        reach_ = r;
        ++reachWrites;
    }
    int reachWrites = 0;

private:
    glm::vec3 reach_{1.0f, 2.0f, 3.0f};
};

// A component registered with fields and operations that a base class declares.
class ProbeBase : public Component {
public:
    // The base class itself is not registered. Its members are listed under DerivedProbe, which
    // declares none of its own.
    int shared = 0;
    void Bump() { ++shared; }
    void Add(int n) { shared += n; }
};
class DerivedProbe : public ProbeBase {};

}  // namespace

// Stands between the two unnamed namespaces because it needs the types above but must be visible
// to other source files. The fixture does not call it, so it has to run before a test that relies
// on these types.
void registerReflectionTestTypes(TypeRegistry& types) {
    types.record<ProbeLimits>("ProbeLimits", [](auto& t) { t.fields(RIDEOUT_FIELDS(depth)); });
    types.record<ProbeSetting>("ProbeSetting", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(maxWheelie, gears, on, label, offset, limits));
    });
    // The names and numbers are written out by hand and must agree with ProbeMode.
    types.enumeration<ProbeMode>({{"simple", 1}, {"touch", 2}});
    types.component<ReflectProbe>("ReflectProbe", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(bikeSetting, speed, count, small, text, mode, turn, colour, gearRatios, stops,
                                target, body, recorder, views));
        t.ops(RIDEOUT_OPS(Horn, Gear, Throttle, Lights, Say, Speed, Said));
        // Registered as a getter and setter pair instead of a member, so writes go through
        // setReach and can be counted.
        t.property("reach", &ReflectProbe::reach, &ReflectProbe::setReach);
    });
    types.component<DerivedProbe>("DerivedProbe", [](auto& t) {
        t.fields(RIDEOUT_FIELDS(shared));
        t.ops(RIDEOUT_OPS(Bump, Add));
    });
}

namespace {

class Reflection : public ::testing::Test {
protected:
    // Text that does not parse fails the test but still gives a null value, so the caller can
    // carry on without reading an empty optional.
    Value parse(const std::string& text) {
        std::string error;
        auto v = Value::parse(text, error);
        EXPECT_TRUE(v) << text << ": " << error;
        return v ? *v : Value::null();
    }
    /// Sets a field by dotted path from console text; "" on success, else the error.
    std::string set(const std::string& path, const std::string& text) {
        std::string error;
        // Three steps can fail in turn: finding the field, reading the value and resolving
        // references. The first error is returned and the later steps are skipped.
        FieldHandle h = findField(*probe.typeInfo(), &probe, path, error);
        if (!h.field) return error;
        LoadContext ctx(engine);
        if (!h.field->set(h.instance, parse(text), ctx, path, error)) return error;
        // A reference may still be pending after the set above, so without this call the field
        // might not point to its object yet.
        if (!ctx.finish(error)) return error;
        return "";
    }
    std::string get(const std::string& path) {
        std::string error;
        FieldHandle h = findField(*probe.typeInfo(), &probe, path, error);
        // The prefix keeps a failed lookup from being mistaken for a field's value.
        if (!h.field) return "error: " + error;
        return h.field->get(h.instance).format();
    }

    // Must be declared before `probe`: members are initialised in this order, and the probe is
    // created inside the engine.
    Engine engine;
    ReflectProbe& probe = engine.createObject("GameManager").add<ReflectProbe>();
};

TEST_F(Reflection, TypesAreRegisteredUnderTheirNames) {
    const TypeInfo* info = TypeRegistry::instance().find("ReflectProbe");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(probe.typeInfo(), info);
    EXPECT_EQ(probe.typeName(), "ReflectProbe");
    EXPECT_NE(info->field("speed"), nullptr);
    EXPECT_EQ(info->field("nope"), nullptr);
    EXPECT_NE(info->operation("Horn"), nullptr);
    const auto names = TypeRegistry::instance().componentNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "ReflectProbe"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "ProbeSetting"), names.end()) << "records are not components";
}

TEST_F(Reflection, FieldsReadAndWriteByNameAndDottedPath) {
    struct Case {
        std::string path, value, readBack;
    };
    // Rows run in order on one probe, so a later row replaces what an earlier one wrote. The
    // read-back can differ from the input: "simple" reads back as its number, 1. `body` refers to
    // a Transform but is written as the path of its object.
    const Case cases[] = {
        {"speed", "12.5", "12.5"},
        {"speed", "-3", "-3"},
        {"count", "7", "7"},
        {"small", "255", "255"},
        {"text", "\"a \\\"b\\\"\"", "\"a \\\"b\\\"\""},
        {"mode", "2", "2"},
        {"mode", "\"simple\"", "1"},
        {"turn", "(0, 0, 0, 1)", "(0, 0, 0, 1)"},
        {"colour", "(1, 0.5, 0.25, 1)", "(1, 0.5, 0.25, 1)"},
        {"gearRatios", "[2.5, 1.8, 1]", "[2.5, 1.8, 1]"},
        {"gearRatios", "[]", "[]"},
        {"bikeSetting.maxWheelie", "55", "55"},
        {"bikeSetting.gears", "4", "4"},
        {"bikeSetting.on", "false", "false"},
        {"bikeSetting.label", "\"x\"", "\"x\""},
        {"bikeSetting.offset", "(0, -0.5, 0.1)", "(0, -0.5, 0.1)"},
        {"bikeSetting.limits.depth", "0.25", "0.25"},
        {"target", "/GameManager", "/GameManager"},
        {"target", "null", "null"},
        {"body", "/GameManager", "/GameManager"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.path, c.value), "") << c.path << " := " << c.value;
        EXPECT_EQ(get(c.path), c.readBack) << c.path;
    }
    EXPECT_EQ(probe.bikeSetting.limits.depth, 0.25f);
    EXPECT_EQ(probe.mode, ProbeMode::simple);
}

TEST_F(Reflection, WrongValuesAreRejectedWithAMessageAndChangeNothing) {
    struct Case {
        std::string path, value, message;
    };
    // Each message is matched as a part of the error, so it can be shorter than the full text. In
    // the list row the prefix [1] is the index of the element that failed.
    const Case cases[] = {
        {"speed", "\"fast\"", "expected a number, found a string"},
        {"speed", "true", "expected a number, found a boolean"},
        {"count", "1.5", "expected a whole number"},
        {"count", "3000000000", "expected a whole number from -2147483648 to 2147483647"},
        {"small", "256", "expected a whole number from 0 to 255"},
        {"small", "-1", "expected a whole number from 0 to 255"},
        {"text", "5", "expected a string, found a number"},
        {"mode", "\"sideways\"", "one of the enumeration's names or numbers"},
        {"turn", "(1, 2, 3)", "a quaternion (x, y, z, w)"},
        {"colour", "[1, 2]", "a vector of 4 numbers"},
        {"gearRatios", "[1, \"x\"]", "[1]: expected a number, found a string"},
        {"gearRatios", "3", "expected an array"},
        {"bikeSetting", "5", "expected a record of ProbeSetting"},
        {"bikeSetting.on", "2", "expected true or false, found a number"},
        {"bikeSetting.nope", "1", "ProbeSetting has no field \"nope\""},
        {"bikeSetting.maxWheelie.x", "1", "ProbeSetting.maxWheelie has no sub-fields"},
        {"speed.x", "1", "ReflectProbe.speed has no sub-fields"},
        {"nope", "1", "ReflectProbe has no field \"nope\""},
        {"target", "/Nobody", "no object at \"/Nobody\""},
        {"target", "5", "expected a path"},
        {"recorder", "/GameManager", "has no component of the field's type"},
    };
    // Values other than the defaults, so a rejected write that reset a field to zero would also be
    // noticed.
    probe.count = 11;
    probe.small = 3;
    probe.speed = 2.0f;
    for (const Case& c : cases) {
        const std::string error = set(c.path, c.value);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << " := " << c.value << " gave \"" << error << "\"";
    }
    EXPECT_EQ(probe.count, 11);
    EXPECT_EQ(probe.small, 3);
    EXPECT_EQ(probe.speed, 2.0f);
    EXPECT_FALSE(probe.target);
}

// A property is read through its getter and written whole through its setter, once a write;
// a value that does not read leaves it alone and the setter uncalled.
TEST_F(Reflection, APropertyIsWrittenThroughItsSetterOnlyWhenTheValueReads) {
    EXPECT_EQ(get("reach"), "(1, 2, 3)");
    EXPECT_EQ(set("reach", "(4, 5, 6)"), "");
    EXPECT_EQ(probe.reachWrites, 1);
    EXPECT_EQ(probe.reach(), glm::vec3(4, 5, 6));
    EXPECT_EQ(get("reach"), "(4, 5, 6)");
    for (const char* bad : {"(1, 2)", "true", "\"far\""}) {
        EXPECT_NE(set("reach", bad), "") << bad;
    }
    // A property has no parts that can be set alone. The setter takes the whole vector, so one
    // component cannot be written by path.
    EXPECT_EQ(set("reach.x", "1"), "ReflectProbe.reach has no sub-fields");
    // Still 1 from the good write: neither the three bad values nor the refused sub-path reached
    // the setter.
    EXPECT_EQ(probe.reachWrites, 1);
    EXPECT_EQ(probe.reach(), glm::vec3(4, 5, 6));
}

TEST_F(Reflection, ABadElementLeavesAListAsItWas) {
    probe.gearRatios = {3, 2, 1};
    // The first element is valid and only the second fails. Writing elements straight into the
    // list would have left a 1 at the front, so the list may be replaced only once all of them
    // have been read.
    EXPECT_NE(set("gearRatios", "[1, \"x\"]"), "");
    EXPECT_EQ(probe.gearRatios, (std::vector<float>{3, 2, 1}));
    SceneObject& view = engine.createObject("View");
    probe.views = {Ref<Transform>(view.transform())};
    // The same rule for references: /View exists, but the 5 after it is not a path, so the old
    // list has to stay.
    EXPECT_NE(set("views", "[/View, 5]"), "");
    ASSERT_EQ(probe.views.size(), 1u);
    EXPECT_EQ(probe.views[0].get(), &view.transform());
    // A quaternion of length zero cannot be normalised and describes no rotation, so it is refused
    // although it has four numbers.
    EXPECT_EQ(set("turn", "(0, 0, 0, 0)"), "expected a quaternion (x, y, z, w) of non-zero length");
}

TEST_F(Reflection, RecordsSetFromDataNameTheirFieldsAndRejectUnknownOnes) {
    nlohmann::json j = {{"maxWheelie", 30}, {"limits", {{"depth", 0.1}}}};
    // Shared by the sets in this test and not finished, which is enough because none of these
    // records holds a reference.
    LoadContext ctx(engine);
    std::string error;
    const TypeInfo::Field* f = probe.typeInfo()->field("bikeSetting");
    ASSERT_TRUE(f->set(&probe, Value::fromJson(j), ctx, "bikeSetting", error)) << error;
    EXPECT_EQ(probe.bikeSetting.maxWheelie, 30.0f);
    EXPECT_FLOAT_EQ(probe.bikeSetting.limits.depth, 0.1f);
    EXPECT_EQ(probe.bikeSetting.gears, 5) << "unnamed fields keep their values";

    nlohmann::json bad = {{"maxWheelie", 30}, {"maxWheely", 1}};
    EXPECT_FALSE(f->set(&probe, Value::fromJson(bad), ctx, "bikeSetting", error));
    EXPECT_EQ(error, "ProbeSetting has no field \"maxWheely\"") << "a field the data names that the type lacks";

    const Value whole = f->get(&probe);
    EXPECT_EQ(whole.kind, Value::Kind::Record);
    // The text lists the fields in the order in which they were registered. 30 is the value set
    // above and 5 is the untouched default.
    EXPECT_EQ(whole.format().rfind("{maxWheelie: 30, gears: 5, on: ", 0), 0u) << whole.format();

    nlohmann::json stops = nlohmann::json::array({{{"depth", 1}}, {{"depth", 2}}});
    ASSERT_TRUE(probe.typeInfo()->field("stops")->set(&probe, Value::fromJson(stops), ctx, "stops", error)) << error;
    ASSERT_EQ(probe.stops.size(), 2u);
    EXPECT_EQ(probe.stops[1].depth, 2.0f);
}

TEST_F(Reflection, ReferencesPickTheComponentOfTheFieldsTypeAndResolveOnceEverythingExists) {
    Recorder& rec = engine.createObject("Cam").add<Recorder>();
    // Both children have the same name. In a path the plain name means the first, and an index
    // counts from zero, so View[1] is the second.
    SceneObject& v0 = engine.createObject("View", &rec.transform());
    SceneObject& v1 = engine.createObject("View", &rec.transform());
    EXPECT_EQ(set("recorder", "/Cam"), "");
    EXPECT_EQ(probe.recorder.get(), &rec);
    EXPECT_EQ(set("views", "[/Cam/View, /Cam/View[1]]"), "");
    ASSERT_EQ(probe.views.size(), 2u);
    EXPECT_EQ(probe.views[0].get(), &v0.transform());
    EXPECT_EQ(probe.views[1].get(), &v1.transform());
    EXPECT_EQ(get("views"), "[/Cam/View, /Cam/View[1]]");
    // An id names one object directly, so it also tells apart siblings with the same name.
    EXPECT_EQ(set("target", "@" + std::to_string(v1.id())), "");
    EXPECT_EQ(probe.target.get(), &v1);
    // Finds an object by a component it carries. `rec` is the only Recorder in this engine, so the
    // result is its object, Cam.
    EXPECT_EQ(set("target", "type:Recorder"), "");
    EXPECT_EQ(probe.target.get(), &rec.object());

    // Deferred: a reference may name an object built after the field is read.
    LoadContext ctx(engine);
    std::string error;
    // Succeeds although nothing is at /Later yet. The lookup is made in finish(), after the object
    // has been created.
    ASSERT_TRUE(probe.typeInfo()->field("target")->set(&probe, Value::fromRef("/Later"), ctx, "target", error));
    SceneObject& later = engine.createObject("Later");
    ASSERT_TRUE(ctx.finish(error)) << error;
    EXPECT_EQ(probe.target.get(), &later);
    engine.destroyNow(later);
    // A reference to a destroyed object reads as null, so the field does not have to be cleared by
    // hand.
    EXPECT_EQ(get("target"), "null");
}

TEST_F(Reflection, TemplatePathsAreRelativeToTheTemplateRoot) {
    SceneObject& root = engine.createObject("Player");
    SceneObject& body = engine.createObject("Body", &root.transform());
    SceneObject& wheel = engine.createObject("Wheel", &body.transform());
    // The second argument is the template root. It is what "." stands for and where "./" paths
    // start.
    LoadContext ctx(engine, &root);
    std::string error;
    EXPECT_EQ(ctx.resolveObject(".", error), &root);
    EXPECT_EQ(ctx.resolveObject("./Body/Wheel", error), &wheel);
    EXPECT_EQ(ctx.resolveObject("./Nope", error), nullptr);
    EXPECT_EQ(error, "no object at \"./Nope\"");
    // Without a root a relative path has no starting point, and the message says so instead of
    // reporting a missing object.
    LoadContext outside(engine);
    EXPECT_EQ(outside.resolveObject("./Body", error), nullptr);
    EXPECT_EQ(error, "relative path \"./Body\" outside a template");
    root.setTag("Player");
    // A lookup by tag does not depend on a root, so it works in this context as well.
    EXPECT_EQ(outside.resolveObject("#Player", error), &root);
}

TEST_F(Reflection, OperationsRunByNameWithEachArgumentKind) {
    struct Case {
        std::string op;
        Value arg;
        std::function<bool()> happened;
    };
    // Each check runs after its own call and looks at the member that the operation writes.
    // Throttle also accepts the whole number 2. The last rows leave speed at 2 and the text at
    // "hello", which the two queries at the end return.
    const Case cases[] = {
        {"Horn", Value::null(), [&] { return probe.said == "horn"; }},
        {"Gear", Value::fromNumber(3), [&] { return probe.count == 3; }},
        {"Gear", Value::fromNumber(-1), [&] { return probe.count == -1; }},
        {"Throttle", Value::fromNumber(0.75), [&] { return probe.speed == 0.75f; }},
        {"Throttle", Value::fromNumber(2), [&] { return probe.speed == 2.0f; }},
        {"Lights", Value::fromBool(false), [&] { return !probe.bikeSetting.on; }},
        {"Say", Value::fromString("hello"), [&] { return probe.said == "hello"; }},
    };
    for (const Case& c : cases) {
        Value result;
        std::string error;
        EXPECT_TRUE(invokeOperation(probe, c.op, c.arg, result, error)) << c.op << ": " << error;
        EXPECT_TRUE(c.happened()) << c.op << " " << c.arg.format();
        // An operation that returns nothing gives a null result, not one left over from an earlier
        // call.
        EXPECT_EQ(result.kind, Value::Kind::Null);
    }
    Value result;
    std::string error;
    ASSERT_TRUE(invokeOperation(probe, "Speed", Value::null(), result, error));
    EXPECT_EQ(result.format(), "2") << "a const query returns its value";
    ASSERT_TRUE(invokeOperation(probe, "Said", Value::null(), result, error));
    EXPECT_EQ(result.format(), "\"hello\"");
}

TEST_F(Reflection, OperationsRejectTheWrongArgumentWithAMessage) {
    struct Case {
        std::string op;
        Value arg;
        std::string message;
    };
    // Arguments are not converted: the string "2" is no number and 1 is no boolean. 1e12 is whole
    // but does not fit an int, so it gets the same message as 1.5.
    const Case cases[] = {
        {"Gear", Value::fromNumber(1.5), "ReflectProbe.Gear takes a whole number, not 1.5"},
        {"Gear", Value::fromNumber(1e12), "ReflectProbe.Gear takes a whole number, not 1e+12"},
        {"Gear", Value::fromString("2"), "ReflectProbe.Gear takes a whole number, not \"2\""},
        {"Gear", Value::null(), "ReflectProbe.Gear takes a whole number, not null"},
        {"Throttle", Value::fromBool(true), "ReflectProbe.Throttle takes a number, not true"},
        {"Lights", Value::fromNumber(1), "ReflectProbe.Lights takes true or false, not 1"},
        {"Say", Value::fromNumber(1), "ReflectProbe.Say takes a string, not 1"},
        {"Fly", Value::null(), "ReflectProbe has no operation \"Fly\""},
    };
    for (const Case& c : cases) {
        Value result;
        std::string error;
        EXPECT_FALSE(invokeOperation(probe, c.op, c.arg, result, error)) << c.op;
        EXPECT_EQ(error, c.message);
    }
    // The fixture is new for each test, so these are the initial values and show that neither Gear
    // nor Say ran.
    EXPECT_EQ(probe.count, 0);
    EXPECT_EQ(probe.said, "");
}

TEST_F(Reflection, TheArgumentKindsAreRecorded) {
    const TypeInfo& t = *probe.typeInfo();
    // Registration lists only the names of the operations, so the argument kinds come from the
    // signatures of the member functions.
    EXPECT_EQ(t.operation("Horn")->arg, TypeInfo::ArgKind::None);
    EXPECT_EQ(t.operation("Gear")->arg, TypeInfo::ArgKind::Int);
    EXPECT_EQ(t.operation("Throttle")->arg, TypeInfo::ArgKind::Float);
    EXPECT_EQ(t.operation("Lights")->arg, TypeInfo::ArgKind::Bool);
    EXPECT_EQ(t.operation("Say")->arg, TypeInfo::ArgKind::String);
}

TEST_F(Reflection, MembersOfABaseClassRegisterOnTheDerivedType) {
    DerivedProbe& d = engine.createObject("D").add<DerivedProbe>();
    Value result;
    std::string error;
    ASSERT_TRUE(invokeOperation(d, "Bump", Value::null(), result, error)) << error;
    ASSERT_TRUE(invokeOperation(d, "Add", Value::fromNumber(4), result, error)) << error;
    // Bump takes the counter from 0 to 1 and Add(4) takes it to 5. The field read below goes
    // through the derived type and sees the same member.
    EXPECT_EQ(d.shared, 5);
    EXPECT_EQ(d.typeInfo()->field("shared")->get(&d).format(), "5");
}

TEST_F(Reflection, AnUnregisteredComponentHasNoOperations) {
    // Local to this test and not registered, so it has no type information. Its name is a
    // placeholder, and calling an operation on it fails in the ordinary way, by returning false.
    struct Plain : Component {};
    Plain& p = engine.createObject("P").add<Plain>();
    EXPECT_EQ(p.typeName(), "(unregistered)");
    Value result;
    std::string error;
    EXPECT_FALSE(invokeOperation(p, "Anything", Value::null(), result, error));
}

}  // namespace
}  // namespace rideout::testing
