#pragma once
// The engine's object builder for this game: scenes from <content>/scenes/<Name>.json and templates
// from <content>/templates/<Name>.json (docs/content.md). A scene is checked in a scratch engine
// before it replaces anything, so a bad file leaves the running game as it was.
#include <map>
#include <string>
#include <vector>

#include "content/ObjectData.hpp"
#include "content/TemplateLibrary.hpp"
#include "platform/core/Engine.hpp"

namespace rideout {

class SceneLoader : public ObjectBuilder {
public:
    /// `contentDir` holds scenes/ and templates/ (BuildSettings::contentDir() for the game).
    explicit SceneLoader(std::string contentDir);

    /// "Menu", "Game", then every other scene file (the test scenes) by name.
    std::vector<std::string> buildList() const;
    std::string scenePath(const std::string& name) const;
    TemplateLibrary& templates() { return templates_; }

    bool checkScene(Engine& engine, const std::string& sceneName, std::string& error) override;
    bool buildScene(Engine& engine, const std::string& sceneName, std::string& error) override;
    bool hasTemplate(const std::string& name) const override;
    /// The template's root goes at the given world pose; its scale and everything below it are as
    /// the file says.
    SceneObject* instantiate(Engine& engine, const std::string& templateName, const glm::vec3& position,
                             const glm::quat& rotation, Transform* parent, std::string& error) override;

    /// Checks every scene of the build list and every template: one message for each bad file.
    std::vector<std::string> validateAll();

private:
    bool check(const std::vector<ObjectData>& roots, const std::string& file, bool isTemplate, std::string& error);

    std::string contentDir_;
    TemplateLibrary templates_;
    /// Read by checkScene and taken by the buildScene that follows, so both see the same file.
    std::map<std::string, std::vector<ObjectData>> checkedScenes_;
};

}  // namespace rideout
