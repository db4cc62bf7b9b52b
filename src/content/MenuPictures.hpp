#pragma once
// The menu's pictures, painted in code like every other texture (ProceduralTextures hands these
// names on here):
//
//   ui_bike0 .. ui_bike3   side views of the four motorcycles, white on clear for the menu to tint:
//                          a commuter, a naked roadster, a low cruiser and a sports bike with
//                          its fairing, 256 x 144
//   ui_map0, ui_map1       the two maps from above: the harbour city's 5 x 4 grid with the water to
//                          the south, the town's 3 x 3 grid among fields, 256 x 160
//   ui_backdrop            the menu's backdrop: a dusk sky over a dark skyline, 512 x 288
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.hpp"

namespace rideout {

class MenuPictures {
public:
    static const std::vector<std::string>& names();
    /// A fresh picture of that name; null for a name that is not one of the menu's.
    static std::shared_ptr<Texture> paint(const std::string& name);
};

}  // namespace rideout
