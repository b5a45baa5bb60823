#pragma once
// Render diagnostics: the particle fill-rate windows of the last 32 frames and
// the render log of one armed frame (texture and blend changes, pushes, and a
// snapshot file). Main thread only.

#include "core/FixedString.h"
#include "platform/RenderDevice.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kw::graphics {

class CTextureSurface;

class CParticleFillrateStats {
public:
    static constexpr int kFrames = 32;
    using Window = std::vector<float>;

    static CParticleFillrateStats& Instance();

    void BeginFrame();  // every window moves by one frame
    void EndFrame() {}
    void AddFillPixels(const kw::core::CFixedString& system, float amount, unsigned count);
    void AddSourcePixels(const kw::core::CFixedString& system, float amount, unsigned count);
    float GetAverageFill() const;
    float GetAverageSourcePixels() const;
    // Writes "kw_particles_workload_stat.txt" into the folder (the temporary
    // folder when empty); false when it cannot be opened.
    bool WriteReport(const std::string& folder = {});
    // The per-system window; null when the name never reported.
    const Window* FindFillWindow(const char* system) const;

    CParticleFillrateStats();

private:
    using Map = std::map<kw::core::CFixedString, Window>;
    static void Add(Map& map, Map::iterator& last, Window& total, const kw::core::CFixedString& system,
                    float value);

    Window m_TotalFill;
    Window m_TotalSource;
    Map m_Fill;
    Map m_Source;
    Map::iterator m_LastFill;
    Map::iterator m_LastSource;
};

// The statistics and log lines of one logged frame.
class RenderLog {
public:
    struct Surface {
        const CTextureSurface* Surf;
        uint32_t VideoBytes;
        uint32_t TextureChanges;
        float Pixels;
        float Texels;
        uint32_t Vertices;
    };

    void OnTextureChange(const CTextureSurface* surface);
    void OnBlendChange(int mode);
    void OnPushVertices(int type, const void* vertices, uint32_t count);
    // Writes the snapshot "render_snapshot_at_<time>" into the folder; false
    // when the file cannot be opened.
    bool Write(const std::string& folder) const;
    // The name of the snapshot for a local time text as ctime gives it.
    static std::string SnapshotName(const char* ctimeText);

    const std::vector<Surface>& Surfaces() const { return m_Surfaces; }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    int TextureChanges() const { return m_TextureChanges; }
    int BlendChanges() const { return m_BlendChanges; }
    int Triangles() const { return m_Triangles; }
    int SubOptimalChanges() const { return m_SubOptimal; }
    float PixelsRasterized() const { return m_Pixels; }
    float TexelsFetched() const { return m_Texels; }

private:
    std::vector<Surface> m_Surfaces;
    std::vector<std::string> m_Lines;
    int m_TextureChanges = 0;
    int m_BlendChanges = 0;
    int m_VideoBytes = 0;
    int m_Triangles = 0;
    int m_SubOptimal = 0;
    float m_Pixels = 0;
    float m_Texels = 0;
    const CTextureSurface* m_Current = nullptr;
    int m_CurrentIndex = -1;
};

// Area of a triangle by Heron's formula; 0 (never NaN) for degenerate ones.
float TriangleArea(float x0, float y0, float x1, float y1, float x2, float y2);

}  // namespace kw::graphics
