/*
 * Reads a rider's skeleton from JSON and yields either a fully checked one or an error that names
 * the file and the place. load() passes the file's text to parse(), which hands the document to
 * read(). There the sections are taken in the order bones, chains, bodies, joints, because chains
 * and bodies name bones and joints name bodies. standard() keeps one loaded skeleton for the life
 * of the program.
 */
#include "platform/anim/RiderSkeleton.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"

namespace rideout {

namespace {

using nlohmann::json;

// Each reading method returns false after writing one message to error, so calls can be chained
// with || and stop at the first failure. A missing optional key counts as success and leaves the
// target at its default. Note the differing defaults: text() requires its key, while number() and
// vec3() do not.
struct Reader {
    std::string& error;

    // The constant false lets a caller report and return in one expression.
    bool fail(const std::string& where, const std::string& why) {
        error = where + ": " + why;
        return false;
    }
    bool text(const json& j, const char* key, const std::string& where, std::string& out, bool required = true) {
        if (!j.contains(key)) return required ? fail(where, std::string("missing \"") + key + "\"") : true;
        if (!j[key].is_string()) return fail(where + "." + key, "expected a string");
        out = j[key].get<std::string>();
        return true;
    }
    bool number(const json& j, const char* key, const std::string& where, float& out, bool required = false) {
        if (!j.contains(key)) return required ? fail(where, std::string("missing \"") + key + "\"") : true;
        std::string why;
        if (!jsontext::checkedFloat(j[key], out, why)) return fail(where + "." + key, why);
        return true;
    }
    bool vec3(const json& j, const char* key, const std::string& where, glm::vec3& out, bool required = false) {
        if (!j.contains(key)) return required ? fail(where, std::string("missing \"") + key + "\"") : true;
        const json& v = j[key];
        // The shape is checked first, so the loop below can index three numbers and name the exact
        // one that checkedFloat() refuses, as in "offset[1]".
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return fail(where + "." + key, "expected three numbers [x, y, z]");
        std::string why;
        for (int i = 0; i < 3; ++i)
            if (!jsontext::checkedFloat(v[static_cast<std::size_t>(i)], out[i], why))
                return fail(where + "." + key + "[" + std::to_string(i) + "]", why);
        return true;
    }
};

// Matches the exact spelling, case included, and leaves `out` alone when nothing fits.
bool limbNamed(const std::string& name, Limb& out) {
    static const std::pair<const char*, Limb> names[] = {
        {"LeftHand", Limb::LeftHand}, {"RightHand", Limb::RightHand}, {"LeftFoot", Limb::LeftFoot}, {"RightFoot", Limb::RightFoot}};
    for (const auto& [n, l] : names)
        if (name == n) return out = l, true;
    return false;
}

// The environment variable wins if it is set and not empty; otherwise the root defined at build
// time is used.
std::string contentRoot() {
    if (const char* env = std::getenv("RIDEOUT_CONTENT_DIR"); env && *env) return env;
    return RIDEOUT_CONTENT_ROOT;
}

}  // namespace

std::optional<RiderSkeleton> RiderSkeleton::load(const std::string& path, std::string& error) {
    std::string text;
    if (!jsontext::readFile(path, text, error)) return std::nullopt;
    return parse(text, path, error);
}

std::optional<RiderSkeleton> RiderSkeleton::parse(const std::string& text, const std::string& path,
                                                  std::string& error) {
    const auto parsed = jsontext::parse(text, path, error);
    if (!parsed) return std::nullopt;
    try {
        return read(*parsed, path, error);
    } catch (const std::exception& e) {
        // Whatever the JSON library throws on a value the checks let through.
        error = path + ": (whole file): " + e.what();
        return std::nullopt;
    }
}

std::optional<RiderSkeleton> RiderSkeleton::read(const nlohmann::json& doc, const std::string& path,
                                                 std::string& error) {
    std::string why;
    Reader r{why};
    RiderSkeleton s;
    // Adds the file path to the reader's message. In `return r.fail(...), bad()` the comma makes
    // fail() write the message before bad() reads it.
    auto bad = [&]() -> std::optional<RiderSkeleton> {
        error = path + ": " + why;
        return std::nullopt;
    };
    // All four arrays must be present, though chains, bodies and joints may be empty.
    for (const char* section : {"bones", "chains", "bodies", "joints"})
        if (!doc.contains(section) || !doc[section].is_array()) {
            r.fail(section, "expected an array");
            return bad();
        }

    // Each bone is checked against those already accepted and only then added. A parent must
    // therefore come before its children, which rules out cycles and a bone that is its own
    // parent. "hips" without a parent followed by "spine" under "hips" passes; the reverse order
    // fails at bones[0].
    for (std::size_t i = 0; i < doc["bones"].size(); ++i) {
        const json& j = doc["bones"][i];
        const std::string where = "bones[" + std::to_string(i) + "]";
        Bone b;
        if (!r.text(j, "name", where, b.name) || !r.text(j, "parent", where, b.parent, false) ||
            !r.vec3(j, "offset", where, b.offset, true))
            return bad();
        if (b.name.empty()) return r.fail(where + ".name", "empty"), bad();
        if (s.findBone(b.name)) return r.fail(where + ".name", "a second bone named \"" + b.name + "\""), bad();
        if (b.parent.empty() && !s.bones.empty()) return r.fail(where + ".parent", "only the first bone may be the root"), bad();
        if (!b.parent.empty() && !s.findBone(b.parent))
            return r.fail(where + ".parent", "no earlier bone named \"" + b.parent + "\""), bad();
        s.bones.push_back(b);
    }
    if (s.bones.empty()) return r.fail("bones", "no bones"), bad();

    for (std::size_t i = 0; i < doc["chains"].size(); ++i) {
        const json& j = doc["chains"][i];
        const std::string where = "chains[" + std::to_string(i) + "]";
        Chain c;
        std::string limb;
        if (!r.text(j, "limb", where, limb) || !r.text(j, "upper", where, c.upper) || !r.text(j, "lower", where, c.lower) ||
            !r.text(j, "end", where, c.end) || !r.vec3(j, "bendHint", where, c.bendHint))
            return bad();
        if (!limbNamed(limb, c.limb))
            return r.fail(where + ".limb", "\"" + limb + "\" is not LeftHand, RightHand, LeftFoot or RightFoot"), bad();
        // One chain per limb, so chain() has a single answer for each.
        if (s.chain(c.limb)) return r.fail(where + ".limb", "a second chain for " + limb), bad();
        // Must precede the parent checks below, which use the result of findBone() without testing
        // for null.
        for (const std::string* bone : {&c.upper, &c.lower, &c.end})
            if (!s.findBone(*bone)) return r.fail(where, "no bone named \"" + *bone + "\""), bad();
        // The solve bends a linked chain: the lower bone hangs from the upper, the end from the lower.
        if (s.findBone(c.lower)->parent != c.upper)
            return r.fail(where + ".lower", "\"" + c.lower + "\" is not a child of \"" + c.upper + "\""), bad();
        if (s.findBone(c.end)->parent != c.lower)
            return r.fail(where + ".end", "\"" + c.end + "\" is not a child of \"" + c.lower + "\""), bad();
        s.chains.push_back(c);
    }

    for (std::size_t i = 0; i < doc["bodies"].size(); ++i) {
        const json& j = doc["bodies"][i];
        const std::string where = "bodies[" + std::to_string(i) + "]";
        Body b;
        // Read as a float because number() handles only floats. The value must equal 0, 1 or 2
        // exactly before it is converted, so 1.5 is refused rather than cut to 1; a missing key
        // means 1.
        float axis = 1.0f;
        if (!r.text(j, "bone", where, b.bone) || !r.number(j, "radius", where, b.radius, true) ||
            !r.number(j, "length", where, b.length, true) || !r.number(j, "mass", where, b.mass, true) ||
            !r.vec3(j, "centre", where, b.centre) || !r.number(j, "axis", where, axis))
            return bad();
        if (!s.findBone(b.bone)) return r.fail(where + ".bone", "no bone named \"" + b.bone + "\""), bad();
        if (s.body(b.bone)) return r.fail(where + ".bone", "a second body on \"" + b.bone + "\""), bad();
        // A radius of 0.1 needs a length of at least 0.2, so 0.15 is refused.
        if (b.radius <= 0.0f || b.mass <= 0.0f || b.length < 2.0f * b.radius)
            return r.fail(where, "needs radius > 0, mass > 0 and length at least twice the radius"), bad();
        if (axis != 0.0f && axis != 1.0f && axis != 2.0f) return r.fail(where + ".axis", "expected 0, 1 or 2"), bad();
        b.axis = static_cast<int>(axis);
        s.bodies.push_back(b);
    }

    for (std::size_t i = 0; i < doc["joints"].size(); ++i) {
        const json& j = doc["joints"][i];
        const std::string where = "joints[" + std::to_string(i) + "]";
        Joint jt;
        std::string kind;
        if (!r.text(j, "bone", where, jt.bone) || !r.text(j, "connectedBone", where, jt.connectedBone) ||
            !r.text(j, "kind", where, kind) || !r.vec3(j, "axis", where, jt.axis) ||
            !r.number(j, "swing1", where, jt.swing1) || !r.number(j, "swing2", where, jt.swing2) ||
            !r.number(j, "twist", where, jt.twist) || !r.number(j, "low", where, jt.low) || !r.number(j, "high", where, jt.high))
            return bad();
        if (kind == "coneTwist") jt.kind = Joint::Kind::ConeTwist;
        else if (kind == "hinge") jt.kind = Joint::Kind::Hinge;
        else return r.fail(where + ".kind", "\"" + kind + "\" is not coneTwist or hinge"), bad();
        // Both ends need a body, not merely a bone, which is why the bodies are read first.
        for (const std::string* bone : {&jt.bone, &jt.connectedBone})
            if (!s.body(*bone)) return r.fail(where, "no body on bone \"" + *bone + "\""), bad();
        // Equal limits are accepted. The order of the two is checked for hinges alone.
        if (jt.kind == Joint::Kind::Hinge && jt.low > jt.high) return r.fail(where, "low is above high"), bad();
        s.joints.push_back(jt);
    }

    // The section and each value in it are optional; what is left out keeps the default of the
    // sensor.
    if (doc.contains("sensor")) {
        const json& j = doc["sensor"];
        if (!r.number(j, "radius", "sensor", s.sensor.radius) || !r.number(j, "height", "sensor", s.sensor.height) ||
            !r.text(j, "tag", "sensor", s.sensor.tag, false))
            return bad();
    }
    return s;
}

std::string RiderSkeleton::pathIn(const std::string& contentDir) { return contentDir + "/rig/rider.json"; }

// The first call loads the file, and later calls return the same object, so a change of the
// environment variable after that has no effect. A failed load is not tried again: it is logged
// once and an empty skeleton serves for the rest of the run, from which RiderBuilder makes a root
// without bones.
const RiderSkeleton& RiderSkeleton::standard() {
    static const RiderSkeleton skeleton = [] {
        std::string error;
        const std::string path = pathIn(contentRoot());
        if (auto s = load(path, error)) return *s;
        Log::error("rider skeleton: " + error + "; riders get no bones (check the data folder)");
        return RiderSkeleton{};
    }();
    return skeleton;
}

// A linear search. The pointer leads into the vector, so it is valid only until bones are added or
// removed; read() uses it at once for that reason.
const RiderSkeleton::Bone* RiderSkeleton::findBone(const std::string& name) const {
    for (const Bone& b : bones)
        if (b.name == name) return &b;
    return nullptr;
}

const RiderSkeleton::Chain* RiderSkeleton::chain(Limb limb) const {
    for (const Chain& c : chains)
        if (c.limb == limb) return &c;
    return nullptr;
}

// Takes the name of the bone that carries the body, which is unique among bodies read from a file.
const RiderSkeleton::Body* RiderSkeleton::body(const std::string& bone) const {
    for (const Body& b : bodies)
        if (b.bone == bone) return &b;
    return nullptr;
}

}  // namespace rideout
