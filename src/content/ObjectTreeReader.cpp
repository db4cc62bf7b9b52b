#include "content/ObjectTreeReader.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/JsonText.hpp"

namespace rideout {
namespace {

using Json = nlohmann::ordered_json;

struct ReadError {
    std::string place;
    std::string reason;
};

const char* kindOf(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::discarded: return "nothing";
        default: return "a number";
    }
}

[[noreturn]] void fail(const std::string& place, const std::string& reason) { throw ReadError{place, reason}; }

void expect(bool ok, const Json& j, const std::string& place, const char* wanted) {
    if (!ok) fail(place, std::string("expected ") + wanted + ", found " + kindOf(j));
}


glm::vec3 readVector(const Json& j, const std::string& place) {
    expect(j.is_array() && j.size() == 3, j, place, "an array of 3 numbers");
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        const std::string at = place + "[" + std::to_string(i) + "]";
        expect(j[static_cast<std::size_t>(i)].is_number(), j[static_cast<std::size_t>(i)], at, "a number");
        std::string why;
        if (!jsontext::checkedFloat(j[static_cast<std::size_t>(i)], out[i], why)) fail(at, why);
    }
    return out;
}

ComponentData readComponent(const Json& j, const std::string& place) {
    expect(j.is_object(), j, place, "a component object");
    ComponentData c;
    c.place = place;
    for (const auto& [key, value] : j.items()) {
        const std::string at = place + "." + key;
        if (key == "type") {
            expect(value.is_string() && !value.get<std::string>().empty(), value, at, "a component type name");
            c.type = value.get<std::string>();
        } else if (key == "enabled") {
            expect(value.is_boolean(), value, at, "true or false");
            c.enabled = value.get<bool>();
        } else if (key == "fields") {
            expect(value.is_object(), value, at, "an object of field values");
            for (const auto& [name, v] : value.items()) c.fields.push_back({name, Value::fromJson(v), at + "." + name});  // file order kept
        } else {
            fail(at, "unknown key \"" + key + "\" (a component has type, enabled and fields)");
        }
    }
    if (c.type.empty()) fail(place, "the component has no \"type\"");
    return c;
}

// The place of an object from the steps that lead to it ("objects[0]", "children[2]", ...). Deep
// in a tree the middle steps are only counted: a place stays short enough to read, and building
// every object's place costs the same however deep the tree is.
std::string placeOf(const std::vector<std::string>& steps) {
    constexpr std::size_t kHead = 4, kTail = 8;
    std::string out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps.size() > kHead + kTail + 1 && i == kHead) {
            out += ".(" + std::to_string(steps.size() - kHead - kTail) + " levels)";
            i = steps.size() - kTail - 1;
            continue;
        }
        out += (i ? "." : "") + steps[i];
    }
    return out;
}

// One object being read: its keys are taken in file order, and at "children" the reading of the
// object pauses while each child is read on top of it.
struct Pending {
    const Json* json;
    ObjectData object;
    Json::const_iterator key;
    const Json* children = nullptr;  ///< set while its children are read
    std::size_t nextChild = 0;
    bool named = false;
};

Pending begin(const Json& j, const std::vector<std::string>& steps) {
    Pending p{&j, {}, {}};
    p.object.place = placeOf(steps);
    expect(j.is_object(), j, p.object.place, "an object");
    p.key = j.cbegin();
    return p;
}

// Reads the keys of `p` up to its children or its end; true once the object is complete.
bool readKeys(Pending& p) {
    ObjectData& o = p.object;
    const std::string& place = o.place;
    for (; p.key != p.json->cend(); ++p.key) {
        const std::string& key = p.key.key();
        const Json& value = p.key.value();
        const std::string at = place + "." + key;
        if (key == "name") {
            expect(value.is_string(), value, at, "a string");
            o.name = value.get<std::string>();
            if (o.name.empty()) fail(at, "a name must not be empty");
            // These would make the object unreachable by path.
            if (o.name.find_first_of("/[]") != std::string::npos)
                fail(at, "a name must not contain '/', '[' or ']'");
            p.named = true;
        } else if (key == "tag") {
            expect(value.is_string() && !value.get<std::string>().empty(), value, at, "a tag name");
            o.tag = value.get<std::string>();
        } else if (key == "layer") {
            expect(value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() <= 31, value,
                   at, "a layer number from 0 to 31");
            o.layer = value.get<int>();
        } else if (key == "active") {
            expect(value.is_boolean(), value, at, "true or false");
            o.active = value.get<bool>();
        } else if (key == "position") {
            o.position = readVector(value, at);
        } else if (key == "rotation") {
            o.rotation = readVector(value, at);
        } else if (key == "scale") {
            o.scale = readVector(value, at);
        } else if (key == "components") {
            expect(value.is_array(), value, at, "an array of components");
            for (std::size_t i = 0; i < value.size(); ++i)
                o.components.push_back(readComponent(value[i], at + "[" + std::to_string(i) + "]"));
        } else if (key == "children") {
            expect(value.is_array(), value, at, "an array of objects");
            p.children = &value;
            p.nextChild = 0;
            return false;
        } else {
            fail(at, "unknown key \"" + key +
                         "\" (an object has name, tag, layer, active, position, rotation, scale, components and "
                         "children)");
        }
    }
    if (!p.named) fail(place, "the object has no \"name\"");
    return true;
}

// Reads one root and everything under it. The objects being read are held on a list rather than
// the call stack, so a deep tree needs no deeper stack than a flat one.
ObjectData readObject(const Json& j, std::vector<std::string>& steps) {
    std::vector<Pending> open;
    open.push_back(begin(j, steps));
    while (true) {
        Pending& top = open.back();
        if (top.children) {
            if (top.nextChild < top.children->size()) {
                const Json& child = (*top.children)[top.nextChild];
                steps.push_back("children[" + std::to_string(top.nextChild) + "]");
                ++top.nextChild;
                open.push_back(begin(child, steps));  // `top` is not used past this point
                continue;
            }
            top.children = nullptr;
            ++top.key;
        }
        if (!readKeys(top)) continue;
        ObjectData done = std::move(top.object);
        open.pop_back();
        if (open.empty()) return done;
        open.back().object.children.push_back(std::move(done));
        steps.pop_back();
    }
}

}  // namespace

std::optional<std::vector<ObjectData>> ObjectTreeReader::parse(const std::string& text, const std::string& file,
                                                               std::string& error) {
    const auto parsed = jsontext::parseOrdered(text, file, error);
    if (!parsed) return std::nullopt;
    const Json& doc = *parsed;
    try {
        expect(doc.is_object(), doc, "(top level)", "an object with \"objects\"");
        std::vector<ObjectData> roots;
        bool sawObjects = false;
        for (const auto& [key, value] : doc.items()) {
            if (key != "objects") fail(key, "unknown key \"" + key + "\" (a file has only \"objects\")");
            expect(value.is_array(), value, "objects", "an array of objects");
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::vector<std::string> steps{"objects[" + std::to_string(i) + "]"};
                roots.push_back(readObject(value[i], steps));
            }
            sawObjects = true;
        }
        if (!sawObjects) fail("(top level)", "the file has no \"objects\"");
        return roots;
    } catch (const ReadError& e) {
        error = file + ": " + e.place + ": " + e.reason;
        return std::nullopt;
    } catch (const std::exception& e) {
        // Anything the JSON library throws on a value the checks above let through.
        error = file + ": (whole file): " + e.what();
        return std::nullopt;
    }
}

std::optional<std::vector<ObjectData>> ObjectTreeReader::read(const std::string& path, std::string& error) {
    std::string text;
    if (!jsontext::readFile(path, text, error)) return std::nullopt;
    return parse(text, path, error);
}

}  // namespace rideout
