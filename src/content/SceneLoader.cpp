/*
 * Turns the JSON of scenes and templates into objects: ObjectTreeReader parses a scene file, and
 * ObjectTreeBuilder builds the parsed tree into an engine. Checking runs the same builder against
 * a throwaway engine, so a check and a real build apply the same code. A scene that passes leaves
 * its parsed tree in checkedScenes_, where buildScene takes it; without one, buildScene reads the
 * file itself. Templates come through templates_, which is handed a callback into the same check.
 */
#include "content/SceneLoader.hpp"

#include <algorithm>
#include <filesystem>

#include "content/ObjectTreeBuilder.hpp"
#include "content/ObjectTreeReader.hpp"

namespace rideout {
namespace fs = std::filesystem;

// templates_ is initialised from contentDir_, so contentDir_ must stay declared first in the
// class. The callback captures this, so the loader has to stay at one address for as long as
// templates_ may call it.
SceneLoader::SceneLoader(std::string contentDir)
    : contentDir_(std::move(contentDir)),
      templates_((fs::path(contentDir_) / "templates").string(),
                 [this](const std::vector<ObjectData>& roots, const std::string& file, std::string& error) {
                     return check(roots, file, true, error);
                 }) {}

std::vector<std::string> SceneLoader::buildList() const {
    // These two are listed whether or not their files exist, which keeps them at indices 0 and 1.
    std::vector<std::string> list{"Menu", "Game"};
    // The motorcycles' proving ground keeps index 2 whatever other test scenes are added.
    if (fs::exists(fs::path(contentDir_) / "scenes" / "TestTrack.json")) list.push_back("TestTrack");
    std::vector<std::string> others;
    // With the error code, a scenes folder that can't be opened yields an empty range instead of
    // an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(contentDir_) / "scenes", ec)) {
        const std::string name = entry.path().stem().string();
        if (entry.is_regular_file() && entry.path().extension() == ".json" &&
            std::find(list.begin(), list.end(), name) == list.end())
            others.push_back(name);
    }
    // Directory order is unspecified, so sorting keeps the indices of the remaining scenes the
    // same from run to run.
    std::sort(others.begin(), others.end());
    list.insert(list.end(), others.begin(), others.end());
    return list;
}

std::string SceneLoader::scenePath(const std::string& name) const {
    return (fs::path(contentDir_) / "scenes" / (name + ".json")).string();
}

bool SceneLoader::check(const std::vector<ObjectData>& roots, const std::string& file, bool isTemplate,
                        std::string& error) {
    // Built for real into an engine of its own whose batch never ends: nothing wakes, nothing of
    // the running game is touched, and it all goes with the scratch engine.
    Engine scratch;
    scratch.setObjectBuilder(this);
    scratch.beginBatch();
    ObjectTreeBuilder builder(scratch, file, isTemplate ? ObjectTreeBuilder::Scope::Template
                                                        : ObjectTreeBuilder::Scope::Scene);
    return builder.build(roots, nullptr, error);
}

bool SceneLoader::checkScene(Engine&, const std::string& sceneName, std::string& error) {
    // Dropping the earlier tree first means a failed check can't leave an old one for buildScene
    // to pick up.
    checkedScenes_.erase(sceneName);
    const std::string path = scenePath(sceneName);
    auto roots = ObjectTreeReader::read(path, error);
    if (!roots || !check(*roots, path, false, error)) return false;
    checkedScenes_[sceneName] = std::move(*roots);
    return true;
}

bool SceneLoader::buildScene(Engine& engine, const std::string& sceneName, std::string& error) {
    const std::string path = scenePath(sceneName);
    std::vector<ObjectData> roots;
    if (auto it = checkedScenes_.find(sceneName); it != checkedScenes_.end()) {
        // The tree is moved out before the erase destroys its entry. It serves one build; the next
        // one without a new check reads the file again.
        roots = std::move(it->second);
        checkedScenes_.erase(it);
    } else if (auto read = ObjectTreeReader::read(path, error)) {
        roots = std::move(*read);
    } else {
        return false;
    }
    ObjectTreeBuilder builder(engine, path, ObjectTreeBuilder::Scope::Scene);
    return builder.build(roots, nullptr, error);
}

bool SceneLoader::hasTemplate(const std::string& name) const { return templates_.has(name); }

SceneObject* SceneLoader::instantiate(Engine& engine, const std::string& templateName, const glm::vec3& position,
                                      const glm::quat& rotation, Transform* parent, std::string& error) {
    const std::vector<ObjectData>* roots = templates_.get(templateName, error);
    if (!roots) return nullptr;
    ObjectTreeBuilder builder(engine, templates_.pathOf(templateName), ObjectTreeBuilder::Scope::Template);
    if (!builder.build(*roots, parent, error)) return nullptr;
    SceneObject* root = builder.roots().front();
    // Set after the build, so this pose replaces the position and rotation the file gave the root.
    root->transform().setPositionAndRotation(position, rotation);
    return root;
}

std::vector<std::string> SceneLoader::validateAll() {
    std::vector<std::string> errors;
    Engine scratch;  // checkScene never uses the engine it is given
    for (const std::string& scene : buildList()) {
        std::string error;
        if (!checkScene(scratch, scene, error)) errors.push_back(error);
        // Validation needs just the verdict, so the parsed tree is let go and a later buildScene
        // reads the file afresh.
        checkedScenes_.erase(scene);
    }
    for (const std::string& name : templates_.names()) {
        std::string error;
        if (!templates_.get(name, error)) errors.push_back(error);
    }
    return errors;
}

}  // namespace rideout
