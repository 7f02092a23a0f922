/*
 * Ties each OpenGL buffer and texture name to one owning object. A move leaves 0 in the source, so
 * a name is deleted once, and move assignment first releases what the target held. Both
 * destructors go through `release`, which reads the function table.
 */
#include "zqxp/gl_objects.h"

#include "xplm-zq/xplm/graphics.h"
#include "zqxp/gl_loader.h"

#include <GL/glext.h>

#include <utility>

namespace zqxp::gl_objects {

using gl_loader::gl;

Buffer Buffer::generate()
{
    GLuint id = 0;
    gl().glGenBuffers(1, &id);
    return Buffer(id);
}

Buffer::Buffer(Buffer&& other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Buffer::~Buffer() { release(); }

void Buffer::release()
{
    // The slot is null once the table is unloaded. The name is then dropped without a call.
    if (m_id && gl().glDeleteBuffers)
        gl().glDeleteBuffers(1, &m_id);
    m_id = 0;
}

void Buffer::upload(GLenum target, std::span<const std::byte> bytes) const
{
    const auto& g = gl();
    g.glBindBuffer(target, m_id);
    // An empty span passes null with size 0, leaving the buffer with no data.
    g.glBufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                   GL_STATIC_DRAW);
    g.glBindBuffer(target, 0);
}

Texture Texture::generate() { return Texture(xplm_zq::xplm::graphics::generate_texture_number()); }

Texture::Texture(Texture&& other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

Texture& Texture::operator=(Texture&& other) noexcept
{
    if (this != &other) {
        release();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Texture::~Texture() { release(); }

void Texture::release()
{
    if (m_id && gl().glDeleteTextures) {
        // glDeleteTextures reads names through a GLuint pointer, so the int is copied first.
        auto name = static_cast<GLuint>(m_id);
        gl().glDeleteTextures(1, &name);
    }
    m_id = 0;
}

} // namespace zqxp::gl_objects
