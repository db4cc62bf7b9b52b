// Materials by name: every listed name makes one, shared, with the texture it names.
#include "content/ProceduralMaterials.hpp"

#include <gtest/gtest.h>

#include "platform/core/Reflection.hpp"

namespace rideout {
namespace {

TEST(ProceduralMaterials, EveryNameMakesOneSharedMaterial) {
    // Starts from an empty cache, so materials made by earlier tests aren't handed back here.
    ProceduralMaterials::clearCache();
    ASSERT_FALSE(ProceduralMaterials::names().empty());
    for (const auto& name : ProceduralMaterials::names()) {
        const auto m = ProceduralMaterials::make(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->name(), name);
        // Compares pointers: asking twice must give the same object, not an equal copy.
        EXPECT_EQ(m, ProceduralMaterials::make(name)) << name;
    }
    EXPECT_EQ(ProceduralMaterials::make("no such material"), nullptr);
}

TEST(ProceduralMaterials, FacadesShowTheWindowsAndLampsGlowUnlit) {
    const auto facade = ProceduralMaterials::make("facade_brick");
    // Both are checked before use, since the next line reads the texture's name.
    ASSERT_TRUE(facade && facade->mainTexture);
    EXPECT_EQ(facade->mainTexture->name(), "windows");
    EXPECT_TRUE(facade->lit);
    const auto lamp = ProceduralMaterials::make("lamp");
    ASSERT_TRUE(lamp);
    EXPECT_FALSE(lamp->lit);
}

TEST(ProceduralMaterials, DataFilesReachThemByName) {
    // Has to come before the lookup, which finds materials through the library.
    ProceduralMaterials::install();
    const auto asset = AssetLibrary::get("material", "road");
    ASSERT_NE(asset, nullptr);
    // The library hands out a general asset, so it is cast back before the pointers are compared.
    EXPECT_EQ(std::static_pointer_cast<Material>(asset), ProceduralMaterials::make("road"));
}

}  // namespace
}  // namespace rideout
