#pragma once
// Draws the scene's render models with OpenGL 3.3 core (GLES 3.0-style shaders): sky gradient,
// lit and fogged meshes, vertex-alpha transparent meshes, particles as billboards and light glows.
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "platform/backend/desktop/GlShader.hpp"

namespace rideout {

class Engine;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool init(std::string& error);
    void draw(Engine& engine, int width, int height);

private:
    GlShader sky_;
    GLuint emptyVao_ = 0;
};

}  // namespace rideout
