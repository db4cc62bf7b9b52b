/*
 * Gathers the registration of the widget components and of the event binding record into one call
 * on the registry. The functions are declared here and not in their components' headers, so a new
 * type needs both a declaration and a call in this file.
 */
#include "platform/ui/UiTypes.hpp"

#include "platform/core/Reflection.hpp"

namespace rideout {

// Each file of the folder registers its own types.
void registerButtonTypes(TypeRegistry& types);
void registerKeyBindingTypes(TypeRegistry& types);
void registerKeyNavigationTypes(TypeRegistry& types);
void registerKeyTiltTypes(TypeRegistry& types);
void registerCanvasTypes(TypeRegistry& types);
void registerEventBindingTypes(TypeRegistry& types);
void registerImageTypes(TypeRegistry& types);
void registerScreenInsetTypes(TypeRegistry& types);
void registerSliderTypes(TypeRegistry& types);
void registerTextTypes(TypeRegistry& types);
void registerToggleTypes(TypeRegistry& types);
void registerWidgetTypes(TypeRegistry& types);

// The compiler does not notice a call left out of this list. A declaration that no longer matches
// its definition shows up only when the program is linked.
void registerUiTypes(TypeRegistry& types) {
    registerButtonTypes(types);
    registerKeyBindingTypes(types);
    registerKeyNavigationTypes(types);
    registerKeyTiltTypes(types);
    registerCanvasTypes(types);
    registerEventBindingTypes(types);
    registerImageTypes(types);
    registerScreenInsetTypes(types);
    registerSliderTypes(types);
    registerTextTypes(types);
    registerToggleTypes(types);
    registerWidgetTypes(types);
}

}  // namespace rideout
