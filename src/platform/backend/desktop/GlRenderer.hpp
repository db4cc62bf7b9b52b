#pragma once
// Draws the scene's render models with OpenGL 3.3 core (shaders in the GLES 3.0 subset): a sky
// gradient, lit and fogged meshes (one sun, sky ambient, the nearest point lights), shadows from
// the sun, meshes blended by vertex alpha (skidmarks), particles as camera-facing squares, and a
// glow at each point light by its intensity. Meshes sharing a mesh, texture and kind of material
// are drawn as one instanced batch.
//
// Sections of GlRenderer.cpp: shaders; quality levels; setup; gathering the frame; passes (sky,
// shadows, opaque, transparent, particles, glows, debug shapes); multisampling.
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Backend.hpp"
#include "platform/backend/desktop/GlMeshCache.hpp"
#include "platform/backend/desktop/GlShader.hpp"
#include "platform/backend/desktop/GlTextureCache.hpp"

namespace rideout {

class Camera;
class DebugDraw;
class Engine;

/// What each quality level (0 Low .. 3 Ultra) changes in the picture.
struct RenderQuality {
    float drawDistance;     ///< metres; fog is complete there and nothing further is drawn
    float particleShare;    ///< fraction of live particles drawn
    bool glows;             ///< light glows drawn
    int shadowMapSize;      ///< sun shadow map pixels a side; 0 draws no shadows
    int samples;            ///< multisampling; 0 is off
    int pointLights;        ///< point lights that also light surfaces, nearest first (all glow)
    float renderScale;      ///< the scene is drawn at this share of the window's width and height

    static RenderQuality forLevel(int level);
};

class GlRenderer {
public:
    using Stats = RenderStats;

    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool init(std::string& error);
    /// Draws every camera's view into the window's back buffer (through a multisampled buffer when
    /// the quality level asks for one).
    void draw(Engine& engine, int width, int height);
    /// Shapes drawn over the scene in the next draw (the F3 overlay); null draws none.
    void setDebugShapes(const DebugDraw* shapes) { debugShapes_ = shapes; }

    const Stats& stats() const { return stats_; }
    GlTextureCache& textures() { return textures_; }

private:
    struct Instance {
        glm::mat4 model;
        glm::vec4 colour;
        glm::vec4 emission;
    };
    struct Batch {
        const GlMeshCache::Entry* mesh;
        GLuint texture;
        bool lit;
        std::size_t first;  ///< into instances_
        std::size_t count;
        bool casts = true;      ///< drawn into the shadow map
        bool mirrored = false;  ///< negative scale: its triangles wind the other way
        float nearest = 0.0f;   ///< draw order: the far side of its nearest instance's bounds, metres
    };
    struct Transparent {
        const GlMeshCache::Entry* mesh;
        GLuint texture;
        bool lit;
        Instance instance;
        float distance;
        std::size_t first = 0;  ///< into instances_
    };
    struct PointLight {
        glm::vec3 position;
        glm::vec3 colour;  ///< times intensity
        float range;
        float distance;    ///< to the camera
        float intensity;
    };
    struct Billboard {
        glm::vec4 centreSize;  ///< xyz world, w metres across
        glm::vec4 colour;
    };

    void gather(Engine& engine, const Camera& camera, const RenderQuality& quality);
    void drawSky(const Camera& camera);
    void drawShadowMap(const RenderQuality& quality);
    void drawOpaque(const glm::mat4& viewProjection);
    void drawTransparent(const glm::mat4& viewProjection);
    /// Camera-facing squares; with no texture (0) soft discs of the given hardness.
    void drawBillboards(const std::vector<Billboard>& items, GLuint texture, float hardness, bool additive,
                        const Camera& camera);
    void drawParticles(Engine& engine, const Camera& camera, const RenderQuality& quality);
    void drawGlows(const Camera& camera);
    void drawDebugShapes(const glm::mat4& viewProjection);
    /// The mesh shader variant for this frame's shadows and point lights, its uniforms set.
    GlShader& useMeshShader(bool blend, bool textured, const glm::mat4& viewProjection);
    void bindInstances(std::size_t first);
    void ensureSceneBuffer(int width, int height, int samples);
    void ensureShadowMap(int size);

    static constexpr int kMeshVariants = 16;  ///< shadows, point lights, blending, texture: on or off each
    GlShader sky_, depth_, billboard_, roundBillboard_, lines_;
    GlShader meshShaders_[kMeshVariants];
    GlMeshCache meshes_;
    GlTextureCache textures_;
    GLuint emptyVao_ = 0;
    GLuint instanceBuffer_ = 0;
    GLuint billboardVao_ = 0, billboardCorners_ = 0, billboardBuffer_ = 0;
    GLuint linesVao_ = 0, linesBuffer_ = 0;
    GLuint msFramebuffer_ = 0, msColour_ = 0, msDepth_ = 0;
    int msWidth_ = 0, msHeight_ = 0, msSamples_ = 0;
    GLuint shadowFramebuffer_ = 0, shadowDepth_ = 0;
    int shadowSize_ = 0;

    // The frame being drawn.
    std::vector<Instance> instances_;
    std::vector<Batch> batches_;
    std::vector<Transparent> transparent_;
    std::vector<PointLight> pointLights_;
    std::vector<Billboard> billboards_;
    glm::vec3 sunDirection_{0.0f};  ///< towards the sun
    glm::vec3 sunColour_{0.0f};
    glm::vec3 zenith_{0.0f}, horizon_{0.0f};
    glm::vec3 cameraPosition_{0.0f};
    float fogStart_ = 0.0f, fogEnd_ = 1.0f;
    glm::mat4 shadowMatrix_{1.0f};
    bool shadowsOn_ = false;
    int currentVariant_ = -1;  ///< mesh shader in use and set up in this pass; -1 none
    int litPoints_ = 0;  ///< point lights that light surfaces this frame
    const DebugDraw* debugShapes_ = nullptr;
    std::uint64_t frame_ = 0;
    Stats stats_;
};

}  // namespace rideout
