/*
 * Tests register functions by name in the two maps, and the engine reaches them through the
 * ObjectBuilder overrides. An unknown name is reported through `error` and a failed result. Each
 * template copied is logged, so a test can check what was made.
 */
#pragma once
// An object builder for tests: scenes and templates made by functions in code.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.hpp"

namespace rideout::testing {

class CodeScenes : public ObjectBuilder {
public:
    using SceneFn = std::function<void(Engine&)>;
    using TemplateFn = std::function<SceneObject&(Engine&)>;

    std::map<std::string, SceneFn> scenes;
    std::map<std::string, TemplateFn> templates;
    std::vector<std::string> instantiated;  ///< template names, in the order they were copied

    bool checkScene(Engine&, const std::string& name, std::string& error) override {
        if (scenes.count(name)) return true;
        error = "no scene \"" + name + "\" in this test";
        return false;
    }
    bool buildScene(Engine& engine, const std::string& name, std::string& error) override {
        if (!checkScene(engine, name, error)) return false;
        // The check above matters: operator[] would insert an empty function for an unknown name,
        // and calling that throws.
        scenes[name](engine);
        return true;
    }
    bool hasTemplate(const std::string& name) const override { return templates.count(name) != 0; }
    SceneObject* instantiate(Engine& engine, const std::string& name, const glm::vec3& position,
                             const glm::quat& rotation, Transform* parent, std::string& error) override {
        auto it = templates.find(name);
        if (it == templates.end()) {
            error = "no template \"" + name + "\" in this test";
            return nullptr;
        }
        SceneObject& root = it->second(engine);
        if (parent) root.transform().setParent(parent, false);
        // Placed after parenting, so the requested position is the final one.
        root.transform().setPositionAndRotation(position, rotation);
        // Reached only on success, so failed lookups leave no entry.
        instantiated.push_back(name);
        return &root;
    }
};

}  // namespace rideout::testing
