#pragma once
// One linked GL program built from vertex and fragment source. Sources keep to what GLES 3.0 has
// (the version line is chosen here), so a phone build can reuse them.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

namespace rideout {

class GlShader {
public:
    GlShader() = default;
    ~GlShader();
    GlShader(const GlShader&) = delete;
    GlShader& operator=(const GlShader&) = delete;

    /// Compiles and links; false with the driver's message in `error`. `defines` ("#define X\n"...)
    /// goes before both sources, to make variants of one shader.
    bool build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error,
               const std::string& defines = {});
    void use() const { glUseProgram(program_); }
    GLuint id() const { return program_; }
    /// -1 for a uniform the program does not use (GL ignores writes to -1).
    GLint uniform(const char* name);

private:
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace rideout
