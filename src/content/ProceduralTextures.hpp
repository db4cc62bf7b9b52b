#pragma once
// The game's textures, painted in code by name so the game ships no pictures. Data files name them
// "texture:NAME". Every texture is the same on every run (a fixed-seed hash of this file's own).
//
//   lamp_red, lamp_green, lamp_amber   a lit lamp lens: bright core fading to a dark rim, 64 x 64
//   road                               asphalt across one lane pair: edge lines and a dashed centre
//                                      line; repeats along its length (v), 256 x 256
//   asphalt                            plain asphalt, 128 x 128
//   windows                            a facade of 4 x 4 windows, some lit; the corner texel is
//                                      plain wall (roofs use it), 256 x 256
//   grass, concrete                    ground covers, 128 x 128
//   white                              one white texel
//   checker                            8 x 8 squares, for looking at texture coordinates
//   ui_disc, ui_ring, ui_arrow         white widget shapes on a clear ground (a round button, its
//                                      rim, a triangle pointing right), 128 x 128
//   ui_tacho_dial, ui_tacho_needle,    the rev counter and the boost bar
//   ui_boost_frame, ui_boost_fill      (content/DashboardPictures.hpp)
//   ui_bike0..3, ui_map0..1, ui_backdrop  the menu's pictures (content/MenuPictures.hpp)
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.hpp"

namespace rideout {

class ProceduralTextures {
public:
    /// Every name make() knows, in a fixed order.
    static const std::vector<std::string>& names();
    /// The texture of that name, made on first request and shared afterwards; null for an unknown name.
    static std::shared_ptr<Texture> make(const std::string& name);
    /// Lets data files say "texture:NAME" (AssetLibrary's "texture" provider).
    static void install();
    /// Forgets the made textures (tests); textures already handed out stay valid.
    static void clearCache();
};

}  // namespace rideout
