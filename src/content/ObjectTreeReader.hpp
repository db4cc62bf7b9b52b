#pragma once
// Reads a scene or template file into object trees (docs/content.md has the format). Only the
// file's shape is checked here; component types, fields and references are checked when the tree
// is built, by ObjectTreeBuilder.
#include <optional>
#include <string>
#include <vector>

#include "content/ObjectData.hpp"

namespace rideout {

class ObjectTreeReader {
public:
    /// The roots of `text`; nothing, with "FILE: PLACE: REASON" in `error`, if it is not well formed.
    /// `file` only labels the messages.
    static std::optional<std::vector<ObjectData>> parse(const std::string& text, const std::string& file,
                                                        std::string& error);
    /// Reads and parses a file.
    static std::optional<std::vector<ObjectData>> read(const std::string& path, std::string& error);
};

}  // namespace rideout
