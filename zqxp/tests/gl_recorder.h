// A recording OpenGL table for tests: installed behind zqxp::gl_loader::gl() in place of the
// real entry points, it keeps every call as a line of text, the bytes uploaded into each
// buffer object and each texture image, so tests check what the drawing code asks of OpenGL
// without a context.
//
//     zqxp::testing::GlRecorder gl;               // installed until it goes
//     DrawRoundRect shape;
//     shape.update({ 0, 20, 100, 0 });
//     auto fan = gl.floats(shape.buffer());        // the 14 vertices uploaded
//     EXPECT_THAT(gl.calls(), Contains("glDrawArrays(6, 0, 14)"));
//
// Calls are written as `name(arg, ...)` with numbers as fmt prints them (enums as their
// decimal values, pointers into buffers as offsets). One recorder at a time.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zqxp::testing {

class GlRecorder {
public:
    GlRecorder();
    ~GlRecorder();
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    [[nodiscard]] const std::vector<std::string>& calls() const { return m_calls; }
    void clear_calls() { m_calls.clear(); }

    // The bytes last stored into a buffer (empty when none).
    [[nodiscard]] const std::vector<std::uint8_t>& bytes(GLuint buffer) const;
    template<typename T>
    [[nodiscard]] std::vector<T> values(GLuint buffer) const
    {
        const auto& b = bytes(buffer);
        std::vector<T> out(b.size() / sizeof(T));
        if (!out.empty())
            std::memcpy(out.data(), b.data(), out.size() * sizeof(T));
        return out;
    }
    [[nodiscard]] std::vector<float> floats(GLuint buffer) const { return values<float>(buffer); }

    // Buffers generated and not yet deleted.
    [[nodiscard]] const std::set<GLuint>& live_buffers() const { return m_live_buffers; }
    [[nodiscard]] const std::vector<GLuint>& deleted_textures() const { return m_deleted_textures; }
    // What each target is bound to now.
    [[nodiscard]] GLuint bound(GLenum target) const;

    struct TextureImage {
        GLsizei width = 0;
        GLsizei height = 0;
        std::vector<std::uint8_t> pixels;
    };
    [[nodiscard]] const std::vector<TextureImage>& texture_images() const { return m_images; }

    // What glGetIntegerv(GL_MAX_TEXTURE_SIZE) answers.
    GLint max_texture_size = 8192;

    // For the recording functions.
    static GlRecorder& active();
    void record(std::string call) { m_calls.push_back(std::move(call)); }
    GLuint generate_buffer();
    void delete_buffer(GLuint buffer);
    void bind(GLenum target, GLuint buffer) { m_bindings[target] = buffer; }
    void store(GLenum target, const void* data, std::size_t size);
    void delete_texture(GLuint texture) { m_deleted_textures.push_back(texture); }
    void add_image(TextureImage image) { m_images.push_back(std::move(image)); }

private:
    std::vector<std::string> m_calls;
    std::map<GLuint, std::vector<std::uint8_t>> m_bytes;
    std::map<GLenum, GLuint> m_bindings;
    std::set<GLuint> m_live_buffers;
    std::vector<GLuint> m_deleted_textures;
    std::vector<TextureImage> m_images;
    GLuint m_next_buffer = 1;
};

} // namespace zqxp::testing
