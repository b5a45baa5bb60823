/*
 * Gathers two kinds of render diagnostics. The particle statistics keep a window of 32 frame sums
 * per system and one for all systems together, with slot 0 holding the running frame; BeginFrame
 * moves every window on, the Add calls fill slot 0, and WriteReport prints averages. The render
 * log follows a single frame: OnTextureChange picks the surface that later OnPushVertices calls
 * are charged to, so texture changes must be reported before the vertices drawn with them. Write
 * then prints the totals, a table of surfaces and the collected lines.
 */
#include "graphics/RenderStats.h"

#include "core/FileHelpers.h"
#include "platform/Clock.h"
#include "graphics/ScreenVertex.h"
#include "graphics/TextureSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kw::graphics {

using kw::core::CFixedString;

// The object is created on the first call and never deleted, so code that runs during static
// destruction at exit can still use it.
CParticleFillrateStats& CParticleFillrateStats::Instance() {
    static auto* instance = new CParticleFillrateStats();
    return *instance;
}

// An iterator at end() means that no system is remembered yet. The header declares both maps ahead
// of the iterators, so the maps are already constructed when end() is taken; keep that order.
CParticleFillrateStats::CParticleFillrateStats()
    : m_TotalFill(kFrames, 0.0f), m_TotalSource(kFrames, 0.0f), m_LastFill(m_Fill.end()), m_LastSource(m_Source.end()) {}

namespace {
// Moves each value one slot towards the old end, drops the oldest and empties slot 0: {5, 3, 1}
// becomes {0, 5, 3}. The copy runs backwards because source and target overlap. The window must
// not be empty.
void Shift(std::vector<float>& w) {
    std::move_backward(w.begin(), w.end() - 1, w.end());
    w[0] = 0.0f;
}
// Divides by the full 32 frames even when fewer have been recorded, and the unfinished frame in
// slot 0 counts too. A single frame of 320 therefore averages 10.
float Average(const std::vector<float>& w) {
    float sum = 0;
    for (float v : w) sum += v;
    return sum / float(CParticleFillrateStats::kFrames);
}
}  // namespace

// Must run before the frame's first Add, or the amounts land in the previous frame's slot. Systems
// are not removed from the maps: one that stops reporting falls to an average of 0 after 32
// frames.
void CParticleFillrateStats::BeginFrame() {
    Shift(m_TotalFill);
    Shift(m_TotalSource);
    for (auto& [name, w] : m_Fill) Shift(w);
    for (auto& [name, w] : m_Source) Shift(w);
}

// Particle systems tend to report several times in a row, so the last entry is remembered and a
// repeated name skips the map search. The iterator may be kept because inserting into a std::map
// leaves other iterators valid and no entry is erased.
void CParticleFillrateStats::Add(Map& map, Map::iterator& last, Window& total, const CFixedString& system,
                                 float value) {
    total[0] += value;
    if (last == map.end() || !(last->first == system)) {
        last = map.find(system);
        if (last == map.end()) last = map.emplace(system, Window(kFrames, 0.0f)).first;
    }
    last->second[0] += value;
}

// The amount is per item: 12.5 with a count of 4 adds 50 to both the system and the total.
void CParticleFillrateStats::AddFillPixels(const CFixedString& system, float amount, unsigned count) {
    Add(m_Fill, m_LastFill, m_TotalFill, system, amount * float(count));
}

void CParticleFillrateStats::AddSourcePixels(const CFixedString& system, float amount, unsigned count) {
    Add(m_Source, m_LastSource, m_TotalSource, system, amount * float(count));
}

float CParticleFillrateStats::GetAverageFill() const { return Average(m_TotalFill); }
float CParticleFillrateStats::GetAverageSourcePixels() const { return Average(m_TotalSource); }

// Uses find, so asking for an unknown name adds no entry. The returned pointer stays valid while
// other systems are added, but its values move at each BeginFrame.
const CParticleFillrateStats::Window* CParticleFillrateStats::FindFillWindow(const char* system) const {
    CFixedString key;
    key = system;
    auto it = m_Fill.find(key);
    return it == m_Fill.end() ? nullptr : &it->second;
}

bool CParticleFillrateStats::WriteReport(const std::string& folder) {
    std::string dir = folder;
    if (dir.empty()) {
        // An unset and an empty TMPDIR are treated alike; both lead to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && *tmp ? tmp : "/tmp";
    }
    std::string path = dir + "/kw_particles_workload_stat.txt";
    FILE* f = kw::core::OpenFileA(path.c_str(), "w");
    if (!f) return false;
    auto section = [&](const Map& map) {
        // The map is ordered by its key, so the rows are copied out to be ordered by average,
        // highest first. The stable sort keeps systems with equal averages in map order, which
        // makes reports easy to compare.
        std::vector<std::pair<std::string, float>> rows;
        for (const auto& [name, w] : map) rows.emplace_back(name.c_str(), Average(w));
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [name, avg] : rows) std::fprintf(f, "%30s - %.0f\n", name.c_str(), double(avg));
    };
    std::fprintf(f, "==== Fillrate statistics ===\n");
    section(m_Fill);
    std::fprintf(f, "\n==== Source pixels usage statistics ===\n");
    section(m_Source);
    std::fclose(f);
    // No editor is opened here: a headless machine has none.
    return true;
}

// Sides 3, 4 and 5 give s = 6 and a product of 6*3*2*1 = 36, so the area is 6. The test on the
// product is written as a negation so that NaN also ends in 0.
float TriangleArea(float x0, float y0, float x1, float y1, float x2, float y2) {
    float a = std::hypot(x1 - x0, y1 - y0);
    float b = std::hypot(x2 - x1, y2 - y1);
    float c = std::hypot(x0 - x2, y0 - y2);
    float s = (a + b + c) / 2;
    float q = s * (s - a) * (s - b) * (s - c);
    // Rounding makes the product of a flat triangle slightly negative.
    if (!(q > 0)) return 0.0f;
    return std::sqrt(q);
}

// Finds the surface's entry or adds one, and makes it the target of later pushes. A null surface
// gets an entry of its own, listed as "zero texture". Video memory is added only on first
// appearance, so a surface bound repeatedly counts once.
void RenderLog::OnTextureChange(const CTextureSurface* surface) {
    int index = -1;
    for (size_t i = 0; i < m_Surfaces.size(); ++i)
        if (m_Surfaces[i].Surf == surface) index = int(i);
    if (index < 0) {
        uint32_t bytes = surface ? surface->GetVideoBytes() : 0;
        m_Surfaces.push_back({surface, bytes, 0, 0, 0, 0});
        m_VideoBytes += int(bytes);
        index = int(m_Surfaces.size()) - 1;
    }
    m_CurrentIndex = index;
    // A first bind is needed anyway; each return to the same surface counts as avoidable by better
    // batching. The sequence A, B, A gives three changes, one of them sub-optimal.
    if (++m_Surfaces[size_t(index)].TextureChanges > 1) ++m_SubOptimal;
    char line[512];
    if (surface)
        std::snprintf(line, sizeof line, "texture change: #%d(%dx%d): %s", index + 1, surface->GetWidth(),
                      surface->GetHeight(), surface->GetPath().c_str());
    else
        std::snprintf(line, sizeof line, "texture change: #%d(%dx%d): %s", index + 1, 0, 0, "zero texture");
    m_Lines.emplace_back(line);
    ++m_TextureChanges;
    m_Current = surface;
}

// Modes 1 to 3 have names; another value is still counted but leaves no line in the log.
void RenderLog::OnBlendChange(int mode) {
    static const char* const kNames[] = {"BlendNone", "BlendNormal", "BlendAdditive"};
    if (mode >= 1 && mode <= 3) m_Lines.emplace_back(std::string("blend mode change: ") + kNames[mode - 1]);
    ++m_BlendChanges;
}

// The data must hold count vertices of type ScreenVertex. All types add to the vertex count and
// the log, but only triangle lists add triangles, pixels and texels.
void RenderLog::OnPushVertices(int type, const void* data, uint32_t count) {
    static const char* const kNames[] = {"PointList", "LineList", "LineStrip",
                                         "TriangleList", "TriangleStrip", "RenderTriangleFan"};
    char line[160];
    if (type >= 1 && type <= 6) {
        std::snprintf(line, sizeof line, "push a %s with %u vertices:", kNames[type - 1], count);
        m_Lines.emplace_back(line);
    }
    // Vertices pushed before the first texture change belong to no surface and enter only the
    // frame totals.
    if (m_CurrentIndex >= 0) m_Surfaces[size_t(m_CurrentIndex)].Vertices += count;
    const auto* v = static_cast<const ScreenVertex*>(data);
    if (type == kw::platform::PrimTriangleList) {
        m_Triangles += int(count / 3);
        // The bound skips an incomplete triangle at the end: with 7 vertices t takes the values 0
        // and 3.
        for (uint32_t t = 0; t + 2 < count; t += 3) {
            float area = TriangleArea(v[t].x, v[t].y, v[t + 1].x, v[t + 1].y, v[t + 2].x, v[t + 2].y);
            m_Pixels += area;
            if (m_CurrentIndex >= 0) m_Surfaces[size_t(m_CurrentIndex)].Pixels += area;
            if (m_Current) {
                float w = m_Current->GetWidth(), h = m_Current->GetHeight();
                // Scaling the coordinates by the surface size gives the area in texels. Half of a
                // 64x64 texture, corners (0,0), (1,0) and (0,1), counts 2048. A set m_Current
                // implies a valid m_CurrentIndex, since OnTextureChange sets both.
                float texels = TriangleArea(v[t].u * w, v[t].v * h, v[t + 1].u * w, v[t + 1].v * h,
                                            v[t + 2].u * w, v[t + 2].v * h);
                m_Texels += texels;
                m_Surfaces[size_t(m_CurrentIndex)].Texels += texels;
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Marks the first vertex of each triangle or line with ">". Strips, fans and points get no
        // mark.
        bool first = (type == kw::platform::PrimTriangleList && i % 3 == 0) ||
                     (type == kw::platform::PrimLineList && i % 2 == 0);
        // Alpha sits in the top byte, then red, green and blue: 0x80FF0000 prints as a=128 r=255
        // g=0 b=0.
        uint32_t c = v[i].diffuse;
        std::snprintf(line, sizeof line, "%sx=%6.1f y=%6.1f u=%2.2f v=%2.2f a=%3d r=%3d g=%3d b=%3d",
                      first ? "    >" : "     ", double(v[i].x), double(v[i].y), double(v[i].u), double(v[i].v),
                      int(c >> 24), int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
        m_Lines.emplace_back(line);
    }
}

// Colons and spaces become underscores to suit file names, so "10:20:30" turns into "10_20_30".
// Copying stops at the newline that ends a ctime text.
std::string RenderLog::SnapshotName(const char* ctimeText) {
    std::string name = "render_snapshot_at_";
    for (const char* p = ctimeText; *p && *p != '\n'; ++p) name += (*p == ':' || *p == ' ') ? '_' : *p;
    return name;
}

bool RenderLog::Write(const std::string& folder) const {
    std::time_t now = std::time(nullptr);
    char timeText[64] = {};
    kw::platform::LocalTimeText(now, timeText, sizeof timeText);
    // With an empty folder the name is relative, so the file goes to the current directory and not
    // to the temporary folder as in WriteReport.
    std::string path = folder.empty() ? SnapshotName(timeText) : folder + "/" + SnapshotName(timeText);
    FILE* f = kw::core::OpenFileA(path.c_str(), "wt");
    if (!f) return false;
    std::fprintf(f, "General statistics:\n");
    std::fprintf(f, "Total video memory used to draw this frame: %d bytes\n", m_VideoBytes);
    std::fprintf(f, "Total texture state changes occurs: %d\n", m_TextureChanges);
    std::fprintf(f, "Total texture blend state changes occurs: %d\n", m_BlendChanges);
    std::fprintf(f, "Total triangles drawn: %d\n", m_Triangles);
    std::fprintf(f, "Total sub-optimal texture changes (non-batching): %d\n", m_SubOptimal);
    std::fprintf(f, "Total pixels rasterized: %d\n", int(m_Pixels));
    std::fprintf(f, "Total texels fetched: %d\n\n", int(m_Texels));
    std::fprintf(f, "Used surfaces list:\n");
    std::fprintf(f, "# - order of appearance\n");
    std::fprintf(f, "sx - texture dimension, width\n");
    std::fprintf(f, "sy - texture dimension, height\n");
    std::fprintf(f, "vmem - texture size in video memory\n");
    std::fprintf(f, "tc - amount of texture state changes to this texture\n");
    std::fprintf(f, "vp - amount of vertices pushed with this texture\n");
    std::fprintf(f, "pr - total pixels rendered with this texture\n");
    std::fprintf(f, "tf - total texels fetched from this texture\n");
    std::fprintf(f, "bf - total bytes fetched from this texture\n");
    std::fprintf(f, "  #,   sx,   sy,    vmem, tc,     vp,     pr,     tf,      bf, bf/vmem, filename\n");
    for (size_t i = 0; i < m_Surfaces.size(); ++i) {
        // The entry holds a plain pointer that is read again here, so the logged surfaces must
        // still exist when the log is written.
        const Surface& s = m_Surfaces[i];
        int w = s.Surf ? s.Surf->GetWidth() : 0, h = s.Surf ? s.Surf->GetHeight() : 0;
        // An empty surface fetches nothing; no division by a zero size.
        uint32_t bf = (w > 0 && h > 0) ? uint32_t(double(s.VideoBytes) * double(s.Texels) / (double(w) * h)) : 0;
        // A ratio of 1 means that as many texels were fetched as the texture has. For 128x128 with
        // 65536 bytes, 8192 texels give 32768 bytes and a ratio of 0.50.
        double ratio = s.VideoBytes ? double(bf) / double(s.VideoBytes) : 0.0;
        std::fprintf(f, "%3d, %4d, %4d, %7d, %2d, %6u, %6u, %6u, %7u, %7.2f, %s\n", int(i) + 1, w, h,
                     int(s.VideoBytes), int(s.TextureChanges), s.Vertices, unsigned(s.Pixels), unsigned(s.Texels),
                     bf, ratio, s.Surf ? s.Surf->GetPath().c_str() : "zero texture");
    }
    std::fprintf(f, "\nRender log:\n");
    // The line is passed as an argument and not as the format, so a percent sign in a file path
    // prints as it is.
    for (const auto& line : m_Lines) std::fprintf(f, "%s\n", line.c_str());
    std::fprintf(f, "End of render log.\n");
    std::fclose(f);
    return true;
}

}  // namespace kw::graphics
