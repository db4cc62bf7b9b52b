#include <epoxy/gl.h>

#include "platform/backend/desktop/GlRenderer.hpp"

#include "platform/core/Engine.hpp"

namespace rideout {
namespace {

const char* kSkyVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vUv;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
    float t = clamp(vUv.y, 0.0, 1.0);
    fragColor = vec4(mix(uHorizon, uZenith, t), 1.0);
}
)";

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

bool GlRenderer::init(std::string& error) {
    if (!sky_.build("sky", kSkyVertex, kSkyFragment, error)) return false;
    glGenVertexArrays(1, &emptyVao_);
    return true;
}

void GlRenderer::draw(Engine&, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    sky_.use();
    glUniform3f(sky_.uniform("uHorizon"), 0.78f, 0.84f, 0.90f);
    glUniform3f(sky_.uniform("uZenith"), 0.30f, 0.50f, 0.80f);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace rideout
