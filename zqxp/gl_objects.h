// Owners of OpenGL objects: a buffer object and a host texture name, each deleted when its
// owner goes. Drawing code keeps these instead of bare names, so a moved or dropped shape,
// string or font never leaks an object or deletes one still in use.
//
// Deletion needs the OpenGL table: once the plug-in has unloaded it (at stop, with the
// context possibly gone) an owner that is released late deletes nothing.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <span>

namespace zqxp::gl_objects {

class Buffer {
public:
    // glGenBuffers for one name.
    [[nodiscard]] static Buffer generate();

    Buffer() = default; // owns nothing (name 0)
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    [[nodiscard]] GLuint id() const { return m_id; }

    // Binds the buffer to `target` (GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER), stores the
    // bytes with GL_STATIC_DRAW, and binds `target` to 0 again: uploads happen in flight loops
    // and layout passes too, where the host expects no buffer of ours left bound.
    void upload(GLenum target, std::span<const std::byte> bytes) const;

    template<typename T>
    void upload(GLenum target, std::span<const T> values) const
    {
        upload(target, std::as_bytes(values));
    }

private:
    explicit Buffer(GLuint id)
        : m_id(id)
    {
    }
    void release();
    GLuint m_id = 0;
};

// A texture name handed out by the host (XPLMGenerateTextureNumbers), deleted with
// glDeleteTextures.
class Texture {
public:
    [[nodiscard]] static Texture generate();

    Texture() = default; // owns nothing (name 0)
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    [[nodiscard]] int id() const { return m_id; }

private:
    explicit Texture(int id)
        : m_id(id)
    {
    }
    void release();
    int m_id = 0;
};

} // namespace zqxp::gl_objects
