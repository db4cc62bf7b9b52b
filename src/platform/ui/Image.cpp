/*
 * Makes Image loadable from data, with its uv rectangle written as a vector of four numbers.
 */
#include "platform/ui/Image.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

/// A rectangle reads and prints as (x, y, width, height).
template <>
struct Codec<Rect> {
    static Value get(const Rect& r) { return Value::fromVector({r.x, r.y, r.width, r.height}); }
    static bool set(Rect& out, const Value& v, LoadContext&, const std::string&, std::string& e) {
        auto nums = v.asNumbers();
        // Other counts and values that are not numbers are refused before out is assigned, so a
        // failed read leaves the old rectangle in place.
        if (!nums || nums->size() != 4) return codecError(e, "a rectangle (x, y, width, height)", v);
        out = {static_cast<float>((*nums)[0]), static_cast<float>((*nums)[1]), static_cast<float>((*nums)[2]),
               static_cast<float>((*nums)[3])};
        return true;
    }
};

void registerImageTypes(TypeRegistry& types) {
    types.component<Image>("Image", [](auto& t) { t.fields(RIDEOUT_FIELDS(texture, colour, uv)); });
}

}  // namespace rideout
