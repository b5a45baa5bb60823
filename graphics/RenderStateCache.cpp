/*
 * Merges vertices into batches so that a run of draws with equal states becomes one device call.
 * The setters only store a wanted value and raise a flag; the next push compares, draws the old
 * batch under the old states and then sends the differences. That order lets a batch draw with the
 * states its vertices were pushed under. ResetDeviceStates has to succeed before the first frame,
 * and pushes belong between BeginScene and EndScene, which draws what is left and presents it.
 */
#include "graphics/RenderStateCache.h"

#include "core/Log.h"
#include "graphics/D3DDevice.h"
#include "graphics/RenderStats.h"
#include "graphics/TextureSurface.h"

#include <cstring>

namespace kw::graphics {

using namespace kw::platform;

namespace {

// One blocking wait for the GPU; the frame waits as many as it takes.
constexpr uint32_t kGpuWaitSliceMs = 100;

// Per primitive type (index 1..6): vertices per step and the fewest a run draws.
constexpr uint32_t kStep[7] = {0, 1, 2, 1, 3, 1, 1};
// A triangle needs 3 vertices even in a strip, where each further vertex adds one more triangle.
// Index 0 is a filler, as the types start at 1.
constexpr uint32_t kMinimum[7] = {0, 1, 2, 2, 3, 3, 3};

// Ties an index into TextureStageBlock::States to the device state it drives. Default has one
// value per stage, so its size must keep up with kStages.
struct TrackedSlot {
    int Slot;
    bool Sampler;
    uint32_t DeviceType;
    uint32_t Default[2];
};
// Stage 0 multiplies the texture by the vertex colour, which is what the current colour means in
// the first stage; stage 1 starts disabled. ApplyStates walks this table, so a slot needs a row
// here before its value can reach the device.
constexpr TrackedSlot kSlots[] = {
    {1, false, TssColorOp, {TopModulate, TopDisable}},
    {2, false, TssColorArg1, {TaTexture, TaTexture}},
    {3, false, TssColorArg2, {TaCurrent, TaCurrent}},
    {4, false, TssAlphaOp, {TopModulate, TopDisable}},
    {5, false, TssAlphaArg1, {TaTexture, TaTexture}},
    {6, false, TssAlphaArg2, {TaCurrent, TaCurrent}},
    {11, false, TssTexCoordIndex, {0, 0}},
    {13, true, SampAddressU, {TaddressClamp, TaddressClamp}},
    {14, true, SampAddressV, {TaddressClamp, TaddressClamp}},
    {16, true, SampMagFilter, {TexfLinear, TexfLinear}},
    {17, true, SampMinFilter, {TexfLinear, TexfLinear}},
    {18, true, SampMipFilter, {TexfNone, TexfNone}},
};

// Blending stays enabled on the device, so BlendNone is expressed as source times 1 plus target
// times 0. For an unknown mode src and dst stay unwritten and must not be read.
bool BlendPair(int mode, uint32_t& src, uint32_t& dst) {
    switch (mode) {
    case BlendNone: src = BlendOne; dst = BlendZero; return true;
    case BlendNormal: src = BlendSrcAlpha; dst = BlendInvSrcAlpha; return true;
    case BlendAdditive: src = BlendSrcAlpha; dst = BlendOne; return true;
    }
    return false;
}

}  // namespace

CRenderStateCache::CRenderStateCache() = default;
CRenderStateCache::~CRenderStateCache() = default;

// Asked for on each use rather than stored, so the cache holds no pointer to a replaced device. It
// can be null, and the callers test for that.
IRenderDevice* CRenderStateCache::Device() const { return CD3DDevice::Instance().GetDevice(); }

bool CRenderStateCache::ResetDeviceStates() {
    IRenderDevice* device = Device();
    if (!device) return false;
    m_Dirty = false;
    m_WantedBlend = BlendNormal;
    // 0 is no blend mode, so it stands for "nothing sent yet".
    m_AppliedBlend = 0;
    m_WantedShader = m_AppliedShader = nullptr;
    m_WantedTarget = m_AppliedTarget = nullptr;
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetRenderState(RsSrcBlend, BlendSrcAlpha);
    device->SetRenderState(RsDestBlend, BlendInvSrcAlpha);
    device->SetRenderState(RsLighting, 0);
    device->SetRenderState(RsSpecularEnable, 0);
    device->SetRenderState(RsZWriteEnable, 0);
    device->SetRenderState(RsZEnable, 0);
    device->SetRenderState(RsCullMode, CullNone);
    device->SetRenderState(RsClipping, 0);
    device->SetRenderState(RsDitherEnable, 0);
    device->SetFVF(kFvfScreenVertex);
    for (int stage = 0; stage < kStages; ++stage) {
        m_Wanted[stage] = TextureStageBlock{};
        for (const auto& s : kSlots) m_Wanted[stage].States[s.Slot] = s.Default[stage];
    }
    // Forced, because the applied blocks may describe the device as it was before the reset, and a
    // comparison could then skip a state it has lost.
    ApplyStates(true);
    return true;
}

// Offers 32-bit modes only. The result is true even when the list ends up empty.
bool CRenderStateCache::EnumDisplayModes(std::vector<kw::core::SRendererDisplayMode>& modes) {
    modes.clear();
    std::vector<SDisplayMode> deviceModes;
    CD3DDevice::Instance().GetBackEnd()->GetDisplayModes(deviceModes);
    for (const auto& m : deviceModes)
        if (m.bitsPerPixel == 32) modes.push_back({m.width, m.height, true});
    return true;
}

bool CRenderStateCache::Clear(uint32_t argb) {
    if (IRenderDevice* device = Device()) device->Clear(argb);
    return true;
}

bool CRenderStateCache::BeginScene() {
    IRenderDevice* device = Device();
    if (!device) return false;
    // CheckD3DResult is true for a failure. The batch and the states are then left untouched.
    if (CheckD3DResult(device->BeginScene(), "Begin scene", kw::core::kLogDetail)) return false;
    Clear(0xFF000000u);
    // Created before the forced ApplyStates, so the log also records the opening textures and
    // blend mode.
    if (m_LogNextFrame) m_Log = std::make_unique<RenderLog>();
    for (auto& stage : m_Wanted) stage.Texture = nullptr;
    ApplyStates(true);
    m_Batched = 0;
    // No real type equals INT_MAX, so the frame's first push takes the state-change branch in
    // PushVerticesFVF.
    m_PrimType = INT_MAX;
    return true;
}

bool CRenderStateCache::EndScene() {
    IRenderDevice* device = Device();
    // The leftover vertices have to be drawn while the scene is still open.
    Flush();
    for (auto& stage : m_Wanted) stage.Texture = nullptr;
    if (!device) return true;
    device->EndScene();
    std::unique_ptr<IDeviceQuery> query;
    if (m_UseEventQuery) {
        DeviceResult r = kDeviceOk;
        query = device->CreateEventQuery(&r);
        if (query && DeviceFailed(r)) query.reset();
        if (!query) {
            // A null query with a good result code is reported as kDeviceFailed. After one failure
            // no more queries are created, and later frames end without the GPU wait.
            CheckD3DResult(DeviceFailed(r) ? r : kDeviceFailed, "Create query", kw::core::kLogWarning);
            m_UseEventQuery = false;
        } else {
            query->Issue();
        }
    }
    // A failed Present skips the wait below, but EndScene still returns true.
    bool presented = !CheckD3DResult(device->Present(), "Present", kw::core::kLogDetail);
    if (query && presented) {
        // Keeps the processor from running ahead of the graphics processor:
        // the frame ends when the GPU has finished it, waiting without spinning.
        while (query->Wait(kGpuWaitSliceMs) == kDeviceFalse) {
        }
    }
    query.reset();
    if (m_LogNextFrame) {
        if (m_Log) m_Log->Write(m_SnapshotFolder);
        m_Log.reset();
        m_LogNextFrame = false;
    }
    return true;
}

// An unknown stage is ignored. The pointer is stored without taking a reference here, so the
// texture must stay alive while the cache uses it.
void CRenderStateCache::SetTexture(int stage, IDeviceTexture* texture) {
    if (stage < 0 || stage >= kStages) return;
    if (m_Wanted[stage].Texture != texture) m_Dirty = true;
    m_Wanted[stage].Texture = texture;
}

void CRenderStateCache::SetStageState(int stage, int slot, uint32_t value) {
    if (stage < 0 || stage >= kStages || slot < 0 || slot >= 25) return;
    if (m_Wanted[stage].States[slot] != value) m_Dirty = true;
    m_Wanted[stage].States[slot] = value;
}

void CRenderStateCache::SetBlendMode(int mode) {
    if (m_WantedBlend != mode) m_Dirty = true;
    m_WantedBlend = mode;
}

void CRenderStateCache::SetPixelShader(IDevicePixelShader* shader) {
    if (m_WantedShader != shader) m_Dirty = true;
    m_WantedShader = shader;
}

void CRenderStateCache::SetRenderTarget(IDeviceTexture* target) {
    if (m_WantedTarget != target) m_Dirty = true;
    m_WantedTarget = target;
}

// Settles whether a raised m_Dirty is a real difference: a value changed and then changed back
// raises the flag but leaves wanted equal to applied, and the batch can go on.
bool CRenderStateCache::IsDirty() const {
    if (m_WantedTarget != m_AppliedTarget || m_WantedShader != m_AppliedShader || m_WantedBlend != m_AppliedBlend)
        return true;
    for (int stage = 0; stage < m_StageCount; ++stage) {
        if (m_Wanted[stage].Texture != m_Applied[stage].Texture) return true;
        if (std::memcmp(m_Wanted[stage].States, m_Applied[stage].States, sizeof m_Wanted[stage].States) != 0)
            return true;
    }
    return false;
}

// Changes the device at once, so vertices still in the batch would be drawn with the new states.
// Call Flush first, as PushVerticesFVF does.
void CRenderStateCache::ApplyStates(bool force) {
    IRenderDevice* device = Device();
    if (!device) return;
    for (int stage = 0; stage < m_StageCount; ++stage) {
        TextureStageBlock& wanted = m_Wanted[stage];
        TextureStageBlock& applied = m_Applied[stage];
        for (const auto& s : kSlots) {
            if (!force && wanted.States[s.Slot] == applied.States[s.Slot]) continue;
            if (s.Sampler)
                device->SetSamplerState(uint32_t(stage), SamplerStateType(s.DeviceType), wanted.States[s.Slot]);
            else
                device->SetTextureStageState(uint32_t(stage), TextureStageStateType(s.DeviceType),
                                             wanted.States[s.Slot]);
            applied.States[s.Slot] = wanted.States[s.Slot];
        }
        if (force || wanted.Texture != applied.Texture) {
            device->SetTexture(uint32_t(stage), wanted.Texture);
            applied.Texture = wanted.Texture;
            if (m_Log) m_Log->OnTextureChange(FindSurfaceByTexture(wanted.Texture));
        }
    }
    if (force || m_WantedTarget != m_AppliedTarget) {
        device->SetRenderTarget(m_WantedTarget);
        m_AppliedTarget = m_WantedTarget;
    }
    if (force || m_WantedShader != m_AppliedShader) {
        device->SetPixelShader(m_WantedShader);
        m_AppliedShader = m_WantedShader;
    }
    if (force || m_WantedBlend != m_AppliedBlend) {
        uint32_t src, dst;
        // An unknown mode leaves the device's factors alone but is still recorded as applied, so
        // it is not retried at each push.
        if (BlendPair(m_WantedBlend, src, dst)) {
            device->SetRenderState(RsDestBlend, dst);
            device->SetRenderState(RsSrcBlend, src);
        }
        if (m_Log) m_Log->OnBlendChange(m_WantedBlend);
        m_AppliedBlend = m_WantedBlend;
    }
}

void CRenderStateCache::PushVertices(int type, const ScreenVertex* vertices, uint32_t count) {
    PushVerticesFVF(type, vertices, count, kFvfScreenVertex, sizeof(ScreenVertex));
}

void CRenderStateCache::PushVerticesFVF(int type, const void* vertices, uint32_t count, uint32_t fvf,
                                        uint32_t stride) {
    // Unknown kinds and vertices larger than the batch cannot be drawn.
    if (type < PrimPointList || type > PrimTriangleFan || stride == 0 || stride > kBatchBytes) return;
    // Without this test the split loop below could copy nothing and never end. A 70000-byte
    // vertex, for example, fits twice, too few for a triangle.
    if (kBatchBytes / stride < kMinimum[type]) {
        kw::core::CLog::Instance().Print("renderer", kw::core::kLogError,
                                         "PushVerticesFVF: vertices of %u bytes leave no room for one primitive", stride);
        return;
    }
    // The flag is tested first, so the full comparison runs only after a setter changed something.
    // Flush comes before the new states, type and stride because it draws the old vertices with
    // the old values.
    if ((m_Dirty && IsDirty()) || type != m_PrimType || fvf != m_Fvf || stride != m_Stride) {
        Flush();
        ApplyStates(false);
        m_PrimType = type;
        m_Fvf = fvf;
        m_Stride = stride;
    }
    const auto* src = static_cast<const uint8_t*>(vertices);
    uint32_t done = 0;
    uint32_t room = kBatchBytes / stride - m_Batched;
    while (count - done > room) {
        // Cuts the part to whole steps. With a 24-byte stride, an empty batch holds 8000 vertices;
        // of a 10000-vertex triangle list 7998 are copied and drawn, and the other 2002 go into
        // the emptied batch.
        room = room / kStep[type] * kStep[type];
        // Too little room copies nothing; the Flush then frees the whole batch and the next turn
        // makes progress.
        if (room < kMinimum[type]) room = 0;
        std::memcpy(m_Buffer + size_t(m_Batched) * stride, src + size_t(done) * stride, size_t(room) * stride);
        m_Batched += room;
        Flush();
        done += room;
        room = kBatchBytes / stride - m_Batched;
    }
    std::memcpy(m_Buffer + size_t(m_Batched) * stride, src + size_t(done) * stride, size_t(count - done) * stride);
    m_Batched += count - done;
    m_Dirty = false;
}

// Draws the batch and empties it, also when there is no device. Vertices short of a full primitive
// are not drawn: 7 in a triangle list make 2 triangles.
void CRenderStateCache::Flush() {
    if (m_Batched == 0) return;
    uint32_t primitives = 0;
    switch (m_PrimType) {
    case PrimPointList: primitives = m_Batched; break;
    case PrimLineList: primitives = m_Batched / 2; break;
    case PrimLineStrip: primitives = m_Batched >= 2 ? m_Batched - 1 : 0; break;
    case PrimTriangleList: primitives = m_Batched / 3; break;
    case PrimTriangleStrip:
    case PrimTriangleFan: primitives = m_Batched >= 3 ? m_Batched - 2 : 0; break;
    default: break;
    }
    IRenderDevice* device = Device();
    if (device && primitives > 0)
        device->DrawPrimitiveUP(PrimitiveType(m_PrimType), primitives, m_Buffer, m_Stride);
    if (m_Log) m_Log->OnPushVertices(m_PrimType, m_Buffer, m_Batched);
    m_Batched = 0;
}

}  // namespace kw::graphics
