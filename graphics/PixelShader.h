#pragma once
// Pixel shaders: source read through the file layer, compiled by the render
// device (GLSL fragment shaders on the GL device) and registered so that all
// shader objects can be released with the device. Main thread only.

#include "platform/RenderDevice.h"

#include <memory>
#include <string>

namespace kw::graphics {

class CPixelShader {
public:
    CPixelShader();
    virtual ~CPixelShader();
    CPixelShader(const CPixelShader&) = delete;
    CPixelShader& operator=(const CPixelShader&) = delete;

    // Reads the file through the file layer and compiles it; false (logged
    // "LoadShader failed: ...") when the file is missing or does not compile.
    bool Load(const char* path, const char* entryPoint, const char* profile);
    // The same from source in memory.
    bool LoadFromSource(const char* source, size_t length, const char* entryPoint, const char* profile);
    void Release();
    void SetDefaults() {}

    // The registered device shader of the code; null when none.
    static kw::platform::IDevicePixelShader* GetD3DShader(const CPixelShader* shader);

private:
    std::unique_ptr<std::string> m_Code;  // the source; its address is the registry key
};

// Releases every registered device shader, keeping the entries.
void ReleaseAllPixelShaders();
// Creates the device shader of every entry again ("CreatePixelShader failed" on failure).
void RecreateAllPixelShaders();

}  // namespace kw::graphics
