#pragma once
// Writes object trees as a scene or template file, the form ObjectTreeReader reads (docs/content.md):
// keys in a fixed order, defaults left out, one space of indent a level. Numbers keep the form they
// were read in (a whole number stays "60", a fraction "0.5"), and transform components print with the
// fewest digits that read back as the same float, so a file read and written again is unchanged.
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class ObjectTreeWriter {
public:
    /// The text of a file holding `roots`, ending in a newline.
    static std::string write(const std::vector<ObjectData>& roots);
};

}  // namespace rideout
