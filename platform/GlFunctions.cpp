/*
 * Fills the function table by expanding the shared function list into one lookup and check per
 * entry, and finds an extension by comparing whole names.
 */
#include "platform/GlFunctions.h"

#include <cstring>

namespace kw::platform {

bool LoadGlFunctions(GlFunctions& gl, GlProcLoader loader, const char** missing) {
// For Clear the lookup asks for "glClear". The first null address ends the load, so later entries
// keep their old values.
#define KW_GL_LOAD(type, name)                                         \
    gl.name = reinterpret_cast<type>(loader("gl" #name));             \
    if (!gl.name) {                                                    \
        if (missing) *missing = "gl" #name;                            \
        return false;                                                  \
    }
    KW_GL_FUNCTIONS(KW_GL_LOAD)
#undef KW_GL_LOAD
    return true;
}

bool HasGlExtension(const GlFunctions& gl, const char* name) {
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* ext = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

}  // namespace kw::platform
