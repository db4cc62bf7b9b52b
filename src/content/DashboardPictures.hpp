#pragma once
// The rev counter's and the boost bar's pictures, painted in code like every other texture
// (ProceduralTextures hands these names on here). The widget dashboard and the test track's
// immediate-mode tachometer draw the same ones:
//
//   ui_tacho_dial     the dial face: ticks every 500 rpm, figures 0..5 (thousands), a red band
//                     from 4500 rpm, on a dark disc with a light rim, 256 x 256
//   ui_tacho_needle   the needle pointing up from the centre with its hub, on clear, as big as
//                     the dial so both share one rectangle and the needle turns about its centre,
//                     256 x 256
//   ui_boost_frame    the boost bar's frame: a dark plate with a bolt at the left and the slot the
//                     fill lies in (x 36..136, y 21..46 of 148 x 50, y down), 148 x 50
//   ui_boost_fill     the fill: blue, lighter along the top, stretched to the reserve, 64 x 32
//
// The dial's angles match the needle formula: a reading of N rpm lies 175 − N / 20 degrees
// anticlockwise from straight up, so 0 sits just left of the bottom, 3500 straight up and 5300 at
// the right.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.hpp"

namespace rideout {

class DashboardPictures {
public:
    static const std::vector<std::string>& names();
    /// A fresh picture of that name; null for a name that is not one of the dashboard's.
    static std::shared_ptr<Texture> paint(const std::string& name);
};

}  // namespace rideout
