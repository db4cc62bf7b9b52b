/*
 * Draws the scene with OpenGL, camera by camera. For each one the visible meshes and the lights
 * are first gathered into sorted, instanced batches; then the passes run in a fixed order: shadow
 * map, opaque meshes, sky, blended meshes, particles, glows, debug lines. The passes share what
 * the gathering left in the members (camera position, fog range, sun, lights, instance buffer), so
 * it has to come first. Setup must have succeeded, with the GL context current, before a frame is
 * drawn. Batches point into the mesh cache, which is therefore swept only at the end of a frame.
 */
#include <epoxy/gl.h>

#include "platform/backend/desktop/GlRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <tuple>

#include "platform/core/Engine.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/debug/DebugDraw.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace rideout {
namespace {

// ---- shaders ---------------------------------------------------------------------------------

// The view ray is linear across the screen in the camera's own axes, so the vertices carry it and
// the pixels only normalise it.
const char* kSkyVertex = R"(
uniform vec3 uRayCentre;
uniform vec3 uRayRight;
uniform vec3 uRayUp;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vRay = uRayCentre + uRayRight * p.x + uRayUp * p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The square root makes the sky leave the horizon colour quickly: at dir.y = 0.25 it is already
// halfway to the zenith. Below the horizon it darkens to 78%, reached at dir.y = -1/6. The
// smoothstep limits are cosines: the sun's disc is full within about 1.4 degrees and gone at 2.
const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
out vec4 fragColour;
void main() {
    vec3 dir = normalize(vRay);
    vec3 colour;
    if (dir.y >= 0.0) colour = mix(uHorizon, uZenith, sqrt(dir.y));
    else colour = mix(uHorizon, uHorizon * 0.78, clamp(-dir.y * 6.0, 0.0, 1.0));
    float sun = max(dot(dir, uSunDirection), 0.0);
    float sun2 = sun * sun, sun4 = sun2 * sun2, sun16 = sun4 * sun4 * sun4 * sun4;
    float disc = smoothstep(0.9994, 0.9997, sun);
    colour += uSunColour * (disc * 1.5 + sun16 * 0.12);
    fragColour = vec4(colour, 1.0);
}
)";

// Sun and ambient light are worked out at the vertices (flat faces get the exact value; curved
// ones are close enough) and only the shadow, the point lights and the fog at each pixel: per-pixel
// lighting costs a software rasteriser more than the whole rest of a frame. Variants by #define:
// SHADOWS, POINT_LIGHTS, BLEND (keep the vertex alpha), TEXTURED (an untextured material samples
// nothing: a texture read is a large part of a pixel's cost).
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColour;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColour;
layout(location = 9) in vec4 iEmission;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uLit;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
// Colour times light (alpha: colour's), and what is added after: the fewer values the pixels
// interpolate, the cheaper they are.
out vec4 vModulate;
out vec3 vEmission;
out vec3 vFromCamera;
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef SHADOWS
out vec4 vShadow;
out vec3 vSun;
#endif
#ifdef POINT_LIGHTS
out vec3 vNormal;
out vec3 vWorld;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Transforms are rotation times scale, so dividing by the squared scale gives the normal matrix.
    mat3 m = mat3(model);
    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(scale2, vec3(1e-12))));
    vec4 colour = aColour * iColour;
    vec3 ambient = vec3(1.0);
    vec3 sun = vec3(0.0);
    if (uLit > 0.5) {
        ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
        sun = uSunColour * max(dot(n, uSunDirection), 0.0);
    }
#ifdef SHADOWS
    // The shadow scales the sun's share at each pixel.
    vModulate = vec4(colour.rgb * ambient, colour.a);
    vSun = colour.rgb * sun;
    vShadow = uShadowMatrix * world;
#else
    vModulate = vec4(colour.rgb * (ambient + sun), colour.a);
#endif
#ifdef POINT_LIGHTS
    vNormal = n * uLit;
    vWorld = world.xyz;
#endif
#ifdef TEXTURED
    vUv = aUv;
#endif
    vEmission = iEmission.rgb;
    vFromCamera = world.xyz - uCameraPosition;
    gl_Position = uViewProjection * world;
}
)";

// Must be built with the same defines as kMeshVertex, since its inputs are that shader's outputs.
// Points outside the shadow map count as sunlit. A lamp fades with the square of the remaining
// range: at half its range a surface facing it gets 0.25 of its colour, and one facing away a
// quarter of that. The fog comes last, so it covers emission too.
const char* kMeshFragment = R"(
precision highp sampler2DShadow;
in vec4 vModulate;
in vec3 vEmission;
in vec3 vFromCamera;
uniform sampler2D uTexture;
uniform vec3 uFogColour;
uniform vec2 uFog;
out vec4 fragColour;
#ifdef TEXTURED
in vec2 vUv;
#endif

#ifdef SHADOWS
in vec4 vShadow;
in vec3 vSun;
uniform sampler2DShadow uShadowMap;
uniform float uShadowBias;
float sunShadow() {
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // A linear-filtered comparison blends the four nearest texels' tests: soft edges in one read.
    return texture(uShadowMap, vec3(p.xy, p.z - uShadowBias));
}
#endif

#ifdef POINT_LIGHTS
in vec3 vNormal;
in vec3 vWorld;
uniform int uPointCount;
uniform vec4 uPointPosition[8];
uniform vec3 uPointColour[8];
#endif

void main() {
    vec4 colour = vModulate;
#ifdef SHADOWS
    colour.rgb += vSun * sunShadow();
#endif
#ifdef POINT_LIGHTS
    // vNormal is zero for unlit materials, which point lights leave alone.
    if (dot(vNormal, vNormal) > 0.0) {
        vec3 n = normalize(vNormal);
        vec3 light = vec3(0.0);
        for (int i = 0; i < 8; ++i) {
            if (i >= uPointCount) break;
            vec3 d = uPointPosition[i].xyz - vWorld;
            float dist = length(d);
            float fall = clamp(1.0 - dist / uPointPosition[i].w, 0.0, 1.0);
            light += uPointColour[i] * (fall * fall) * (0.25 + 0.75 * max(dot(n, d / max(dist, 1e-4)), 0.0));
        }
        // Lamps light the surface's own colour: the share of the light it already reflects.
        colour.rgb += light * vModulate.rgb;
    }
#endif
#ifdef TEXTURED
    colour *= texture(uTexture, vUv);
#endif
    colour.rgb += vEmission;
    float fog = clamp((length(vFromCamera) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
#ifdef BLEND
    fragColour = vec4(mix(colour.rgb, uFogColour, fog), colour.a);
#else
    fragColour = vec4(mix(colour.rgb, uFogColour, fog), 1.0);
#endif
}
)";

// Depth is written without any help from the shader. It is paired with kMeshVertex so that the
// shadow pass reads the same vertex and instance layout as the main one.
const char* kDepthFragment = R"(
void main() {}
)";

// Corners run from -1 to 1 and are scaled by half of iCentreSize.w, so w is the full side of the
// square: with w = 2 they lie one unit from the centre along each axis. The v coordinate is
// flipped, 0 at the top. Fog is worked out at the corners and interpolated.
const char* kBillboardVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreSize;
layout(location = 2) in vec4 iColour;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uCameraPosition;
uniform vec2 uFog;
out vec2 vUv;
out vec4 vColour;
out float vFog;
void main() {
    vec3 world = iCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * iCentreSize.w);
    vUv = vec2(aCorner.x * 0.5 + 0.5, 0.5 - aCorner.y * 0.5);
    vColour = iColour;
    vFog = clamp((length(world - uCameraPosition) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// ROUND: no texture, a soft disc worked out from the texture coordinates (cheaper than sampling
// one); `uHardness` near 1 gives a dot, 0 a haze that fades all the way from the centre.
const char* kBillboardFragment = R"(
in vec2 vUv;
in vec4 vColour;
in float vFog;
uniform sampler2D uTexture;
uniform float uAdditive;
uniform float uHardness;
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
#ifdef ROUND
    vec2 d = vUv * 2.0 - 1.0;
    float a = clamp((1.0 - dot(d, d)) / (1.0 - uHardness), 0.0, 1.0);
    vec4 c = vec4(vColour.rgb, vColour.a * a * a);
#else
    vec4 c = texture(uTexture, vUv) * vColour;
#endif
    if (uAdditive > 0.5) fragColour = vec4(c.rgb, c.a * (1.0 - vFog));
    else fragColour = vec4(mix(c.rgb, uFogColour, vFog), c.a);
}
)";

// Takes world positions and passes the colour through, with no light or fog.
const char* kLinesVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProjection;
out vec4 vColour;
void main() {
    vColour = aColour;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* kLinesFragment = R"(
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

// Has to match the array sizes and the loop bound written as 8 in kMeshFragment.
constexpr int kMaxPointLights = 8;
constexpr float kBrightestLit = 2.0f;  // intensity past which a point light lights surfaces no more
// Bits that add up to an index into meshShaders_: shadows with a texture is 1 + 8 = 9. init turns
// the same bits into defines.
constexpr int kShadowVariant = 1, kPointVariant = 2, kBlendVariant = 4, kTextureVariant = 8;
// The six instance attributes take locations 4 to 9, as laid out in kMeshVertex.
constexpr GLuint kInstanceAttribute = GlMeshCache::kFirstInstanceAttribute;

/// Triangles wind counter-clockwise seen from the front, but the camera mirrors x (the world is
/// left-handed), so on screen a front face winds clockwise, unless the object's scale mirrors it back.
GLenum frontFace(bool mirrored) { return mirrored ? GL_CCW : GL_CW; }

/// Distance from a point to the nearest point of a box (0 inside).
float distanceTo(const Bounds& box, const glm::vec3& p) {
    // On each axis at most one of the two differences is positive. For a box from 0 to 10 and a
    // point at 13 they are -13 and 3, so that axis adds 3; between the faces it adds 0.
    const glm::vec3 d = glm::max(glm::max(box.min - p, p - box.max), glm::vec3(0.0f));
    return glm::length(d);
}

}  // namespace

// ---- quality levels --------------------------------------------------------------------------

RenderQuality RenderQuality::forLevel(int level) {
    // Out of range levels take the nearest one: -1 gives level 0, 7 gives level 3. At levels 0 and
    // 1 the three whole numbers are 0, which turns shadows, multisampling and point lights off
    // through the comparisons in draw and useMeshShader.
    switch (std::clamp(level, 0, 3)) {
        case 0: return {180.0f, 0.35f, false, 0, 0, 0, 0.5f};
        case 1: return {320.0f, 0.7f, true, 0, 0, 0, 1.0f};
        case 2: return {500.0f, 1.0f, true, 1024, 0, 4, 1.0f};
        default: return {800.0f, 1.0f, true, 2048, 4, 8, 1.0f};
    }
}

// ---- setup -----------------------------------------------------------------------------------

GlRenderer::GlRenderer() = default;

// Needs the GL context still current. The buffer and vertex array deletes need no checks, as GL
// skips the name 0.
GlRenderer::~GlRenderer() {
    const GLuint buffers[] = {instanceBuffer_, billboardCorners_, billboardBuffer_, linesBuffer_};
    glDeleteBuffers(4, buffers);
    const GLuint arrays[] = {emptyVao_, billboardVao_, linesVao_};
    glDeleteVertexArrays(3, arrays);
    if (shadowDepth_) glDeleteTextures(1, &shadowDepth_);
    if (msFramebuffer_) glDeleteFramebuffers(1, &msFramebuffer_);
    if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
    if (msColour_) glDeleteRenderbuffers(1, &msColour_);
    if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
}

// Stops at the first shader that does not build and returns false with `error` filled in. The
// passes use what is made here without checking it.
bool GlRenderer::init(std::string& error) {
    if (!sky_.build("sky", kSkyVertex, kSkyFragment, error)) return false;
    // Every combination is built up front, so no shader has to be compiled in the middle of a
    // frame. v = 9, for instance, defines SHADOWS and TEXTURED.
    for (int v = 0; v < kMeshVariants; ++v) {
        std::string defines;
        if (v & kShadowVariant) defines += "#define SHADOWS\n";
        if (v & kPointVariant) defines += "#define POINT_LIGHTS\n";
        if (v & kBlendVariant) defines += "#define BLEND\n";
        if (v & kTextureVariant) defines += "#define TEXTURED\n";
        if (!meshShaders_[v].build("mesh", kMeshVertex, kMeshFragment, error, defines)) return false;
        meshShaders_[v].use();
        glUniform1i(meshShaders_[v].uniform("uTexture"), 0);
        // Sampler units are stored in the program, so setting them once is enough. The two
        // samplers differ in type and may not share a unit: left at the default 0, both would make
        // the draw fail.
        glUniform1i(meshShaders_[v].uniform("uShadowMap"), 1);
    }
    if (!depth_.build("shadow depth", kMeshVertex, kDepthFragment, error)) return false;
    if (!billboard_.build("billboard", kBillboardVertex, kBillboardFragment, error)) return false;
    if (!roundBillboard_.build("round billboard", kBillboardVertex, kBillboardFragment, error, "#define ROUND\n"))
        return false;
    if (!lines_.build("lines", kLinesVertex, kLinesFragment, error)) return false;
    billboard_.use();
    glUniform1i(billboard_.uniform("uTexture"), 0);
    roundBillboard_.use();
    glUniform1i(roundBillboard_.uniform("uTexture"), 0);

    textures_.init();
    // The sky reads no attributes, but a core profile context still refuses to draw without a
    // vertex array bound.
    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceBuffer_);

    glGenVertexArrays(1, &billboardVao_);
    glBindVertexArray(billboardVao_);
    // Two triangles make up the square. Attribute 0 has no divisor, so every billboard runs
    // through the same six corners.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenBuffers(1, &billboardCorners_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardCorners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &billboardBuffer_);
    // A pointer call captures the buffer bound at that moment, so the per-billboard buffer must
    // replace the corners before the loop. Attribute 1 is the centre and size, attribute 2 the
    // colour 16 bytes on; the divisor moves both on once a billboard.
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer_);
    for (GLuint a = 1; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Billboard),
                              reinterpret_cast<const void*>((a - 1) * sizeof(glm::vec4)));
        glVertexAttribDivisor(a, 1);
    }

    glGenVertexArrays(1, &linesVao_);
    glBindVertexArray(linesVao_);
    glGenBuffers(1, &linesBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, linesBuffer_);
    // Seven floats a vertex, position then colour: the order in which drawDebugShapes writes them.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);

    // The comma expression fills in `error` and still yields false.
    return glGetError() == GL_NO_ERROR || (error = "GL setup failed", false);
}

// ---- gathering the frame ---------------------------------------------------------------------

void GlRenderer::gather(Engine& engine, const Camera& camera, const RenderQuality& quality) {
    // Batches and blended meshes refer to instances by index, so these lists are emptied and
    // refilled together, once for each camera.
    instances_.clear();
    batches_.clear();
    transparent_.clear();
    pointLights_.clear();

    cameraPosition_ = camera.transform().position();
    const Frustum frustum = camera.frustum();
    // The nearer of the quality level's limit and the camera's far plane. The fog is complete at
    // this same distance, so a mesh has faded into the horizon colour before it is dropped: a
    // reach of 500 puts the fog between 175 and 500.
    const float reach = std::min(quality.drawDistance, camera.farClip);
    fogEnd_ = reach;
    fogStart_ = reach * 0.35f;

    const glm::vec3 background(camera.background);
    // The camera's background colour serves as the zenith. The horizon, which is also the fog
    // colour, is a paler mix of it.
    zenith_ = background;
    horizon_ = glm::mix(background, glm::vec3(0.90f, 0.92f, 0.95f), 0.55f);

    // The brightest sun wins; a scene without one still gets a soft default light.
    float sunIntensity = -1.0f;
    sunDirection_ = glm::normalize(glm::vec3(0.35f, 0.85f, 0.4f));
    sunColour_ = glm::vec3(0.85f);
    for (Light* light : engine.findComponents<Light>()) {
        if (!light->isLive() || light->intensity <= 0.0f) continue;
        const glm::vec3 colour = glm::vec3(light->colour) * light->intensity;
        if (light->kind == Light::Kind::Directional) {
            // Strictly greater, so of two equally bright suns the first one found stays.
            if (light->intensity > sunIntensity) {
                sunIntensity = light->intensity;
                // Negated because the light's forward is the way its rays travel, while the
                // shaders want the direction towards the sun.
                sunDirection_ = -glm::normalize(light->transform().forward());
                sunColour_ = colour;
            }
            continue;
        }
        const glm::vec3 p = light->transform().position();
        const float d = glm::distance(p, cameraPosition_);
        // A lamp is dropped only when its whole range lies past the reach. With a reach of 500,
        // one at 530 with range 20 goes and one with range 40 stays.
        if (d - light->range > reach) continue;
        // The colour is already multiplied by the intensity. The intensity is kept beside it so
        // that useMeshShader and drawGlows can divide it out again.
        pointLights_.push_back({p, colour, light->range, d, light->intensity});
    }
    // Nearest first, because useMeshShader takes lamps from the front until its limit is reached.
    std::sort(pointLights_.begin(), pointLights_.end(),
              [](const PointLight& a, const PointLight& b) { return a.distance < b.distance; });

    using Key = std::tuple<const GlMeshCache::Entry*, GLuint, bool, bool, bool>;  // mesh, texture, lit, casts, mirrored
    // Whatever differs between two draws has to be in the key: instances with the same key go out
    // in one call. The caster flag is there for the shadow pass, the mirror flag for the culling
    // direction.
    std::map<Key, std::vector<std::pair<float, Instance>>> groups;
    for (MeshRenderer* r : engine.findComponents<MeshRenderer>()) {
        if (!r->isLive() || !r->mesh) continue;
        // Material 0 stands for the whole mesh. Without one the mesh is white, lit and without
        // emission.
        const Material* material = r->material(0);
        const Bounds box = r->worldBounds();
        // Tested before the mesh cache is asked, so a mesh out of view is neither uploaded nor
        // marked as used. It also misses the shadow pass, which draws from the same batches.
        if (box.empty() || !frustum.intersects(box) || distanceTo(box, cameraPosition_) > reach) {
            ++stats_.culled;
            continue;
        }
        const GlMeshCache::Entry* mesh = meshes_.get(r->mesh, frame_);
        // The count is 0 for a mesh whose indices ran past its vertices.
        if (!mesh || mesh->indexCount == 0) continue;
        const glm::mat4 model = r->transform().localToWorld();
        Instance instance{model, material ? material->colour : glm::vec4(1.0f),
                          glm::vec4(material ? material->emission : glm::vec3(0.0f), 0.0f)};
        const GLuint texture = textures_.get(material ? material->mainTexture : nullptr, frame_);
        const bool lit = material ? material->lit : true;
        ++stats_.meshes;
        // Blended meshes stay out of the groups, as they have to be drawn one by one from back to
        // front. Their instance index is a placeholder until they are sorted.
        if (material && material->vertexAlphaBlend) {
            transparent_.push_back({mesh, texture, lit, instance, glm::distance(box.centre(), cameraPosition_), 0});
            continue;
        }
        // A negative determinant means an odd number of mirrored axes: scale (-1, 1, 1) flips the
        // winding, (-1, -1, 1) does not.
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        // Ordered by the far side of the bounds: small near things first, wide grounds last, so the
        // depth test spares the shading of what the near ones hide.
        groups[Key{mesh, texture, lit, r->castShadows, mirrored}].push_back(
            {glm::distance(box.centre(), cameraPosition_) + glm::length(box.halfSize()), instance});
    }
    // Lays the groups end to end in instances_. Groups of 3 and 2 become batches starting at 0 and
    // 3. The start is the list's size before the group's own instances are added.
    for (auto& [key, list] : groups) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        batches_.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), instances_.size(), list.size(),
                            std::get<3>(key), std::get<4>(key)});
        // The list was just sorted and is never empty, since a group comes into being with its
        // first instance.
        batches_.back().nearest = list.front().first;
        for (const auto& [d, instance] : list) instances_.push_back(instance);
    }
    // Opaque batches go near to far to save shading; blended meshes go far to near, as each one
    // mixes with what is already behind it.
    std::sort(batches_.begin(), batches_.end(), [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
    std::sort(transparent_.begin(), transparent_.end(),
              [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
    // Appended after the sort and before the upload, each as a run of one instance.
    for (Transparent& t : transparent_) {
        t.first = instances_.size();
        instances_.push_back(t.instance);
    }
    // One upload serves all the mesh passes of this camera, the shadow map included. The next
    // camera replaces it.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
                 GL_STREAM_DRAW);
}

// Points the bound vertex array's instance attributes at instance `first`, which stands in for a
// base instance argument that GLES 3.0 draws lack. An instance is six vec4s, 96 bytes, so first =
// 3 starts at byte 288. The mesh's vertex array must be bound already, and as it remembers the
// pointers, each draw has to set them anew.
void GlRenderer::bindInstances(std::size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t base = first * sizeof(Instance);
    for (GLuint i = 0; i < 6; ++i) {
        const GLuint a = kInstanceAttribute + i;
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
        glVertexAttribDivisor(a, 1);
    }
}

// ---- passes ----------------------------------------------------------------------------------

void GlRenderer::draw(Engine& engine, int width, int height) {
    // Stamps the cached meshes and textures used from here on, so that collect can tell how long
    // ago each was needed.
    ++frame_;
    stats_ = {};
    const RenderQuality quality = RenderQuality::forLevel(engine.quality().level());
    // The scene goes through a buffer of its own when multisampled or drawn at a lower resolution;
    // it is then resolved or stretched onto the window, and the widgets drawn at full resolution.
    const bool ownBuffer = quality.samples > 0 || quality.renderScale < 1.0f;
    // Kept at 1 or more, so a window of zero size still gives a buffer that can be allocated.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(width * quality.renderScale)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(height * quality.renderScale)));
    if (ownBuffer) ensureSceneBuffer(sceneWidth, sceneHeight, quality.samples);
    const GLuint target = ownBuffer ? msFramebuffer_ : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, sceneWidth, sceneHeight);
    // glClear obeys the depth mask: with it off, the old depth would stay.
    glDepthMask(GL_TRUE);

    std::vector<Camera*> cameras;
    for (Camera* c : engine.findComponents<Camera>())
        if (c->isLive()) cameras.push_back(c);
    // Lower depth is drawn first, and later cameras go over it. The stable sort leaves cameras of
    // equal depth in the order they were found.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // The sky covers whatever no mesh does, so with a camera only depth needs clearing.
    glClearColor(0.55f, 0.68f, 0.85f, 1.0f);
    glClear(cameras.empty() ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);

    bool first = true;
    for (Camera* camera : cameras) {
        // Sets the members every pass below reads, so it has to run first for each camera.
        gather(engine, *camera, quality);
        litPoints_ = quality.pointLights;
        const glm::mat4 viewProjection = camera->viewProjection();
        // A later camera draws over the earlier ones' picture: its own depth, no sky of its own.
        const bool firstCamera = first;
        // The first camera's depth was cleared above. For later ones, the earlier picture's depth
        // would hide their meshes.
        if (!first) glClear(GL_DEPTH_BUFFER_BIT);
        first = false;

        shadowsOn_ = quality.shadowMapSize > 0 && !batches_.empty();
        if (shadowsOn_) {
            ensureShadowMap(quality.shadowMapSize);
            // Shadows cover the stretch in front of the camera where they can be made out.
            const float extent = std::min(fogEnd_, 140.0f);
            const glm::vec3 forward = camera->transform().forward();
            // With an extent of 140 the box is centred 56 ahead. For a level view and a high sun
            // it then runs from 14 behind the camera to 126 in front.
            const glm::vec3 centre = cameraPosition_ + forward * (extent * 0.4f);
            // lookAt breaks down when its up vector is parallel to the view, so a sun almost
            // straight overhead uses z instead.
            const glm::vec3 up = std::fabs(sunDirection_.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            // The eye stands 400 towards the sun. With the depth range of 1 to 900 below, casters
            // up to 399 on the sun's side of the centre and surfaces up to 500 beyond it are
            // covered.
            glm::mat4 view = glm::lookAt(centre + sunDirection_ * 400.0f, centre, up);
            // Moving the box in whole shadow texels keeps shadow edges from crawling as the camera moves.
            const float texel = extent / static_cast<float>(shadowSize_);
            // The world origin serves as a fixed mark. Extent 140 on a 2048 map gives texels of
            // about 0.068; an origin at x = 1.00 is 14.6 texels, rounded to 15, so the view moves
            // by about 0.025.
            glm::vec4 origin = view * glm::vec4(0, 0, 0, 1);
            const glm::vec2 snap = glm::vec2(std::round(origin.x / texel), std::round(origin.y / texel)) * texel;
            view = glm::translate(glm::mat4(1.0f), glm::vec3(snap.x - origin.x, snap.y - origin.y, 0.0f)) * view;
            const glm::mat4 projection = glm::ortho(-extent * 0.5f, extent * 0.5f, -extent * 0.5f, extent * 0.5f, 1.0f, 900.0f);
            shadowMatrix_ = projection * view;
            // Also turns shadowMatrix_ into the form the mesh shaders need, so it must come before
            // drawOpaque.
            drawShadowMap(quality);
            // The shadow pass left its own framebuffer and viewport set.
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, sceneWidth, sceneHeight);
        }

        // Opaque meshes lay down the depth and the sky fills the gaps. What is blended comes
        // after, tested against that depth without writing to it.
        drawOpaque(viewProjection);
        if (firstCamera) drawSky(*camera);
        drawTransparent(viewProjection);
        drawParticles(engine, *camera, quality);
        if (quality.glows) drawGlows(*camera);
        if (debugShapes_) drawDebugShapes(viewProjection);
    }

    if (target) {
        // GL resolves samples only between rectangles of equal size; the levels that multisample
        // draw at full scale, so this holds. Without multisampling, the linear filter smooths the
        // stretched picture.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          quality.samples > 0 ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Leaves plain state behind for whatever is drawn onto the window next.
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Swept here because the batches hold pointers into the mesh cache until the next gather
    // clears them. At one sweep in 300 frames, an unused mesh copy goes 601 to 900 frames after
    // its last use.
    if (frame_ % 300 == 0) {
        meshes_.collect(frame_);
        textures_.collect(frame_);
    }
}

void GlRenderer::drawSky(const Camera& camera) {
    // Drawn after the opaque meshes at the far plane: only the pixels they left uncovered are shaded.
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the very value the buffer was cleared to, so a strict less-than
    // would reject all of it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    sky_.use();
    const Transform& t = camera.transform();
    // Half the height of the view at distance 1: a field of view of 60 degrees gives 0.577, and at
    // 16:9 half the width is 1.026. Added to the forward axis, these give the rays at the screen's
    // edges.
    const float tanY = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    glUniform3fv(sky_.uniform("uRayCentre"), 1, glm::value_ptr(t.forward()));
    glUniform3fv(sky_.uniform("uRayRight"), 1, glm::value_ptr(t.right() * (tanY * camera.aspect())));
    glUniform3fv(sky_.uniform("uRayUp"), 1, glm::value_ptr(t.up() * tanY));
    glUniform3fv(sky_.uniform("uHorizon"), 1, glm::value_ptr(horizon_));
    glUniform3fv(sky_.uniform("uZenith"), 1, glm::value_ptr(zenith_));
    glUniform3fv(sky_.uniform("uSunDirection"), 1, glm::value_ptr(sunDirection_));
    // Capped at 1 a channel, so a very intense sun does not spread its glow across the sky.
    glUniform3fv(sky_.uniform("uSunColour"), 1, glm::value_ptr(glm::min(sunColour_, glm::vec3(1.0f))));
    glBindVertexArray(emptyVao_);
    // Vertex ids 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3): one oversized triangle that
    // covers the whole screen.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

void GlRenderer::drawShadowMap(const RenderQuality&) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Both sides of a face cast, so mirrored batches need no winding of their own here.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the sun, so that a lit surface does not shadow itself in
    // stripes. uShadowBias adds to this when the map is read.
    glPolygonOffset(1.5f, 3.0f);
    depth_.use();
    glUniformMatrix4fv(depth_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
    for (const Batch& b : batches_) {
        if (!b.casts) continue;
        glBindVertexArray(b.mesh->vao);
        bindInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    }
    // Left on, the offset would also shift the meshes of the main pass.
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The main pass reads depth through the [0, 1] texture range.
    shadowMatrix_ = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)) *
                    shadowMatrix_;
}

// Picks the shader variant and loads what stays the same for a whole pass, skipping the work while
// the variant does not change. That holds only within one pass: the caller must set
// currentVariant_ to -1 first, as the matrices, the lights or the bound program may have changed.
// uLit is left to the caller because it differs from draw to draw.
GlShader& GlRenderer::useMeshShader(bool blend, bool textured, const glm::mat4& viewProjection) {
    // The smallest of three limits: 12 lamps in reach with a level that allows 4 gives 4. At 0 the
    // point light code is left out of the shader altogether.
    const int count = std::min({static_cast<int>(pointLights_.size()), kMaxPointLights, litPoints_});
    const int variant = (shadowsOn_ ? kShadowVariant : 0) | (count > 0 ? kPointVariant : 0) |
                        (blend ? kBlendVariant : 0) | (textured ? kTextureVariant : 0);
    GlShader& shader = meshShaders_[variant];
    if (variant == currentVariant_) return shader;
    currentVariant_ = variant;
    shader.use();
    glUniformMatrix4fv(shader.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(shader.uniform("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
    glUniform1f(shader.uniform("uShadowBias"), 0.0015f);
    glUniform3fv(shader.uniform("uSunDirection"), 1, glm::value_ptr(sunDirection_));
    glUniform3fv(shader.uniform("uSunColour"), 1, glm::value_ptr(sunColour_ * 0.75f));
    // Light from above is the zenith colour, 40% of the way to white and then dimmed: a channel of
    // 0.5 becomes 0.7 * 0.62 = 0.434.
    const glm::vec3 sky = glm::mix(zenith_, glm::vec3(1.0f), 0.4f) * 0.62f;
    glUniform3fv(shader.uniform("uSkyAmbient"), 1, glm::value_ptr(sky));
    glUniform3fv(shader.uniform("uGroundAmbient"), 1, glm::value_ptr(glm::vec3(0.36f, 0.34f, 0.31f)));
    glUniform3fv(shader.uniform("uCameraPosition"), 1, glm::value_ptr(cameraPosition_));
    glUniform3fv(shader.uniform("uFogColour"), 1, glm::value_ptr(horizon_));
    glUniform2f(shader.uniform("uFog"), fogStart_, fogEnd_);
    glm::vec4 positions[kMaxPointLights];
    glm::vec3 colours[kMaxPointLights];
    for (int i = 0; i < count; ++i) {
        // The range travels in w. The shader divides by it, hence the lower limit.
        positions[i] = glm::vec4(pointLights_[i].position, std::max(pointLights_[i].range, 0.01f));
        // Past kBrightestLit a lamp only glows brighter: a brake light (8) would paint the rider
        // behind it the lamp's colour.
        const PointLight& l = pointLights_[i];
        // l.colour already contains the intensity. At intensity 8 the factor is 2 / 8 * 0.5 =
        // 0.125, which leaves the plain colour; at intensity 1 it is 0.5, which leaves half of it.
        colours[i] = l.colour * (std::min(l.intensity, kBrightestLit) / std::max(l.intensity, 1e-4f) * 0.5f);
    }
    glUniform1i(shader.uniform("uPointCount"), count);
    if (count > 0) {
        glUniform4fv(shader.uniform("uPointPosition"), count, glm::value_ptr(positions[0]));
        glUniform3fv(shader.uniform("uPointColour"), count, glm::value_ptr(colours[0]));
    }
    // The shadow map goes on unit 1. Unit 0 must be active again afterwards, as the callers bind
    // each mesh's texture to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsOn_ ? shadowDepth_ : 0);
    glActiveTexture(GL_TEXTURE0);
    return shader;
}

// Draws the batches near to far with depth writes on, one instanced call each. Blending is
// switched off because an earlier camera's passes may have left it on.
void GlRenderer::drawOpaque(const glm::mat4& viewProjection) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Forces the first batch to load its uniforms, since they may still hold another camera's
    // values.
    currentVariant_ = -1;
    for (const Batch& b : batches_) {
        // A batch with the plain white texture takes the variant that samples nothing.
        GlShader& shader = useMeshShader(false, b.texture != textures_.white(), viewProjection);
        // Set for each batch, because mirrored instances would otherwise lose their front faces to
        // culling.
        glFrontFace(frontFace(b.mirrored));
        glUniform1f(shader.uniform("uLit"), b.lit ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glBindVertexArray(b.mesh->vao);
        bindInstances(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        ++stats_.batches;
    }
}

// Expects the meshes sorted from far to near by gather, and runs after the opaque pass so that
// solid things still hide them.
void GlRenderer::drawTransparent(const glm::mat4& viewProjection) {
    if (transparent_.empty()) return;
    glEnable(GL_DEPTH_TEST);
    // Blended meshes are tested against depth but write none, so one does not cut away another.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The second pair of factors leaves the target's alpha as it was; blending it too would make
    // the picture partly transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Marks lie on the road itself: pulled towards the camera so they win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glFrontFace(frontFace(false));
    currentVariant_ = -1;
    for (const Transparent& t : transparent_) {
        GlShader& shader = useMeshShader(true, t.texture != textures_.white(), viewProjection);
        glUniform1f(shader.uniform("uLit"), t.lit ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glBindVertexArray(t.mesh->vao);
        bindInstances(t.first);
        // One instance a call, which keeps the back to front order across different meshes.
        glDrawElementsInstanced(GL_TRIANGLES, t.mesh->indexCount, GL_UNSIGNED_INT, nullptr, 1);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The depth clear for the next camera depends on this.
    glDepthMask(GL_TRUE);
}

// Draws squares that face the camera, all in one instanced call. Texture 0 selects the shader that
// works out a soft disc, the one case in which `hardness` matters; it must stay below 1, as the
// shader divides by 1 - hardness. Fog and camera position come from the last gather.
void GlRenderer::drawBillboards(const std::vector<Billboard>& items, GLuint texture, float hardness, bool additive,
                                const Camera& camera) {
    if (items.empty()) return;
    GlShader& shader = texture ? billboard_ : roundBillboard_;
    shader.use();
    glUniformMatrix4fv(shader.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(camera.viewProjection()));
    glUniform3fv(shader.uniform("uRight"), 1, glm::value_ptr(camera.transform().right()));
    glUniform3fv(shader.uniform("uUp"), 1, glm::value_ptr(camera.transform().up()));
    glUniform3fv(shader.uniform("uCameraPosition"), 1, glm::value_ptr(cameraPosition_));
    glUniform3fv(shader.uniform("uFogColour"), 1, glm::value_ptr(horizon_));
    glUniform2f(shader.uniform("uFog"), fogStart_, fogEnd_);
    glUniform1f(shader.uniform("uAdditive"), additive ? 1.0f : 0.0f);
    glUniform1f(shader.uniform("uHardness"), hardness);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Additive light sums up the same in any order, so the items need no sorting for it.
    if (additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBindVertexArray(billboardVao_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(items.size() * sizeof(Billboard)), items.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(items.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Turns live particles into billboards, grouped by texture so that each texture takes one draw
// call. Systems without a texture share group 0, the soft disc.
void GlRenderer::drawParticles(Engine& engine, const Camera& camera, const RenderQuality& quality) {
    std::map<GLuint, std::vector<Billboard>> groups;
    for (ParticleSystem* system : engine.findComponents<ParticleSystem>()) {
        float share = 1.0f;
        if (!system->isLive() || system->particles().empty()) continue;
        // Particles of a worldSpace system are already in world coordinates; the others move with
        // their object.
        const glm::mat4 toWorld = system->worldSpace ? glm::mat4(1.0f) : system->transform().localToWorld();
        const GLuint texture = system->texture ? textures_.get(system->texture, frame_) : 0;
        auto& list = groups[texture];
        for (const ParticleSystem::Particle& p : system->particles()) {
            // Lower quality draws an even share of the particles rather than cutting off a tail.
            const bool drawn = share >= 1.0f;
            // A running total that starts at 1, so the first particle is always drawn. With a
            // share of 0.35 it goes 1, 0.35, 0.70, 1.05, 0.40, 0.75, 1.10: the 1st, 4th and 7th
            // are drawn. It is updated before the distance tests, so the choice does not depend on
            // where the camera is.
            share += quality.particleShare - (drawn ? 1.0f : 0.0f);
            if (!drawn) continue;
            const glm::vec3 world = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
            const float distance = glm::distance(world, cameraPosition_);
            if (distance > fogEnd_) continue;
            // Particles brushing the lens would fill the screen with haze: they fade out close up.
            const float near = std::clamp((distance - p.size) / (2.0f * p.size + 0.5f), 0.0f, 1.0f);
            // A particle of size 1 is invisible up to distance 1 and complete from 3.5 on.
            if (near <= 0.0f) continue;
            glm::vec4 colour = p.colour;
            // Also fades evenly with age: 3 seconds into a lifetime of 4, a quarter of the alpha
            // is left. The lower limit avoids dividing by zero.
            colour.a *= near * std::clamp(1.0f - p.age / std::max(p.lifetime, 1e-4f), 0.0f, 1.0f);
            list.push_back({glm::vec4(world, p.size), colour});
            ++stats_.particles;
        }
    }
    // A hardness of 0.1 gives a small full core and a long soft edge.
    for (auto& [texture, list] : groups) drawBillboards(list, texture, 0.1f, false, camera);
}

// Gives each gathered lamp a halo, including those past the number that light surfaces.
void GlRenderer::drawGlows(const Camera& camera) {
    const glm::vec3 cameraPosition = cameraPosition_;
    billboards_.clear();
    for (const PointLight& light : pointLights_) {
        // gather keeps lamps whose range merely touches the reach; the halo sits at the lamp
        // itself, so the lamp has to be within it.
        if (light.distance > fogEnd_) continue;
        // A bright lamp shows a larger, fuller halo; it is pulled toward the viewer so the lamp's
        // own housing does not hide it.
        // A lamp's halo stays within a fifth of its reach: a bright lamp of short reach (a brake
        // light) glows as the small lamp it is.
        const float size = std::clamp(0.45f * std::sqrt(light.intensity), 0.0f, std::min(4.0f, 0.2f * light.range));
        // Full strength from intensity 2 on. A lamp of intensity 8 and range 5 would get a size of
        // 1.27, but the range limits it to 1.0.
        const float strength = std::clamp(light.intensity / 2.0f, 0.0f, 1.0f);
        // The tiny offset keeps normalize from dividing by zero when the camera is exactly at the
        // lamp.
        const glm::vec3 toCamera = glm::normalize(cameraPosition - light.position + glm::vec3(1e-5f));
        // Divides the intensity back out, as strength already carries the brightness in the alpha.
        const glm::vec3 colour = glm::min(light.colour / std::max(light.intensity, 1e-4f), glm::vec3(1.0f));
        billboards_.push_back({glm::vec4(light.position + toCamera * (size * 0.5f), size), glm::vec4(colour, strength)});
    }
    stats_.glows = static_cast<int>(billboards_.size());
    drawBillboards(billboards_, 0, 0.0f, true, camera);
}

// Breaks every shape down into separate line segments in one list of floats, then draws them with
// a single call.
void GlRenderer::drawDebugShapes(const glm::mat4& viewProjection) {
    std::vector<float> v;
    // Appends both ends, taken through the shape's frame into world space, as seven floats each to
    // match linesVao_.
    const auto line = [&](const glm::mat4& frame, const glm::vec3& a, const glm::vec3& b, const glm::vec4& c) {
        for (const glm::vec3& p : {a, b}) {
            const glm::vec3 w = glm::vec3(frame * glm::vec4(p, 1.0f));
            v.insert(v.end(), {w.x, w.y, w.z, c.r, c.g, c.b, c.a});
        }
    };
    for (const DebugDraw::Shape& s : debugShapes_->shapes()) {
        using Kind = DebugDraw::Shape::Kind;
        if (s.kind == Kind::Line) {
            line(s.frame, s.a, s.b, s.colour);
        } else if (s.kind == Kind::Cube || s.kind == Kind::WireCube) {
            // s.b is the box's full size and s.a its centre.
            const glm::vec3 h = s.b * 0.5f;
            for (int i = 0; i < 8; ++i)
                for (int axis = 0; axis < 3; ++axis) {
                    // Bits 0, 1 and 2 of i choose the corner's side on x, y and z. An edge is
                    // drawn only from its lower end: corner 0 starts three, corner 7 none, and
                    // each of the 12 edges appears once.
                    if (i & (1 << axis)) continue;
                    const glm::vec3 a(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
                    glm::vec3 b = a;
                    b[axis] = -b[axis];
                    line(s.frame, s.a + a, s.a + b, s.colour);
                }
        } else {
            // Any other kind becomes three circles of 24 segments, one around each axis.
            constexpr int kSteps = 24;
            for (int axis = 0; axis < 3; ++axis)
                for (int k = 0; k < kSteps; ++k) {
                    const auto at = [&](int step) {
                        const float t = 6.2831853f * static_cast<float>(step) / kSteps;
                        glm::vec3 p(0.0f);
                        // The circle lies in the two axes other than its own: for axis 0, the
                        // cosine goes to y and the sine to z.
                        p[(axis + 1) % 3] = std::cos(t) * s.radius;
                        p[(axis + 2) % 3] = std::sin(t) * s.radius;
                        return s.a + p;
                    };
                    line(s.frame, at(k), at(k + 1), s.colour);
                }
        }
    }
    if (v.empty()) return;
    // Without the depth test the lines show through the meshes in front of them.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    lines_.use();
    glUniformMatrix4fv(lines_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(linesVao_);
    glBindBuffer(GL_ARRAY_BUFFER, linesBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(v.size() / 7));
    glDisable(GL_BLEND);
}

// ---- multisampling and shadow buffers --------------------------------------------------------

void GlRenderer::ensureSceneBuffer(int width, int height, int samples) {
    // Does nothing while size and samples stay the same, so it can be called every frame.
    if (msFramebuffer_ && msWidth_ == width && msHeight_ == height && msSamples_ == samples) return;
    // The names are made once; a change of size only gives them new storage.
    if (!msFramebuffer_) {
        glGenFramebuffers(1, &msFramebuffer_);
        glGenRenderbuffers(1, &msColour_);
        glGenRenderbuffers(1, &msDepth_);
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Colour and depth must get the same sample count, or the framebuffer is incomplete.
    const int use = std::clamp(samples, 0, static_cast<int>(maxSamples));  // 0: one sample a pixel
    glBindRenderbuffer(GL_RENDERBUFFER, msColour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, use, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, use, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, msFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    msWidth_ = width;
    msHeight_ = height;
    // Keeps the count asked for, not the one granted. If the driver allows 2 of 4, storing 2 would
    // never match the request and the buffers would be rebuilt every frame.
    msSamples_ = samples;
}

// Reallocates only when the size changes. It leaves framebuffer 0 bound, so the caller has to bind
// its own target again.
void GlRenderer::ensureShadowMap(int size) {
    if (shadowFramebuffer_ && shadowSize_ == size) return;
    if (!shadowFramebuffer_) {
        glGenFramebuffers(1, &shadowFramebuffer_);
        glGenTextures(1, &shadowDepth_);
    }
    glBindTexture(GL_TEXTURE_2D, shadowDepth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Together with the compare mode below, linear filtering gives the blended four-texel test
    // that sunShadow relies on.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow needs this mode, as its results are undefined without it. The test yields
    // 1, sunlit, where the point is no farther from the sun than the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_, 0);
    // GLES 3.0 has glDrawBuffers but no glDrawBuffer: a depth-only target says so this way.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = size;
}

}  // namespace rideout
