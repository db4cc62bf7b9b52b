/*
 * Turns vertex and fragment source into one linked program and remembers where its uniforms sit.
 * build() runs both stages through compile(), links them, and replaces the held program only once
 * linking has worked, so a failed rebuild leaves the earlier program and its uniform locations in
 * place. Building and destruction both need a current GL context.
 */
#include "platform/backend/desktop/GlShader.hpp"

#include <vector>

namespace rideout {
namespace {

constexpr const char* kVersion = "#version 330 core\nprecision highp float;\n";

GLuint compile(GLenum type, const char* source, const std::string& defines, std::string& error) {
    const GLuint shader = glCreateShader(type);
    // The version line has to come before the defines, because GLSL allows only blanks and
    // comments ahead of it.
    const char* parts[] = {kVersion, defines.c_str(), source};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlShader::~GlShader() {
    if (program_) glDeleteProgram(program_);
}

bool GlShader::build(const std::string& name, const char* vertexSource, const char* fragmentSource,
                     std::string& error, const std::string& defines) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, defines, error);
    if (!vs) {
        error = name + ": " + error;
        return false;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, defines, error);
    if (!fs) {
        glDeleteShader(vs);
        error = name + ": " + error;
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go when the program does, so no later
    // path has to free them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = name + ": link: " + log.data();
        glDeleteProgram(program);
        return false;
    }
    if (program_) glDeleteProgram(program_);
    program_ = program;
    // Locations belong to the program just replaced; a cached one could point at a different
    // uniform in the new program.
    uniforms_.clear();
    return true;
}

GLint GlShader::uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    const GLint location = glGetUniformLocation(program_, name);
    // A -1 is cached too, so an unused name is looked up once per successful build.
    uniforms_.emplace(name, location);
    return location;
}

}  // namespace rideout
