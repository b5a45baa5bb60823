/*
 * Keeps a single list of OpenGL functions and builds the pointer table from it, so the table and
 * its loader cannot drift apart. The list is a macro that applies another macro to each pair of
 * pointer type and name: here that declares the members, and LoadGlFunctions expands the list
 * again to fetch the addresses. A caller makes a context current, fills a table through its loader
 * callback and then calls GL through the members. HasGlExtension works through the table as well,
 * so it needs a filled one.
 */
#pragma once
// The OpenGL 3.3 core functions the GL render device calls, loaded through a
// procedure-address callback (SDL_GL_GetProcAddress). One table per context.

#include <GL/glcorearb.h>

namespace kw::platform {

// Each entry pairs a pointer type from glcorearb.h with the function's name without "gl"; the
// loader puts the prefix back, so X(PFNGLCLEARPROC, Clear) yields a member Clear holding the
// address of glClear. To use a further function, add its entry here: the member and the lookup
// both follow from it. No entry is optional. A null address makes the whole load fail, so a
// function newer than 3.3 core could keep the device from starting on some systems. Every line but
// the last must end in a backslash.
#define KW_GL_FUNCTIONS(X)                                                   \
    X(PFNGLGETSTRINGPROC, GetString)                                         \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                       \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                     \
    X(PFNGLGETERRORPROC, GetError)                                           \
    X(PFNGLVIEWPORTPROC, Viewport)                                           \
    X(PFNGLSCISSORPROC, Scissor)                                             \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                       \
    X(PFNGLCLEARPROC, Clear)                                                 \
    X(PFNGLENABLEPROC, Enable)                                               \
    X(PFNGLDISABLEPROC, Disable)                                             \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                         \
    X(PFNGLCOLORMASKPROC, ColorMask)                                         \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                     \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                               \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                     \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                       \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                 \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                   \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                     \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage)                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                 \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                 \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                     \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                               \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                     \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                         \
    X(PFNGLCREATESHADERPROC, CreateShader)                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                   \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                         \
    X(PFNGLUNIFORM2IPROC, Uniform2i)                                         \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                       \
    X(PFNGLBINDFRAGDATALOCATIONPROC, BindFragDataLocation)                   \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                       \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                 \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                 \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)             \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                       \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                       \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                             \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                       \
    X(PFNGLFENCESYNCPROC, FenceSync)                                         \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                               \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                       \
    X(PFNGLFLUSHPROC, Flush)                                                 \
    X(PFNGLFINISHPROC, Finish)

// The members are null until LoadGlFunctions fills them, in the order of the list. When a load
// into a fresh table fails, the entries before the missing one are set and the rest are still
// null, so the table is usable only after the load has returned true. A call through a member has
// no null check of its own.
struct GlFunctions {
// Makes one member of one entry: (PFNGLCLEARPROC, Clear) becomes "PFNGLCLEARPROC Clear =
// nullptr;". The helper is undefined right after its use, which keeps it out of the files that
// include this header. KW_GL_FUNCTIONS itself has to stay defined, because the loader expands it
// too.
#define KW_GL_DECLARE(type, name) type name = nullptr;
    KW_GL_FUNCTIONS(KW_GL_DECLARE)
#undef KW_GL_DECLARE
};

using GlProcLoader = void* (*)(const char* name);

// Fills the table; false with the first missing name in missing.
bool LoadGlFunctions(GlFunctions& gl, GlProcLoader loader, const char** missing);

// True when the current context lists the extension.
bool HasGlExtension(const GlFunctions& gl, const char* name);

}  // namespace kw::platform
