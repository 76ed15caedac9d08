// The OpenGL ES 2 functions the layer draws with, loaded through
// eglGetProcAddress into one table. The layer does not link libGLESv2: its
// own glClear and friends would clash with the library's.
#pragma once

#include <cstddef>
#include <string>

#include <GL/gl.h>

namespace gl11 {

// OpenGL 1.1 has no shader text, so GL/gl.h lacks this type; here it carries shader sources,
// attribute and uniform names and the info logs.
typedef char GLchar;
// A size in bytes, not a count of elements: 100 vertices of 3 floats are 1200. As wide as a
// pointer, so on a 64-bit target it holds more than GLsizei's int can.
typedef std::ptrdiff_t GLsizeiptr;
// A byte offset into the bound buffer; together with the size that follows it, it has to stay
// inside what BufferData allocated.
typedef std::ptrdiff_t GLintptr;

// OpenGL ES 2 names the layer needs beyond OpenGL 1.1's.
constexpr GLenum kEsArrayBuffer = 0x8892;
// While a buffer is bound here, DrawElements reads its last argument as a byte offset into that
// buffer instead of an address, so with 16-bit indices the seventh index is at 12.
constexpr GLenum kEsElementArrayBuffer = 0x8893;
// For data written once and drawn a few times. Usage values are hints for placing the memory; they
// do not limit what may be done with the buffer.
constexpr GLenum kEsStreamDraw = 0x88E0;
constexpr GLenum kEsDynamicDraw = 0x88E8;
constexpr GLenum kEsFragmentShader = 0x8B30;
// Its inputs are the attributes whose slots BindAttribLocation assigns; an assignment takes effect
// at the next LinkProgram, so it has to come before the link.
constexpr GLenum kEsVertexShader = 0x8B31;
// Asked through GetShaderiv. CompileShader returns nothing and raises no GL error for bad source,
// so this answer is the way to learn that a shader failed.
constexpr GLenum kEsCompileStatus = 0x8B81;
// Asked through GetProgramiv after LinkProgram, which returns nothing either. Uniform locations
// hold for one successful link and have to be fetched again after another.
constexpr GLenum kEsLinkStatus = 0x8B82;
// The length counts the closing null: a log of 20 characters gives 21, and 0 means there is no
// log. It serves as the size for GetShaderInfoLog and GetProgramInfoLog.
constexpr GLenum kEsInfoLogLength = 0x8B84;
// Unit n is this value plus n, so unit 1 is 0x84C1. ActiveTexture takes that sum, but a sampler
// uniform set by Uniform1i takes the plain number 1.
constexpr GLenum kEsTexture0 = 0x84C0;
constexpr GLenum kEsMaxTextureSize = GL_MAX_TEXTURE_SIZE;

// Every ES 2 function the layer calls: return type, name without "gl",
// parameters. The one list the table, its loading and its names come from.
#define THALASSOR_ES2_FUNCTIONS(X)                                                                  \
    X(void, ActiveTexture, (GLenum texture))                                                       \
    X(void, AttachShader, (GLuint program, GLuint shader))                                         \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name))                \
    X(void, BindBuffer, (GLenum target, GLuint buffer))                                            \
    X(void, BindTexture, (GLenum target, GLuint texture))                                          \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor))                                           \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))          \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))    \
    X(void, Clear, (GLbitfield mask))                                                              \
    X(void, ClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha))             \
    X(void, CompileShader, (GLuint shader))                                                        \
    X(void, CopyTexSubImage2D,                                                                     \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,  \
       GLsizei height))                                                                            \
    X(GLuint, CreateProgram, (void))                                                               \
    X(GLuint, CreateShader, (GLenum type))                                                         \
    X(void, CullFace, (GLenum mode))                                                               \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers))                                     \
    X(void, DeleteProgram, (GLuint program))                                                       \
    X(void, DeleteShader, (GLuint shader))                                                         \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures))                                   \
    X(void, DepthFunc, (GLenum func))                                                              \
    X(void, DepthMask, (GLboolean flag))                                                           \
    X(void, Disable, (GLenum cap))                                                                 \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))          \
    X(void, Enable, (GLenum cap))                                                                  \
    X(void, EnableVertexAttribArray, (GLuint index))                                               \
    X(void, Finish, (void))                                                                        \
    X(void, Flush, (void))                                                                         \
    X(void, FrontFace, (GLenum mode))                                                              \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers))                                             \
    X(void, GenTextures, (GLsizei n, GLuint * textures))                                           \
    X(GLenum, GetError, (void))                                                                    \
    X(void, GetIntegerv, (GLenum pname, GLint * params))                                           \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log))     \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint * params))                          \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log))       \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint * params))                            \
    X(const GLubyte*, GetString, (GLenum name))                                                    \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name))                             \
    X(void, LineWidth, (GLfloat width))                                                            \
    X(void, LinkProgram, (GLuint program))                                                         \
    X(void, PixelStorei, (GLenum pname, GLint param))                                              \
    X(void, ReadPixels,                                                                            \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)) \
    X(void, ShaderSource,                                                                          \
      (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths))          \
    X(void, TexImage2D,                                                                            \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,           \
       GLint border, GLenum format, GLenum type, const void* pixels))                              \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param))                             \
    X(void, Uniform1f, (GLint location, GLfloat v0))                                               \
    X(void, Uniform1i, (GLint location, GLint v0))                                                 \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value))                     \
    X(void, UseProgram, (GLuint program))                                                          \
    X(void, VertexAttribPointer,                                                                   \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,                \
       const void* pointer))                                                                       \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// Each pointer starts null and may be called only once loadEs2Functions has filled it. The table
// goes with the context that was current then: after a change to a new context the loader has to
// run again before drawing.
struct Es2Functions {
// X(void, Clear, (GLbitfield mask)) becomes void(*Clear) (GLbitfield mask) = nullptr. The list
// keeps each parameter set in its own parentheses, so that the commas inside do not split it into
// further macro arguments.
#define THALASSOR_ES2_POINTER(ret, name, params) ret(*name) params = nullptr;
    // The members come from the list the loaders walk, so a function added there gains its pointer
    // and its loading together.
    THALASSOR_ES2_FUNCTIONS(THALASSOR_ES2_POINTER)
#undef THALASSOR_ES2_POINTER
};

// Fills the table from the current context; false names the first function
// that is missing.
bool loadEs2Functions(Es2Functions& table, std::string& error);

// Whether the layer asks ES 2 for its errors after every draw and clear. Where
// ES 2 is a browser's WebGL each question is a round trip that waits for the
// GPU process to take every command sent before it, a dozen times a frame:
// there the layer asks once a frame instead (collectEsErrors).
extern const bool kEsErrorsAfterEachDraw;

}  // namespace gl11
