#pragma once
// Builds object trees read by ObjectTreeReader into an engine: objects, components by type name,
// field values through reflection, and the references between them once every object exists.
//
// References in data files are stricter than the engine's look-ups, so that what a check accepts
// is what a build gets: a scene refers to its own objects by absolute path ("/City/Spawn0"), a
// template to its own by relative path ("./Body/Wheel", "." for its root), and each name on a path
// must be unique among its siblings unless the path picks one with "Name[k]".
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class Engine;
class LoadContext;
class SceneObject;
class Transform;

class ObjectTreeBuilder {
public:
    enum class Scope { Scene, Template };

    /// `file` labels error messages.
    ObjectTreeBuilder(Engine& engine, std::string file, Scope scope);

    /// Builds `roots` under `parent` (nullptr: as roots). On an error nothing it built stays in the
    /// engine, and `error` reads "FILE: PLACE: REASON". Call it inside a batch of the engine so the
    /// objects wake only once the whole tree is complete.
    bool build(const std::vector<ObjectData>& roots, Transform* parent, std::string& error);
    /// The roots made by the last successful build.
    const std::vector<SceneObject*>& roots() const { return roots_; }

private:
    void createTree(const ObjectData& root, Transform* parent, LoadContext& ctx);
    SceneObject& create(const ObjectData& data, Transform* parent, LoadContext& ctx, bool root);

    Engine& engine_;
    std::string file_;
    Scope scope_;
    std::vector<SceneObject*> roots_;
};

}  // namespace rideout
