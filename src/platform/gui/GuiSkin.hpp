#pragma once
// Text styles of the immediate-mode GUI. A skin is a shared asset ("skin:NAME"): a change of its
// font size made in one pass holds in the next, and for everyone drawing with it.
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace rideout {

class GuiSkin {
public:
    static constexpr const char* kAssetKind = "skin";

    GuiSkin() = default;
    explicit GuiSkin(std::string name) : name_(std::move(name)) {}
    const std::string& assetName() const { return name_; }
    const std::string& name() const { return name_; }

    int labelFontSize = 14;               ///< pixels, labels
    int buttonFontSize = 14;              ///< pixels, button captions
    glm::vec4 textColour{1.0f};           ///< RGBA 0..1, multiplied by the GUI colour
    glm::vec4 buttonColour{0.25f, 0.25f, 0.25f, 0.85f};  ///< RGBA 0..1 behind button captions

    /// The skin of that name, made the first time it is asked for and shared after.
    static std::shared_ptr<GuiSkin> named(const std::string& name);
    /// Makes "skin:NAME" in data files answer with named(NAME).
    static void install();

private:
    std::string name_;
};

}  // namespace rideout
