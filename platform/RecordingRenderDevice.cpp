/*
 * Implements the render device without drawing: calls are written as text lines to a log, and
 * counters and the last values set are kept beside it. Results can be steered by preset failure
 * counts, a queue of cooperative levels and a number of pending query polls, which the calls use
 * up as they run. Textures do store texels, so locks read back what was written, while a
 * back-buffer read sees only the last clear colour. CreateOrReset must succeed before scenes,
 * textures or shaders can be made.
 */
#include "platform/RecordingRenderDevice.h"

#include "platform/LockableTexture.h"

#include <cstdio>
#include <cstring>

namespace kw::platform {

class CRecordedTexture : public CLockableTexture {
public:
    // The texture shares ownership of the live count, so one destroyed after its device still
    // decrements valid memory.
    CRecordedTexture(std::shared_ptr<int> live, int id, uint32_t w, uint32_t h, TextureFormat f, bool target,
                     uint32_t pitchPadding)
        : CLockableTexture(w, h, f, target), m_Live(std::move(live)), m_Id(id), m_PitchPadding(pitchPadding) {
        ++*m_Live;
    }
    ~CRecordedTexture() override { --*m_Live; }
    int Id() const { return m_Id; }

protected:
    // Like the GL textures, the level is kept apart from the locked bits: a
    // read-only lock's writes are lost and a discard lock starts undefined.
    // With padding the rows are handed out that many bytes further apart
    // than packed; the padding bytes start as zero.
    size_t LockPitch() const override { return RowBytes() + m_PitchPadding; }
    // The first read grows the level to its full size with zeros, so a texture never written reads
    // as zero. Rows are packed in the level and pitch bytes apart in bits: with 16-byte rows and 4
    // bytes of padding, row 2 goes from offset 32 to offset 40. The padding is not touched here.
    DeviceResult ReadLevel(uint8_t* bits, size_t pitch) override {
        m_Level.resize(LevelBytes());
        const size_t row = RowBytes();
        for (size_t i = 0, rows = TextureLockRows(m_Format, m_Height); i < rows; ++i)
            std::memcpy(bits + i * pitch, m_Level.data() + i * row, row);
        return kDeviceOk;
    }
    // Copies the whole level back without the padding. After a discard lock, texels the caller
    // left alone therefore arrive holding the lock's fill pattern.
    DeviceResult WriteLevel(uint8_t* bits, size_t pitch) override {
        m_Level.resize(LevelBytes());
        const size_t row = RowBytes();
        for (size_t i = 0, rows = TextureLockRows(m_Format, m_Height); i < rows; ++i)
            std::memcpy(m_Level.data() + i * row, bits + i * pitch, row);
        return kDeviceOk;
    }

private:
    std::shared_ptr<int> m_Live;
    int m_Id;
    uint32_t m_PitchPadding;
    std::vector<uint8_t> m_Level;
};

namespace {

class CRecordedShader : public IDevicePixelShader {};

// Imitates a query that takes time. Issue loads the number of polls that must still fail, and
// GetData counts it down: with PendingPolls at 2 it answers kDeviceFalse twice and then kDeviceOk.
// Wait drops the remainder at once. A query that was never issued has nothing pending and reports
// done on its first poll. The poll and wait totals go to the shared stats, not to the single
// query.
template <class Stats>
class CRecordedQuery : public IDeviceQuery {
public:
    explicit CRecordedQuery(std::shared_ptr<Stats> stats) : m_Stats(std::move(stats)) {}
    DeviceResult Issue() override {
        m_Pending = m_Stats->PendingPolls;
        return kDeviceOk;
    }
    DeviceResult GetData(bool) override {
        ++m_Stats->Polls;
        if (m_Pending == 0) return kDeviceOk;
        --m_Pending;
        return kDeviceFalse;
    }
    DeviceResult Wait(uint32_t) override {
        ++m_Stats->Waits;
        m_Pending = 0;
        return kDeviceOk;
    }

private:
    std::shared_ptr<Stats> m_Stats;
    int m_Pending = 0;
};

// Gives lower-case digits without prefix or leading zeros, so 10 is logged as "a" and 0xFF000000
// as "ff000000".
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

}  // namespace

CRecordingRenderDevice::CRecordingRenderDevice() : m_Modes{{640, 480, 32, 60}, {1024, 768, 32, 60}} {}

CRecordingRenderDevice::~CRecordingRenderDevice() = default;

void CRecordingRenderDevice::SetBackBufferSize(int width, int height) {
    m_Width = width;
    m_Height = height;
}

// Matches by prefix, so "SetTexture" also counts the "SetTextureStageState" lines; "SetTexture "
// with its space does not. An empty prefix counts every line.
int CRecordingRenderDevice::CountLog(const std::string& prefix) const {
    int n = 0;
    for (const auto& line : m_Log)
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// Empties the log and the saved draws only; the call counters run on.
void CRecordingRenderDevice::ClearLog() {
    m_Log.clear();
    m_Draws.clear();
}

// With logging off the line is dropped, while the callers still update their counters and states.
void CRecordingRenderDevice::Record(std::string line) {
    if (m_Logging) m_Log.push_back(std::move(line));
}

// States from 256 up are logged when set but not stored, so they read as 0.
uint32_t CRecordingRenderDevice::GetRenderState(RenderStateType state) const {
    return state < 256 ? m_RenderStates[state] : 0;
}

// The cast is unchecked: a non-null texture must be one made by this kind of device. Ids, unlike
// addresses, let log lines be compared as text.
std::string CRecordingRenderDevice::NameOf(const IDeviceTexture* texture) const {
    if (!texture) return "null";
    return "tex#" + std::to_string(static_cast<const CRecordedTexture*>(texture)->Id());
}

void CRecordingRenderDevice::GetDisplayModes(std::vector<SDisplayMode>& modes) {
    Record("GetDisplayModes");
    modes = m_Modes;
}

// Whether this is a create or a reset depends on m_HasDevice alone. Preset failures are used up
// one per call, after the attempt has been counted and logged. A failed create leaves no device,
// so the next call is a create again; a failed reset keeps the device and its old size.
DeviceResult CRecordingRenderDevice::CreateOrReset(void*, int width, int height, bool fullscreen) {
    if (m_HasDevice) {
        ++m_ResetCount;
        Record("Reset " + std::to_string(width) + "x" + std::to_string(height) + (fullscreen ? " full" : " window"));
        if (m_FailResets > 0) {
            --m_FailResets;
            return kDeviceNotAvailable;
        }
    } else {
        ++m_CreateCount;
        Record("Create " + std::to_string(width) + "x" + std::to_string(height) + (fullscreen ? " full" : " window"));
        if (m_FailCreates > 0) {
            --m_FailCreates;
            return kDeviceNotAvailable;
        }
        m_HasDevice = true;
    }
    // A width or height of zero or less keeps the size already set. With a windowed scale of 2,
    // 640x480 gives a back buffer of 1280x960; fullscreen ignores the scale.
    if (width > 0 && height > 0) {
        const int scale = fullscreen ? 1 : m_WindowedScale;
        SetBackBufferSize(width * scale, height * scale);
    }
    return kDeviceOk;
}

void CRecordingRenderDevice::ReleaseDevice() {
    Record("ReleaseDevice");
    m_HasDevice = false;
    // These are plain pointers to objects owned elsewhere, so they are forgotten here, not
    // deleted.
    m_Bound[0] = m_Bound[1] = nullptr;
    m_Shader = nullptr;
    m_Target = nullptr;
}

DeviceResult CRecordingRenderDevice::TestCooperativeLevel() {
    DeviceResult r = kDeviceOk;
    // Queued answers are given oldest first, one per call; once the queue is empty the answer is
    // kDeviceOk.
    if (!m_CooperativeLevels.empty()) {
        r = m_CooperativeLevels.front();
        m_CooperativeLevels.pop_front();
    }
    Record("TestCooperativeLevel " + Hex(uint32_t(r)));
    return r;
}

DeviceResult CRecordingRenderDevice::BeginScene() {
    ++m_BeginSceneCount;
    Record("BeginScene");
    // A preset failure is tested before the state checks, so it is used up and reported as
    // kDeviceLost even without a device. The scene then stays closed, and an EndScene after it is
    // an invalid call unless a scene was already open.
    if (m_FailBeginScenes > 0) {
        --m_FailBeginScenes;
        return kDeviceLost;
    }
    if (!m_HasDevice || m_InScene) return kDeviceInvalidCall;
    m_InScene = true;
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::EndScene() {
    Record("EndScene");
    if (!m_InScene) return kDeviceInvalidCall;
    m_InScene = false;
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::Present() {
    ++m_PresentCount;
    Record("Present");
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::Clear(uint32_t argb) {
    // Kept because ReadBackBuffer fills its result from it.
    m_ClearColor = argb;
    Record("Clear " + Hex(argb));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetRenderState(RenderStateType state, uint32_t value) {
    if (state < 256) m_RenderStates[state] = value;
    Record("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetTextureStageState(uint32_t stage, TextureStageStateType state, uint32_t value) {
    Record("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(state) + " " + std::to_string(value));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetSamplerState(uint32_t stage, SamplerStateType state, uint32_t value) {
    Record("SetSamplerState " + std::to_string(stage) + " " + std::to_string(state) + " " + std::to_string(value));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetTexture(uint32_t stage, IDeviceTexture* texture) {
    // Only stages 0 and 1 are remembered; a higher stage appears in the log alone.
    if (stage < 2) m_Bound[stage] = texture;
    Record("SetTexture " + std::to_string(stage) + " " + NameOf(texture));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetFVF(uint32_t fvf) {
    Record("SetFVF " + Hex(fvf));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetPixelShader(IDevicePixelShader* shader) {
    m_Shader = shader;
    Record(shader ? "SetPixelShader shader" : "SetPixelShader null");
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::SetRenderTarget(IDeviceTexture* target) {
    m_Target = target;
    Record("SetRenderTarget " + NameOf(target));
    return kDeviceOk;
}

DeviceResult CRecordingRenderDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                                     const void* vertices, uint32_t stride) {
    uint32_t vertexCount = PrimitiveVertexCount(type, primitiveCount);
    ++m_DrawCount;
    // Both totals grow even with logging off or outside a scene.
    m_VertexCount += vertexCount;
    if (m_Logging) {
        Record("DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(primitiveCount));
        DrawCall call{type, primitiveCount, vertexCount, {}};
        const auto* p = static_cast<const uint8_t*>(vertices);
        // The vertices are copied because the caller's memory need only last for the call. Four
        // vertices of stride 28 give 112 bytes, so the pointer must cover vertexCount times
        // stride.
        call.Bytes.assign(p, p + size_t(vertexCount) * stride);
        m_Draws.push_back(std::move(call));
    }
    // A draw outside a scene is refused only after it has been counted and recorded.
    return m_InScene ? kDeviceOk : kDeviceInvalidCall;
}

std::unique_ptr<IDeviceTexture> CRecordingRenderDevice::CreateTexture(uint32_t width, uint32_t height,
                                                                      TextureFormat format, TextureUsage usage,
                                                                      DeviceResult* result) {
    Record("CreateTexture " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(format));
    // A row size of zero turns the format away. Refused calls take no id, so the ids of created
    // textures run on without gaps.
    if (!m_HasDevice || width == 0 || height == 0 || TextureRowBytes(format, width) == 0) {
        if (result) *result = kDeviceInvalidCall;
        return nullptr;
    }
    if (result) *result = kDeviceOk;
    return std::make_unique<CRecordedTexture>(m_LiveTextures, m_NextTextureId++, width, height, format,
                                              usage == UsageRenderTarget, m_PitchPadding);
}

std::unique_ptr<IDevicePixelShader> CRecordingRenderDevice::CreatePixelShader(const char* source, size_t length,
                                                                              std::string& errors) {
    Record("CreatePixelShader");
    // The length bounds the copy, so the source needs no terminator.
    std::string text(source, length);
    // Stands in for a compiler: a source that says "error" fails.
    if (!m_HasDevice || text.find("error") != std::string::npos) {
        errors = "recording device: shader rejected";
        return nullptr;
    }
    return std::make_unique<CRecordedShader>();
}

std::unique_ptr<IDeviceQuery> CRecordingRenderDevice::CreateEventQuery(DeviceResult* result) {
    Record("CreateQuery");
    // This switch is not counted down here, so it fails each call while it is set.
    if (m_FailQueries) {
        if (result) *result = kDeviceNotAvailable;
        return nullptr;
    }
    if (result) *result = kDeviceOk;
    // Queries of one device share one set of stats, which lives as long as any of them.
    return std::make_unique<CRecordedQuery<QueryStats>>(m_Queries);
}

void CRecordingRenderDevice::GetBackBufferSize(int& width, int& height) const {
    width = m_Width;
    height = m_Height;
}

DeviceResult CRecordingRenderDevice::ReadBackBuffer(int x, int y, int width, int height, uint32_t* dst,
                                                    int dstPitch) {
    Record("ReadBackBuffer");
    // The rectangle must lie wholly inside the back buffer. One with zero width or height passes
    // and writes nothing.
    if (!m_HasDevice || x < 0 || y < 0 || width < 0 || height < 0 || x + width > m_Width || y + height > m_Height)
        return kDeviceInvalidCall;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) dst[size_t(row) * dstPitch + col] = m_ClearColor | 0xFF000000u;
    return kDeviceOk;
}

}  // namespace kw::platform
