/*
 * Turns parsed object descriptions into live engine objects, and takes them away again when a step
 * fails. build hands each root to createTree, which calls create for each node; create sets the
 * object's properties, adds its components and passes their values to setFields. References wait
 * for ctx.finish, after all the roots exist, and resolve against roots_, the same list create
 * fills. Errors travel up as a thrown BuildError, and build turns one into text with the file's
 * label.
 */
#include "content/ObjectTreeBuilder.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/core/Engine.hpp"
#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

struct BuildError {
    std::string place;
    std::string reason;
};

/// Resolves references with the data files' rules (see the header).
class DataLoadContext : public LoadContext {
public:
    // Holds a reference to the builder's root list, not a copy: the list is still empty here and
    // fills as create runs.
    DataLoadContext(Engine& engine, ObjectTreeBuilder::Scope scope, const std::vector<SceneObject*>& roots)
        : LoadContext(engine), scope_(scope), roots_(roots) {}

    SceneObject* resolveObject(const std::string& path, std::string& error) const override {
        // rfind from position 0 matches only at the start, so "./Body" is relative but "../Body"
        // is not.
        const bool relative = path == "." || path.rfind("./", 0) == 0;
        if (scope_ == ObjectTreeBuilder::Scope::Template) {
            if (!relative) {
                error = "a template refers only to objects of its own, as \"./Child/Grandchild\" or \".\", not \"" +
                        path + "\"";
                return nullptr;
            }
            if (path == ".") return templateRoot();
            // Drops the "./": "./Body/Wheel" walks "Body/Wheel" from the template's root. A bare
            // "./" leaves nothing and fails as an empty name.
            return walk(templateRoot(), path.substr(2), path, error);
        }
        if (relative || path.empty() || path[0] != '/') {
            error = "a scene refers to its objects by absolute path, as \"/Parent/Child\", not \"" + path + "\"";
            return nullptr;
        }
        return walk(nullptr, path.substr(1), path, error);
    }

private:
    // Follows "A/B[1]/C" from `from` (nullptr: the built roots). Without an index a name must be
    // unique among its siblings: taking the first of several would silently depend on file order.
    SceneObject* walk(SceneObject* from, const std::string& rest, const std::string& path, std::string& error) const {
        SceneObject* current = from;
        std::size_t start = 0;
        // The part of the path followed so far, kept for the messages; it starts as "." in a
        // template so that it reads like the path itself.
        std::string walked = from ? "." : "";
        while (true) {
            const auto slash = rest.find('/', start);
            const std::string segment = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::string name = segment;
            std::size_t index = 0;
            bool indexed = false;
            // For "Wheel[1]" the bracket is at 5 and the size is 8, so digits is the 8 - 5 - 2 = 1
            // character "1" and name becomes "Wheel".
            if (!segment.empty() && segment.back() == ']') {
                const auto open = segment.rfind('[');
                const std::string digits =
                    open == std::string::npos ? "" : segment.substr(open + 1, segment.size() - open - 2);
                const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
                // Empty digits also cover a segment with no '[', so open is a real position once
                // this check is passed. ec catches a number too large for the index, and the end
                // check catches trailing text as in "[1x]".
                if (digits.empty() || digits.front() < '0' || digits.front() > '9' || ec != std::errc() ||
                    end != digits.data() + digits.size()) {
                    error = "bad index in \"" + segment + "\" of path \"" + path + "\"";
                    return nullptr;
                }
                name = segment.substr(0, open);
                indexed = true;
            }
            // Reached by a doubled or trailing slash, and by an index with no name before it, as
            // in "[0]".
            if (name.empty()) {
                error = "empty name in path \"" + path + "\"";
                return nullptr;
            }
            // Only siblings of the same name are gathered, so the index counts among them: with
            // children A, B, A, "A[1]" is the third child.
            std::vector<SceneObject*> matches;
            if (current) {
                for (Transform* c : current->transform().children())
                    if (c->object().name() == name) matches.push_back(&c->object());
            } else {
                for (SceneObject* r : roots_)
                    if (r->name() == name) matches.push_back(r);
            }
            walked += "/" + segment;
            // Past this check matches[index] exists, since index stays 0 when none was written.
            if (indexed ? index >= matches.size() : matches.empty()) {
                error = "no object at \"" + path + "\"" + (walked != path ? " (nothing at \"" + walked + "\")" : "");
                return nullptr;
            }
            if (!indexed && matches.size() > 1) {
                error = "\"" + path + "\" is ambiguous: " + std::to_string(matches.size()) + " objects at \"" +
                        walked + "\" are named \"" + name + "\"; rename them or pick one as \"" + name + "[k]\"";
                return nullptr;
            }
            current = matches[index];
            if (slash == std::string::npos) return current;
            start = slash + 1;
        }
    }

    ObjectTreeBuilder::Scope scope_;
    const std::vector<SceneObject*>& roots_;
};

// Records are walked here rather than by their codec, so an error names the exact sub-field.
void setFields(const TypeInfo& type, void* instance, const std::vector<std::pair<std::string, Value>>& fields,
               const std::string& place, LoadContext& ctx) {
    for (const auto& [name, value] : fields) {
        const std::string at = place + "." + name;
        const TypeInfo::Field* f = type.field(name);
        if (!f) throw BuildError{at, type.name + " has no field \"" + name + "\""};
        // A value that is not a record falls through to f->set like that of a plain field, and a
        // refusal there is reported at the same place.
        if (f->isRecord && value.kind == Value::Kind::Record) {
            const TypeInfo* record = TypeRegistry::instance().find(f->type);
            if (!record) throw BuildError{at, "the record type of " + type.name + "." + name + " is not registered"};
            // Works on the nested record where it lies inside the instance, so sub-fields the file
            // leaves out are not touched.
            setFields(*record, f->address(instance), value.fields, at, ctx);
            continue;
        }
        std::string why;
        if (!f->set(instance, value, ctx, at, why)) throw BuildError{at, why};
    }
}

}  // namespace

ObjectTreeBuilder::ObjectTreeBuilder(Engine& engine, std::string file, Scope scope)
    : engine_(engine), file_(std::move(file)), scope_(scope) {}

SceneObject& ObjectTreeBuilder::create(const ObjectData& data, Transform* parent, LoadContext& ctx, bool root) {
    SceneObject& o = engine_.createObject(data.name, parent);
    if (root) roots_.push_back(&o);  // before anything can fail, so a failed build takes it away
    if (root && scope_ == Scope::Template) ctx.setTemplateRoot(&o);
    o.setTag(data.tag);
    o.setLayer(data.layer);
    Transform& t = o.transform();
    t.setLocalPosition(data.position);
    t.setLocalEulerAngles(data.rotation);
    t.setLocalScale(data.scale);
    if (!data.active) o.setActive(false);
    for (const ComponentData& cd : data.components) {
        // Component types are not checked when the file is read, so an unknown one first shows up
        // here.
        Component* c = o.addByName(cd.type);
        if (!c) throw BuildError{cd.place + ".type", "unknown component type \"" + cd.type + "\""};
        // Repacked into the shape of a record's own fields, so that setFields serves components
        // and nested records alike.
        std::vector<std::pair<std::string, Value>> fields;
        for (const FieldData& f : cd.fields) fields.emplace_back(f.name, f.value);
        setFields(*c->typeInfo(), c, fields, cd.place + ".fields", ctx);
        if (!cd.enabled) c->setEnabled(false);
    }
    return o;
}

void ObjectTreeBuilder::createTree(const ObjectData& root, Transform* parent, LoadContext& ctx) {
    // Parents before children and children in file order, as a walk down the tree would make
    // them; the walk keeps its place on a list rather than the call stack, so a deep tree needs no
    // deeper stack than a flat one.
    std::vector<std::pair<const ObjectData*, Transform*>> todo{{&root, parent}};
    while (!todo.empty()) {
        // Copies the entry, because pop_back destroys the original.
        const auto [data, under] = todo.back();
        todo.pop_back();
        // Compared by address, so only the tree's top node counts as a root, even if another node
        // holds equal data.
        Transform& made = create(*data, under, ctx, data == &root).transform();
        // The list is taken from its back, so children go on last to first: for A and B, A comes
        // off first, and A's own children are then made before B.
        for (auto child = data->children.rbegin(); child != data->children.rend(); ++child)
            todo.emplace_back(&*child, &made);
    }
}

bool ObjectTreeBuilder::build(const std::vector<ObjectData>& roots, Transform* parent, std::string& error) {
    // Forgets the objects of an earlier build without destroying them, so a failure in this one
    // cannot take them away.
    roots_.clear();
    DataLoadContext ctx(engine_, scope_, roots_);
    std::string why;
    try {
        for (const ObjectData& r : roots) createTree(r, parent, ctx);
        // Runs once all the trees are made, so a reference may point to an object that comes later
        // in the file.
        if (!ctx.finish(why)) why = file_ + ": " + why;
    } catch (const BuildError& e) {
        why = file_ + ": " + e.place + ": " + e.reason;
    }
    if (why.empty()) return true;
    // Only the roots are listed here; the objects below were made under them. The list is then
    // emptied so that roots() does not hand out destroyed objects.
    for (SceneObject* r : roots_) engine_.destroyNow(*r);
    roots_.clear();
    error = why;
    return false;
}

}  // namespace rideout
