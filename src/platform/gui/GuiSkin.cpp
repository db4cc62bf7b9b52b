#include "platform/gui/GuiSkin.hpp"

#include <map>

#include "platform/core/Reflection.hpp"

namespace rideout {

namespace {
std::map<std::string, std::shared_ptr<GuiSkin>>& skins() {
    static std::map<std::string, std::shared_ptr<GuiSkin>> table;
    return table;
}

}  // namespace

// Data names skins as "skin:NAME"; every name is a skin of its own, shared by all who name it.
void GuiSkin::install() {
    AssetLibrary::setProvider(kAssetKind, [](const std::string& name) { return std::shared_ptr<void>(named(name)); });
}

std::shared_ptr<GuiSkin> GuiSkin::named(const std::string& name) {
    auto& slot = skins()[name];
    if (!slot) slot = std::make_shared<GuiSkin>(name);
    return slot;
}

}  // namespace rideout
