/*
 * Copies a material under a new name; the copy still shares the original's texture.
 */
#include "platform/render/Material.hpp"

namespace rideout {

std::shared_ptr<Material> Material::makeInstance() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name_ = name_ + " (instance)";
    return copy;
}

}  // namespace rideout
